# The server reconnect test stops and starts a MariaDB of its own through the test script.
target_compile_definitions(test_parts PRIVATE VANTO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
