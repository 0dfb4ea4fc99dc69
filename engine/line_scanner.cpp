/*
 * Cuts a text into contiguous lines and sorts a token's characters by case. SetText rewinds the
 * cursor and NextLineEnd moves it one line on; Classify uses only the sets filled at construction,
 * so it needs no text.
 */
#include "engine/line_scanner.h"

#include <cstring>

namespace scrivla::engine {

CLineScanner::CLineScanner() {
  auto set_range = [](std::bitset<256>& set, int first, int last) {
    for (int c = first; c <= last; ++c) set.set(static_cast<std::size_t>(c));
  };
  set_range(upper_case_, 'A', 'Z');
  set_range(lower_case_, 'a', 'z');
  set_range(word_characters_, '0', '9');
  set_range(word_characters_, 'A', 'Z');
  set_range(word_characters_, 'a', 'z');
  word_characters_.set(0xAA);
  word_characters_.set(0xB5);
  word_characters_.set(0xBA);
  set_range(word_characters_, 0xC0, 0xD6);
  set_range(word_characters_, 0xD8, 0xF6);
  set_range(word_characters_, 0xF8, 0xFF);
}

void CLineScanner::SetText(const std::string& text) {
  text_ = text;
  cursor_ = 0;
}

int CLineScanner::NextLineEnd() {
  const int length = static_cast<int>(text_.size());
  if (cursor_ < 0 || cursor_ >= length) return -1;
  // For "a\nb" the ends are 1, 3, then -1; searching from the cursor itself would find the feed at
  // 1 again and never advance.
  const int from = cursor_ + 1;
  const void* feed = from < length ? std::memchr(text_.data() + from, '\n',
                                                 static_cast<std::size_t>(length - from))
                                   : nullptr;
  cursor_ =
      feed != nullptr ? static_cast<int>(static_cast<const char*>(feed) - text_.data()) : length;
  return cursor_;
}

WordInfo CLineScanner::Classify(const char* p, int length) const {
  WordInfo info;
  for (int i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    // Letters are in the word set too, so the case sets must be tested first: "iPod" gives
    // kLowerCase | kUpperLater, 10.
    if (lower_case_[c]) {
      info.flags |= kLowerCase;
    } else if (upper_case_[c]) {
      info.flags |= i == 0 ? kUpperFirst : kUpperLater;
    } else if (word_characters_[c]) {
      info.flags |= kOtherWordChar;
    }
  }
  info.word.assign(p, static_cast<std::size_t>(length > 0 ? length : 0));
  return info;
}

}  // namespace scrivla::engine
