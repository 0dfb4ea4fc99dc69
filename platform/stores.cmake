# Registry hives and profile files.
target_sources(scrivla_platform PRIVATE
  profile.cpp
  profile_document.cpp
  reg_hive_key.cpp
  reg_hive_store.cpp
  reg_text.cpp
  registry.cpp
)
