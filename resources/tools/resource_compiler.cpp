// scrivla-rc: compiles resource sources (.rsrc, see docs/resources.md) into one C++ file that
// defines a constant ResourceTable. Used by the build only.
//
//   scrivla-rc --output FILE --entry builtin|library [--base FILE]... [-D NAME=VALUE]... FILE...
//
// --entry builtin  defines scrivla::resources::BuiltinResourceTable() (the component's own);
// --entry library  defines the exported C entry point of a resource library.
// --base           the sources that a translation must match: the same string ids with the
//                  same printf conversions, the same dialogs with the same controls (id, kind,
//                  number of initial items) in the same order, the same bitmaps.
// Every error names the file and line and makes the tool exit with status 1.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct CompileError {
  std::string message;  // "path:line: text"
};

[[noreturn]] void Fail(const std::string& path, int line, const std::string& text) {
  throw CompileError{path + ":" + std::to_string(line) + ": " + text};
}

std::string ReadWholeFile(const std::string& path, const std::string& from, int line) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(from, line, "cannot read \"" + path + "\"");
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string Resolve(const std::string& source_path, const std::string& relative) {
  if (!relative.empty() && relative.front() == '/') return relative;
  return FolderOf(source_path) + "/" + relative;
}

// ---------------------------------------------------------------------------------------------
// Lines and tokens

struct Token {
  bool quoted = false;
  std::string text;
};

struct Line {
  int number = 0;
  std::vector<Token> tokens;
};

class CDefinitions {
 public:
  void Add(const std::string& name, const std::string& value) { values_[name] = value; }

