#include "document/host/host_text_search.h"

#include <algorithm>

#include "platform/text.h"

namespace scrivla::document {

char32_t FindTextFoldCase(char32_t c) {
  // Unicode's simple folding has no partner for the dotted capital I: it is an I.
  if (c == 0x130) return U'i';
  return platform::FoldCase(c);
}

bool FindTextIsWordCharacter(char32_t c) { return platform::IsWordCharacter(c); }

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
