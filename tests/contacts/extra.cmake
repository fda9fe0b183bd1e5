# A small program that records its argument list stands in for the outside dialler.
add_executable(contacts_record_args ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/contacts/RecordArgs.cpp)
add_dependencies(test_contacts contacts_record_args)
target_compile_definitions(test_contacts PRIVATE VANTO_RECORD_ARGS="$<TARGET_FILE:contacts_record_args>")
# The label test shares the print folder's helpers, which find the shipped templates.
target_compile_definitions(test_contacts PRIVATE VANTO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
