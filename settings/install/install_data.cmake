# The installation's machine-wide data, written by the build into the bin folder (which is the
# install folder of the build tree) and by the install into the installed library's folder:
#   registry/machine.reg   machine.reg here merged into the machine hive with scrivla-reg
#                          (the "Languages" and "ResDLL" keys are replaced whole, everything
#                          else in the hive, such as registration entries, stays)
#   default.ini            default.ini here, copied
# Result: the target scrivla_settings_install_data, which scrivla_settings depends on.

if(NOT DEFINED SCRIVLA_INSTALL_LIBDIR)
  set(SCRIVLA_INSTALL_LIBDIR "lib/scrivla"
      CACHE STRING "Where the library, its resource libraries and its data folder are installed")
endif()

set(_install_source "${CMAKE_CURRENT_SOURCE_DIR}/install")
set(_machine_hive "${SCRIVLA_OUTPUT_DIR}/registry/machine.reg")
set(_default_ini "${SCRIVLA_OUTPUT_DIR}/default.ini")
set(_machine_stamp "${CMAKE_CURRENT_BINARY_DIR}/machine_hive.stamp")

add_custom_command(
  OUTPUT "${_machine_stamp}"
  COMMAND ${CMAKE_COMMAND} "-DTOOL=$<TARGET_FILE:scrivla-reg>"
          "-DSOURCE=${_install_source}/machine.reg" "-DHIVE=${_machine_hive}"
          -P "${_install_source}/write_machine_hive.cmake"
  COMMAND ${CMAKE_COMMAND} -E touch "${_machine_stamp}"
  DEPENDS "${_install_source}/machine.reg" "${_install_source}/write_machine_hive.cmake"
          scrivla-reg
  COMMENT "Writing the languages and resource libraries into the machine hive"
  VERBATIM)
add_custom_command(
  OUTPUT "${_default_ini}"
  COMMAND ${CMAKE_COMMAND} -E copy "${_install_source}/default.ini" "${_default_ini}"
  DEPENDS "${_install_source}/default.ini"
  COMMENT "Copying default.ini into the bin folder"
  VERBATIM)
add_custom_target(scrivla_settings_install_data DEPENDS "${_machine_stamp}" "${_default_ini}")

install(FILES "${_install_source}/default.ini" DESTINATION "${SCRIVLA_INSTALL_LIBDIR}")
# The template, for whoever writes a machine hive afresh (the Debian package's postinst).
install(FILES "${_install_source}/machine.reg" DESTINATION "${SCRIVLA_INSTALL_DATADIR}/registry")
# The installed hive is merged like the build's, so that an update keeps what registration
# wrote into it.
install(CODE "
  execute_process(
    COMMAND \"${CMAKE_COMMAND}\" \"-DTOOL=$<TARGET_FILE:scrivla-reg>\"
            \"-DSOURCE=${_install_source}/machine.reg\"
            \"-DHIVE=\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${SCRIVLA_INSTALL_LIBDIR}/registry/machine.reg\"
            -P \"${_install_source}/write_machine_hive.cmake\"
    RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR \"Could not write the installed machine hive\")
  endif()
")
