# Writes protocol.js: the schema as SCRIVLA_SCHEMA, then the validator that reads it.
file(READ "${SCHEMA}" schema)
file(READ "${VALIDATOR}" validator)
file(WRITE "${OUT}" "// Generated from protocol/schema.json and protocol/validator.js: do not edit.\nvar SCRIVLA_SCHEMA = ${schema};\n${validator}")
