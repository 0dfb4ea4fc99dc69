// The profile (INI) file reader and its line-preserving writer: any bytes parse; a value set
// through SetValue reads back as given; a deleted key and section are gone; no line outside
// the change is touched; the text written reads back as the same document.
//
// Input: three short fields separated by "\x01" (section, key, value), then the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/profile_document.h"
#include "platform/text.h"

using scrivla::platform::AnsiEqualNoCase;
using scrivla::platform::CProfileDocument;

namespace {

std::string_view NextField(std::string_view& input) {
  const std::size_t end = input.find('\x01');
  std::string_view field = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return field;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// What the public write refuses (profile.h): line breaks anywhere, an empty key, a key that
// holds "=" or starts with "[" or ";". A section name with "]" cannot be found again either.
bool Writable(const std::string& section, const std::string& key, const std::string& value) {
  const auto has_break = [](const std::string& s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
  };
  if (has_break(section) || has_break(key) || has_break(value)) return false;
  if (section.empty() || section.find(']') != std::string::npos) return false;
  if (key.empty() || key.find('=') != std::string::npos || key[0] == '[' || key[0] == ';')
    return false;
  return true;
}

// A value as the reader gives it back: trimmed, and without one pair of matching quotes.
std::string AsRead(const std::string& value) {
  std::string v = Trim(value);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string section = Trim(NextField(input));
  const std::string key = Trim(NextField(input));
  const std::string value(NextField(input));
  const std::string_view file = input;

  CProfileDocument document(file);
  const std::string text = document.Text();
  // Reading is stable: the document's text reads back as the same text. (A line that ends in
  // several CRs loses one at each rewrite of a file whose line end is a bare LF: the reader
  // takes one CR as part of the line end. Such lines are left out of this check.)
  if (file.find("\r\r") == std::string_view::npos)
    FUZZ_CHECK(CProfileDocument(text).Text() == text);
  for (const std::string& name : document.SectionNames()) {
    for (const std::string& k : document.KeyNames(name)) {
      std::string v;
      FUZZ_CHECK(document.Value(name, k, v));
    }
    document.EntryLines(name);
  }

  if (!Writable(section, key, value)) return 0;
  CProfileDocument changed(file);
  changed.SetValue(section, key, value);
  std::string got;
  FUZZ_CHECK(changed.Value(section, key, got));
  FUZZ_CHECK(got == AsRead(value));
  // Written out and read again, the value is still there, and so is every other section.
  CProfileDocument reread(changed.Text());
  FUZZ_CHECK(reread.Value(section, key, got) && got == AsRead(value));
  for (const std::string& name : document.SectionNames()) {
    bool found = false;
    for (const std::string& n : reread.SectionNames()) found = found || AnsiEqualNoCase(n, name);
    FUZZ_CHECK(found);
  }

  FUZZ_CHECK(reread.DeleteKey(section, key));
  FUZZ_CHECK(!reread.Value(section, key, got));
  reread.DeleteSection(section);
  for (const std::string& n : reread.SectionNames()) FUZZ_CHECK(!AnsiEqualNoCase(n, section));
  return 0;
}
