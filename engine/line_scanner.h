#pragma once

#include <bitset>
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

// The line cursor over one field's text, and the three character sets that classify tokens.
//
// Lines are contiguous and cover the whole text: a line ends before the next line feed, and
// every line after the first begins with the line feed that ended the one before it, so a
// line is never empty. Before the first SetText the cursor is -1 and there is no line.
class CLineScanner {
 public:
  // Classification bits.
  static constexpr std::uint32_t kOtherWordChar = 1;  // a word character that is not A-Z/a-z
  static constexpr std::uint32_t kLowerCase = 2;      // some character is a-z
  static constexpr std::uint32_t kUpperFirst = 4;     // the first character is A-Z
  static constexpr std::uint32_t kUpperLater = 8;     // a later character is A-Z

  CLineScanner();

  // Takes a copy of the text and puts the cursor at its start.
  void SetText(const std::string& text);

  // The end of the line that starts at the cursor, which moves there; -1 (cursor unchanged)
  // when there is no text or it is used up. The search starts one character past the line's
  // start, so a line feed at the start belongs to the line.
  int NextLineEnd();

  // Classifies the `length` bytes at `p`: each byte by the first set it belongs to (lower-case
  // letters, upper-case letters, word characters); bytes outside the word characters set no bit.
  WordInfo Classify(const char* p, int length) const;

  int cursor() const { return cursor_; }
  const std::string& text() const { return text_; }

  bool IsWordCharacter(unsigned char c) const { return word_characters_[c]; }

 private:
  int cursor_ = -1;
  std::string text_;
  // 0-9, A-Z, a-z, 0xAA, 0xB5, 0xBA, 0xC0-0xD6, 0xD8-0xF6, 0xF8-0xFF.
  std::bitset<256> word_characters_;
  std::bitset<256> upper_case_;  // A-Z only
  std::bitset<256> lower_case_;  // a-z only
};

}  // namespace scrivla::engine
