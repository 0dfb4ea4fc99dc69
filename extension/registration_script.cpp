/*
 * Turns the text of a registry script into a tree of roots, keys and values, and walks that tree
 * to write it to the registry or to take it out again. Parse runs a recursive-descent parser,
 * which pulls tokens one at a time from a tokenizer that counts lines for the error messages. The
 * registry is not touched until Register or Unregister walks the finished tree, so a script with a
 * syntax fault changes nothing. While parsing, a failure travels up as false with a message;
 * afterwards it travels as a registry status, which the two public methods turn into an HRESULT.
 */
#include "extension/registration_script.h"

#include <cctype>
#include <charconv>

#include "platform/text.h"

namespace scrivla::extension {
namespace {

using platform::RegKey;
using platform::Status;

// Only words and quoted texts fill `text`. Keeping these two kinds apart lets the parser read a
// bare val or NoRemove as a keyword and the same letters in quotes as an ordinary name.
struct Token {
  enum class Kind { kWord, kQuoted, kOpen, kClose, kEquals, kEnd };
  Kind kind = Kind::kEnd;
  std::string text;
  int line = 1;
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Cuts the script into tokens on demand. It holds a view, not a copy, so the script's text must
// outlive it.
class CTokenizer {
 public:
  explicit CTokenizer(std::string_view text) : text_(text) {}

  // False, with `error` set, on a quoted text without its closing quote.
  bool Next(Token& token, std::string& error) {
    while (at_ < text_.size() && IsBlank(text_[at_])) {
      if (text_[at_] == '\n') ++line_;
      ++at_;
    }
    token = Token{};
    // Taken after the blanks are skipped and before the token is read, so a quoted text that runs
    // over several lines is reported at the line where it opens.
    token.line = line_;
    // The fresh token is already kEnd, so calling Next again at the end of the text keeps giving
    // kEnd without an error.
    if (at_ >= text_.size()) return true;
    const char c = text_[at_];
    // Tells a brace from a name that starts with one: in "{ val" the brace is followed by a blank
    // and opens a block, while "{6EC5" falls through to the word branch below.
    const bool alone = at_ + 1 >= text_.size() || IsBlank(text_[at_ + 1]);
    if ((c == '{' || c == '}') && alone) {
      token.kind = c == '{' ? Token::Kind::kOpen : Token::Kind::kClose;
      ++at_;
      return true;
    }
    if (c == '=') {
      token.kind = Token::Kind::kEquals;
      ++at_;
      return true;
    }
    if (c == '\'') {
      token.kind = Token::Kind::kQuoted;
      ++at_;
      for (;;) {
        if (at_ >= text_.size()) {
          error = "line " + std::to_string(token.line) + ": text without its closing quote";
          return false;
        }
        const char d = text_[at_++];
        if (d == '\'') {
          // Two quotes in a row stand for one and the text goes on: 'o''brien' gives o'brien. A
          // single quote ends the token.
          if (at_ < text_.size() && text_[at_] == '\'') {
            token.text += '\'';
            ++at_;
            continue;
          }
          return true;
        }
        if (d == '\n') ++line_;
        token.text += d;
      }
    }
    token.kind = Token::Kind::kWord;
    // "=" and a quote end a word as blanks do, so a=s'x' gives four tokens: a, =, s and the quoted
    // x. Braces do not end it, so "{GUID}" stays whole, but "CLSID{" is one word as well.
    while (at_ < text_.size() && !IsBlank(text_[at_]) && text_[at_] != '=' && text_[at_] != '\'') {
      token.text += text_[at_++];
    }
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  int line_ = 1;
};

// Works with one token of look-ahead: a parsing method starts with token_ on the first token of
// its part and, on success, leaves it on the token after that part. The replacements are held by
// reference and must outlive the parser.
class CParser {
 public:
  CParser(std::string_view text,
          const std::map<std::string, std::string, std::less<>>& replacements)
      : tokenizer_(text), replacements_(replacements) {}

