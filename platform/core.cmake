# Text, paths, files, modal seam, modules, shell.
target_sources(scrivla_platform PRIVATE
  environment.cpp
  error.cpp
  file.cpp
  modal.cpp
  module.cpp
  paths.cpp
  shell.cpp
  terminal.cpp
  text.cpp
)
