# Checks that the library exports exactly the loader's and the registration tools' entries:
#   cmake -DNM=<nm> -DLIBRARY=<path> -P exports_check.cmake
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(exported)
foreach(line IN LISTS lines)
  string(REGEX REPLACE " .*" "" name "${line}")
  list(APPEND exported ${name})
endforeach()
list(SORT exported)
set(expected DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer
             ScrivlaProcessAttach ScrivlaProcessDetach)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "exports of ${LIBRARY}: ${exported}\nexpected: ${expected}")
endif()
message(STATUS "exports: ${exported}")
