#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace scrivla::host {

// Character-level reading and writing of HTML source, with the source span of every character,
// so that a change to the text can be spliced back into the original bytes.

// One character of decoded source: its code point and the span of source bytes it came from
// ([begin, end), absolute offsets). `locked` marks a character that cannot be mapped back
// one to one (half of a reference that expands to two code points, or a character the parser
// produced without a source of its own): it is shown, but never changed.
struct DecodedChar {
  char32_t cp;
  std::uint32_t begin;
  std::uint32_t end;
  bool locked = false;
};

enum class DecodeMode {
  Text,       // character data and text areas: references are decoded
  Attribute,  // attribute values: a legacy reference without ";" followed by "=" or a letter
              // or digit is left as it stands
  Plain,      // no references (the parser's own decoded output)
};

// Decodes UTF-8 `bytes` the way the HTML parser reads them: the WHATWG UTF-8 decoder (one
// U+FFFD for each maximal invalid subsequence), CR LF and a lone CR become one LF, NUL becomes
// U+FFFD, and (except in Plain mode) so does a control character or noncharacter that stands
// in the source as it is, and character references are decoded. Spans are offset by `base`.
// Never fails.
std::vector<DecodedChar> DecodeHtml(std::string_view bytes, std::uint32_t base, DecodeMode mode);

// The code points of UTF-8 text decoded with the same rules (Plain mode).
std::u32string DecodeUtf8(std::string_view bytes);

// Lines `decoded` (our reading of a node's source) up with `parsed` (the parser's decoded text
// for the same node), which may lack characters that the source holds: markup the parser
// dropped (an ignored tag inside text), a leading line feed, NULs. Returns one character per
// code point of `parsed`, with its source span where it matches, and locked (with an empty
// span at the last matched place) where it does not. With `markup` (character data outside
// raw-text elements), a "<" that starts a tag, a comment or a doctype in the source is never
// text: the whole of that markup is passed over before anything is matched.
std::vector<DecodedChar> AlignDecoded(const std::vector<DecodedChar>& decoded,
                                      const std::u32string& parsed, bool markup = false);

// The UTF-8 and UTF-16 form of a code point (a surrogate or an out-of-range value becomes
// U+FFFD).
using platform::AppendUtf16;
using platform::AppendUtf8;

// UTF-16 to code points: a surrogate pair is one code point, a lone surrogate becomes U+FFFD.
std::u32string Utf16ToCodePoints(std::u16string_view text);

// Where inserted text is written: what must be escaped there.
enum class EscapeContext {
  Text,              // character data: "&" and "<"; a line break becomes "<br>"
  PreformattedText,  // character data of a <pre>: "&" and "<"; line breaks stay
  TextArea,          // a text area's content: "&" and "<"; line breaks stay
  DoubleQuoted,      // an attribute value in "...": "&" and "\""
  SingleQuoted,      // an attribute value in '...': "&" and "'"
  Unquoted,          // an unquoted attribute value: "&", white space, quotes, "=", "<", ">", "`"
};

// Escapes `text` for `context`: the result, read back by the parser in that context, gives
// `text` again. A line break is written as `newline` (CR LF or LF, as the file has them), or
// as "<br>" in Text.
std::u32string EscapeFor(std::u32string_view text, EscapeContext context,
                         std::u32string_view newline);

// Lower-cases ASCII letters only (tag and attribute names, keywords).
std::string AsciiLower(std::string_view text);
bool AsciiEqualNoCase(std::string_view a, std::string_view b);

}  // namespace scrivla::host
