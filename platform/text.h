#pragma once

#include <string>
#include <string_view>

#include "platform/export.h"

namespace scrivla::platform {

// Inside the system all text is 8-bit in the ANSI code page. The code page is process-wide:
// Windows-1252 unless the environment variable SCRIVLA_CODEPAGE names another one at first use,
// or SetCodePage chose one. Supported: 1250-1258 and 28591 (ISO-8859-1).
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

}  // namespace scrivla::platform
