# The label tests share the print folder's helpers, which find the shipped templates.
target_compile_definitions(test_projects PRIVATE VANTO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# The order-number button asks the extension library of the grid tests.
add_dependencies(test_projects test_extlib_full)
target_compile_definitions(test_projects PRIVATE VANTO_EXTLIB_FULL="$<TARGET_FILE:test_extlib_full>")
