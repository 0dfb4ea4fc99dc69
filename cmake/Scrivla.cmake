# Small helpers shared by the folders' CMakeLists.

# scrivla_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [QT] [SERIAL])
# One test executable, registered with CTest test by test. Every test runs with the
# offscreen Qt platform; TestEnvironment (tests/support) points its folders and hives away
# from the real home and knows the bin and fixtures folders. SERIAL tests run alone: those
# that watch a window manager at work, whose timing a loaded machine changes.
function(scrivla_add_test)
  cmake_parse_arguments(T "QT;SERIAL" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(T_QT)
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test)
  endif()
  set(serial)
  if(T_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${serial})
endfunction()
