/*
 * Turns the delimiters into a per-byte lookup table once, then lets each NextToken call resume
 * scanning at position_.
 */
#include "resources/string_tokenizer.h"

namespace scrivla::resources {

CStringTokenizer::CStringTokenizer(std::string_view text, std::string_view delimiters)
    : text_(text) {
  // Where char is signed, a byte such as 0xE9 would otherwise become a huge index and make set
  // throw.
  for (char c : delimiters) delimiters_.set(static_cast<unsigned char>(c));
}

bool CStringTokenizer::NextToken(std::string& out) {
  out.clear();
  while (position_ < text_.size() && IsDelimiter(text_[position_])) ++position_;
  if (position_ >= text_.size()) return false;
  // With "a,,b" and ",", the second call skips from 1 to 3 and yields "b".
  const std::size_t start = position_;
  while (position_ < text_.size() && !IsDelimiter(text_[position_])) ++position_;
  out.assign(text_, start, position_ - start);
  return true;
}

}  // namespace scrivla::resources
