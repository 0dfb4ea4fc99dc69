# Text, paths, files, modal seam, modules, shell.
target_sources(scrivla_platform PRIVATE
  error.cpp
  file.cpp
  paths.cpp
  text.cpp
)
