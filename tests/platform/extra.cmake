# The start-up smoke test runs the program built beside the tests.
add_dependencies(test_platform vanto)
