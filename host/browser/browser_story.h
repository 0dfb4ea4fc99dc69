#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace scrivla::host {

class CBrowserTextRange;

// The host's copy of one text-editing context of a live page (a field's value or a body's
// text), in code points: one character is one code point, a line break is one "\n". The
// page's content script keeps the copy it last told the host of and sends each change back as
// a delta, so the copy and the page agree after every edit. Ranges over the story register
// here and follow its changes.
class CBrowserStory {
 public:
  enum class Kind { Body, TextArea, Input };

  CBrowserStory(Kind kind, std::int64_t frame, std::int64_t element, std::u32string text);
  CBrowserStory(const CBrowserStory&) = delete;
  CBrowserStory& operator=(const CBrowserStory&) = delete;

  Kind kind() const { return kind_; }
  std::int64_t frame() const { return frame_; }
  std::int64_t element() const { return element_; }
  const std::u32string& text() const { return text_; }
  std::size_t size() const { return text_.size(); }

  // Replaces [at, at + removed) with `inserted`. Registered ranges: a position at or before
  // `at` stays, at or after the end shifts, inside moves to the end of the new text.
  void Apply(std::size_t at, std::size_t removed, const std::u32string& inserted);
  // Brings the copy to `now` as one change (the common beginning and end kept).
  void Resync(const std::u32string& now);

  // Where the text of each element of a body lies in the body's text ([start, end) by the
  // element's id), as the page gave it when the text was read; kept with the text, so that
  // the places follow every change as ranges do (an element after a correction is found
  // where it now is).
  using ElementBounds = std::map<std::int64_t, std::pair<std::size_t, std::size_t>>;
  const ElementBounds& element_bounds() const { return element_bounds_; }
  void SetElementBounds(ElementBounds bounds) { element_bounds_ = std::move(bounds); }

  // [start, end) in UTF-16 with CR LF line breaks.
  std::u16string Text16(std::size_t start, std::size_t end) const;

 private:
  friend class CBrowserTextRange;
  void Register(CBrowserTextRange* range) { ranges_.insert(range); }
  void Unregister(CBrowserTextRange* range) { ranges_.erase(range); }

  Kind kind_;
  std::int64_t frame_;
  std::int64_t element_;
  std::u32string text_;
  ElementBounds element_bounds_;
  std::set<CBrowserTextRange*> ranges_;
};

// Text conversions of the bridge: UTF-8 from the page to code points, UTF-16 from the host
// interface to code points with its line-break rule (CR LF, a lone CR and a lone LF each one
// break; a lone surrogate U+FFFD).
std::u32string CodePointsOfUtf8(std::string_view utf8);
std::u32string CodePointsOfText(std::u16string_view text);
std::string Utf8OfCodePoints(std::u32string_view text);

}  // namespace scrivla::host
