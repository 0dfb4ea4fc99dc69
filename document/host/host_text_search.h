#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "document/host/host_text_range.h"

namespace scrivla::document {

// The one text-search rule of findText (IHostTextRange), for every host: what a search that
// ignores case takes for the same letter, what a whole-word search takes for a letter or digit
// beside a match, and which stretch of the text a search looks at. The hosts keep their text
// in their own ways and hand it in through an accessor.

// Unicode's simple case folding (the capital I with dot folds to i); every character without
// a folding is itself.
char32_t FindTextFoldCase(char32_t c);

// Letters, marks and numbers of every script, by their Unicode category: a word next to an
// emoji, a punctuation mark or a symbol still stands alone.
bool FindTextIsWordCharacter(char32_t c);

// The stretch [from, to) that findText looks at, for a range [start, end) of a text of `size`
// characters and a `count` as findText takes it (positive: within count characters after the
// start; 0: to the end of the text; negative: within -count characters before the end, and
// backward).
struct FindTextWindow {
  std::size_t from;
  std::size_t to;
  bool backward;
};
FindTextWindow FindTextWindowOf(std::size_t size, std::size_t start, std::size_t end, long count);

// findText over a text of `size` characters read by `at(i)` (a code point; a line break is one
// U+000A): where the match of `what` lies (the first forward, the last backward), nullopt when
// there is none or `what` is empty. `flags` as findText takes them.
template <typename At>
std::optional<std::size_t> FindTextIn(const At& at, std::size_t size, std::u32string_view what,
                                      std::size_t start, std::size_t end, long count, long flags) {
  const std::size_t n = what.size();
  if (n == 0) return std::nullopt;
  const FindTextWindow window = FindTextWindowOf(size, start, end, count);
  if (window.to < window.from || window.to - window.from < n) return std::nullopt;
  const bool whole = (flags & kFindWholeWord) != 0;
  const bool match_case = (flags & kFindMatchCase) != 0;
  auto matches = [&](std::size_t p) {
    for (std::size_t k = 0; k < n; ++k) {
      const char32_t a = at(p + k);
      const char32_t b = what[k];
      if (match_case ? a != b : FindTextFoldCase(a) != FindTextFoldCase(b)) return false;
    }
    if (whole) {
      if (p > 0 && FindTextIsWordCharacter(at(p - 1))) return false;
      if (p + n < size && FindTextIsWordCharacter(at(p + n))) return false;
    }
    return true;
  };
  if (!window.backward) {
    for (std::size_t p = window.from; p + n <= window.to; ++p) {
      if (matches(p)) return p;
    }
  } else {
    for (std::size_t p = window.to - n + 1; p-- > window.from;) {
      if (matches(p)) return p;
    }
  }
  return std::nullopt;
}

}  // namespace scrivla::document
