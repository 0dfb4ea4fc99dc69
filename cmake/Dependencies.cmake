# Finds every external library once, with a clear message when one is missing.
# scripts/bootstrap.sh installs all of them on Debian.
find_package(PkgConfig REQUIRED)

function(scrivla_require found what package)
  if(NOT ${found})
    message(FATAL_ERROR "Scrivla needs ${what}: install the Debian package '${package}' "
                        "(scripts/bootstrap.sh installs everything).")
  endif()
endfunction()

find_path(ASPELL_INCLUDE_DIR aspell.h)
find_library(ASPELL_LIBRARY aspell)
if(ASPELL_INCLUDE_DIR AND ASPELL_LIBRARY)
  set(ASPELL_FOUND TRUE)
  add_library(Aspell::Aspell UNKNOWN IMPORTED)
  set_target_properties(Aspell::Aspell PROPERTIES
    IMPORTED_LOCATION "${ASPELL_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${ASPELL_INCLUDE_DIR}")
endif()
scrivla_require(ASPELL_FOUND "libaspell" libaspell-dev)

pkg_check_modules(GUMBO IMPORTED_TARGET gumbo)
scrivla_require(GUMBO_FOUND "the gumbo HTML parser" libgumbo-dev)

pkg_check_modules(DUKTAPE IMPORTED_TARGET duktape)
scrivla_require(DUKTAPE_FOUND "the Duktape JavaScript engine" duktape-dev)

# Unicode normalization and character properties of the text a check reads.
pkg_check_modules(ICU_UC IMPORTED_TARGET icu-uc)
scrivla_require(ICU_UC_FOUND "ICU (Unicode normalization and character properties)" libicu-dev)

find_package(Qt6 COMPONENTS Widgets Test QUIET)
scrivla_require(Qt6_FOUND "Qt 6 Widgets and Test" qt6-base-dev)

find_package(nlohmann_json 3 QUIET)
scrivla_require(nlohmann_json_FOUND "nlohmann JSON" nlohmann-json3-dev)

find_package(CLI11 QUIET)
scrivla_require(CLI11_FOUND "CLI11" libcli11-dev)

find_package(Threads REQUIRED)

# Aspell's own dictionary folder; the build copies the dictionaries it needs from here
# into the "data" folder beside the library.
find_program(ASPELL_PROGRAM aspell)
set(SCRIVLA_SYSTEM_ASPELL_DIR "/usr/lib/aspell" CACHE PATH "Where the system keeps Aspell's dictionaries")
