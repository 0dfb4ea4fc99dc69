# Run by CPack after the install rules filled its staging folder, before the package is made
# (CPACK_PRE_BUILD_SCRIPTS). A package's files under /usr are read-only, and what registration
# writes is the machine's state: the install folder's "registry" folder is left out, and the
# programs of an install folder /usr/lib/scrivla without one keep their machine-wide hives in
# /var/lib/scrivla/registry (platform/registry.h, MachineHiveFolder), which postinst fills
# (packaging/debian). The installed tree is the same otherwise.
foreach(variable CPACK_TEMPORARY_INSTALL_DIRECTORY CPACK_PACKAGING_INSTALL_PREFIX
                 CPACK_SCRIVLA_LIBDIR CPACK_SCRIVLA_STATE_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "stage_package_state.cmake: ${variable} is not set")
  endif()
endforeach()

# The staging folder holds the tree as installed under the packaging prefix.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(NOT IS_DIRECTORY "${staged}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_SCRIVLA_LIBDIR}")
  message(FATAL_ERROR "stage_package_state.cmake: no ${CPACK_SCRIVLA_LIBDIR} in ${staged}")
endif()
set(registry "${staged}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_SCRIVLA_LIBDIR}/registry")
file(REMOVE_RECURSE "${registry}")
