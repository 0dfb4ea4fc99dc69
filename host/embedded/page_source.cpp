/*
 * Decodes a page file into a UTF-8 parse buffer and turns edits given as offsets in that buffer
 * back into file bytes. FromFile settles the charset first and decodes by it; Apply uses the same
 * charset and mark length to find where a parse offset lies in the file. No offset table is kept:
 * for a transcoded file Apply decodes again and counts, so Utf8Size must agree with what
 * AppendUtf8 wrote while reading. Edits to a document held in an attribute go through
 * MapToHoldingSource first, which yields splices for the outer source.
 */
#include "host/embedded/page_source.h"

#include <algorithm>

namespace scrivla::host {
namespace {

// The five bytes that windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the code
// point of the same number, so no two bytes share a code point and UnicodeToWindows1252 can invert
// every one. Example: 0x93 reads entry 19 of the table, U+201C.
char32_t Windows1252ToUnicode(unsigned char b) {
  static const char32_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  return (b >= 0x80 && b <= 0x9F) ? kHigh[b - 0x80] : b;
}

// The windows-1252 byte of a code point, or -1.
int UnicodeToWindows1252(char32_t cp) {
  // Outside 0x80 to 0x9F a byte and its code point are the same number; just the 32 values in
  // between need the search below.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int b = 0x80; b <= 0x9F; ++b) {
    if (Windows1252ToUnicode(static_cast<unsigned char>(b)) == cp) return b;
  }
  return -1;
}

// Must match the length AppendUtf8 produces, since Apply and MapToHoldingSource count parse-buffer
// offsets with it. A value above 0x10FFFF counts as 3, the length of U+FFFD.
std::size_t Utf8Size(char32_t cp) {
  if (cp < 0x80) return 1;
  if (cp < 0x800) return 2;
  if (cp < 0x10000 || cp > 0x10FFFF) return 3;
  return 4;
}

// The code point of the UTF-16 unit(s) at `i` (a lone surrogate reads as U+FFFD); `units`
// gets the count of 16-bit units read.
char32_t ReadUtf16(const std::string& bytes, std::size_t i, bool big_endian, std::size_t& units) {
  // Reads two bytes, so the caller must make sure that `at + 1` is inside the string.
  auto unit = [&](std::size_t at) -> char16_t {
    const unsigned char a = static_cast<unsigned char>(bytes[at]);
    const unsigned char b = static_cast<unsigned char>(bytes[at + 1]);
    return big_endian ? static_cast<char16_t>((a << 8) | b) : static_cast<char16_t>((b << 8) | a);
  };
  units = 1;
  const char16_t u = unit(i);
  // A high surrogate is paired only when both bytes of the next unit exist. Otherwise it falls
  // through to U+FFFD with `units` still 1, and the unit after it is read on its own.
  if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
    const char16_t v = unit(i + 2);
    if (v >= 0xDC00 && v <= 0xDFFF) {
      units = 2;
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (v - 0xDC00);
    }
  }
  if (u >= 0xD800 && u <= 0xDFFF) return 0xFFFD;
  return u;
}

// The label of a charset declared by a <meta> in the first 1024 bytes, lower-cased; empty when
// none is declared.
std::string DeclaredCharset(std::string_view bytes) {
  // Lower-casing the head once makes the searches for the tag and the attribute case-insensitive,
  // and gives the label the form the label tables are written in.
  const std::string head = AsciiLower(bytes.substr(0, 1024));
  std::size_t at = 0;
  while ((at = head.find("<meta", at)) != std::string::npos) {
    const std::size_t close = head.find('>', at);
    // The tag is a view into `head`. With no '>' in the first 1024 bytes it runs to the end of the
    // head.
    const std::string_view tag = std::string_view(head).substr(
        at, close == std::string::npos ? std::string::npos : close - at);
    at += 5;
    const std::size_t key = tag.find("charset");
    // A <meta> without a usable charset does not end the search; the next one is tried.
    if (key == std::string_view::npos) continue;
    std::size_t i = key + 7;
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\n' || tag[i] == '\r'))
      ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\n' || tag[i] == '\r'))
      ++i;
    // The opening quote is optional because the word may also stand inside a content attribute, as
    // in content="text/html; charset=utf-8", where the value starts bare and ends at the
    // attribute's closing quote.
    if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) ++i;
    std::size_t j = i;
    while (j < tag.size() && tag[j] != '"' && tag[j] != '\'' && tag[j] != ' ' && tag[j] != ';' &&
           tag[j] != '/' && tag[j] != '\t' && tag[j] != '\n' && tag[j] != '\r') {
      ++j;
    }
    if (j > i) return std::string(tag.substr(i, j - i));
  }
  return std::string();
}

