# The template tests print the templates shipped in the repository.
target_compile_definitions(test_print PRIVATE VANTO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# The scanner tests draw codes with zint and read DataMatrix back with libdmtx.
find_library(VANTO_TEST_ZINT zint REQUIRED)
find_library(VANTO_TEST_DMTX dmtx REQUIRED)
target_link_libraries(test_print PRIVATE ${VANTO_TEST_ZINT} ${VANTO_TEST_DMTX})