  // Replaces every ${NAME} in `text`.
  std::string Expand(const std::string& text, const std::string& path, int line) const {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
      if (text.compare(i, 2, "${") == 0) {
        const std::size_t close = text.find('}', i + 2);
        if (close == std::string::npos) Fail(path, line, "unterminated ${ in \"" + text + "\"");
        const std::string name = text.substr(i + 2, close - i - 2);
        auto it = values_.find(name);
        if (it == values_.end()) Fail(path, line, "undefined variable ${" + name + "}");
        out += it->second;
        i = close + 1;
      } else {
        out += text[i++];
      }
    }
    return out;
  }

 private:
  std::map<std::string, std::string> values_;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<Line> Tokenize(const std::string& contents, const std::string& path,
                           const CDefinitions& definitions) {
  std::vector<Line> lines;
  std::istringstream in(contents);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    Line line{number, {}};
    std::size_t i = raw.find_first_not_of(" \t");
    // A comment is a line whose first character after blanks is "#".
    if (i == std::string::npos || raw[i] == '#') continue;
    while (i < raw.size()) {
      const char c = raw[i];
      if (c == ' ' || c == '\t') {
        ++i;
      } else if (c == '"') {
        Token token{true, {}};
        ++i;
        bool closed = false;
        while (i < raw.size()) {
          const char d = raw[i++];
          if (d == '"') {
            closed = true;
            break;
          }
          if (d != '\\') {
            token.text += d;
            continue;
          }
          if (i >= raw.size()) break;
          const char e = raw[i++];
          switch (e) {
            case 'n': token.text += '\n'; break;
            case 'r': token.text += '\r'; break;
            case 't': token.text += '\t'; break;
            case '\\': token.text += '\\'; break;
            case '"': token.text += '"'; break;
            case 'x': {
              const int high = i < raw.size() ? HexDigit(raw[i]) : -1;
              const int low = i + 1 < raw.size() ? HexDigit(raw[i + 1]) : -1;
              if (high < 0 || low < 0) Fail(path, number, "\\x needs two hexadecimal digits");
              token.text += static_cast<char>(high * 16 + low);
              i += 2;
              break;
            }
            default: Fail(path, number, std::string("unknown escape \\") + e);
          }
        }
        if (!closed) Fail(path, number, "unterminated string");
        token.text = definitions.Expand(token.text, path, number);
        line.tokens.push_back(std::move(token));
      } else {
        Token token{false, {}};
        while (i < raw.size() && raw[i] != ' ' && raw[i] != '\t' && raw[i] != '"') {
          token.text += raw[i++];
        }
        token.text = definitions.Expand(token.text, path, number);
        line.tokens.push_back(std::move(token));
      }
    }
    if (!line.tokens.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

// ---------------------------------------------------------------------------------------------
// The model

struct Control {
  int line = 0;
  int id = -1;
  std::string kind;  // ControlKind enumerator name
  std::string text;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::set<std::string> styles;  // ControlStyle enumerator names
  int resource_id = 0;
  std::vector<std::string> items;
};

struct Dialog {
  int line = 0;
  int id = 0;
  std::string caption;
  std::string font_name = "MS Shell Dlg";
  int font_size = 8;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::set<std::string> styles;
  std::vector<Control> controls;
};

struct Data {
  int line = 0;
  std::string type;
  std::optional<std::string> name;
  int number = 0;
  std::string bytes;
};

struct Image {
  int line = 0;
  bool bitmap = false;
  int id = 0;
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

struct Version {
  int line = 0;
  std::uint16_t file_version[4] = {};
  std::uint16_t product_version[4] = {};
  std::vector<std::pair<std::string, std::string>> strings;
};

struct Resources {
  std::string language_tag;
  int language_id = -1;
  std::map<int, std::pair<std::string, std::string>> strings;  // id -> (text, where)
  std::map<int, Dialog> dialogs;
  std::vector<Data> data;
  std::vector<Image> images;
  std::optional<Version> version;
};

// ---------------------------------------------------------------------------------------------
// Parsing

struct KindInfo {
  const char* keyword;
  const char* enumerator;
  bool tab_stop;   // a tab stop unless "no-tabstop" says otherwise
  bool has_items;  // may be followed by "item" lines
};

constexpr KindInfo kKinds[] = {
    {"label", "kLabel", false, false},
    {"icon", "kIcon", false, false},
    {"group-box", "kGroupBox", false, false},
    {"push-button", "kPushButton", true, false},
    {"default-push-button", "kDefaultPushButton", true, false},
    {"check-box", "kCheckBox", true, false},
    {"auto-3state", "kAuto3State", true, false},
    {"radio-button", "kRadioButton", true, false},
    {"edit", "kEdit", true, false},
    {"list-box", "kListBox", true, true},
    {"combo-drop-down-list", "kComboDropDownList", true, true},
    {"combo-drop-down", "kComboDropDown", true, true},
    {"tab", "kTab", true, false},
    {"link", "kLink", false, false},
};

const std::map<std::string, std::string>& ControlStyles() {
  static const std::map<std::string, std::string> styles = {
      {"tabstop", "kStyleTabStop"},        {"group", "kStyleGroup"},
      {"disabled", "kStyleDisabled"},      {"hidden", "kStyleHidden"},
      {"read-only", "kStyleReadOnly"},     {"auto-hscroll", "kStyleAutoHScroll"},
      {"multiline", "kStyleMultiline"},    {"sorted", "kStyleSorted"},
      {"vscroll", "kStyleVScroll"},        {"hscroll", "kStyleHScroll"},
      {"notify", "kStyleNotify"},          {"owner-draw", "kStyleOwnerDraw"},
      {"has-strings", "kStyleHasStrings"}, {"no-integral-height", "kStyleNoIntegralHeight"},
      {"center", "kStyleCenter"},          {"right", "kStyleRight"},
      {"border", "kStyleBorder"},
  };
  return styles;
}

const std::map<std::string, std::string>& DialogStyles() {
  static const std::map<std::string, std::string> styles = {
      {"modal-frame", "kDialogModalFrame"},
      {"caption", "kDialogCaption"},
      {"system-menu", "kDialogSystemMenu"},
      {"set-foreground", "kDialogSetForeground"},
      {"centered", "kDialogCentered"},
      {"context-help", "kDialogContextHelp"},
      {"child", "kDialogChild"},
      {"disabled", "kDialogDisabled"},
  };
  return styles;
}

class CParser {
 public:
  CParser(std::string path, Resources& out, const CDefinitions& definitions)
      : path_(std::move(path)), out_(out), definitions_(definitions) {}

  void Run() {
    lines_ = Tokenize(ReadWholeFile(path_, path_, 0), path_, definitions_);
    while (next_ < lines_.size()) {
      const Line& line = lines_[next_++];
      const std::string& keyword = Word(line, 0);
      if (keyword == "language") {
        Language(line);
      } else if (keyword == "strings") {
        Expect(line, 1);
        Strings();
      } else if (keyword == "dialog") {
        DialogBlock(line);
      } else if (keyword == "html") {
        DataLine(line, "HTML", 1);
      } else if (keyword == "data") {
        Expect(line, 4);
        DataLine(line, Word(line, 1), 2);
      } else if (keyword == "icon" || keyword == "bitmap") {
        ImageLine(line, keyword == "bitmap");
      } else if (keyword == "version") {
        Expect(line, 1);
        VersionBlock(line);
      } else {
        Fail(path_, line.number, "unknown statement \"" + keyword + "\"");
      }
    }
  }

 private:
  const std::string& Word(const Line& line, std::size_t index) {
    if (index >= line.tokens.size()) Fail(path_, line.number, "too few fields");
    if (line.tokens[index].quoted) {
      Fail(path_, line.number,
           "expected a word, found the string \"" + line.tokens[index].text + "\"");
    }
    return line.tokens[index].text;
  }

  const std::string& Text(const Line& line, std::size_t index) {
    if (index >= line.tokens.size()) Fail(path_, line.number, "too few fields");
    if (!line.tokens[index].quoted) {
      Fail(path_, line.number, "expected a quoted string, found " + line.tokens[index].text);
    }
    return line.tokens[index].text;
  }

  int Number(const Line& line, std::size_t index, long low = -32768, long high = 65535) {
    const std::string& word = Word(line, index);
    std::size_t used = 0;
    long value = 0;
    try {
      value = std::stol(word, &used, 10);
    } catch (...) {
      used = 0;
    }
    if (used != word.size() || word.empty()) {
      Fail(path_, line.number, "expected a number, found \"" + word + "\"");
    }
    if (value < low || value > high) {
      Fail(path_, line.number,
           "number " + word + " out of range " + std::to_string(low) + ".." + std::to_string(high));
    }
    return static_cast<int>(value);
  }

  void Expect(const Line& line, std::size_t count) {
    if (line.tokens.size() != count) {
      Fail(path_, line.number,
           "expected " + std::to_string(count) + " fields, found " +
               std::to_string(line.tokens.size()));
    }
  }

  // The next line of a block; a missing "end" is an error at the block's first line.
  const Line& BlockLine(const Line& opening) {
    if (next_ >= lines_.size()) Fail(path_, opening.number, "block has no \"end\"");
    return lines_[next_++];
  }

  static bool IsEnd(const Line& line) {
    return !line.tokens.front().quoted && line.tokens.front().text == "end";
  }

  void Language(const Line& line) {
    Expect(line, 3);
    const std::string& tag = Text(line, 1);
    const int id = Number(line, 2, 0, 65535);
    if (out_.language_id >= 0 && (tag != out_.language_tag || id != out_.language_id)) {
      Fail(path_, line.number,
           "the sources are for " + out_.language_tag + " " + std::to_string(out_.language_id) +
               ", this one is not");
    }
    out_.language_tag = tag;
    out_.language_id = id;
  }

  void Strings() {
    const Line& opening = lines_[next_ - 1];
    for (;;) {
      const Line& line = BlockLine(opening);
      if (IsEnd(line)) {
        Expect(line, 1);
        return;
      }
      Expect(line, 2);
      const int id = Number(line, 0, 0, 65535);
      const std::string where = path_ + ":" + std::to_string(line.number);
      if (!out_.strings.emplace(id, std::make_pair(Text(line, 1), where)).second) {
        Fail(path_, line.number,
             "string " + std::to_string(id) + " is defined twice (first at " +
                 out_.strings[id].second + ")");
      }
    }
  }

  void DialogBlock(const Line& opening) {
    // dialog ID CX CY "caption"
    Expect(opening, 5);
    Dialog dialog;
    dialog.line = opening.number;
    dialog.id = Number(opening, 1, 1, 65535);
    dialog.cx = Number(opening, 2, 1, 32767);
    dialog.cy = Number(opening, 3, 1, 32767);
    dialog.caption = Text(opening, 4);
    if (out_.dialogs.count(dialog.id)) {
      Fail(path_, opening.number, "dialog " + std::to_string(dialog.id) + " is defined twice");
    }
    std::set<int> ids;
    for (;;) {
      const Line& line = BlockLine(opening);
      const std::string& keyword = Word(line, 0);
      if (keyword == "end") {
        Expect(line, 1);
        break;
      }
      if (keyword == "font") {
        Expect(line, 3);
        dialog.font_name = Text(line, 1);
        dialog.font_size = Number(line, 2, 1, 72);
      } else if (keyword == "position") {
        Expect(line, 3);
        dialog.x = Number(line, 1);
        dialog.y = Number(line, 2);
      } else if (keyword == "style") {
        for (std::size_t i = 1; i < line.tokens.size(); ++i) {
          auto it = DialogStyles().find(Word(line, i));
          if (it == DialogStyles().end()) {
            Fail(path_, line.number, "unknown dialog style \"" + line.tokens[i].text + "\"");
          }
          dialog.styles.insert(it->second);
        }
      } else if (keyword == "item") {
        Expect(line, 2);
        if (dialog.controls.empty()) Fail(path_, line.number, "\"item\" before any control");
        Control& control = dialog.controls.back();
        const KindInfo* kind = FindKindByEnumerator(control.kind);
        if (!kind->has_items) {
          Fail(path_, line.number, std::string("a ") + kind->keyword + " has no items");
        }
        control.items.push_back(Text(line, 1));
      } else {
        Control control = ControlLine(line);
        if (control.id != -1 && !ids.insert(control.id).second) {
          Fail(path_, line.number,
               "control id " + std::to_string(control.id) + " is used twice in dialog " +
                   std::to_string(dialog.id));
        }
        dialog.controls.push_back(std::move(control));
      }
    }
    out_.dialogs.emplace(dialog.id, std::move(dialog));
  }

  static const KindInfo* FindKindByEnumerator(const std::string& enumerator) {
    for (const KindInfo& kind : kKinds) {
      if (enumerator == kind.enumerator) return &kind;
    }
    return nullptr;
  }

  Control ControlLine(const Line& line) {
    // KIND ID "text" X Y CX CY [style...] [image=N]
    const std::string& keyword = Word(line, 0);
    const KindInfo* kind = nullptr;
    for (const KindInfo& candidate : kKinds) {
      if (keyword == candidate.keyword) kind = &candidate;
    }
    if (kind == nullptr) Fail(path_, line.number, "unknown control kind \"" + keyword + "\"");
    if (line.tokens.size() < 7)
      Fail(path_, line.number, "a control needs kind, id, text, x, y, cx, cy");
    Control control;
    control.line = line.number;
    control.kind = kind->enumerator;
    control.id = Number(line, 1, -1, 65535);
    control.text = Text(line, 2);
    control.x = Number(line, 3);
    control.y = Number(line, 4);
    control.cx = Number(line, 5, 0, 32767);
    control.cy = Number(line, 6, 0, 32767);
    bool tab_stop = kind->tab_stop;
    for (std::size_t i = 7; i < line.tokens.size(); ++i) {
      const std::string& word = Word(line, i);
      if (word == "no-tabstop") {
        tab_stop = false;
      } else if (word == "tabstop") {
        tab_stop = true;
      } else if (word.rfind("image=", 0) == 0) {
        if (control.kind != "kIcon") Fail(path_, line.number, "only an icon takes image=");
        Line number_line{line.number, {Token{false, word.substr(6)}}};
        control.resource_id = Number(number_line, 0, 1, 65535);
      } else {
        auto it = ControlStyles().find(word);
        if (it == ControlStyles().end()) {
          Fail(path_, line.number, "unknown control style \"" + word + "\"");
        }
        control.styles.insert(it->second);
      }
    }
    if (tab_stop) control.styles.insert("kStyleTabStop");
    if (control.kind == "kIcon" && control.resource_id == 0) {
      Fail(path_, line.number, "an icon control needs image=ID");
    }
    return control;
  }

  void DataLine(const Line& line, const std::string& type, std::size_t name_index) {
    // html NAME|NUMBER "file"   /   data TYPE NAME|NUMBER "file"
    Expect(line, name_index + 2);
    Data data;
    data.line = line.number;
    data.type = type;
    if (line.tokens[name_index].quoted) {
      data.name = Text(line, name_index);
      if (data.name->empty()) Fail(path_, line.number, "empty resource name");
    } else {
      data.number = Number(line, name_index, 1, 65535);
    }
    for (const Data& other : out_.data) {
      if (other.type == data.type && other.name == data.name && other.number == data.number) {
        Fail(path_, line.number,
             "resource " + type + " " + (data.name ? *data.name : std::to_string(data.number)) +
                 " is defined twice");
      }
    }
    data.bytes = ReadWholeFile(Resolve(path_, Text(line, name_index + 1)), path_, line.number);
    out_.data.push_back(std::move(data));
  }

  void ImageLine(const Line& line, bool bitmap) {
    // icon|bitmap ID "file.pix"
    Expect(line, 3);
    Image image;
    image.line = line.number;
    image.bitmap = bitmap;
    image.id = Number(line, 1, 1, 65535);
    for (const Image& other : out_.images) {
      if (other.bitmap == bitmap && other.id == image.id) {
        Fail(path_, line.number,
             std::string(bitmap ? "bitmap " : "icon ") + std::to_string(image.id) +
                 " is defined twice");
      }
    }
    ReadPixels(Resolve(path_, Text(line, 2)), image);
    out_.images.push_back(std::move(image));
  }

  // A .pix file: "size W H", "color C #RRGGBB[AA]" or "color C none" per character C, then
  // "pixels", H rows of W characters, and "end".
  void ReadPixels(const std::string& pix_path, Image& image) {
    const std::vector<Line> lines =
        Tokenize(ReadWholeFile(pix_path, path_, image.line), pix_path, definitions_);
    std::map<char, std::uint32_t> palette;
    std::size_t i = 0;
    CParser nested(pix_path, out_, definitions_);
    for (; i < lines.size(); ++i) {
      const Line& line = lines[i];
      const std::string& keyword = nested.Word(line, 0);
      if (keyword == "size") {
        nested.Expect(line, 3);
        image.width = nested.Number(line, 1, 1, 256);
        image.height = nested.Number(line, 2, 1, 256);
      } else if (keyword == "color") {
        nested.Expect(line, 3);
        const std::string& key = nested.Word(line, 1);
        const std::string& value = nested.Word(line, 2);
        if (key.size() != 1 || key[0] == '#') {
          Fail(pix_path, line.number, "a colour key is one character other than #");
        }
        palette[key[0]] = ParseColour(value, pix_path, line.number);
      } else if (keyword == "pixels") {
        nested.Expect(line, 1);
        ++i;
        break;
      } else {
        Fail(pix_path, line.number, "unknown statement \"" + keyword + "\"");
      }
    }
    if (image.width == 0) Fail(pix_path, lines.empty() ? 1 : lines.front().number, "no size");
    int rows = 0;
    for (; i < lines.size(); ++i) {
      const Line& line = lines[i];
      if (!line.tokens.front().quoted && line.tokens.front().text == "end") {
        if (rows != image.height) {
          Fail(pix_path, line.number,
               "expected " + std::to_string(image.height) + " rows, found " + std::to_string(rows));
        }
        return;
      }
      nested.Expect(line, 1);
      const std::string& row = nested.Word(line, 0);
      if (static_cast<int>(row.size()) != image.width) {
        Fail(pix_path, line.number,
             "row of " + std::to_string(row.size()) + " pixels, expected " +
                 std::to_string(image.width));
      }
      if (++rows > image.height) Fail(pix_path, line.number, "too many rows");
      for (char c : row) {
        auto it = palette.find(c);
        if (it == palette.end())
          Fail(pix_path, line.number, std::string("no colour for '") + c + "'");
        image.pixels.push_back(it->second);
      }
    }
    Fail(pix_path, lines.empty() ? 1 : lines.back().number, "pixels have no \"end\"");
  }

  static std::uint32_t ParseColour(const std::string& value, const std::string& path, int line) {
    if (value == "none") return 0;
    if (value.size() != 7 && value.size() != 9)
      Fail(path, line, "colour must be #RRGGBB[AA] or none");
    if (value[0] != '#') Fail(path, line, "colour must start with #");
    std::uint32_t rgba = 0;
    for (std::size_t i = 1; i < value.size(); ++i) {
      const int digit = HexDigit(value[i]);
      if (digit < 0) Fail(path, line, "bad hexadecimal digit in colour " + value);
      rgba = rgba * 16 + static_cast<std::uint32_t>(digit);
    }
    if (value.size() == 7) rgba = (rgba << 8) | 0xFFu;
    // stored as 0xAARRGGBB
    return (rgba >> 8) | (rgba << 24);
  }

  void FourNumbers(const Line& line, std::uint16_t (&out)[4]) {
    Expect(line, 2);
    const std::string& word = Word(line, 1);
    std::istringstream parts(word);
    std::string part;
    int count = 0;
    while (std::getline(parts, part, '.')) {
      if (count == 4) break;
      Line number_line{line.number, {Token{false, part}}};
      out[count++] = static_cast<std::uint16_t>(Number(number_line, 0, 0, 65535));
    }
    if (count != 4 || std::count(word.begin(), word.end(), '.') != 3) {
      Fail(path_, line.number, "a version is four numbers a.b.c.d, found \"" + word + "\"");
    }
  }

  void VersionBlock(const Line& opening) {
    if (out_.version) Fail(path_, opening.number, "the version record is already defined");
    Version version;
    version.line = opening.number;
    bool file = false, product = false;
    for (;;) {
      const Line& line = BlockLine(opening);
      const std::string& keyword = Word(line, 0);
      if (keyword == "end") {
        Expect(line, 1);
        break;
      }
      if (keyword == "file-version") {
        FourNumbers(line, version.file_version);
        file = true;
      } else if (keyword == "product-version") {
        FourNumbers(line, version.product_version);
        product = true;
      } else if (keyword == "value") {
        Expect(line, 3);
        version.strings.emplace_back(Text(line, 1), Text(line, 2));
      } else {
        Fail(path_, line.number, "unknown version statement \"" + keyword + "\"");
      }
    }
    if (!file || !product)
      Fail(path_, opening.number, "the version record needs file-version and product-version");
    out_.version = std::move(version);
  }

  std::string path_;
  Resources& out_;
  const CDefinitions& definitions_;
  std::vector<Line> lines_;
  std::size_t next_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Checks of a translation against its base

// The printf conversions of a format string, in order ("%s", "%d", "%%" is none).
std::vector<std::string> Conversions(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    std::size_t j = i + 1;
    if (j < text.size() && text[j] == '%') {
      i = j;
      continue;
    }
    while (j < text.size() &&
           std::string_view("-+ #0123456789.lhzjt").find(text[j]) != std::string_view::npos) {
      ++j;
    }
    out.push_back(text.substr(i, j < text.size() ? j - i + 1 : j - i));
    i = j;
  }
  return out;
}

void CheckTranslation(const Resources& base, const Resources& translation,
                      const std::string& translation_path) {
  auto fail = [&](const std::string& text) { throw CompileError{translation_path + ": " + text}; };
  for (const auto& [id, entry] : base.strings) {
    auto it = translation.strings.find(id);
    if (it == translation.strings.end()) {
      fail("string " + std::to_string(id) + " of " + entry.second + " is missing");
    }
    if (Conversions(entry.first) != Conversions(it->second.first)) {
      throw CompileError{it->second.second + ": string " + std::to_string(id) +
                         " must keep the conversions of " + entry.second};
    }
  }
  for (const auto& [id, entry] : translation.strings) {
    if (!base.strings.count(id)) {
      throw CompileError{entry.second + ": string " + std::to_string(id) + " is not in the base"};
    }
  }
  for (const auto& [id, dialog] : base.dialogs) {
    auto it = translation.dialogs.find(id);
    if (it == translation.dialogs.end()) fail("dialog " + std::to_string(id) + " is missing");
    const Dialog& other = it->second;
    const std::string where =
        translation_path + ":" + std::to_string(other.line) + ": dialog " + std::to_string(id);
    if (other.controls.size() != dialog.controls.size()) {
      throw CompileError{where + " has " + std::to_string(other.controls.size()) +
                         " controls, the base has " + std::to_string(dialog.controls.size())};
    }
    for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
      const Control& a = dialog.controls[i];
      const Control& b = other.controls[i];
      if (a.id != b.id || a.kind != b.kind || a.items.size() != b.items.size() ||
          a.resource_id != b.resource_id) {
        throw CompileError{translation_path + ":" + std::to_string(b.line) + ": control " +
                           std::to_string(i + 1) + " of dialog " + std::to_string(id) +
                           " differs from the base in id, kind or number of items"};
      }
    }
    if (dialog.styles != other.styles)
      throw CompileError{where + " has other styles than the base"};
  }
  for (const auto& [id, dialog] : translation.dialogs) {
    if (!base.dialogs.count(id)) fail("dialog " + std::to_string(id) + " is not in the base");
  }
  auto bitmaps = [](const Resources& r) {
    std::set<int> ids;
    for (const Image& image : r.images) {
      if (image.bitmap) ids.insert(image.id);
    }
    return ids;
  };
  if (bitmaps(base) != bitmaps(translation)) fail("the bitmaps differ from the base");
}

// ---------------------------------------------------------------------------------------------
// Output

std::string CString(const std::string& text) {
  std::string out = "\"";
  bool after_hex = false;
  for (unsigned char c : text) {
    const bool hex_digit = std::isxdigit(c) != 0;
    if (after_hex && hex_digit) out += "\" \"";
    after_hex = false;
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '?': out += "\\?"; break;  // no trigraphs
      default:
        if (c < 0x20 || c >= 0x7F) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
          out += buffer;
          after_hex = true;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string Flags(const std::set<std::string>& names) {
  if (names.empty()) return "0u";
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += " | ";
    out += name;
  }
  return out;
}

void WriteTable(std::ostream& out, const Resources& r, const std::string& entry) {
  out << "// Generated by scrivla-rc from the resource sources; do not edit.\n"
         "#include <cstddef>\n#include <cstdint>\n\n#include \"resources/resource_table.h\"\n\n"
         "namespace scrivla::resources {\nnamespace {\n\n";

  out << "constexpr StringResource kStrings[] = {\n";
  for (const auto& [id, entry_text] : r.strings) {
    out << "    {" << id << ", " << CString(entry_text.first) << "},\n";
  }
  if (r.strings.empty()) out << "    {0, nullptr},\n";
  out << "};\n\n";

  for (const auto& [id, dialog] : r.dialogs) {
    for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
      const Control& c = dialog.controls[i];
      if (c.items.empty()) continue;
      out << "constexpr const char* kItems" << id << "_" << i << "[] = {";
      for (const std::string& item : c.items) out << CString(item) << ", ";
      out << "};\n";
    }
    out << "constexpr DialogControl kControls" << id << "[] = {\n";
    for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
      const Control& c = dialog.controls[i];
      out << "    {" << c.id << ", ControlKind::" << c.kind << ", " << CString(c.text) << ", "
          << c.x << ", " << c.y << ", " << c.cx << ", " << c.cy << ", " << Flags(c.styles) << ", "
          << c.resource_id << ", ";
      if (c.items.empty()) {
        out << "nullptr, 0},\n";
      } else {
        out << "kItems" << id << "_" << i << ", " << c.items.size() << "},\n";
      }
    }
    if (dialog.controls.empty()) out << "    {}\n";
    out << "};\n\n";
  }
  out << "constexpr DialogTemplate kDialogs[] = {\n";
  for (const auto& [id, d] : r.dialogs) {
    out << "    {" << id << ", " << CString(d.caption) << ", " << CString(d.font_name) << ", "
        << d.font_size << ", " << d.x << ", " << d.y << ", " << d.cx << ", " << d.cy << ", "
        << Flags(d.styles) << ", kControls" << id << ", " << d.controls.size() << "},\n";
  }
  if (r.dialogs.empty()) out << "    {},\n";
  out << "};\n\n";

  for (std::size_t i = 0; i < r.data.size(); ++i) {
    out << "constexpr unsigned char kData" << i << "[] = {";
    for (std::size_t j = 0; j < r.data[i].bytes.size(); ++j) {
      if (j % 16 == 0) out << "\n   ";
      out << " " << static_cast<unsigned>(static_cast<unsigned char>(r.data[i].bytes[j])) << ",";
    }
    out << "\n    0};\n";
  }
  out << "constexpr DataResource kData[] = {\n";
  for (std::size_t i = 0; i < r.data.size(); ++i) {
    const Data& d = r.data[i];
    out << "    {" << CString(d.type) << ", " << (d.name ? CString(*d.name) : "nullptr") << ", "
        << d.number << ", kData" << i << ", " << d.bytes.size() << "},\n";
  }
  if (r.data.empty()) out << "    {},\n";
  out << "};\n\n";

  for (std::size_t i = 0; i < r.images.size(); ++i) {
    out << "constexpr std::uint32_t kPixels" << i << "[] = {";
    for (std::size_t j = 0; j < r.images[i].pixels.size(); ++j) {
      if (j % 8 == 0) out << "\n   ";
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, " 0x%08Xu,", r.images[i].pixels[j]);
      out << buffer;
    }
    out << "\n};\n";
  }
  out << "constexpr ImageResource kImages[] = {\n";
  for (std::size_t i = 0; i < r.images.size(); ++i) {
    const Image& image = r.images[i];
    out << "    {ImageKind::" << (image.bitmap ? "kBitmap" : "kIcon") << ", " << image.id << ", "
        << image.width << ", " << image.height << ", kPixels" << i << "},\n";
  }
  if (r.images.empty()) out << "    {},\n";
  out << "};\n\n";

  if (r.version) {
    const Version& v = *r.version;
    out << "constexpr VersionString kVersionStrings[] = {\n";
    for (const auto& [key, value] : v.strings) {
      out << "    {" << CString(key) << ", " << CString(value) << "},\n";
    }
    if (v.strings.empty()) out << "    {nullptr, nullptr},\n";
    out << "};\n";
    out << "constexpr VersionRecord kVersion = {{" << v.file_version[0] << ", " << v.file_version[1]
        << ", " << v.file_version[2] << ", " << v.file_version[3] << "}, {" << v.product_version[0]
        << ", " << v.product_version[1] << ", " << v.product_version[2] << ", "
        << v.product_version[3] << "}, 0x0409, 0x04B0, kVersionStrings, " << v.strings.size()
        << "};\n\n";
  }

  out << "constexpr ResourceTable kTable = {\n"
      << "    kResourceTableVersion, sizeof(ResourceTable), " << CString(r.language_tag) << ", "
      << r.language_id << ",\n"
      << "    kStrings, " << r.strings.size() << ", kDialogs, " << r.dialogs.size() << ", kData, "
      << r.data.size() << ", kImages, " << r.images.size() << ",\n"
      << "    " << (r.version ? "&kVersion" : "nullptr") << "};\n\n"
      << "}  // namespace\n";
  if (entry == "builtin") {
    out << "\nconst ResourceTable& BuiltinResourceTable() { return kTable; }\n\n"
           "}  // namespace scrivla::resources\n";
  } else {
    out << "}  // namespace scrivla::resources\n\n"
           "extern \"C\" __attribute__((visibility(\"default\"))) const "
           "scrivla::resources::ResourceTable* ScrivlaResourceTable() {\n"
           "  return &scrivla::resources::kTable;\n}\n";
  }
}

