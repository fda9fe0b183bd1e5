# A small program whose Qt slot throws, run by the trace-stack test.
add_executable(common_trace_app ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/common/TraceApp.cpp)
target_link_libraries(common_trace_app PRIVATE vanto_core)
add_dependencies(test_common common_trace_app)
target_compile_definitions(test_common PRIVATE VANTO_TRACE_APP="$<TARGET_FILE:common_trace_app>")

# The XML reader on malformed input under AddressSanitizer, built without
# optimisation from its own sources (the library itself is not instrumented).
option(VANTO_ASAN "Build the AddressSanitizer test of the XML reader" ON)
if(VANTO_ASAN)
  add_executable(test_common_xml_asan
    ${CMAKE_CURRENT_SOURCE_DIR}/common/XmlMalformedTest.cpp
    ${CMAKE_SOURCE_DIR}/common/ECXMLParser.cpp
    ${CMAKE_SOURCE_DIR}/common/ECXMLTokenizer.cpp
    ${CMAKE_SOURCE_DIR}/platform/core/StringList.cpp)
  target_include_directories(test_common_xml_asan PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(test_common_xml_asan PRIVATE -O0 -g -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(test_common_xml_asan PRIVATE -fsanitize=address,undefined)
  target_link_libraries(test_common_xml_asan PRIVATE Qt6::Core GTest::gtest GTest::gtest_main)
  add_dependencies(test_common test_common_xml_asan)
  gtest_discover_tests(test_common_xml_asan DISCOVERY_MODE PRE_TEST TEST_PREFIX "asan."
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1" TIMEOUT 300)
endif()