  bool Parse(std::vector<CRegistrationScript::Root>& roots, std::string& error) {
    if (!Advance(error)) return false;
    while (token_.kind != Token::Kind::kEnd) {
      CRegistrationScript::Root root;
      if (token_.kind != Token::Kind::kWord || !RootOf(token_.text, root.root)) {
        return Fail("expected a root (HKCR, HKLM or HKCU)", error);
      }
      if (!Advance(error)) return false;
      if (token_.kind != Token::Kind::kOpen) return Fail("expected \"{\" after the root", error);
      if (!Advance(error)) return false;
      if (!ParseBlock(root.keys, nullptr, error)) return false;
      roots.push_back(std::move(root));
    }
    return true;
  }

 private:
  static bool RootOf(std::string_view name, platform::RootKey& root) {
    using platform::AnsiEqualNoCase;
    if (AnsiEqualNoCase(name, "HKCR") || AnsiEqualNoCase(name, "HKEY_CLASSES_ROOT")) {
      root = platform::RootKey::ClassesRoot;
    } else if (AnsiEqualNoCase(name, "HKLM") || AnsiEqualNoCase(name, "HKEY_LOCAL_MACHINE")) {
      root = platform::RootKey::LocalMachine;
    } else if (AnsiEqualNoCase(name, "HKCU") || AnsiEqualNoCase(name, "HKEY_CURRENT_USER")) {
      root = platform::RootKey::CurrentUser;
    } else {
      return false;
    }
    return true;
  }

  // Overwrites token_, so anything needed from the current token has to be used or copied before
  // this call.
  bool Advance(std::string& error) { return tokenizer_.Next(token_, error); }

  // Returns false so that callers can report and leave in one statement. The line is that of the
  // current token, which is why checks come before the next Advance.
  bool Fail(const std::string& what, std::string& error) const {
    error = "line " + std::to_string(token_.line) + ": " + what;
    return false;
  }

  // The text of a name or a value with the replacements made.
  bool Replace(const std::string& raw, std::string& out, std::string& error) const {
    out.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '%') {
        out += raw[i];
        continue;
      }
      // Finds the partner of this "%". For "a%%b" it is the very next character, the name between
      // them is empty, and the result is "a%b".
      const std::size_t close = raw.find('%', i + 1);
      if (close == std::string::npos) return Fail("a \"%\" without its closing \"%\"", error);
      const std::string_view name(raw.data() + i + 1, close - i - 1);
      if (name.empty()) {
        out += '%';
      } else {
        auto found = replacements_.find(name);
        if (found == replacements_.end()) {
          return Fail("unknown replacement %" + std::string(name) + "%", error);
        }
        out += found->second;
      }
      // Continues after the closing "%". The inserted text is not scanned again, so a "%" inside a
      // replacement stays as it is.
      i = close;
    }
    return true;
  }

  bool ParseName(std::string& name, std::string& error) {
    if (token_.kind != Token::Kind::kWord && token_.kind != Token::Kind::kQuoted) {
      return Fail("expected a name", error);
    }
    if (!Replace(token_.text, name, error)) return false;
    // Checked after the replacements, since a name such as %X% becomes empty when its replacement
    // is empty. An empty name would otherwise address the key's default value.
    if (name.empty()) return Fail("a name may not be empty", error);
    return Advance(error);
  }

  // After "=": `s 'text'` or `d 'number'`.
  bool ParseValue(CRegistrationScript::Value& value, std::string& error) {
    if (token_.kind != Token::Kind::kWord ||
        (token_.text != "s" && token_.text != "S" && token_.text != "d" && token_.text != "D")) {
      return Fail("expected a value type (s or d)", error);
    }
    const bool is_string = token_.text == "s" || token_.text == "S";
    if (!Advance(error)) return false;
    // A string must be quoted, while a number may also be a bare word: d 1 and d '1' give the same
    // value.
    if (token_.kind != Token::Kind::kQuoted && !(token_.kind == Token::Kind::kWord && !is_string)) {
      return Fail("expected a quoted value", error);
    }
    std::string text;
    if (!Replace(token_.text, text, error)) return false;
    if (is_string) {
      value.type = platform::REG_SZ;
      value.text = std::move(text);
    } else {
      value.type = platform::REG_DWORD;
      std::string_view digits = text;
      int base = 10;
      // The prefix counts only with something after it. '0x10' is read as hex 10, that is 16; a
      // lone '0x' stays decimal, stops at the "x" and is refused below.
      if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
      }
      auto [end, ec] =
          std::from_chars(digits.data(), digits.data() + digits.size(), value.number, base);
      // The whole text must be used up and fit 32 unsigned bits: '12x' leaves a rest, '4294967296'
      // is out of range and '-1' has a sign that from_chars does not take for unsigned numbers.
      if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
        return Fail("\"" + text + "\" is not a number", error);
      }
    }
    return Advance(error);
  }

