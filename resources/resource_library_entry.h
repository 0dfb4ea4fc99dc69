#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scrivla::resources {

// A language's resource-library entry (its "ResDLL" value): a library file name, optionally
// followed by ";" and a user-interface language id in decimal, e.g. " ScrivlaDEU.so ; 1031 ".
struct ResourceLibraryEntry {
  // The first field with the spaces at both ends dropped. May come out empty (an entry of
  // spaces), which names no loadable file.
  std::string file_name;
  // The second field read as a decimal number and kept to its low 16 bits; 0 when there is no
  // second field or it is not a number.
  std::uint16_t language_id = 0;

  bool operator==(const ResourceLibraryEntry&) const = default;
};

// nullopt when the entry has 0 or 1 characters: the language has no resource library.
// Fields are split with CStringTokenizer at ";", so empty fields are skipped (";;a;;1031"
// gives a and 1031); an entry made only of ";" is taken whole as the file name. Only the space
// character is trimmed.
std::optional<ResourceLibraryEntry> ParseResourceLibraryEntry(std::string_view entry);

// StrToInt's reading of a decimal number: optional white space, an optional "+" or "-", then
// digits up to the first character that is not one; no digits give 0. The value wraps modulo
// 2^32 like the original's 32-bit arithmetic.
std::int32_t StrToInt(std::string_view text);

// True when `name` is a bare file name: not empty, not "." or "..", and without "/" or "\".
// Only such names are looked for in the install folder; anything else could reach a library
// outside it.
bool IsBareFileName(std::string_view name);

}  // namespace scrivla::resources
