# Text, paths, files, modal seam, modules, shell.
target_sources(scrivla_platform PRIVATE
  error.cpp
  file.cpp
  modal.cpp
  paths.cpp
  text.cpp
)
