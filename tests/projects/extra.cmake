# The label tests share the print folder's helpers, which find the shipped templates.
target_compile_definitions(test_projects PRIVATE VANTO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
