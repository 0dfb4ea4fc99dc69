/*
 * Converts between registry text and a key tree. ParseRegText turns the text into an ordered list
 * of changes plus errors, without touching a tree; ApplyRegTextChanges replays that list on one,
 * and WriteRegText prints a tree back. Inside the parser a key line sets the current key and the
 * value lines after it refer to that key, so line order carries meaning. A bad line adds an error
 * and reading goes on. Writer and reader must agree on quoting, terminating NULs and hex wrapping,
 * or a hive would change on a round trip.
 */
#include "platform/reg_text.h"

#include <optional>

#include "platform/text.h"

namespace scrivla::platform {
namespace {

// Either header is accepted when reading, in exactly this case; this one is written.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kOldHeader = "REGEDIT4";
constexpr std::string_view kLineEnd = "\r\n";
// Hex lines are wrapped once they pass this width, as the format's own editor does.
constexpr std::size_t kHexLineWidth = 76;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view Trim(std::string_view text) { return TrimRight(TrimLeft(text)); }

// Gives -1 for anything else, so callers must test the result before calculating with it.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && AnsiEqualNoCase(text.substr(0, prefix.size()), prefix);
}

// Reads a quoted string starting at text[pos] == '"'; on success `pos` is past the closing
// quote. A backslash escapes only a backslash or a quote; before anything else it stays itself,
// so that a hand-written "C:\dir" still reads as meant.
bool ReadQuoted(std::string_view text, std::size_t& pos, std::string& out) {
  // On failure `pos` is left alone. In "C:\dir\" the last backslash escapes the quote after it, so
  // the string counts as unclosed.
  out.clear();
  for (std::size_t i = pos + 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      pos = i + 1;
      return true;
    }
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
      out.push_back(text[i + 1]);
      ++i;
      continue;
    }
    out.push_back(c);
  }
  return false;
}

