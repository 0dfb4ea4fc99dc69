// The code-page conversions: for every supported code page, any bytes and any UTF-16 units
// convert without a crash, with the counts the rest of the system relies on (one byte per code
// point, one unit per byte), and the conversions agree with each other and with a plain
// decoder written here.
//
// Input: the first byte chooses the code page; the rest is read as ANSI text, as UTF-8 and as
// UTF-16 units (little-endian pairs).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/text.h"

namespace p = scrivla::platform;

namespace {

constexpr int kCodePages[] = {1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 28591};

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07, min = 0x10000;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// The UTF-16 text with every lone surrogate replaced by U+FFFD; `code_points` counts.
std::u16string Mended(std::u16string_view s, std::size_t& code_points) {
  std::u16string out;
  code_points = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t u = s[i];
    ++code_points;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      out.push_back(u);
      out.push_back(s[++i]);
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out.push_back(u'\uFFFD');
    } else {
      out.push_back(u);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  FUZZ_CHECK(p::SetCodePage(kCodePages[data[0] % std::size(kCodePages)]));
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  // ANSI: one unit per byte; back again, every defined byte is itself and an undefined one "?".
  const std::u16string wide = p::AnsiToUtf16(bytes);
  FUZZ_CHECK(wide.size() == bytes.size());
  const std::string narrow = p::Utf16ToAnsi(wide);
  FUZZ_CHECK(narrow.size() == bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    FUZZ_CHECK(wide[i] < 0xD800 || wide[i] > 0xDFFF);
    FUZZ_CHECK(narrow[i] == bytes[i] || (wide[i] == u'\uFFFD' && narrow[i] == '?'));
  }
  FUZZ_CHECK(p::AnsiToUtf8(bytes) == p::Utf16ToUtf8(wide));
  FUZZ_CHECK(IsValidUtf8(p::AnsiToUtf8(bytes)));

  // UTF-8: any bytes decode; what comes out encodes to valid UTF-8 that decodes to the same
  // units; valid input comes back byte for byte; the ANSI form has one byte per code point.
  const std::u16string decoded = p::Utf8ToUtf16(bytes);
  std::size_t code_points = 0;
  FUZZ_CHECK(Mended(decoded, code_points) == decoded);  // never a lone surrogate
  const std::string encoded = p::Utf16ToUtf8(decoded);
  FUZZ_CHECK(IsValidUtf8(encoded));
  FUZZ_CHECK(p::Utf8ToUtf16(encoded) == decoded);
  if (IsValidUtf8(bytes)) FUZZ_CHECK(encoded == bytes);
  const std::string ansi = p::Utf8ToAnsi(bytes);
  FUZZ_CHECK(ansi.size() == code_points);
  FUZZ_CHECK(ansi == p::Utf16ToAnsi(decoded));

  // UTF-16 units: one ANSI byte per code point (a lone surrogate is one "?"); to UTF-8 and
  // back gives the units with lone surrogates mended to U+FFFD.
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  std::size_t unit_points = 0;
  const std::u16string mended = Mended(units, unit_points);
  FUZZ_CHECK(p::Utf16ToAnsi(units).size() == unit_points);
  FUZZ_CHECK(p::Utf16ToAnsi(units) == p::Utf16ToAnsi(mended));
  const std::string units_utf8 = p::Utf16ToUtf8(units);
  FUZZ_CHECK(IsValidUtf8(units_utf8));
  FUZZ_CHECK(p::Utf8ToUtf16(units_utf8) == mended);

  // The composed text of a check: valid UTF-8, composed once and for all, and a map back to
  // the source that never runs backwards, starts and ends a word on whole pieces of the
  // source, and gives the source's own form of every stretch.
  const p::CComposedText composed(units);
  FUZZ_CHECK(composed.SourceSize() == unit_points);
  FUZZ_CHECK(IsValidUtf8(composed.utf8()));
  FUZZ_CHECK(p::Utf8ToNfc(composed.utf8()) == composed.utf8());
  FUZZ_CHECK(composed.SourceText(0, unit_points) == p::Utf16ToUtf8(mended));
  FUZZ_CHECK(composed.SourceStart(composed.utf8().size()) == unit_points);
  FUZZ_CHECK(composed.SourceEnd(0) == 0);
  std::size_t last_start = 0;
  for (std::size_t b = 0; b <= composed.utf8().size(); ++b) {
    const std::size_t start = composed.SourceStart(b);
    FUZZ_CHECK(start >= last_start && start <= unit_points);
    FUZZ_CHECK(composed.SourceEnd(b) >= start || b == 0);
    FUZZ_CHECK(composed.SourceEnd(b) <= unit_points);
    last_start = start;
  }

  // Case: lowering keeps the length and compares equal without regard to case; the
  // comparison is antisymmetric.
  const std::string lower = p::AnsiToLower(bytes);
  FUZZ_CHECK(lower.size() == bytes.size());
  FUZZ_CHECK(p::AnsiCompareNoCase(bytes, lower) == 0);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    FUZZ_CHECK(p::AnsiToLower(bytes[i]) == lower[i]);
    FUZZ_CHECK(p::AnsiToLower(p::AnsiToLower(bytes[i])) == lower[i]);
    p::AnsiToUpper(bytes[i]);
  }
  const std::string_view half(bytes.data(), bytes.size() / 2);
  const std::string_view rest(bytes.data() + half.size(), bytes.size() - half.size());
  const int ab = p::AnsiCompareNoCase(half, rest);
  const int ba = p::AnsiCompareNoCase(rest, half);
  FUZZ_CHECK((ab < 0) == (ba > 0) && (ab == 0) == (ba == 0));
  return 0;
}
