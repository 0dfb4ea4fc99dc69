/*
 * Gives typed access to one INI file on top of profile functions that deal only in text. Reads of
 * booleans, numbers and lists fetch their text through GetString and parse it here, while the
 * typed writes format their value and end in WriteString, so those two methods hold the empty-name
 * checks for them. The deletes and GetKeyNames call the platform directly and repeat the check
 * themselves. No value is kept between calls: each call goes to the file named by path_ at that
 * moment.
 */
#include "settings/ini.h"

#include <cstring>

#include "platform/profile.h"
#include "platform/text.h"

namespace scrivla::settings {
namespace {

// Booleans and numbers look at no more of a value than this.
constexpr std::size_t kNumberTextLimit = 64;

bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into the caller's characters, so it must not outlive them. Text made only
// of blanks becomes an empty view, which the callers then drop.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

// Any character that is no digit gives 99, above every base in use, so the single test "less than
// base" ends a number both at punctuation and at a digit too large for the base, such as '8' in
// base 8.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// The unsigned 32-bit number at the start of `text`, in the rules of the C library's
// conversion to unsigned long on a platform whose long has 32 bits.
std::uint32_t LeadingUnsigned(std::string_view text, int base) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The prefix is skipped only when a hexadecimal digit follows it: "0x1F" is read from the '1'
  // and gives 31, while in "0xZZ" the leading '0' is itself the number and the result is 0.
  if (base == 16 && i + 2 < text.size() && text[i] == '0' &&
      (text[i + 1] == 'x' || text[i + 1] == 'X') && DigitValue(text[i + 2]) < 16) {
    i += 2;
  }
  std::uint64_t value = 0;
  bool overflow = false;
  for (; i < text.size() && DigitValue(text[i]) < base; ++i) {
    value =
        value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(DigitValue(text[i]));
    // Clamping at each digit keeps the next multiplication well inside 64 bits however many digits
    // follow; the flag remembers that the number was too large.
    if (value > 0xFFFFFFFFu) {
      overflow = true;
      value = 0xFFFFFFFFu;
    }
  }
  // Tested before the sign is applied, so "-99999999999" gives 0xFFFFFFFF as well, which GetInt
  // returns as -1.
  if (overflow) return 0xFFFFFFFFu;
  std::uint32_t result = static_cast<std::uint32_t>(value);
  return negative ? static_cast<std::uint32_t>(0u - result) : result;
}

// Takes digits from the low end and puts each in front: 26 in base 16 gives 'a', then '1', hence
// "1a". Zero would never enter the loop and would leave an empty text, so it is answered first.
// The base must lie between 2 and 16.
std::string Digits(std::uint32_t value, int base) {
  if (value == 0) return "0";
  std::string digits;
  while (value != 0) {
    digits.insert(digits.begin(), "0123456789abcdef"[value % static_cast<std::uint32_t>(base)]);
    value /= static_cast<std::uint32_t>(base);
  }
  return digits;
}

}  // namespace

CIni::~CIni() = default;

std::string CIni::GetString(std::string_view section, std::string_view key,
                            std::string_view default_value) const {
  if (path_.empty() || section.empty() || key.empty()) return std::string(default_value);
  // The profile functions take null-terminated strings, which a string_view does not promise,
  // hence the copies.
  const std::string section_name(section);
  const std::string key_name(key);
  const std::string fallback(default_value);
  // Whole in one read: asking again with a buffer 512 larger each time read a long value's
  // file once per 512 bytes of it.
  return platform::GetPrivateProfileValue(section_name.c_str(), key_name.c_str(), fallback.c_str(),
                                          path_);
}

bool CIni::WriteString(std::string_view section, std::string_view key,
                       std::string_view value) const {
  if (path_.empty() || section.empty() || key.empty()) return false;
  return platform::WritePrivateProfileString(std::string(section).c_str(), std::string(key).c_str(),
                                             std::string(value).c_str(), path_);
}

bool CIni::DeleteKey(std::string_view section, std::string_view key) const {
  if (path_.empty() || section.empty() || key.empty()) return false;
  // A null value asks for the key to be removed, unlike an empty string, which WriteString passes
  // as a value.
  return platform::WritePrivateProfileString(std::string(section).c_str(), std::string(key).c_str(),
                                             nullptr, path_);
}

