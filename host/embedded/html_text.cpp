/*
 * Decodes HTML source into characters that remember the bytes they came from, matches them with
 * the text a parser produced, and escapes text for writing back. DecodeHtml turns bytes into code
 * points with spans, then folds line ends and, outside Plain mode, resolves character references.
 * AlignDecoded walks that result beside the parsed text, so that each parsed character ends up
 * with a span of source bytes. Spans are half-open and shifted by the caller's base. A locked
 * character is one that has no source bytes of its own or shares them with another, so it cannot
 * be changed alone. EscapeFor goes the other way, by the place where the text will stand.
 */
#include "host/embedded/html_text.h"

#include <algorithm>
#include <cstring>

namespace scrivla::host {
namespace {

// `name` has no leading "&" but includes the ";" where the row requires one. `second` is 0 when
// the reference stands for a single code point.
struct NamedReference {
  const char* name;
  char32_t first;
  char32_t second;
};

// The rows must be sorted by name in byte order, because FindNamedReference searches by halving; a
// row out of place could make lookups miss.
const NamedReference kNamedReferences[] = {
#include "host/embedded/html_entities.inc"
};
// Limits the name that ReadReference collects, the ";" included. A longer name in the table could
// never be matched.
constexpr std::size_t kLongestName = 32;

const NamedReference* FindNamedReference(std::string_view name) {
  auto less = [](const NamedReference& row, std::string_view key) {
    return std::string_view(row.name) < key;
  };
  const NamedReference* end = std::end(kNamedReferences);
  const NamedReference* it = std::lower_bound(std::begin(kNamedReferences), end, name, less);
  if (it != end && std::string_view(it->name) == name) return it;
  return nullptr;
}

// Numeric references to 0x80..0x9F name the characters of windows-1252 at those bytes.
char32_t C1Replacement(char32_t cp) {
  // Indexed by the code point less 0x80: 0x96 is row 22 and gives 0x2013. Entries such as 0x81
  // that hold their own value stay unchanged.
  static const char32_t kTable[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  return (cp >= 0x80 && cp <= 0x9F) ? kTable[cp - 0x80] : cp;
}

bool IsAsciiAlnum(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsHexDigit(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Expects a character that IsHexDigit accepts; the last line takes whatever is left for an upper
// case letter.
unsigned HexValue(char32_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

constexpr char32_t kReplacement = 0xFFFD;

// Code points that the parser reads as U+FFFD when they stand in the source as they are
// (control characters other than white space, C1 controls and noncharacters); a character
// reference to one keeps it.
bool IsReplacedCodePoint(char32_t c) {
  // Tab, line feed, form feed and carriage return fall in the gaps between the ranges. The masks
  // catch the last two code points of every plane, such as 0x1FFFE. NUL is not covered here, so
  // DecodeHtml tests for it separately.
  return (c >= 0x1 && c <= 0x8) || c == 0xB || (c >= 0xE && c <= 0x1F) ||
         (c >= 0x7F && c <= 0x9F) || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFF) == 0xFFFE ||
         (c & 0xFFFF) == 0xFFFF;
}

// The WHATWG UTF-8 decoder, keeping spans.
std::vector<DecodedChar> DecodeUtf8Spans(std::string_view bytes, std::uint32_t base) {
  std::vector<DecodedChar> out;
  out.reserve(bytes.size());
  // `needed` is the number of continuation bytes the current sequence calls for, and 0 means the
  // next byte starts a new character.
  unsigned needed = 0, seen = 0;
  char32_t cp = 0;
  // The range allowed for the next continuation byte. Only the lead bytes E0, ED, F0 and F4 narrow
  // it, to shut out overlong forms, surrogates and values above 0x10FFFF, and it goes back to the
  // full range after one byte.
  unsigned char lower = 0x80, upper = 0xBF;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (needed == 0) {
      start = i;
      if (b <= 0x7F) {
        out.push_back(
            {b, base + static_cast<std::uint32_t>(i), base + static_cast<std::uint32_t>(i + 1)});
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
        cp = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
        needed = 2;
        cp = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
        needed = 3;
        cp = b & 0x07;
      } else {
        // A stray continuation byte, or one that can never start a sequence (C0, C1, F5 and up),
        // becomes a replacement character of its own.
        out.push_back({kReplacement, base + static_cast<std::uint32_t>(i),
                       base + static_cast<std::uint32_t>(i + 1)});
      }
      ++i;
      continue;
    }
    // `i` is not advanced here, so no byte is lost: E2 82 41 gives one replacement character
    // spanning two bytes, and then "A".
    if (b < lower || b > upper) {
      // The sequence so far is one bad subsequence; the byte is read again on its own.
      out.push_back({kReplacement, base + static_cast<std::uint32_t>(start),
                     base + static_cast<std::uint32_t>(i)});
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      continue;
    }
    lower = 0x80;
    upper = 0xBF;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
    ++i;
    if (++seen == needed) {
      out.push_back(
          {cp, base + static_cast<std::uint32_t>(start), base + static_cast<std::uint32_t>(i)});
      needed = seen = 0;
    }
  }
  // Input that ends inside a sequence gives one replacement character for all its bytes, so the
  // spans still cover the input without a gap.
  if (needed != 0) {
    out.push_back({kReplacement, base + static_cast<std::uint32_t>(start),
                   base + static_cast<std::uint32_t>(bytes.size())});
  }
  return out;
}

// Reads a character reference starting at in[k] == '&'. On success appends the decoded
// characters and returns the index after the reference; returns k when there is none.
std::size_t ReadReference(const std::vector<DecodedChar>& in, std::size_t k, DecodeMode mode,
                          std::vector<DecodedChar>& out) {
  const std::size_t n = in.size();
  std::size_t j = k + 1;
  if (j >= n) return k;
  if (in[j].cp == '#') {
    ++j;
    bool hex = false;
    if (j < n && (in[j].cp == 'x' || in[j].cp == 'X')) {
      hex = true;
      ++j;
    }
    const std::size_t digits_start = j;
    std::uint64_t value = 0;
    while (j < n && (hex ? IsHexDigit(in[j].cp) : (in[j].cp >= '0' && in[j].cp <= '9'))) {
      value = value * (hex ? 16 : 10) + (hex ? HexValue(in[j].cp) : in[j].cp - '0');
      if (value > 0x10FFFF) value = 0x110000;  // saturate: stays out of range
      ++j;
    }
    if (j == digits_start) return k;  // "&#" or "&#x" without digits: not a reference
    // The ";" is optional after a number, but when present it belongs to the span, so replacing
    // the character replaces it too.
    if (j < n && in[j].cp == ';') ++j;
    char32_t cp = static_cast<char32_t>(value);
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    // Runs after the range check; U+FFFD lies outside the C1 range and passes through unchanged.
    cp = C1Replacement(cp);
    // The one character covers the whole reference: "&#65;" at offset 0 gives "A" with the span 0
    // to 5.
    out.push_back({cp, in[k].begin, in[j - 1].end});
    return j;
  }
  if (!IsAsciiAlnum(in[j].cp)) return k;
  std::string name;
  std::size_t m = j;
  while (m < n && name.size() < kLongestName && IsAsciiAlnum(in[m].cp)) {
    name.push_back(static_cast<char>(in[m].cp));
    ++m;
  }
  if (m < n && in[m].cp == ';' && name.size() < kLongestName) name.push_back(';');
  // Tries the longest name first, then ever shorter beginnings of it. In text, "&notit;" finds no
  // row until "not", which gives one character and leaves "it;" to be read as text.
  for (std::size_t len = name.size(); len > 0; --len) {
    const NamedReference* ref = FindNamedReference(std::string_view(name).substr(0, len));
    if (ref == nullptr) continue;
    // The name was collected one ASCII character per decoded character, so a length in `name` is
    // also a distance in `in`.
    const std::size_t after = j + len;  // index after the name (and its ";")
    // Keeps links intact: in an attribute value such as "?a=1&copy=2" the "&copy" stays as typed.
    // Returning at once also keeps shorter names from being tried.
    if (name[len - 1] != ';' && mode == DecodeMode::Attribute && after < n &&
        (in[after].cp == '=' || IsAsciiAlnum(in[after].cp))) {
      return k;  // a legacy reference inside an attribute value is left as it stands
    }
    const std::uint32_t begin = in[k].begin;
    const std::uint32_t end = in[after - 1].end;
    if (ref->second == 0) {
      out.push_back({ref->first, begin, end});
    } else {
      // Two code points from one reference cannot be changed one at a time.
      out.push_back({ref->first, begin, end, true});
      // The second character gets an empty span at the end, so that the pair covers the bytes of
      // the reference exactly once.
      out.push_back({ref->second, end, end, true});
    }
    return after;
  }
  return k;
}

}  // namespace

std::vector<DecodedChar> DecodeHtml(std::string_view bytes, std::uint32_t base, DecodeMode mode) {
  std::vector<DecodedChar> cps = DecodeUtf8Spans(bytes, base);
  std::vector<DecodedChar> out;
  out.reserve(cps.size());
  std::size_t k = 0;
  while (k < cps.size()) {
    const DecodedChar c = cps[k];
    // A carriage return, alone or with a line feed, becomes one line feed. For the pair the span
    // is two bytes, so an edit replaces both, and IsLiteral allows for that width.
    if (c.cp == '\r') {
      if (k + 1 < cps.size() && cps[k + 1].cp == '\n') {
        out.push_back({U'\n', c.begin, cps[k + 1].end});
        k += 2;
      } else {
        out.push_back({U'\n', c.begin, c.end});
        ++k;
      }
      continue;
    }
    // Tests only characters that stand in the source themselves. What ReadReference decodes goes
    // straight to `out`, so "&#1;" keeps U+0001 while a raw byte 01 is replaced.
    if (c.cp == 0 || (mode != DecodeMode::Plain && IsReplacedCodePoint(c.cp))) {
      out.push_back({kReplacement, c.begin, c.end});
      ++k;
      continue;
    }
    if (c.cp == '&' && mode != DecodeMode::Plain) {
      // ReadReference has already appended its characters when the index moves. An unchanged index
      // means it appended nothing, and the "&" is kept as text below.
      const std::size_t next = ReadReference(cps, k, mode, out);
      if (next != k) {
        k = next;
        continue;
      }
    }
    out.push_back(c);
    ++k;
  }
  return out;
}

// Plain mode still folds line ends and replaces NUL, but leaves references alone: "&amp;" stays
// five characters.
std::u32string DecodeUtf8(std::string_view bytes) {
  std::vector<DecodedChar> chars = DecodeHtml(bytes, 0, DecodeMode::Plain);
  std::u32string out;
  out.reserve(chars.size());
  for (const DecodedChar& c : chars) out.push_back(c.cp);
  return out;
}

namespace {

// A character that stands in the source as itself (not a reference, not made up).
bool IsLiteral(const DecodedChar& c, char32_t cp) {
  // The width of the span tells a typed character from a reference: "<" takes one byte, "&lt;"
  // four. This works for ASCII characters only, since others take more than one byte even when
  // typed.
  const std::uint32_t span = c.end - c.begin;
  return c.cp == cp && !c.locked && (span == 1 || (cp == U'\n' && span == 2));
}
bool IsTagSpace(const DecodedChar& c) {
  return IsLiteral(c, U' ') || IsLiteral(c, U'\t') || IsLiteral(c, U'\n') || IsLiteral(c, U'\f');
}
bool IsAsciiAlpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The index after the markup that starts at in[i] (a literal "<"), or i when the "<" is text
// there: in character data, "<" followed by a letter, "/", "!" or "?" always starts markup.
std::size_t SkipMarkup(const std::vector<DecodedChar>& in, std::size_t i) {
  const std::size_t n = in.size();
  if (!IsLiteral(in[i], U'<') || i + 1 >= n) return i;
  const DecodedChar& next = in[i + 1];
  // The width test keeps a letter written as a reference, as in "<&#97;", from starting a tag.
  const bool alpha = IsAsciiAlpha(next.cp) && next.end - next.begin == 1;
  // Gives the index after the character sought, or the end of the input when it is missing, so
  // unfinished markup takes up all that is left.
  auto find = [&](std::size_t from, char32_t cp) {
    while (from < n && !IsLiteral(in[from], cp)) ++from;
    return from < n ? from + 1 : n;
  };
  if (IsLiteral(next, U'!')) {
    if (i + 3 < n && IsLiteral(in[i + 2], U'-') && IsLiteral(in[i + 3], U'-')) {
      // A comment: ends at "-->" or "--!>" (or at once, "<!-->" and "<!--->").
      std::size_t j = i + 4;
      if (j < n && IsLiteral(in[j], U'>')) return j + 1;
      if (j + 1 < n && IsLiteral(in[j], U'-') && IsLiteral(in[j + 1], U'>')) return j + 2;
      for (; j < n; ++j) {
        if (j + 2 < n && IsLiteral(in[j], U'-') && IsLiteral(in[j + 1], U'-') &&
            IsLiteral(in[j + 2], U'>')) {
          return j + 3;
        }
        if (j + 3 < n && IsLiteral(in[j], U'-') && IsLiteral(in[j + 1], U'-') &&
            IsLiteral(in[j + 2], U'!') && IsLiteral(in[j + 3], U'>')) {
          return j + 4;
        }
      }
      return n;
    }
    return find(i + 2, U'>');  // a doctype or a bogus comment
  }
  if (IsLiteral(next, U'?')) return find(i + 2, U'>');
  std::size_t j = i + 1;
  if (IsLiteral(next, U'/')) {
    if (i + 2 >= n) return i;                      // "</" at the end is text
    if (IsLiteral(in[i + 2], U'>')) return i + 3;  // "</>" is dropped
    if (!(IsAsciiAlpha(in[i + 2].cp) && in[i + 2].end - in[i + 2].begin == 1)) {
      return find(i + 2, U'>');  // a bogus comment
    }
    // For an end tag the name starts after the slash; from here on, start and end tags are read
    // alike.
    j = i + 2;
  } else if (!alpha) {
    return i;
  }
  // A start or end tag: its name, then attributes, whose quoted values may hold ">".
  while (j < n && !IsTagSpace(in[j]) && !IsLiteral(in[j], U'/') && !IsLiteral(in[j], U'>')) ++j;
  // Each round reads one attribute and takes at least one character, so the loop must end.
  while (j < n) {
    while (j < n && (IsTagSpace(in[j]) || IsLiteral(in[j], U'/'))) ++j;
    if (j >= n) return n;
    if (IsLiteral(in[j], U'>')) return j + 1;
    ++j;  // the attribute name's first character (even "=")
    while (j < n && !IsTagSpace(in[j]) && !IsLiteral(in[j], U'/') && !IsLiteral(in[j], U'>') &&
           !IsLiteral(in[j], U'=')) {
      ++j;
    }
    while (j < n && IsTagSpace(in[j])) ++j;
    // An attribute without a value; the character at `j` is looked at afresh in the next round.
    if (j >= n || !IsLiteral(in[j], U'=')) continue;
    ++j;
    while (j < n && IsTagSpace(in[j])) ++j;
    if (j < n && (IsLiteral(in[j], U'"') || IsLiteral(in[j], U'\''))) {
      const char32_t quote = in[j].cp;
      // Jumping to the closing quote keeps the ">" in title="a>b" from ending the tag. Without a
      // closing quote the tag runs to the end of the input.
      j = find(j + 1, quote);
    } else {
      while (j < n && !IsTagSpace(in[j]) && !IsLiteral(in[j], U'>')) ++j;
    }
  }
  return n;
}

}  // namespace

// Walks both sequences once, never going back in `decoded`. The result has exactly one entry for
// each character of `parsed`, in the same order, so an index into the parsed text is also an index
// into the result.
std::vector<DecodedChar> AlignDecoded(const std::vector<DecodedChar>& decoded,
                                      const std::u32string& parsed, bool markup) {
  std::vector<DecodedChar> out;
  out.reserve(parsed.size());
  std::size_t i = 0;
  // Where a character without a source is placed: at the end of the last match, or at the start of
  // the text before the first one.
  std::uint32_t last = decoded.empty() ? 0 : decoded.front().begin;
  for (std::size_t j = 0; j < parsed.size(); ++j) {
    const char32_t want = parsed[j];
    bool matched = false;
    while (i < decoded.size()) {
      const DecodedChar& d = decoded[i];
      // Markup is skipped before the comparison; otherwise a wanted "b" could match the name in
      // "<b>" instead of the text after it.
      if (markup) {
        const std::size_t after = SkipMarkup(decoded, i);
        if (after != i) {
          i = after;
          continue;
        }
      }
      if (d.cp == want) {
        out.push_back(d);
        last = d.end;
        ++i;
        matched = true;
        break;
      }
      if (d.cp == '<') {
        // Markup that the parser dropped: pass over the whole tag.
        std::size_t close = i;
        while (close < decoded.size() && decoded[close].cp != '>') ++close;
        // For "a<b>b" read as "ab", the skip lands on the second "b". With no ">" ahead, only the
        // "<" itself is passed over.
        if (close < decoded.size()) {
          i = close + 1;
          continue;
        }
      }
      ++i;  // a character the parser did not keep (a NUL, a leading line feed)
    }
    // The search has used up the source by now, so this character and all parsed characters after
    // it get empty, locked spans.
    if (!matched) {
      out.push_back({want, last, last, true});
    }
  }
  return out;
}

std::u32string Utf16ToCodePoints(std::u16string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is 0x1F600.
      out.push_back(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // A surrogate without its partner becomes U+FFFD, so the result holds no surrogates.
      out.push_back(kReplacement);
    } else {
      out.push_back(u);
    }
  }
  return out;
}

namespace {
void AppendAscii(std::u32string& out, std::string_view text) {
  // The cast keeps a byte above 0x7F from being widened as a negative number where char is signed.
  for (char c : text) out.push_back(static_cast<unsigned char>(c));
}
}  // namespace

std::u32string EscapeFor(std::u32string_view text, EscapeContext context,
                         std::u32string_view newline) {
  std::u32string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    // Escaped in every context, so typed text that looks like a reference survives: "&lt;" is
    // written as "&amp;lt;" and reads back as typed.
    if (c == '&') {
      AppendAscii(out, "&amp;");
      continue;
    }
    switch (context) {
      case EscapeContext::Text:
        if (c == '<') {
          AppendAscii(out, "&lt;");
        } else if (c == '\n') {
          // A bare line feed in ordinary text would be shown as a space, so the break needs an
          // element. `newline` is not used in this context.
          AppendAscii(out, "<br>");
        } else {
          out.push_back(c);
        }
        break;
      // Here a line feed in the source is a real line break, so the caller's `newline` is written,
      // which may be a carriage return and line feed.
      case EscapeContext::PreformattedText:
      case EscapeContext::TextArea:
        if (c == '<') {
          AppendAscii(out, "&lt;");
        } else if (c == '\n') {
          out.append(newline);
        } else {
          out.push_back(c);
        }
        break;
      case EscapeContext::DoubleQuoted:
        // Inside quotes only the closing quote and "&" have a meaning, so "<" and ">" stay as they
        // are.
        if (c == '"') {
          AppendAscii(out, "&quot;");
        } else if (c == '\n') {
          out.append(newline);
        } else {
          out.push_back(c);
        }
        break;
      case EscapeContext::SingleQuoted:
        if (c == '\'') {
          AppendAscii(out, "&#39;");
        } else if (c == '\n') {
          out.append(newline);
        } else {
          out.push_back(c);
        }
        break;
      case EscapeContext::Unquoted:
        // Without quotes, white space or ">" would end the value, so these are written as decimal
        // references: a space becomes "&#32;", a line feed "&#10;".
        if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '"' || c == '\'' ||
            c == '=' || c == '<' || c == '>' || c == '`') {
          AppendAscii(out, "&#" + std::to_string(static_cast<unsigned>(c)) + ";");
        } else {
          out.push_back(c);
        }
        break;
    }
  }
  return out;
}

// Changes A to Z only, whatever the locale, so the bytes of longer UTF-8 sequences stay intact.
std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
  // Equal sizes are required first, which also keeps b[i] in range in the loop.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace scrivla::host
