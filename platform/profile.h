#pragma once

#include <cstdint>
#include <string_view>

#include "platform/export.h"

namespace scrivla::platform {

// The profile (INI) file functions with the original platform's rules:
// - sections and keys are compared case-insensitively (code page rules) and keep their case;
// - spaces and tabs around a key, around "=" and at the end of a value are trimmed; a value
//   in matching double or single quotes loses them when read;
// - lines that are neither a section, nor key=value (comments, blank lines, unknown text) are
//   kept as they are on write;
// - a write creates the file, and the section, when missing; it is a locked read-modify-write
//   ending in an atomic replace (see file.h), so a crash leaves the old file whole.
// Files are 8-bit ANSI text; lines end in CR LF when written, any line end is read.

// GetPrivateProfileStringA. `section` null: every section name; `key` null: every key of the
// section; both lists as NUL-terminated names followed by one more NUL. Otherwise the value, or
// `default_value` (null reads as "") when the key is absent. Copies at most size-1 characters
// and a NUL; returns the number copied without the NUL. A truncated list returns size-2.
SCRIVLA_PLATFORM_API std::uint32_t GetPrivateProfileString(const char* section, const char* key,
                                                           const char* default_value,
                                                           char* buffer, std::uint32_t size,
                                                           std::string_view file);

// WritePrivateProfileStringA. `key` null deletes the whole section; `value` null deletes the
// key. Returns false when the file cannot be written (the old file stays as it was).
SCRIVLA_PLATFORM_API bool WritePrivateProfileString(const char* section, const char* key,
                                                    const char* value, std::string_view file);

// GetPrivateProfileSectionA: the section's key=value lines as they stand in the file (comments
// left out), each NUL-terminated, followed by one more NUL. Returns the number of characters
// copied without the final NUL, or size-2 when the buffer was too small.
SCRIVLA_PLATFORM_API std::uint32_t GetPrivateProfileSection(const char* section, char* buffer,
                                                            std::uint32_t size,
                                                            std::string_view file);

}  // namespace scrivla::platform
