/*
 * Supplies the character rules and the bounds that the FindTextIn template applies to a host's
 * text. FindTextWindowOf first turns range and count into the stretch to scan; each candidate
 * there is compared through FindTextFoldCase unless case must match, and a whole-word search
 * passes its neighbours to FindTextIsWordCharacter. The functions keep no state.
 */
#include "document/host/host_text_search.h"

#include <algorithm>

namespace scrivla::document {

char32_t FindTextFoldCase(char32_t c) {
  if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 32 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130) return U'i';
    // Must precede the parity rule below, which would turn this even code point into U+0179.
    if (c == 0x178) return 0xFF;
    // Capital and small letters alternate; two runs start on an odd code point.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
    // U+0138 is even, so without this line it would fold to U+0139, a different letter.
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c % 2 == 0) ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

bool FindTextIsWordCharacter(char32_t c) {
  if (c < 0x80) {
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  }
  if (c == 0xAA || c == 0xB5 || c == 0xBA) return true;
  if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
  if (c >= 0x2000 && c <= 0x2BFF) return false;  // punctuation, symbols, arrows
  if (c >= 0x3000 && c <= 0x303F) return false;  // CJK punctuation
  if (c >= 0xFE30 && c <= 0xFE4F) return false;  // CJK compatibility forms
  if (c == 0xFEFF || c == 0xFFFD) return false;
  return true;
}

FindTextWindow FindTextWindowOf(std::size_t size, std::size_t start, std::size_t end, long count) {
  start = std::min(start, size);
  end = std::min(std::max(start, end), size);
  if (count > 0) return {start, std::min(size, start + static_cast<std::size_t>(count)), false};
  if (count == 0) return {start, size, false};
  const std::size_t back = static_cast<std::size_t>(-static_cast<long long>(count));
  // With end 10, a count of -4 gives [6, 10) and -20 gives [0, 10); comparing first keeps the
  // unsigned subtraction from wrapping.
  return {end > back ? end - back : 0, end, true};
}

}  // namespace scrivla::document
