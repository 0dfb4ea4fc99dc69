# cmake -DTOOL=<scrivla-reg> -DSOURCE=<machine.reg> -DHIVE=<target hive> -P write_machine_hive.cmake
# Merges SOURCE into the machine hive at HIVE, then makes the hive and its folder readable by
# every user: the machine-wide settings are read by everybody's sessions (the registry itself
# makes new files and folders private to their owner).
foreach(variable TOOL SOURCE HIVE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "write_machine_hive.cmake needs -D${variable}=...")
  endif()
endforeach()
set(ENV{SCRIVLA_HKLM} "${HIVE}")
execute_process(COMMAND "${TOOL}" import HKLM "${SOURCE}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Could not write the machine hive ${HIVE}")
endif()
get_filename_component(folder "${HIVE}" DIRECTORY)
file(CHMOD "${folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD "${HIVE}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
