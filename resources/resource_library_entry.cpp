/*
 * Parses a resource-library entry into a file name and a language id, and tests whether a name is
 * free of path parts. Parsing does not apply that test, so a caller must run IsBareFileName itself
 * before joining the name to a folder.
 */
#include "resources/resource_library_entry.h"

#include "resources/string_tokenizer.h"

namespace scrivla::resources {
namespace {

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::int32_t StrToInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  // Unsigned arithmetic makes overflow wrap, where signed overflow would be undefined:
  // "4294967297" gives 1. The sign is applied in unsigned form for the same reason.
  std::uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

std::optional<ResourceLibraryEntry> ParseResourceLibraryEntry(std::string_view entry) {
  if (entry.size() <= 1) return std::nullopt;
  CStringTokenizer tokenizer(entry, ";");
  std::string field;
  ResourceLibraryEntry result;
  if (tokenizer.NextToken(field)) {
    result.file_name = std::string(TrimSpaces(field));
    if (tokenizer.NextToken(field)) {
      // Keeping the low 16 bits turns "66567" (65536 + 1031) into 1031 and "-1" into 65535.
      result.language_id = static_cast<std::uint16_t>(
          static_cast<std::uint32_t>(StrToInt(TrimSpaces(field))) & 0xFFFFu);
    }
  } else {
    result.file_name = std::string(TrimSpaces(entry));
  }
  return result;
}

bool IsBareFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("/\\") == std::string_view::npos;
}

}  // namespace scrivla::resources
