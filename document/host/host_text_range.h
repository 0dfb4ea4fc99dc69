#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "document/host/host_object.h"

namespace scrivla::document {

// The one unit of move and moveEnd that every host offers.
inline constexpr std::u16string_view kUnitCharacter = u"Character";
// Flags of findText.
inline constexpr long kFindWholeWord = 2;
inline constexpr long kFindMatchCase = 4;

// A text range: a stretch of the text of one text-editing context (a body, a text area, an
// input's value), between a start and an end position. Positions count characters:
//   - one character is one code point (a surrogate pair is one character);
//   - a line break is one character, read as CR LF in get_text;
//   - positions run from 0 to the length of the context's text, and every move stops there.
// A range stays on its context's text while the text changes (by put_text through any range):
// a position at or before the start of the replaced text stays, a position at or after its end
// shifts by the change in length, and a position inside it moves to the end of the new text.
// The range that made the change ends up empty after the new text (see put_text).
class IHostTextRange : public IHostObject {
 public:
  // An independent copy covering the same text.
  virtual std::shared_ptr<IHostTextRange> duplicate() = 0;
  // The text covered, with CR LF line breaks.
  virtual std::optional<std::u16string> get_text() = 0;
  // Replaces the covered text with `text`. Afterwards the range is empty and sits right after
  // the inserted text. In `text`, CR LF, a lone CR and a lone LF each make one line break (an
  // input's value takes no line breaks: they are dropped, as the browser drops them); a lone
  // surrogate becomes U+FFFD. False when the text cannot be changed (nothing is changed then).
  virtual bool put_text(std::u16string_view text) = 0;
  // Collapses the range to its start, then moves it `count` characters (forward when positive,
  // back when negative, not at all for 0), stopping at either end of the context's text.
  // Returns the number of characters actually moved (negative when moved back); nullopt for a
  // unit other than kUnitCharacter.
  virtual std::optional<long> move(std::u16string_view unit, long count) = 0;
  // Moves the end `count` characters (either way), stopping at either end of the text; an end
  // moved before the start takes the start with it. Returns the characters actually moved.
  virtual std::optional<long> moveEnd(std::u16string_view unit, long count) = 0;
  // Searches for `text` from the range's start: with a positive `count`, forward, and a match
  // must lie within the `count` characters that follow the start; with 0, forward to the end
  // of the text; with a negative `count`, backward, within the -count characters before the
  // range's end. Flags: kFindWholeWord (the match is neither preceded nor followed by a letter
  // or digit), kFindMatchCase (the case of letters must match; without it letters match in
  // either case); other bits are ignored. On success the range covers the match and the
  // result is true; otherwise the range is unchanged and the result false. An empty `text`
  // is never found.
  virtual bool findText(std::u16string_view text, long count, long flags) = 0;
  // Scrolls the range into view (its start at the top of the view with `align_to_top`).
  virtual bool scrollIntoView(bool align_to_top) = 0;
  // Makes the document's selection this range (shown highlighted): the selection's type is
  // "Text" when the range covers text, "None" when it is empty.
  virtual bool select() = 0;
  // The deepest element that contains the whole range: for a range over a text area or an
  // input, that element; in a body, the element around the covered text (the body itself
  // when the text spans several of its children).
  virtual std::shared_ptr<IHostElement> parentElement() = 0;
  // True when `other` lies inside this range (its start at or after this start, its end at or
  // before this end) on the same text; false when it lies elsewhere or on another text;
  // nullopt when `other` is not a range of this host.
  virtual std::optional<bool> inRange(IHostTextRange& other) = 0;
  // Moves the range onto the text of `element` (its whole text, and nothing else). False, with
  // the range unchanged, when that text is not part of this range's context (an element of
  // another document, or a text area's text for a range over the body).
  virtual bool moveToElementText(IHostElement& element) = 0;
};

}  // namespace scrivla::document