// Exact comparison, so the label must already be lower-case. Latin-1 and ASCII labels are read as
// windows-1252, which agrees with them on all printable characters.
bool IsWindows1252Label(const std::string& label) {
  static const char* const kLabels[] = {
      "windows-1252",   "cp1252",          "x-cp1252", "iso-8859-1",  "iso8859-1", "iso_8859-1",
      "iso88591",       "iso_8859-1:1987", "latin1",   "l1",          "us-ascii",  "ascii",
      "ansi_x3.4-1968", "ibm819",          "cp819",    "csisolatin1", "iso-ir-100"};
  return std::find(std::begin(kLabels), std::end(kLabels), label) != std::end(kLabels);
}

bool IsUtf8Label(const std::string& label) {
  // A page that declares UTF-16 while being readable as ASCII is read as UTF-8, as browsers do.
  static const char* const kLabels[] = {
      "utf-8", "utf8", "unicode-1-1-utf-8", "utf-16", "utf-16le", "utf-16be", "unicode"};
  return std::find(std::begin(kLabels), std::end(kLabels), label) != std::end(kLabels);
}

unsigned LineAt(std::string_view bytes, std::size_t offset) {
  offset = std::min(offset, bytes.size());
  return 1 + static_cast<unsigned>(std::count(bytes.begin(), bytes.begin() + offset, '\n'));
}

}  // namespace