bool CIni::DeleteSection(std::string_view section) const {
  if (path_.empty() || section.empty()) return false;
  return platform::WritePrivateProfileString(std::string(section).c_str(), nullptr, nullptr, path_);
}

std::int32_t CIni::GetBool(std::string_view section, std::string_view key,
                           std::int32_t default_value) const {
  // Read without a default, so an absent key and an empty value both arrive as empty text and give
  // the caller's default.
  std::string text = GetString(section, key);
  if (text.size() > kNumberTextLimit) text.resize(kNumberTextLimit);
  if (text.empty()) return default_value;
  if (platform::AnsiCompareNoCase(text, "true") == 0 ||
      platform::AnsiCompareNoCase(text, "yes") == 0) {
    return 1;
  }
  // Text that starts with no number, such as "on", gives 0 and not the default; "-1" gives 1.
  return LeadingUnsigned(text, 10) != 0 ? 1 : 0;
}

std::int32_t CIni::GetInt(std::string_view section, std::string_view key,
                          std::int32_t default_value, int base) const {
  std::string text = GetString(section, key);
  if (text.size() > kNumberTextLimit) text.resize(kNumberTextLimit);
  if (text.empty()) return default_value;
  if (base != 2 && base != 8 && base != 16) base = 10;
  return static_cast<std::int32_t>(LeadingUnsigned(text, base));
}

bool CIni::WriteBool(std::string_view section, std::string_view key, std::int32_t value) const {
  return WriteString(section, key, value != 0 ? "1" : "0");
}

bool CIni::WriteInt(std::string_view section, std::string_view key, std::int32_t value,
                    int base) const {
  // Other bases write the bit pattern: -1 in base 16 becomes "ffffffff", which GetInt reads back
  // as -1 when given the same base. The longest form, 32 binary digits, stays within the 64
  // characters that GetInt looks at.
  if (base != 2 && base != 8 && base != 16) return WriteString(section, key, std::to_string(value));
  return WriteString(section, key, Digits(static_cast<std::uint32_t>(value), base));
}

std::vector<std::string> CIni::GetArray(std::string_view section, std::string_view key,
                                        char delimiter, bool trim) const {
  std::vector<std::string> items;
  const std::string text = GetString(section, key);
  std::string_view rest = text;
  // The last part has no delimiter after it, so the loop ends only after handling a part, not
  // before. "a,,b" split at ',' gives "a" and "b".
  for (;;) {
    const std::size_t end = rest.find(delimiter);
    std::string_view part = rest.substr(0, end);
    // Trimming comes before the empty test, so a part of blanks alone is dropped with `trim` and
    // kept without it.
    if (trim) part = Trim(part);
    if (!part.empty()) items.emplace_back(part);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return items;
}

bool CIni::WriteArray(std::string_view section, std::string_view key,
                      const std::vector<std::string>& items, char delimiter) const {
  // An empty list writes an empty value and leaves the key in place. Empty items are written too,
  // but GetArray leaves them out when reading back.
  std::string joined;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) joined.push_back(delimiter);
    joined += items[i];
  }
  return WriteString(section, key, joined);
}

std::vector<std::string> CIni::GetKeyNames(std::string_view section) const {
  std::vector<std::string> names;
  if (path_.empty() || section.empty()) return names;
  const std::string section_name(section);
  // "key=value" lines, whole in one read.
  for (const std::string& whole :
       platform::GetPrivateProfileSectionLines(section_name.c_str(), path_)) {
    const std::string_view line = whole;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    const std::string_view name = Trim(line.substr(0, equals));
    if (name.empty()) continue;
    // Compared without regard to case, and the first spelling stays: "Key=1" followed by "KEY=2"
    // yields only "Key".
    bool seen = false;
    for (const std::string& known : names) {
      if (platform::AnsiCompareNoCase(known, name) == 0) {
        seen = true;
        break;
      }
    }
    if (!seen) names.emplace_back(name);
  }
  return names;
}

}  // namespace scrivla::settings
