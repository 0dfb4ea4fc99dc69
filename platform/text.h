#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"

namespace scrivla::platform {

// Two kinds of text live in the system. The text of a check (a page's text, its words, the
// suggestions and replacements) is Unicode: UTF-8 on its way to and from the spelling library,
// UTF-16 at the host interface (CComposedText and the Utf8 helpers below). Everything kept in
// the stored formats of the original platform (profile and registry values, custom
// dictionaries, messages and settings) is 8-bit in the ANSI code page. The code page is
// process-wide: Windows-1252 unless the environment variable SCRIVLA_CODEPAGE names another one at
// first use, or SetCodePage chose one. Supported: 1250-1258 and 28591 (ISO-8859-1).
SCRIVLA_PLATFORM_API int CodePage();
// Returns false, and keeps the current code page, for an unsupported number.
SCRIVLA_PLATFORM_API bool SetCodePage(int code_page);

// UTF-16 -> ANSI: exactly one byte per code point, so that one character is one unit on both
// sides. A surrogate pair is one code point; a lone surrogate and any code point the code page
// cannot hold become "?".
SCRIVLA_PLATFORM_API std::string Utf16ToAnsi(std::u16string_view text);
// ANSI -> UTF-16: one UTF-16 unit per byte (code pages here have no double-byte characters);
// a byte the code page leaves undefined maps to U+FFFD.
SCRIVLA_PLATFORM_API std::u16string AnsiToUtf16(std::string_view text);

// UTF-8 <-> UTF-16 and ANSI, for files, Qt and the bridge. Invalid UTF-8 (and a lone surrogate
// going the other way) never throws: it becomes U+FFFD (or "?" in ANSI), one per bad byte.
SCRIVLA_PLATFORM_API std::u16string Utf8ToUtf16(std::string_view text);
SCRIVLA_PLATFORM_API std::string Utf16ToUtf8(std::u16string_view text);
SCRIVLA_PLATFORM_API std::string Utf8ToAnsi(std::string_view text);
SCRIVLA_PLATFORM_API std::string AnsiToUtf8(std::string_view text);

// ANSI text as the terminal shows it, in the locale's character set (platform/terminal.h,
// Utf8ToLocale: a character the set lacks is written as its nearest form or "?").
SCRIVLA_PLATFORM_API std::string AnsiToLocale(std::string_view text);

// Appends one code point in UTF-8 or UTF-16; a surrogate or a value past U+10FFFF appends
// U+FFFD instead.
SCRIVLA_PLATFORM_API void AppendUtf8(std::string& out, char32_t code_point);
SCRIVLA_PLATFORM_API void AppendUtf16(std::u16string& out, char32_t code_point);

// Case by the code page's rules: Latin letters with diacritics (and the code page's Greek or
// Cyrillic letters) are lowered and raised too; bytes without case are returned unchanged.
SCRIVLA_PLATFORM_API char AnsiToLower(char c);
SCRIVLA_PLATFORM_API char AnsiToUpper(char c);
SCRIVLA_PLATFORM_API std::string AnsiToLower(std::string_view text);
// Case-insensitive comparison: both sides lowered by AnsiToLower, then compared byte by byte
// as unsigned. Returns <0, 0 or >0.
SCRIVLA_PLATFORM_API int AnsiCompareNoCase(std::string_view a, std::string_view b);
inline bool AnsiEqualNoCase(std::string_view a, std::string_view b) {
  return AnsiCompareNoCase(a, b) == 0;
}

// --- Unicode text of a check ---

// Decodes the code point at `text[i]` and moves `i` past it; every byte of an invalid sequence
// reads as one U+FFFD.
SCRIVLA_PLATFORM_API char32_t DecodeUtf8(std::string_view text, std::size_t& i);
// The number of code points in UTF-8 or UTF-16 text (an invalid byte or a lone surrogate
// counts one).
SCRIVLA_PLATFORM_API std::size_t CodePointCount(std::string_view utf8);
SCRIVLA_PLATFORM_API std::size_t CodePointCount(std::u16string_view utf16);

// What a check needs of a character's general category: letters that are capitals (Lu, Lt),
// other letters (small, modifier and caseless letters: Ll, Lm, Lo, so that Hebrew and CJK
// letters are no capitals), combining marks (Mn, Mc, Me), decimal digits (Nd), and the rest.
enum class CharKind { kOther, kLetter, kCapital, kMark, kDigit };
SCRIVLA_PLATFORM_API CharKind KindOf(char32_t c);
// A letter, mark or number of any script (a digit, a Roman numeral, a superscript two).
SCRIVLA_PLATFORM_API bool IsWordCharacter(char32_t c);
// Simple case folding, one code point for one (capital sharp s, Greek final sigma and the
// Turkish dotted capital I fold as Unicode's simple folding says).
SCRIVLA_PLATFORM_API char32_t FoldCase(char32_t c);

// UTF-8 in Unicode's composed form (NFC); invalid bytes become U+FFFD.
SCRIVLA_PLATFORM_API std::string Utf8ToNfc(std::string_view text);
// UTF-8 lowered code point by code point by Unicode's simple lower-case mapping.
SCRIVLA_PLATFORM_API std::string Utf8ToLower(std::string_view text);

// The text of a check, read from UTF-16 as the host hands it out: its composed form (NFC) in
// UTF-8, which the spelling library reads, and the way back from each byte of it to the code
// points of the source, so that a word found in the composed text is found in the source (and
// written back over the source's own form of it). The source is cut where normalization never
// reaches across (before a character with a normalization boundary before it) and each piece
// is composed alone, so the whole is the composed form of the whole. A lone surrogate reads
// as U+FFFD. Ligatures (U+FB00-U+FB06) are kept: they compose to nothing else, and the
// spelling library takes them as the letters they stand for.
class SCRIVLA_PLATFORM_API CComposedText {
 public:
  CComposedText() = default;
  explicit CComposedText(std::u16string_view source);

  const std::string& utf8() const { return text_; }
  // The number of code points of the source.
  std::size_t SourceSize() const { return source_size_; }
  // Where, in code points of the source, the piece holding byte `offset` of the composed text
  // begins: a word that starts at `offset` starts there. The source's size for the end.
  std::size_t SourceStart(std::size_t offset) const;
  // Where the piece holding the byte before `offset` ends: a word that ends at `offset` ends
  // there. 0 for 0.
  std::size_t SourceEnd(std::size_t offset) const;
  // The source's code points [from, to) in UTF-8: a word in the page's own form.
  std::string SourceText(std::size_t from, std::size_t to) const;

 private:
  // Where a stretch of the composed text begins, in both texts. A regular stretch holds
  // characters that are their own composed form, each a piece of its own, so that its bytes
  // and the source's code points follow each other one sequence for one code point; any
  // other piece is a stretch of its own. The last anchor is the end of both texts.
  struct Anchor {
    std::uint32_t byte;    // first byte in the composed text
    std::uint32_t source;  // first code point in the source
    std::uint32_t unit;    // first UTF-16 unit in the source
    bool regular;
  };
  std::string text_;
  std::u16string source_;
  std::size_t source_size_ = 0;
  // Ascending in every member but `regular`.
  std::vector<Anchor> anchors_;
};

}  // namespace scrivla::platform
