#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reg_hive_key.h"
#include "platform/registry.h"

namespace scrivla::platform {

// The ".reg" text format of the hives and of import and export:
//
//   Windows Registry Editor Version 5.00          (or "REGEDIT4"; first line that is not blank)
//
//   [HKEY_CURRENT_USER\Software\Example]          a key (and every key on its path)
//   @="the default value"                         REG_SZ: the bytes and one final NUL
//   "Name"="C:\\path with \"quotes\""             only \\ and \" are escapes in quotes
//   "Count"=dword:0000002a                        REG_DWORD of exactly 4 bytes
//   "Blob"=hex:00,ff,10                           REG_BINARY
//   "Raw"=hex(1):61,62                            any type N (hex digits) as raw bytes,
//   "Long"=hex(2):25,00,\                         continued on the next line after a "\"
//     41,00
//   "Old"=-                                       deletes the value
//   [-HKEY_CURRENT_USER\Software\Gone]            deletes the key tree
//   ; a comment
//
// Texts are bytes of the ANSI code page, written as they are (a text that starts with a UTF-8
// byte order mark is converted from UTF-8 first; UTF-16 text is refused). Hive files are read
// so, byte for byte, so that what the writer wrote reads back the same. A text to import is
// first put through RegTextToAnsi: valid UTF-8, with a byte order mark or without one (as
// editors here save it), is converted from UTF-8; anything else stays code page bytes. Hex
// data are the stored bytes themselves: REG_EXPAND_SZ and REG_MULTI_SZ hold code page text
// here, not UTF-16. A string the quoted form cannot say exactly (no final NUL, a NUL inside, a
// CR or LF) is written as hex(1). Lines are written with CR LF and read with any line end.

struct RegTextError {
  int line = 0;
  std::string message;
};

// One change that a ".reg" text asks for, in the order of the text.
struct RegTextChange {
  enum class Kind { CreateKey, DeleteKey, SetValue, DeleteValue };
  Kind kind = Kind::CreateKey;
  std::vector<std::string> path;  // below the root
  std::string name;               // value changes
  std::uint32_t type = REG_NONE;  // SetValue
  std::string data;               // SetValue
};

struct RegTextParse {
  std::vector<RegTextChange> changes;  // everything that parsed
  std::vector<RegTextError> errors;    // every line that did not, in order
};

// A text to import in the code page: converted from UTF-8 when it is valid UTF-8 (a character
// the code page cannot hold becomes "?"), else as it is.
std::string RegTextToAnsi(std::string_view text);

// Parses ".reg" text meant for `root`: a key of another root is an error of its line. A line
// that does not parse is left out, and so are the values below a key line that does not.
RegTextParse ParseRegText(std::string_view text, RootKey root);
// Applies the changes in order.
void ApplyRegTextChanges(CRegHiveKey& root, const std::vector<RegTextChange>& changes);

// The ".reg" text of `key` and everything below it: its own block (the root's only when it has
// values), then its subkeys depth first in their order. `key_path` is the key's path below
// `root` in its own case ("" for the root).
std::string WriteRegText(const CRegHiveKey& key, RootKey root, std::string_view key_path);

}  // namespace scrivla::platform
