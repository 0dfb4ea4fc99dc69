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
# A run that asks nobody through Qt maps none of the toolkit: the loader's list of the files it
# opened names the component and no Qt library (the Qt front end is a module of its own).
foreach(mode IN ITEMS "--report" "--answers;${WORK}/page.answers")
  set(ENV{LD_DEBUG} files)
  run(0 ${SCRIVLA} check ${mode} ${WORK}/page.html)
  unset(ENV{LD_DEBUG})
  if(NOT err MATCHES "file=[^ ]*Scrivla\\.so")
    message(FATAL_ERROR "check ${mode}: the loader's list lacks the component:\n${err}")
  endif()
  if(err MATCHES "file=[^ ]*(libQt6[^ ]*|ScrivlaQt\\.so)")
    message(FATAL_ERROR "check ${mode} loaded ${CMAKE_MATCH_1}")
  endif()
endforeach()
# A display but no module of the Qt front end beside the platform library (a broken install):
# the run names the module's problem and goes on as with nobody to ask.
file(COPY ${BIN}/libscrivla_platform.so ${BIN}/libscrivla_com.so DESTINATION ${WORK}/no_qt)
set(ENV{LD_LIBRARY_PATH} ${WORK}/no_qt)
set(ENV{QT_QPA_PLATFORM} offscreen)
run(0 ${SCRIVLA} check ${WORK}/page.html)
unset(ENV{QT_QPA_PLATFORM})
unset(ENV{LD_LIBRARY_PATH})
if(NOT err MATCHES "scrivla: the Qt front end cannot be loaded: [^\n]*ScrivlaQt\\.so" OR
   NOT err MATCHES "5 unknown words reported; the page was not changed")
  message(FATAL_ERROR "check without the Qt front end's module: ${out}${err}")
endif()
run(0 ${SCRIVLA} --help)
run(2 ${SCRIVLA} check)
message(STATUS "the example page was checked and corrected")
