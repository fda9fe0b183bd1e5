# The process tests start the program itself.
add_dependencies(test_app vanto)
target_compile_definitions(test_app PRIVATE VANTO_EXE="$<TARGET_FILE:vanto>")
