#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/export.h"

namespace scrivla::platform {

// The profile (INI) file functions with the original platform's rules:
// - sections and keys are compared case-insensitively (code page rules) and keep their case;
//   the section and key arguments are trimmed of blanks like the names in the file;
// - spaces and tabs around a key, around "=" and at the end of a value are trimmed; a value
//   in matching double or single quotes loses them when read;
// - a line starting with ";" is a comment; lines that are neither a section, nor key=value
//   (comments, blank lines, unknown text) are kept as they are on write; lines above the first
//   section belong to none;
// - a section whose name occurs twice is one section made of both parts, in file order; a
//   key that occurs twice reads as its first entry;
// - a write creates the file (not its folder), and the section, when missing; it is a locked
//   read-modify-write ending in an atomic replace (see file.h), so a crash leaves the old file
//   whole and two processes never lose each other's changes. A write that changes nothing
//   leaves the file untouched, and a file that exists but cannot be read is never replaced.
// Files are 8-bit ANSI text; a rewritten file keeps the line end of its first line (CR LF for a
// new file); any line end is read. A relative path is taken from the working folder, and a
// backslash in it is a separator.

// Reads take the file as it is at that moment; its last parse is kept and used again while the
// file holds the same bytes.
// GetPrivateProfileStringA. `section` null: every section name; `key` null: every key of the
// section; both lists (each name once, in file order) as NUL-terminated names followed by one
// more NUL. Otherwise the value, or `default_value` (null reads as "", trailing blanks cut)
// when the key or the file is absent. Copies at most size-1 characters
// and a NUL; returns the number copied without the NUL. A truncated list returns size-2.
SCRIVLA_PLATFORM_API std::uint32_t GetPrivateProfileString(const char* section, const char* key,
                                                           const char* default_value, char* buffer,
                                                           std::uint32_t size,
                                                           std::string_view file);

// WritePrivateProfileStringA. `key` null deletes the whole section (every occurrence); `value`
// null deletes the key (every entry of it). Returns false when the file cannot be written (the
// old file stays as it was), and refuses (false, nothing written) a section, key or value with
// a line break, and a key that is empty, holds "=" or starts with "[" or ";": written, they
// would not read back as given, or would pose as other entries.
SCRIVLA_PLATFORM_API bool WritePrivateProfileString(const char* section, const char* key,
                                                    const char* value, std::string_view file);

// The value GetPrivateProfileString gives for a section and key, whole, whatever its length
// (one read of the file instead of asking again with larger buffers).
SCRIVLA_PLATFORM_API std::string GetPrivateProfileValue(const char* section, const char* key,
                                                        const char* default_value,
                                                        std::string_view file);

// The lines GetPrivateProfileSection gives, whole, one string per line.
SCRIVLA_PLATFORM_API std::vector<std::string> GetPrivateProfileSectionLines(const char* section,
                                                                            std::string_view file);

// GetPrivateProfileSectionA: the section's key=value lines as they stand in the file (comments
// left out), each NUL-terminated, followed by one more NUL. Returns the number of characters
// copied without the final NUL, or size-2 when the buffer was too small.
SCRIVLA_PLATFORM_API std::uint32_t GetPrivateProfileSection(const char* section, char* buffer,
                                                            std::uint32_t size,
                                                            std::string_view file);

// One consistent reading of profile files, for a series of reads that belong together (a
// settings load). While the object lives, every read on this thread takes each file as it was
// at its first read since the object was made: the file is read and parsed once, however many
// values are asked for, and the series never mixes two versions of it. A write through
// WritePrivateProfileString on this thread updates what the series sees; a file replaced by
// other means is handed to `Replaced`. Reads on other threads, and every read after the object
// is gone, take the files as they are then, so another process's change is seen by the next
// series. An object made while another lives on the thread joins that one's series.
class SCRIVLA_PLATFORM_API ProfileSnapshot {
 public:
  ProfileSnapshot();
  ProfileSnapshot(const ProfileSnapshot&) = delete;
  ProfileSnapshot& operator=(const ProfileSnapshot&) = delete;
  ~ProfileSnapshot();

  // Reads `file` now (unless this series already has it) and tells how that went:
  // ERROR_SUCCESS, ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND for a file that is not there
  // (it then reads as empty), another status for one that is there and cannot be read.
  Status Take(std::string_view file);
  // `file` was replaced by this thread other than through WritePrivateProfileString: the next
  // read of it in the series in progress, if any, takes it as it is then.
  static void Replaced(std::string_view file);

  struct Files;

 private:
  Files* files_;
  bool owner_;
};

}  // namespace scrivla::platform