  // The entries of a block up to its "}" (consumed). `values` is null at a root's level,
  // where named values cannot stand.
  bool ParseBlock(std::vector<CRegistrationScript::Key>& keys,
                  std::vector<CRegistrationScript::Value>* values, std::string& error) {
    for (;;) {
      if (token_.kind == Token::Kind::kClose) return Advance(error);
      if (token_.kind == Token::Kind::kEnd) return Fail("block without its closing \"}\"", error);
      if (token_.kind == Token::Kind::kWord && token_.text == "val") {
        if (values == nullptr) return Fail("a named value must stand inside a key", error);
        if (!Advance(error)) return false;
        CRegistrationScript::Value value;
        if (!ParseName(value.name, error)) return false;
        if (token_.kind != Token::Kind::kEquals)
          return Fail("expected \"=\" after the value's name", error);
        if (!Advance(error)) return false;
        if (!ParseValue(value, error)) return false;
        values->push_back(std::move(value));
        continue;
      }
      // Whatever is not a named value is a key: an optional mark, a name, then an optional default
      // value and an optional block, in that order.
      CRegistrationScript::Key key;
      key.line = token_.line;
      if (token_.kind == Token::Kind::kWord && token_.text == "NoRemove") {
        key.mark = CRegistrationScript::Mark::kKept;
        if (!Advance(error)) return false;
      } else if (token_.kind == Token::Kind::kWord && token_.text == "ForceRemove") {
        key.mark = CRegistrationScript::Mark::kReplaced;
        if (!Advance(error)) return false;
      } else if (token_.kind == Token::Kind::kWord && token_.text == "Delete") {
        return Fail("the mark Delete is not supported", error);
      }
      if (!ParseName(key.name, error)) return false;
      // A backslash separates levels in a registry path, so one name could otherwise reach several
      // keys deep. Looking at the replaced name also catches a backslash that a replacement
      // brought in.
      if (key.name.find('\\') != std::string::npos) {
        return Fail("a key name may not hold \"\\\"", error);
      }
      if (token_.kind == Token::Kind::kEquals) {
        if (!Advance(error)) return false;
        CRegistrationScript::Value value;
        if (!ParseValue(value, error)) return false;
        key.default_value = std::move(value);
      }
      if (token_.kind == Token::Kind::kOpen) {
        if (!Advance(error)) return false;
        // Recursion goes one level deeper per nested block. Passing the key's own value list is
        // what allows val entries there.
        if (!ParseBlock(key.subkeys, &key.values, error)) return false;
      }
      keys.push_back(std::move(key));
    }
  }

  CTokenizer tokenizer_;
  const std::map<std::string, std::string, std::less<>>& replacements_;
  Token token_;
};

com::HRESULT FromStatus(Status status) { return com::HRESULT_FROM_WIN32(status); }

Status SetValue(const RegKey& key, const CRegistrationScript::Value& value) {
  if (value.type == platform::REG_DWORD) {
    return platform::RegSetValue(key, value.name, platform::REG_DWORD, &value.number,
                                 sizeof(value.number));
  }
  // The size counts the terminating zero, which belongs to REG_SZ data: "Apartment" is written as
  // 10 bytes.
  return platform::RegSetValue(key, value.name, platform::REG_SZ, value.text.c_str(),
                               static_cast<std::uint32_t>(value.text.size() + 1));
}