void CheckComplete(const Resources& r, const std::string& path) {
  if (r.language_id < 0) Fail(path, 1, "no \"language\" statement");
}

int Usage() {
  std::cerr << "usage: scrivla-rc --output FILE --entry builtin|library [--base FILE]... "
               "[-D NAME=VALUE]... FILE...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output, entry;
  std::vector<std::string> inputs, bases;
  CDefinitions definitions;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "scrivla-rc: " << arg << " needs a value\n";
        std::exit(Usage());
      }
      return argv[++i];
    };
    if (arg == "--output") {
      output = value();
    } else if (arg == "--entry") {
      entry = value();
    } else if (arg == "--base") {
      bases.push_back(value());
    } else if (arg == "-D") {
      const std::string definition = value();
      const std::size_t equals = definition.find('=');
      if (equals == std::string::npos) return Usage();
      definitions.Add(definition.substr(0, equals), definition.substr(equals + 1));
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else {
      inputs.push_back(arg);
    }
  }
  if (output.empty() || inputs.empty() || (entry != "builtin" && entry != "library")) {
    return Usage();
  }
  try {
    Resources resources;
    for (const std::string& input : inputs) CParser(input, resources, definitions).Run();
    CheckComplete(resources, inputs.front());
    if (!bases.empty()) {
      Resources base;
      for (const std::string& input : bases) CParser(input, base, definitions).Run();
      CheckTranslation(base, resources, inputs.front());
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    WriteTable(out, resources, entry);
    out.close();
    if (!out) {
      std::cerr << "scrivla-rc: cannot write " << output << "\n";
      return 1;
    }
  } catch (const CompileError& error) {
    std::cerr << error.message << "\n";
    return 1;
  }
  return 0;
}
