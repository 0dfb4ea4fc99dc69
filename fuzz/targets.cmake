# libFuzzer targets (read by inject.cmake), built only by the "fuzz" preset (clang, with the address and
# undefined-behaviour sanitizers; every library of that build carries coverage
# instrumentation, -fsanitize=fuzzer-no-link, and only these executables link the fuzzer's
# driver). fuzz/run.sh builds and runs them; docs/fuzzing.md says how.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "The fuzz targets need clang (configure with the \"fuzz\" preset).")
endif()

# The parsers of the registry hives and profile files are internal to the platform library
# (only its API is exported), so their fuzz targets compile the platform's own sources into
# a static copy with nothing hidden. Targets that use only the exported API link the real one.
get_target_property(_platform_sources scrivla_platform SOURCES)
get_target_property(_platform_dir scrivla_platform SOURCE_DIR)
list(TRANSFORM _platform_sources PREPEND "${_platform_dir}/")
add_library(scrivla_fuzz_platform_internals STATIC ${_platform_sources})
target_include_directories(scrivla_fuzz_platform_internals PUBLIC ${PROJECT_SOURCE_DIR})
set_target_properties(scrivla_fuzz_platform_internals PROPERTIES
  CXX_VISIBILITY_PRESET default VISIBILITY_INLINES_HIDDEN OFF)
target_link_libraries(scrivla_fuzz_platform_internals PUBLIC ${CMAKE_DL_LIBS} Threads::Threads
  PkgConfig::ICU_UC)

add_custom_target(scrivla_fuzz)

# scrivla_add_fuzzer(<name> SOURCES <files...> LIBS <targets...> CORPUS <fixture folders...>)
# One fuzz executable <name>_fuzz in the bin folder. The seed corpus is fuzz/corpus/<name>
# (kept in the source tree) plus the fixture folders, relative to tests/fixtures.
function(scrivla_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;CORPUS" ${ARGN})
  list(TRANSFORM F_SOURCES PREPEND "${SCRIVLA_FUZZ_DIR}/")
  add_executable(${name}_fuzz ${F_SOURCES})
  target_link_libraries(${name}_fuzz PRIVATE ${F_LIBS})
  target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  add_dependencies(scrivla_fuzz ${name}_fuzz)
  set(_seeds "${SCRIVLA_FUZZ_DIR}/corpus/${name}")
  foreach(folder IN LISTS F_CORPUS)
    list(APPEND _seeds "${PROJECT_SOURCE_DIR}/tests/fixtures/${folder}")
  endforeach()
  list(JOIN _seeds ":" _seeds)
  # fuzz/run.sh reads this list: name, then the seed folders separated by ":".
  set_property(GLOBAL APPEND PROPERTY SCRIVLA_FUZZ_TARGETS "${name} ${_seeds}")
endfunction()

scrivla_add_fuzzer(reg_text
  SOURCES reg_text_fuzz.cpp
  LIBS scrivla_fuzz_platform_internals
  CORPUS registry lookup)
scrivla_add_fuzzer(profile
  SOURCES profile_fuzz.cpp
  LIBS scrivla_fuzz_platform_internals
  CORPUS profile)
scrivla_add_fuzzer(code_page
  SOURCES code_page_fuzz.cpp
  LIBS scrivla::platform)
scrivla_add_fuzzer(text_file
  SOURCES text_file_fuzz.cpp fuzz_files.cpp
  LIBS scrivla::engine scrivla::platform
  CORPUS dictionaries)
scrivla_add_fuzzer(custom_dictionary
  SOURCES custom_dictionary_fuzz.cpp fuzz_files.cpp
  LIBS scrivla::engine scrivla::settings scrivla::platform
  CORPUS dictionaries)
if(TARGET scrivla::host_embedded)
  scrivla_add_fuzzer(embedded_page
    SOURCES embedded_page_fuzz.cpp fuzz_files.cpp
    LIBS scrivla::host_embedded scrivla::platform
    CORPUS pages pages/frames)
endif()
if(TARGET scrivla::host_browser)
  scrivla_add_fuzzer(bridge_message
    SOURCES bridge_message_fuzz.cpp
    LIBS scrivla::host_browser scrivla::platform)
  scrivla_add_fuzzer(browser_page
    SOURCES browser_page_fuzz.cpp
    LIBS scrivla::host_browser scrivla::platform)
endif()

get_property(_targets GLOBAL PROPERTY SCRIVLA_FUZZ_TARGETS)
list(JOIN _targets "\n" _targets)
file(WRITE "${CMAKE_BINARY_DIR}/fuzz/targets.txt" "${_targets}\n")
