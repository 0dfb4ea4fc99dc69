# Text, paths, files, modal seam, modules, shell.
target_sources(scrivla_platform PRIVATE
  error.cpp
  file.cpp
  modal.cpp
  module.cpp
  paths.cpp
  shell.cpp
  terminal.cpp
  text.cpp
)
