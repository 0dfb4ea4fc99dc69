scrivla_add_test(NAME platform_core_test
  SOURCES
    error_test.cpp
    file_test.cpp
    modal_test.cpp
    paths_test.cpp
    text_test.cpp
  LIBS scrivla::platform scrivla::test_support)
