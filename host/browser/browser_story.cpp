/*
 * Holds text as code points and keeps positions in it valid while the text changes. Resync boils a
 * new text down to one replaced stretch and hands it to Apply, which edits the string and then
 * moves every registered range and element bound by one shared rule. Text16 and the free functions
 * convert between this form and UTF-8 or UTF-16, so offsets into a story count code points, not
 * bytes or UTF-16 units.
 */
#include "host/browser/browser_story.h"

#include <algorithm>
#include <utility>

#include "host/browser/browser_objects.h"

namespace scrivla::host {

CBrowserStory::CBrowserStory(Kind kind, std::int64_t frame, std::int64_t element,
                             std::u32string text)
    : kind_(kind), frame_(frame), element_(element), text_(std::move(text)) {}

void CBrowserStory::Apply(std::size_t at, std::size_t removed, const std::u32string& inserted) {
  // Both values are cut to the text first: replace() throws for a start past the end, and the
  // shifts below must use the count that was really removed.
  at = std::min(at, text_.size());
  removed = std::min(removed, text_.size() - at);
  text_.replace(at, removed, inserted);
  const std::size_t end = at + removed;
  // Replacing 3 characters at 5 with 5 new ones leaves position 5 alone, takes 6 and 8 to 10 and
  // 12 to 14. The first test also decides a pure insertion: a position exactly there stays before
  // the new text.
  auto shift = [&](std::size_t pos) {
    if (pos <= at) return pos;
    if (pos >= end) return pos - removed + inserted.size();
    return at + inserted.size();
  };
  for (CBrowserTextRange* range : ranges_) {
    range->start_ = shift(range->start_);
    range->end_ = std::max(range->start_, shift(range->end_));
  }
  for (auto& [id, bounds] : element_bounds_) {
    bounds.first = shift(bounds.first);
    bounds.second = std::max(bounds.first, shift(bounds.second));
  }
}

void CBrowserStory::Resync(const std::u32string& now) {
  if (now == text_) return;
  std::size_t p = 0;
  const std::size_t max = std::min(now.size(), text_.size());
  while (p < max && now[p] == text_[p]) ++p;
  // The common end may use only what the common beginning left over, or the two would overlap:
  // "aa" to "aaa" gives p = 2, s = 0 and one insertion at 2.
  std::size_t s = 0;
  while (s < max - p && now[now.size() - 1 - s] == text_[text_.size() - 1 - s]) ++s;
  Apply(p, text_.size() - p - s, now.substr(p, now.size() - p - s));
}

std::u16string CBrowserStory::Text16(std::size_t start, std::size_t end) const {
  std::u16string out;
  end = std::min(end, text_.size());
  for (std::size_t i = std::min(start, end); i < end; ++i) {
    const char32_t c = text_[i];
    if (c == U'\n') {
      out += u"\r\n";
    } else if (c >= 0x10000) {
      // For example U+1F600 becomes D83D DE00.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::u32string CodePointsOfUtf8(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = utf8[i];
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > utf8.size()) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    bool good = true;
    for (int k = 1; k < n; ++k) {
      const unsigned char d = utf8[i + k];
      if ((d & 0xC0) != 0x80) good = false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (!good || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      out += U'\uFFFD';
      // Only one byte is skipped, so reading picks up again at the next one: E2 followed by "AB"
      // gives U+FFFD, A, B.
      ++i;
      continue;
    }
    out += cp;
    i += n;
  }
  return out;
}

std::u32string CodePointsOfText(std::u16string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r') {
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += U'\n';
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      out += static_cast<char32_t>(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                                   (text[i + 1] - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out += U'\uFFFD';
    } else {
      out += c;
    }
  }
  return out;
}

std::string Utf8OfCodePoints(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace scrivla::host
