# Included by the "fuzz" preset right after the top-level project() call
# (CMAKE_PROJECT_Scrivla_INCLUDE). The fuzz targets need the subsystems' targets, so
# targets.cmake is read at the end of the top-level folder, once every subsystem was added.
set(SCRIVLA_FUZZ_DIR "${CMAKE_CURRENT_LIST_DIR}")
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL include "${SCRIVLA_FUZZ_DIR}/targets.cmake")