bool CPageSource::FromFile(std::string path, std::string bytes, CPageSource& out,
                           std::string& error) {
  // Everything is built in a local and moved to `out` at the very end, so a failed read leaves
  // `out` as it was.
  CPageSource source;
  source.path_ = std::move(path);
  source.file_bytes_ = std::move(bytes);
  const std::string& b = source.file_bytes_;
  auto starts = [&](std::string_view prefix) {
    return std::string_view(b).substr(0, prefix.size()) == prefix;
  };
  // Byte-order marks are tested before the NUL search because UTF-16 text holds a zero byte for
  // each ASCII character and would be refused as binary.
  if (starts("\xEF\xBB\xBF")) {
    source.charset_ = Charset::Utf8;
    source.bom_length_ = 3;
  } else if (starts("\xFF\xFE")) {
    source.charset_ = Charset::Utf16LE;
    source.bom_length_ = 2;
  } else if (starts("\xFE\xFF")) {
    source.charset_ = Charset::Utf16BE;
    source.bom_length_ = 2;
  } else {
    const std::size_t nul = b.find('\0');
    if (nul != std::string::npos) {
      error = source.path_ + ":" + std::to_string(LineAt(b, nul)) +
              ": not an HTML page: the file holds binary data (a NUL byte)";
      return false;
    }
    const std::string label = DeclaredCharset(b);
    if (label.empty() || IsUtf8Label(label)) {
      source.charset_ = Charset::Utf8;
    } else if (IsWindows1252Label(label)) {
      source.charset_ = Charset::Windows1252;
    } else {
      error = source.path_ + ":" +
              std::to_string(LineAt(b, AsciiLower(b.substr(0, 1024)).find("charset"))) +
              ": the page declares the character encoding \"" + label +
              "\", which cannot be read here (UTF-8, UTF-16 and windows-1252 can)";
      return false;
    }
  }

  // A byte-order mark stays out of the parse buffer, so parse offsets start just after it.
  switch (source.charset_) {
    case Charset::Utf8: source.parse_ = b.substr(source.bom_length_); break;
    case Charset::Windows1252:
      source.parse_.reserve(b.size());
      for (char c : b)
        AppendUtf8(source.parse_, Windows1252ToUnicode(static_cast<unsigned char>(c)));
      break;
    case Charset::Utf16LE:
    case Charset::Utf16BE: {
      const bool big = source.charset_ == Charset::Utf16BE;
      std::size_t i = source.bom_length_;
      // A last odd byte forms no unit and is not decoded; Apply still copies it to the output.
      while (i + 1 < b.size()) {
        std::size_t units = 1;
        AppendUtf8(source.parse_, ReadUtf16(b, i, big, units));
        i += 2 * units;
      }
      break;
    }
  }

  // Plain text is not a page: there must be some markup (a tag, a comment or a doctype).
  const std::string& p = source.parse_;
  // An empty file passes as a page. Otherwise a '<' counts only if a letter, '!' or '/' follows,
  // so "a < b" alone is not markup.
  bool markup = p.empty();
  for (std::size_t i = 0; !markup && (i = p.find('<', i)) != std::string::npos; ++i) {
    if (i + 1 < p.size()) {
      const char n = p[i + 1];
      markup = (n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z') || n == '!' || n == '/';
    }
  }
  if (!markup) {
    error = source.path_ + ":1: not an HTML page: the file holds no markup";
    return false;
  }
  const std::size_t first_lf = p.find('\n');
  source.newline_ =
      (first_lf != std::string::npos && first_lf > 0 && p[first_lf - 1] == '\r') ? U"\r\n" : U"\n";
  out = std::move(source);
  return true;
}

// Charset and mark length keep their defaults, UTF-8 and 0, so parse offsets equal byte offsets.
// The binary and markup checks of FromFile do not apply here.
CPageSource CPageSource::FromMemory(std::string utf8) {
  CPageSource source;
  source.parse_ = std::move(utf8);
  source.file_bytes_ = source.parse_;
  const std::size_t first_lf = source.parse_.find('\n');
  source.newline_ =
      (first_lf != std::string::npos && first_lf > 0 && source.parse_[first_lf - 1] == '\r')
          ? U"\r\n"
          : U"\n";
  return source;
}

unsigned CPageSource::LineOf(std::uint32_t offset) const { return LineAt(parse_, offset); }

std::string CPageSource::Apply(const std::vector<Splice>& splices) const {
  std::string out;
  out.reserve(file_bytes_.size() + 64);
  // Writes new text in the file's encoding; `out` already holds the file bytes that precede it.
  auto encode = [&](const std::u32string& text) {
    switch (charset_) {
      case Charset::Utf8:
        for (char32_t c : text) AppendUtf8(out, c);
        break;
      case Charset::Windows1252:
        for (char32_t c : text) {
          const int b = UnicodeToWindows1252(c);
          if (b >= 0) {
            out.push_back(static_cast<char>(b));
          } else {
            // The reference is plain ASCII, so it fits the encoding: U+4E2D becomes "&#20013;".
            out += "&#" + std::to_string(static_cast<unsigned>(c)) + ";";
          }
        }
        break;
      case Charset::Utf16LE:
      case Charset::Utf16BE: {
        std::u16string units;
        for (char32_t c : text) AppendUtf16(units, c);
        for (char16_t u : units) {
          const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
          if (charset_ == Charset::Utf16BE) {
            out.push_back(hi);
            out.push_back(lo);
          } else {
            out.push_back(lo);
            out.push_back(hi);
          }
        }
        break;
      }
    }
  };

  if (charset_ == Charset::Utf8) {
    // Parse and file offsets differ just by the mark: with a 3-byte mark, splice [10, 12) replaces
    // file bytes 13 and 14. The first append starts at 0 and so carries the mark along. Unsorted
    // splices would make `begin - at` wrap around.
    std::size_t at = 0;  // in file bytes
    for (const Splice& s : splices) {
      const std::size_t begin = s.begin + bom_length_, end = s.end + bom_length_;
      out.append(file_bytes_, at, begin - at);
      encode(s.text);
      at = end;
    }
    out.append(file_bytes_, at, std::string::npos);
    return out;
  }

  // A transcoded file: walk the file and the parse buffer together, one character at a time.
  std::size_t file_at = 0, parse_at = 0;
  out.append(file_bytes_, 0, bom_length_);
  file_at = bom_length_;
  // Advances both positions past one character, copying its original bytes or dropping them. For
  // the windows-1252 byte 0x80 the file moves by 1 and the parse offset by 3, the UTF-8 size of
  // U+20AC.
  auto step = [&](bool copy) {
    std::size_t file_len = 1;
    char32_t cp;
    if (charset_ == Charset::Windows1252) {
      cp = Windows1252ToUnicode(static_cast<unsigned char>(file_bytes_[file_at]));
    } else {
      std::size_t units = 1;
      cp = ReadUtf16(file_bytes_, file_at, charset_ == Charset::Utf16BE, units);
      file_len = 2 * units;
    }
    if (copy) out.append(file_bytes_, file_at, file_len);
    file_at += file_len;
    parse_at += Utf8Size(cp);
  };
  // For UTF-16 the end is rounded down to whole units, since ReadUtf16 needs two bytes: a 7-byte
  // file with a 2-byte mark is walked up to byte 6.
  const std::size_t file_end =
      charset_ == Charset::Windows1252
          ? file_bytes_.size()
          : bom_length_ + ((file_bytes_.size() - bom_length_) & ~std::size_t(1));
  // Copy up to the splice, skip what it replaces, then write the new text. An insertion has begin
  // == end and skips nothing.
  for (const Splice& s : splices) {
    while (parse_at < s.begin && file_at < file_end) step(true);
    while (parse_at < s.end && file_at < file_end) step(false);
    encode(s.text);
  }
  out.append(file_bytes_, file_at, std::string::npos);  // includes an odd trailing byte
  return out;
}

std::vector<Splice> MapToHoldingSource(const std::vector<Splice>& inner,
                                       const std::vector<DecodedChar>& units,
                                       std::uint32_t value_begin, EscapeContext context) {
  // Inner byte offset where each unit starts, and the inner text of each unit.
  std::vector<std::uint32_t> starts;
  // One extra entry, the total length, lets an offset at the end of the inner text resolve to
  // units.size().
  starts.reserve(units.size() + 1);
  std::uint32_t at = 0;
  for (const DecodedChar& u : units) {
    starts.push_back(at);
    at += static_cast<std::uint32_t>(Utf8Size(u.cp));
  }
  starts.push_back(at);
  auto unit_at = [&](std::uint32_t offset) {  // first unit starting at or after offset
    return static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), offset) -
                                    starts.begin());
  };
  // The two halves of a reference that expands to two code points share one span: a cut
  // between them moves out to the whole reference.
  auto joined_to_next = [&](std::size_t i) {
    return i + 1 < units.size() && units[i + 1].locked && units[i + 1].begin == units[i].end &&
           units[i + 1].end == units[i].end && units[i].locked;
  };

  std::vector<Splice> out;
  for (const Splice& s : inner) {
    std::size_t first = unit_at(s.begin);
    std::size_t last = unit_at(s.end);  // one past the last unit covered
    while (first > 0 && joined_to_next(first - 1)) --first;
    while (last > 0 && last < units.size() && joined_to_next(last - 1)) ++last;
    // Characters that the widening took in but the inner splice did not touch are put back around
    // the new text. Example: units A and B, one byte each, share source span [40, 48); deleting B
    // alone gives span [40, 48) with text "A".
    std::u32string text;
    for (std::size_t i = first; i < unit_at(s.begin); ++i) text.push_back(units[i].cp);
    text += s.text;
    for (std::size_t i = unit_at(s.end); i < last; ++i) text.push_back(units[i].cp);
    // An insertion goes before the unit it precedes, at the end of the last unit when it is at the
    // end, or at `value_begin` when the value is empty.
    const std::uint32_t begin = first < units.size()
                                    ? units[first].begin
                                    : (units.empty() ? value_begin : units.back().end);
    const std::uint32_t end = last > first ? units[last - 1].end : begin;
    Splice mapped{begin, end, EscapeFor(text, context, U"\n")};
    // Results that touch or overlap are joined, which keeps the spans in `out` sorted and apart,
    // as Apply needs.
    if (!out.empty() && out.back().end >= mapped.begin) {
      out.back().end = std::max(out.back().end, mapped.end);
      out.back().text += mapped.text;
    } else {
      out.push_back(std::move(mapped));
    }
  }
  return out;
}

}  // namespace scrivla::host
