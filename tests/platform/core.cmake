# A library for the module tests to load; it lands in the bin folder beside the tests.
add_library(platform_module_fixture SHARED module_fixture/module_fixture.cpp)

scrivla_add_test(NAME platform_core_test
  SOURCES
    error_test.cpp
    file_test.cpp
    modal_test.cpp
    module_test.cpp
    paths_test.cpp
    shell_test.cpp
    text_test.cpp
  LIBS scrivla::platform scrivla::test_support)
add_dependencies(platform_core_test platform_module_fixture)
target_compile_definitions(platform_core_test PRIVATE
  SCRIVLA_MODULE_FIXTURE="$<TARGET_FILE:platform_module_fixture>")
