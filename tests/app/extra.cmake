# The process tests start the program itself.
add_dependencies(test_app vanto)
target_compile_definitions(test_app PRIVATE VANTO_EXE="$<TARGET_FILE:vanto>")
# The extension library of the grid tests stands in for a configured one.
add_dependencies(test_app test_extlib_full)
target_compile_definitions(test_app PRIVATE VANTO_EXTLIB_FULL="$<TARGET_FILE:test_extlib_full>")
