#pragma once

#include <cstdint>
#include <string>

namespace scrivla::engine {

// The classification of one token that the spelling library reported.
struct WordInfo {
  // Bits: kOtherWordChar, kLowerCase, kUpperFirst, kUpperLater (see CLineScanner).
  std::uint32_t flags = 0;
  // The token's text, byte for byte as in the line.
  std::string word;
};

// The line cursor over one field's text (UTF-8), and the classification of tokens by the
// Unicode categories of their characters.
//
// Lines are contiguous and cover the whole text: a line ends before the next line feed, and
// every line after the first begins with the line feed that ended the one before it, so a
// line is never empty. Before the first SetText the cursor is -1 and there is no line.
class CLineScanner {
 public:
  // Classification bits. A letter is a letter of any script; one without case (Hebrew,
  // Arabic, CJK) counts as a small letter, so that no rule about capitals ever drops it.
  static constexpr std::uint32_t kOtherWordChar = 1;  // a digit (of any script)
  static constexpr std::uint32_t kLowerCase = 2;      // some letter is not a capital
  static constexpr std::uint32_t kUpperFirst = 4;     // the first character is a capital
  static constexpr std::uint32_t kUpperLater = 8;     // a later character is a capital

  // Takes a copy of the text and puts the cursor at its start.
  void SetText(const std::string& text);

  // The end of the line that starts at the cursor, which moves there; -1 (cursor unchanged)
  // when there is no text or it is used up. The search starts one character past the line's
  // start, so a line feed at the start belongs to the line.
  int NextLineEnd();

  // Classifies the UTF-8 token of `length` bytes at `p`: each code point by its category
  // (a capital, another letter, a digit); marks, punctuation and the rest set no bit.
  static WordInfo Classify(const char* p, int length);

  int cursor() const { return cursor_; }
  const std::string& text() const { return text_; }

 private:
  int cursor_ = -1;
  std::string text_;
};

}  // namespace scrivla::engine
