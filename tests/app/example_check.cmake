# The example page checked by the built command, as examples/run.sh does it, in a private
# registry made afresh: the installation's machine-wide settings imported, the library
# registered, the page checked with the example's answers, the corrected copy compared.
#   cmake -DSCRIVLA=<scrivla> -DBIN=<bin folder> -DEXAMPLES=<examples> -DWORK=<folder> -P example_check.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/registry ${WORK}/appdata)
file(COPY ${EXAMPLES}/page.html ${EXAMPLES}/page.answers DESTINATION ${WORK})
set(ENV{SCRIVLA_REGISTRY_DIR} ${WORK}/registry)
set(ENV{SCRIVLA_USER_DATA_DIR} ${WORK}/appdata)
set(ENV{SCRIVLA_OPEN_COMMAND} none)
# A fresh user takes the language of the locale; the example page is English.
set(ENV{LANG} C.UTF-8)
unset(ENV{LC_ALL})
unset(ENV{LC_MESSAGES})
unset(ENV{QT_QPA_PLATFORM})
unset(ENV{DISPLAY})

function(run expected_code)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err
                  INPUT_FILE /dev/null)
  if(NOT code EQUAL expected_code)
    message(FATAL_ERROR "${ARGN}: exit ${code}, expected ${expected_code}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

run(0 ${SCRIVLA} hive import HKLM ${BIN}/registry/machine.reg)
run(0 ${SCRIVLA} register)
run(0 ${SCRIVLA} check --report ${WORK}/page.html)
if(NOT err MATCHES "5 unknown words reported; the page was not changed")
  message(FATAL_ERROR "report: ${out}${err}")
endif()
run(0 ${SCRIVLA} check --answers ${WORK}/page.answers ${WORK}/page.html)
if(NOT out STREQUAL "Wrote ${WORK}/page.checked.html\n")
  message(FATAL_ERROR "check: ${out}")
endif()
file(READ ${WORK}/page.checked.html checked)
foreach(corrected IN ITEMS "value=\"Received the wrong parcel\"" "I ordered a blue kettle"
                           "Could you please send" ">The parcel may be left" "12 High Street, Bristol")
  string(FIND "${checked}" "${corrected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "page.checked.html lacks ${corrected}:\n${checked}")
  endif()
endforeach()
run(0 ${SCRIVLA} --help)
run(2 ${SCRIVLA} check)
message(STATUS "the example page was checked and corrected")
