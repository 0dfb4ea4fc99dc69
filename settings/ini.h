#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scrivla::settings {

// One INI file, read and written through the platform's profile functions (their rules for
// sections, keys, blanks, quotes and comments apply; platform/profile.h). The accessor owns a
// copy of the file's path; an empty path, or an empty section or key name, makes every read
// return its default and every write do nothing (and report failure). Each write is one atomic
// change of the file. Texts are ANSI in the process code page.
class CIni {
 public:
  CIni() = default;
  explicit CIni(std::string_view path) : path_(path) {}
  CIni(const CIni&) = default;
  CIni& operator=(const CIni&) = default;
  virtual ~CIni();

  // Replaces the owned path; an empty one leaves the accessor without a file.
  void SetPathName(std::string_view path) { path_.assign(path); }
  const std::string& GetPathName() const { return path_; }

  // The value, or `default_value` when the key (or the file) is absent.
  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view default_value = {}) const;
  // Writes key=value; true on success.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value) const;
  bool DeleteKey(std::string_view section, std::string_view key) const;
  bool DeleteSection(std::string_view section) const;

  // The value cut to 64 characters: empty gives the default; "true" or "yes" in any case
  // give 1; otherwise the decimal number the text starts with (an optional sign; none is 0)
  // gives 1 when it is not zero, else 0.
  std::int32_t GetBool(std::string_view section, std::string_view key,
                       std::int32_t default_value) const;
  // The value cut to 64 characters: empty gives the default; otherwise the unsigned 32-bit
  // number the text starts with in `base` (2, 8 or 16; any other base is 10), read as far as
  // there are digits, after optional blanks and sign (a "-" negates, modulo 2^32, so a signed
  // number written by `WriteInt` reads back as itself). Too large a number gives 0xFFFFFFFF.
  std::int32_t GetInt(std::string_view section, std::string_view key, std::int32_t default_value,
                      int base = 10) const;
  bool WriteBool(std::string_view section, std::string_view key, std::int32_t value) const;
  // Base 10: signed decimal; 16: lower-case hexadecimal digits; 8 and 2 likewise, of the
  // value's 32 bits.
  bool WriteInt(std::string_view section, std::string_view key, std::int32_t value,
                int base = 10) const;

  // The value split at every `delimiter`; with `trim`, spaces, tabs, CR and LF are cut from
  // both ends of each part; empty parts are left out.
  std::vector<std::string> GetArray(std::string_view section, std::string_view key, char delimiter,
                                    bool trim) const;
  // The items joined with `delimiter` between them (none after the last).
  bool WriteArray(std::string_view section, std::string_view key,
                  const std::vector<std::string>& items, char delimiter) const;

  // The names of the section's keys in file order, each name once (the profile functions
  // read a repeated key, in any case, as its first entry).
  std::vector<std::string> GetKeyNames(std::string_view section) const;

 private:
  std::string path_;
};

}  // namespace scrivla::settings
