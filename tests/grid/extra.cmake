# Two extension libraries of our own: one with every entry point, one that
# offers only the information texts.
add_library(test_extlib_full MODULE ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/common/extlib/TestExtLib.cpp)
add_library(test_extlib_partial MODULE ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/common/extlib/TestExtLib.cpp)
target_compile_definitions(test_extlib_partial PRIVATE EXT_PARTIAL)
add_dependencies(test_grid test_extlib_full test_extlib_partial)
target_compile_definitions(test_grid PRIVATE
  VANTO_EXTLIB_FULL="$<TARGET_FILE:test_extlib_full>"
  VANTO_EXTLIB_PARTIAL="$<TARGET_FILE:test_extlib_partial>")