// Writes a key before its subkeys, because they are created through its open handle. A failure
// returns at once and leaves in place what was written before it.
Status RegisterKey(const RegKey& parent, const CRegistrationScript::Key& key) {
  if (key.mark == CRegistrationScript::Mark::kReplaced) {
    const Status deleted = platform::RegDeleteTree(parent, key.name);
    // A missing tree is the normal case on a first registration, so only other failures stop the
    // run.
    if (deleted != platform::ERROR_SUCCESS && deleted != platform::ERROR_FILE_NOT_FOUND)
      return deleted;
  }
  RegKey opened;
  Status status = platform::RegCreateKey(parent, key.name, platform::KEY_WRITE, opened);
  if (status != platform::ERROR_SUCCESS) return status;
  if (key.default_value) {
    status = SetValue(opened, *key.default_value);
    if (status != platform::ERROR_SUCCESS) return status;
  }
  for (const CRegistrationScript::Value& value : key.values) {
    status = SetValue(opened, value);
    if (status != platform::ERROR_SUCCESS) return status;
  }
  for (const CRegistrationScript::Key& subkey : key.subkeys) {
    status = RegisterKey(opened, subkey);
    if (status != platform::ERROR_SUCCESS) return status;
  }
  return platform::ERROR_SUCCESS;
}

// Keys with no mark are deleted as a whole tree just like replaced ones, including entries the
// script never listed. Only a kept key is entered and taken apart item by item.
Status UnregisterKey(const RegKey& parent, const CRegistrationScript::Key& key) {
  if (key.mark != CRegistrationScript::Mark::kKept) {
    const Status deleted = platform::RegDeleteTree(parent, key.name);
    return deleted == platform::ERROR_FILE_NOT_FOUND ? platform::ERROR_SUCCESS : deleted;
  }
  RegKey opened;
  // Opened, not created: unregistering must not bring a missing kept key into being. If it is
  // missing, nothing below it can exist either, and that counts as success.
  Status status =
      platform::RegOpenKey(parent, key.name, platform::KEY_WRITE | platform::KEY_READ, opened);
  if (status == platform::ERROR_FILE_NOT_FOUND) return platform::ERROR_SUCCESS;
  if (status != platform::ERROR_SUCCESS) return status;
  for (auto subkey = key.subkeys.rbegin(); subkey != key.subkeys.rend(); ++subkey) {
    status = UnregisterKey(opened, *subkey);
    if (status != platform::ERROR_SUCCESS) return status;
  }
  for (auto value = key.values.rbegin(); value != key.values.rend(); ++value) {
    status = platform::RegDeleteValue(opened, value->name);
    if (status != platform::ERROR_SUCCESS && status != platform::ERROR_FILE_NOT_FOUND)
      return status;
  }
  return platform::ERROR_SUCCESS;
}

}  // namespace

std::optional<CRegistrationScript> CRegistrationScript::Parse(
    std::string_view text, const std::map<std::string, std::string, std::less<>>& replacements,
    std::string* error) {
  CRegistrationScript script;
  std::string message;
  CParser parser(text, replacements);
  // The script is handed out only after a full parse; on a fault the roots read so far are dropped
  // with the local object. A null `error` just loses the message.
  if (!parser.Parse(script.roots_, message)) {
    if (error != nullptr) *error = message;
    return std::nullopt;
  }
  return script;
}

com::HRESULT CRegistrationScript::Register() const {
  for (const Root& root : roots_) {
    const RegKey parent = RegKey::Root(root.root);
    for (const Key& key : root.keys) {
      const Status status = RegisterKey(parent, key);
      if (status != platform::ERROR_SUCCESS) return FromStatus(status);
    }
  }
  return com::S_OK;
}

com::HRESULT CRegistrationScript::Unregister() const {
  // Backwards at each level, so that what Register wrote last goes first.
  for (auto root = roots_.rbegin(); root != roots_.rend(); ++root) {
    const RegKey parent = RegKey::Root(root->root);
    for (auto key = root->keys.rbegin(); key != root->keys.rend(); ++key) {
      const Status status = UnregisterKey(parent, *key);
      if (status != platform::ERROR_SUCCESS) return FromStatus(status);
    }
  }
  return com::S_OK;
}

}  // namespace scrivla::extension