// "01,ff,2" -> bytes. Blanks around items are allowed, and one trailing comma (left by a
// continuation line that ended the list).
bool ReadHexBytes(std::string_view list, std::string& out, std::string& problem) {
  out.clear();
  list = Trim(list);
  // An empty list is a valid value of zero bytes, whereas a lone comma fails below as an empty
  // item.
  if (list.empty()) return true;
  if (list.back() == ',') list.remove_suffix(1);
  std::size_t start = 0;
  while (true) {
    std::size_t end = list.find(',', start);
    std::string_view item =
        Trim(list.substr(start, end == std::string_view::npos ? end : end - start));
    if (item.empty() || item.size() > 2 || HexDigit(item[0]) < 0 ||
        (item.size() == 2 && HexDigit(item[1]) < 0)) {
      problem = "\"" + std::string(item) + "\" is not a hexadecimal byte";
      return false;
    }
    // "ff" gives 15 * 16 + 15 = 255, and a single digit such as "2" stands for itself.
    int byte = HexDigit(item[0]);
    if (item.size() == 2) byte = byte * 16 + HexDigit(item[1]);
    out.push_back(static_cast<char>(byte));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

// Up to 8 hex digits as a 32-bit number.
std::optional<std::uint32_t> ReadHexNumber(std::string_view digits) {
  // Eight digits fill 32 bits exactly, so the sum below cannot overflow. Blanks are not skipped:
  // "dword: 10" is refused for the blank before its digits.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

// Shifts make the byte order independent of the machine: 0x12345678 becomes 78 56 34 12.
std::string LittleEndian(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// Good for one Run, which moves the result out. It holds just a view of the text, so the caller
// must keep the text alive until Run returns.
class CParser {
 public:
  CParser(std::string_view text, RootKey root) : text_(text), root_(root) {}

  RegTextParse Run() {
    std::size_t pos = 0;
    bool header_seen = false;
    while (NextLine(pos)) {
      std::string_view line = Trim(line_);
      if (line.empty()) continue;
      // The first line that is not blank must be the header; even a comment in front of it is
      // reported.
      if (!header_seen) {
        header_seen = true;
        if (line == kHeader || line == kOldHeader) continue;
        Error("the first line is not \"" + std::string(kHeader) + "\"");
        // Go on: the line may still be a key or a value, and the rest is read as far as it
        // parses.
      }
      if (line.front() == ';') continue;
      if (line.front() == '[') {
        KeyLine(line);
      } else if (line.front() == '"' || line.front() == '@') {
        // `pos` goes along by reference because a hex value may take further lines for itself.
        ValueLine(line, pos);
      } else {
        Error("not a key in brackets, a value or a comment");
      }
    }
    return std::move(result_);
  }

 private:
  // Moves to the next line; `line_` holds it without its line end.
  bool NextLine(std::size_t& pos) {
    if (pos >= text_.size()) return false;
    // A line ends in LF, CR LF or a CR alone.
    std::size_t end = text_.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text_.size();
    line_ = text_.substr(pos, end - pos);
    // For "a\r\nb" the first line ends at 1 and the next starts at 3. A last line without a line
    // end leaves `pos` one past the size, which the test at the top catches.
    pos = end + (text_.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    // Continuation lines count too, so an error in a wrapped value carries the number of the last
    // line read for it.
    ++line_number_;
    return true;
  }

  void Error(std::string message) {
    result_.errors.push_back(RegTextError{line_number_, std::move(message)});
  }

  void KeyLine(std::string_view line) {
    // Values below a key line that does not parse must not land in the key before it.
    has_key_ = false;
    // Assumed failed until the line has passed all checks. Values under a failed key are then
    // skipped silently, as the key line has already been reported.
    key_failed_ = true;
    if (line.size() < 2 || line.back() != ']') {
      Error("a key line without its closing \"]\"");
      return;
    }
    std::string_view inner = line.substr(1, line.size() - 2);
    // "[-ROOT\A\B]" deletes the key: the minus comes off first, then the text splits at the first
    // separator into the root name and "A\B".
    bool remove = !inner.empty() && inner.front() == '-';
    if (remove) inner.remove_prefix(1);
    std::size_t separator = inner.find('\\');
    std::string_view root_name = inner.substr(0, separator);
    std::optional<RootKey> root = RegRootFromName(root_name);
    if (!root) {
      Error("\"" + std::string(root_name) + "\" is not a root key");
      return;
    }
    // One parse serves one hive, so a key of another root is an error and not a change elsewhere.
    if (*root != root_) {
      Error("the key belongs to " + std::string(RegRootName(*root)) + ", not to " +
            std::string(RegRootName(root_)));
      return;
    }
    std::string_view below =
        separator == std::string_view::npos ? std::string_view() : inner.substr(separator + 1);
    std::optional<std::vector<std::string_view>> components = SplitRegKeyPath(below);
    // "[HKCU]" names the root and is accepted, but "[HKCU\]" has a separator with nothing below it
    // and is refused.
    if (!components || (separator != std::string_view::npos && components->empty())) {
      Error("the key path has an empty name in it");
      return;
    }
    if (components->size() > kMaxRegKeyDepth) {
      Error("the key lies deeper than " + std::to_string(kMaxRegKeyDepth) + " levels");
      return;
    }
    RegTextChange change;
    change.kind = remove ? RegTextChange::Kind::DeleteKey : RegTextChange::Kind::CreateKey;
    for (std::string_view component : *components) change.path.emplace_back(component);
    // After a delete line both flags are false, so a value below it is reported as outside any
    // key.
    key_failed_ = false;
    if (!remove) {
      has_key_ = true;
      key_path_ = change.path;
    }
    result_.changes.push_back(std::move(change));
  }

  void ValueLine(std::string_view line, std::size_t& pos) {
    // Collect continuation lines first, so that a bad value never leaves them behind to be
    // read as lines of their own.
    std::string joined(line);
    // Each round drops the backslash and appends the next line trimmed: "hex:01,\" followed by "
    // 02" becomes "hex:01,02". The loop ends at the first piece without a closing backslash.
    while (!joined.empty() && joined.back() == '\\' && IsHexValue(joined)) {
      joined.pop_back();
      if (!NextLine(pos)) {
        Error("the value goes on past the end of the text");
        return;
      }
      joined.append(Trim(line_));
    }
    if (!has_key_) {
      if (!key_failed_) Error("a value outside any key");
      return;
    }
    // A view into `joined`, which must not change from here on.
    std::string_view rest = joined;
    std::string name;
    if (rest.front() == '@') {
      rest.remove_prefix(1);
    } else {
      std::size_t end = 0;
      if (!ReadQuoted(rest, end, name)) {
        Error("a value name without its closing quote");
        return;
      }
      rest.remove_prefix(end);
    }
    // Lines are split at CR and LF, so a NUL is what this can still catch here.
    if (!IsValidRegValueName(name)) {
      Error("the value name holds a character that names cannot");
      return;
    }
    rest = TrimLeft(rest);
    if (rest.empty() || rest.front() != '=') {
      Error("\"=\" expected after the value name");
      return;
    }
    rest = Trim(rest.substr(1));

    // Filled in step by step but added to the result at the very end, so a value that fails
    // halfway leaves an error and no change.
    RegTextChange change;
    change.path = key_path_;
    change.name = std::move(name);
    change.kind = RegTextChange::Kind::SetValue;
    std::string problem;
    // Just the bare minus deletes; a quoted "-" is an ordinary string.
    if (rest == "-") {
      change.kind = RegTextChange::Kind::DeleteValue;
    } else if (!rest.empty() && rest.front() == '"') {
      std::size_t end = 0;
      if (!ReadQuoted(rest, end, change.data)) {
        Error("a string without its closing quote");
        return;
      }
      if (!Trim(rest.substr(end)).empty()) {
        Error("unexpected text after the closing quote");
        return;
      }
      change.type = REG_SZ;
      // The text form leaves out the terminating NUL, so it is added here: "abc" is stored as 4
      // bytes and "" as 1. QuotedFormFits looks for the same NUL when writing.
      change.data.push_back('\0');
    } else if (StartsWithNoCase(rest, "dword:")) {
      std::optional<std::uint32_t> number = ReadHexNumber(rest.substr(6));
      if (!number) {
        Error("a dword needs 1 to 8 hexadecimal digits");
        return;
      }
      change.type = REG_DWORD;
      change.data = LittleEndian(*number);
    } else if (StartsWithNoCase(rest, "hex:")) {
      change.type = REG_BINARY;
      if (!ReadHexBytes(rest.substr(4), change.data, problem)) {
        Error(problem);
        return;
      }
    } else if (StartsWithNoCase(rest, "hex(")) {
      // In "hex(7):61,00" `close` is 5, so the type is the one digit at 4 and the data starts at
      // 7. "hex():" gives no digits and is refused.
      std::size_t close = rest.find("):");
      std::optional<std::uint32_t> type =
          close == std::string_view::npos ? std::nullopt : ReadHexNumber(rest.substr(4, close - 4));
      if (!type) {
        Error("hex(N): needs the type N in hexadecimal digits");
        return;
      }
      change.type = *type;
      // The bytes are kept exactly as listed; no terminator is added, even for string types.
      if (!ReadHexBytes(rest.substr(close + 2), change.data, problem)) {
        Error(problem);
        return;
      }
    } else {
      Error("the data is none of \"text\", dword:, hex:, hex(N): or -");
      return;
    }
    result_.changes.push_back(std::move(change));
  }

  // Only hex data continues on the next line; a quoted string that ends in a backslash is
  // complete.
  static bool IsHexValue(std::string_view line) {
    std::size_t pos = 0;
    std::string ignored;
    if (line.front() == '"') {
      if (!ReadQuoted(line, pos, ignored)) return false;
    } else {
      pos = 1;
    }
    std::string_view rest = TrimLeft(line.substr(pos));
    if (rest.empty() || rest.front() != '=') return false;
    rest = TrimLeft(rest.substr(1));
    return StartsWithNoCase(rest, "hex:") || StartsWithNoCase(rest, "hex(");
  }

  std::string_view text_;
  RootKey root_;
  std::string_view line_;
  int line_number_ = 0;
  bool has_key_ = false;
  bool key_failed_ = false;
  // Meaningful only while has_key_ is true; a failed or deleting key line leaves the old path in
  // place.
  std::vector<std::string> key_path_;
  RegTextParse result_;
};

// The reverse of ReadQuoted. Doubling the backslash keeps a text that ends in one from escaping
// its own closing quote.
void AppendQuoted(std::string& out, std::string_view text) {
  out.push_back('"');
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

// A REG_SZ the quoted form says exactly: one final NUL and no NUL, CR or LF before it.
bool QuotedFormFits(const RegHiveValue& value) {
  if (value.type != REG_SZ || value.data.empty() || value.data.back() != '\0') return false;
  std::string_view text(value.data.data(), value.data.size() - 1);
  return text.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

// Picks the readable form when it reproduces the bytes exactly and falls back to hex otherwise; a
// REG_DWORD that is not 4 bytes long therefore becomes a hex(N) value.
void AppendValue(std::string& out, const RegHiveValue& value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::size_t line_start = out.size();
  if (value.name.empty()) {
    out.push_back('@');
  } else {
    AppendQuoted(out, value.name);
  }
  out.push_back('=');
  if (QuotedFormFits(value)) {
    AppendQuoted(out, std::string_view(value.data.data(), value.data.size() - 1));
  } else if (value.type == REG_DWORD && value.data.size() == 4) {
    std::uint32_t number = 0;
    // Starts with the last byte, the most significant one: 10 00 00 00 gives 0x10 and is written
    // as dword:00000010.
    for (int i = 3; i >= 0; --i) {
      number = (number << 8) | static_cast<unsigned char>(value.data[i]);
    }
    out.append("dword:");
    for (int shift = 28; shift >= 0; shift -= 4) out.push_back(kDigits[(number >> shift) & 0xF]);
  } else {
    if (value.type == REG_BINARY) {
      out.append("hex:");
    } else {
      out.append("hex(");
      std::string type;
      std::uint32_t number = value.type;
      // Runs at least once so that type 0 is written as "0"; an empty "hex():" could not be read
      // back.
      do {
        type.insert(type.begin(), kDigits[number & 0xF]);
        number >>= 4;
      } while (number != 0);
      out.append(type);
      out.append("):");
    }
    for (std::size_t i = 0; i < value.data.size(); ++i) {
      unsigned char byte = static_cast<unsigned char>(value.data[i]);
      out.push_back(kDigits[byte >> 4]);
      out.push_back(kDigits[byte & 0xF]);
      // Commas and breaks come only between bytes, so the last line has no backslash that would
      // swallow the line after it.
      if (i + 1 < value.data.size()) {
        out.push_back(',');
        if (out.size() - line_start > kHexLineWidth) {
          out.push_back('\\');
          out.append(kLineEnd);
          // Set before the indent, so the two blanks count towards the width. A continuation line
          // breaks after 25 bytes: 2 + 25 * 3 = 77, the first length above 76.
          line_start = out.size();
          out.append("  ");
        }
      }
    }
  }
  out.append(kLineEnd);
}

void AppendKey(std::string& out, const CRegHiveKey& key, std::string_view root_name,
               std::string& path, bool is_root) {
  // A root without values needs no section, but any other key gets one even when empty, since
  // otherwise it would vanish on the next read.
  if (!is_root || !key.values().empty()) {
    out.push_back('[');
    out.append(root_name);
    if (!path.empty()) {
      out.push_back('\\');
      out.append(path);
    }
    out.push_back(']');
    out.append(kLineEnd);
    for (const RegHiveValue& value : key.values()) AppendValue(out, value);
    out.append(kLineEnd);
  }
  for (std::size_t i = 0; i < key.subkey_count(); ++i) {
    const CRegHiveKey& subkey = key.subkey(i);
    // One buffer serves the whole walk: the subkey's name is appended for the call and cut off
    // again afterwards, so each sibling starts from the parent's path.
    std::size_t length = path.size();
    if (!path.empty()) path.push_back('\\');
    path.append(subkey.name());
    AppendKey(out, subkey, root_name, path, false);
    path.resize(length);
  }
}

// Whether the bytes are well-formed UTF-8: no stray continuation byte, no overlong form, no
// surrogate, nothing past U+10FFFF.
bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t code = 0;
    // The smallest code this length may encode; a lower result means an overlong form. C0 80
    // decodes to 0, below 0x80, and is refused.
    char32_t least = 0;
    if ((byte & 0xE0) == 0xC0) {
      length = 2, code = byte & 0x1F, least = 0x80;
    } else if ((byte & 0xF0) == 0xE0) {
      length = 3, code = byte & 0x0F, least = 0x800;
    } else if ((byte & 0xF8) == 0xF0) {
      length = 4, code = byte & 0x07, least = 0x10000;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused here, which also keeps the loop below
    // within bounds.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // Each byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      code = code << 6 | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace

// Text without a byte order mark is judged by its bytes: well-formed UTF-8 is converted, anything
// else is taken as ANSI already. ANSI text that happens to form valid UTF-8 is converted as well.
std::string RegTextToAnsi(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return Utf8ToAnsi(text.substr(3));
  if (IsUtf8(text)) return Utf8ToAnsi(text);
  return std::string(text);
}

RegTextParse ParseRegText(std::string_view text, RootKey root) {
  if (text.size() >= 2 &&
      ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'))) {
    // Returns the error with no changes at all, as nothing in the text was read.
    RegTextParse refused;
    refused.errors.push_back(
        RegTextError{1, "the text is UTF-16; save it in the ANSI code page (or UTF-8)"});
    return refused;
  }
  // Only the mark makes this UTF-8; unmarked text is parsed as it stands, without the guess
  // RegTextToAnsi makes. `converted` has to live until Run is done.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    std::string converted = Utf8ToAnsi(text.substr(3));
    return CParser(converted, root).Run();
  }
  return CParser(text, root).Run();
}

// Changes are applied strictly in order, so deleting a key and then creating it again empties it,
// while repeated sections for one key merge.
void ApplyRegTextChanges(CRegHiveKey& root, const std::vector<RegTextChange>& changes) {
  for (const RegTextChange& change : changes) {
    if (change.kind == RegTextChange::Kind::DeleteKey) {
      // The root cannot be removed from a parent, so deleting it empties it.
      if (change.path.empty()) {
        root.Clear();
        continue;
      }
      CRegHiveKey* parent = &root;
      // Stops one short of the end: for A, B, C it finds A and B, then removes C from B. A missing
      // key on the way means there is nothing to delete, and none is created.
      for (std::size_t i = 0; parent != nullptr && i + 1 < change.path.size(); ++i) {
        parent = parent->FindSubkey(change.path[i]);
      }
      if (parent != nullptr) parent->RemoveSubkey(change.path.back());
      continue;
    }
    CRegHiveKey* key = &root;
    // Creates whatever is missing along the path, which is all a CreateKey change needs. A
    // DeleteValue change therefore also leaves its key in existence.
    for (const std::string& component : change.path) key = &key->CreateSubkey(component);
    if (change.kind == RegTextChange::Kind::SetValue) {
      key->SetValue(change.name, change.type, change.data);
    } else if (change.kind == RegTextChange::Kind::DeleteValue) {
      key->RemoveValue(change.name);
    }
  }
}

std::string WriteRegText(const CRegHiveKey& key, RootKey root, std::string_view key_path) {
  std::string out(kHeader);
  out.append(kLineEnd);
  out.append(kLineEnd);
  std::string path(key_path);
  // `key_path` is the place of `key` below the root and prefixes each section: with "A\B", a
  // subkey C is written under A\B\C. An empty one marks `key` as the root itself.
  AppendKey(out, key, RegRootName(root), path, key_path.empty());
  return out;
}

}  // namespace scrivla::platform
