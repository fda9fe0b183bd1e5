# KiCad's connect to a database library is replayed on unixODBC's own API.
find_package(ODBC REQUIRED)
target_link_libraries(test_parts PRIVATE ODBC::ODBC)
# The ODBC headers define Windows-style types that the other sources of a batch do not expect.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/parts/KiCadOdbcConnect.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
