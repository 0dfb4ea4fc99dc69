# Registry hives and profile files.
target_sources(scrivla_platform PRIVATE
)
