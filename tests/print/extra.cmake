# The template tests print the templates shipped in the repository.
target_compile_definitions(test_print PRIVATE VANTO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
