#pragma once

#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>

namespace scrivla::resources {

// Splits a text at any of a set of delimiter characters. Runs of delimiters count as one
// separator and delimiters at either end are skipped, so a field is never empty and a text made
// only of delimiters yields nothing. The tokenizer keeps its own copy of the text.
class CStringTokenizer {
 public:
  CStringTokenizer(std::string_view text, std::string_view delimiters);

  // Puts the next field into `out` and returns true; at the end empties `out` and returns false.
  // After a field the position stays on the delimiter that ended it.
  bool NextToken(std::string& out);

 private:
  bool IsDelimiter(char c) const { return delimiters_[static_cast<unsigned char>(c)]; }

  std::string text_;
  std::bitset<256> delimiters_;
  std::size_t position_ = 0;
};

}  // namespace scrivla::resources
