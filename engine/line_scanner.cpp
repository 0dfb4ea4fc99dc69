/*
 * Cuts one text into lines by moving a cursor from line feed to line feed and, independently of
 * that cursor, turns a token's characters into case and digit flags.
 */
#include "engine/line_scanner.h"

#include <cstring>
#include <string_view>

#include "platform/text.h"

namespace scrivla::engine {

void CLineScanner::SetText(const std::string& text) {
  // Pointers into the old text may dangle from here on, so the engine clears its line pointer
  // after each call.
  text_ = text;
  cursor_ = 0;
}

int CLineScanner::NextLineEnd() {
  const int length = static_cast<int>(text_.size());
  if (cursor_ < 0 || cursor_ >= length) return -1;
  // For "ab\ncd" successive calls return 2, 5 and then -1.
  const int from = cursor_ + 1;
  const void* feed = from < length ? std::memchr(text_.data() + from, '\n',
                                                 static_cast<std::size_t>(length - from))
                                   : nullptr;
  cursor_ =
      feed != nullptr ? static_cast<int>(static_cast<const char*>(feed) - text_.data()) : length;
  return cursor_;
}

WordInfo CLineScanner::Classify(const char* p, int length) {
  WordInfo info;
  const std::string_view token(p, static_cast<std::size_t>(length > 0 ? length : 0));
  for (std::size_t i = 0; i < token.size();) {
    // Read before decoding moves i past the character; "iPod" gets kLowerCase and kUpperLater.
    const bool first = i == 0;
    switch (platform::KindOf(platform::DecodeUtf8(token, i))) {
      case platform::CharKind::kLetter: info.flags |= kLowerCase; break;
      case platform::CharKind::kCapital: info.flags |= first ? kUpperFirst : kUpperLater; break;
      case platform::CharKind::kDigit: info.flags |= kOtherWordChar; break;
      default: break;
    }
  }
  info.word.assign(token);
  return info;
}

}  // namespace scrivla::engine
