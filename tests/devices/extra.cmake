# The history's fault-code buttons ask the extension library of the grid tests.
add_dependencies(test_devices test_extlib_full)
target_compile_definitions(test_devices PRIVATE VANTO_EXTLIB_FULL="$<TARGET_FILE:test_extlib_full>")
