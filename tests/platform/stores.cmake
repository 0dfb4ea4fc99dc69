# Registry hives and profile files, and the hive tool.
scrivla_add_test(NAME platform_stores_test
  SOURCES
    profile_test.cpp
    reg_text_encoding_test.cpp
    registry_test.cpp
    scrivla_reg_test.cpp
  LIBS scrivla::platform scrivla::test_support)
# The tool's test runs the command itself.
add_dependencies(platform_stores_test scrivla-reg)
