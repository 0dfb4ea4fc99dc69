# The Debian package of the install rules, made by CPack:
#   cmake --build --preset default --target package      (build/default/scrivla_*.deb)
# It installs under /usr with the layout of every install (docs/install.md); the one difference
# is the machine-wide state (packaging/stage_package_state.cmake). Its maintainer scripts
# (packaging/debian) register the component machine-wide and install the browsers' host
# manifests, and take both back on removal. Dependencies come from dpkg-shlibdeps over the
# binaries; the private libraries are found in lib/scrivla.
# CPack sees only CPACK_ variables: these two reach its pre-build script.
set(CPACK_SCRIVLA_STATE_DIR "/var/lib/scrivla")
set(CPACK_SCRIVLA_LIBDIR "${SCRIVLA_INSTALL_LIBDIR}")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "scrivla")
set(CPACK_PACKAGE_VENDOR "${SCRIVLA_MAKER_NAME}")
set(CPACK_PACKAGE_CONTACT "${SCRIVLA_MAKER_NAME} <packages@scrivla.example.org>")
set(SCRIVLA_PACKAGE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
set(CPACK_PACKAGE_VERSION "${SCRIVLA_PACKAGE_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "spell checker for what you type into web pages")
set(CPACK_PACKAGE_DESCRIPTION
    "Scrivla checks the spelling of the text fields of a page, in Chromium or
Chrome (with its extension) or in page files, with Aspell's dictionaries and
dialogs of its own.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
# The build keeps its debugging information; the package does not.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "text")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SCRIVLA_MAKER_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time rather than linked: the platform plugins of the dialogs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "chromium | google-chrome-stable")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${PROJECT_SOURCE_DIR}/packaging/debian/postinst"
    "${PROJECT_SOURCE_DIR}/packaging/debian/prerm"
    "${PROJECT_SOURCE_DIR}/packaging/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/stage_package_state.cmake")
include(CPack)

# What a Debian package must carry besides the program (and every install has too): the
# copyright file of Scrivla and of the Aspell dictionaries it bundles, the changelog and the
# manual page, compressed as Debian keeps them; lintian's overrides, each with its reason.
set(packaging_out "${CMAKE_BINARY_DIR}/packaging")
configure_file(packaging/debian/copyright.in "${packaging_out}/copyright" @ONLY)
configure_file(packaging/debian/changelog.in "${packaging_out}/changelog" @ONLY)
configure_file(packaging/scrivla.1 "${packaging_out}/scrivla.1" @ONLY)
find_program(SCRIVLA_GZIP gzip REQUIRED)
set(compressed)
foreach(file changelog scrivla.1)
  add_custom_command(OUTPUT "${packaging_out}/${file}.gz"
    COMMAND "${SCRIVLA_GZIP}" -9nkf "${packaging_out}/${file}"
    DEPENDS "${packaging_out}/${file}"
    COMMENT "Compressing ${file}"
    VERBATIM)
  list(APPEND compressed "${packaging_out}/${file}.gz")
endforeach()
add_custom_target(scrivla_package_documents ALL DEPENDS ${compressed})
install(FILES "${packaging_out}/copyright" "${packaging_out}/changelog.gz"
        DESTINATION "${SCRIVLA_INSTALL_DOCDIR}")
install(FILES "${packaging_out}/scrivla.1.gz" DESTINATION share/man/man1)
install(FILES packaging/debian/lintian-overrides DESTINATION share/lintian/overrides
        RENAME scrivla)
