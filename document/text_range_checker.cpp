#include "document/text_range_checker.h"

#include <string>

#include "checker/spell_result.h"
#include "platform/text.h"

namespace scrivla::document {
namespace {

using checker::CSpellCheckerA;
using checker::CSpellResult;

constexpr long kWholeWordMatchCase = kFindWholeWord | kFindMatchCase;
// Farther than any text: a move by it stops at an end of the text.
constexpr long kFar = 1L << 40;

// Where `range` starts, in characters from the start of its text; -1 when the host cannot
// say. Measured on a copy, by how far a move back to the start of the text goes.
long StartOf(IHostTextRange& range) {
  const std::shared_ptr<IHostTextRange> probe = range.duplicate();
  if (!probe) return -1;
  const std::optional<long> moved = probe->move(kUnitCharacter, -kFar);
  return moved ? -*moved : -1;
}

// A range collapsed at the end of `range`, which then follows the edits of the text as every
// range does; null when the host cannot make one.
std::shared_ptr<IHostTextRange> EndMarkerOf(IHostTextRange& range) {
  // The length of the range: how much farther its start is from the end of the text than
  // its end is.
  std::shared_ptr<IHostTextRange> from_start = range.duplicate();
  std::shared_ptr<IHostTextRange> from_end = range.duplicate();
  if (!from_start || !from_end) return nullptr;
  const std::optional<long> end_to_text_end = from_end->moveEnd(kUnitCharacter, kFar);
  const std::optional<long> start_to_text_end = from_start->move(kUnitCharacter, kFar);
  if (!end_to_text_end || !start_to_text_end) return nullptr;
  std::shared_ptr<IHostTextRange> marker = range.duplicate();
  if (!marker || !marker->move(kUnitCharacter, *start_to_text_end - *end_to_text_end)) {
    return nullptr;
  }
  return marker;
}

// Puts `range` over the `length` characters at `at`, when they read `word` there.
bool TakeIfThere(IHostTextRange& range, long cursor, long at, long length,
                 const std::u16string& word) {
  const std::shared_ptr<IHostTextRange> probe = range.duplicate();
  if (!probe || probe->move(kUnitCharacter, at - cursor) != at - cursor ||
      probe->moveEnd(kUnitCharacter, length) != length || probe->get_text() != word) {
    return false;
  }
  range.move(kUnitCharacter, at - cursor);
  range.moveEnd(kUnitCharacter, length);
  return true;
}

// The result as the page has it: the word in the page's own form (the engine reads the text
// composed, and a page may hold the word decomposed), with the same offset and suggestions.
CSpellResult InPageForm(const CSpellResult& result, std::string page_word) {
  CSpellResult in_page;
  if (result.GetKind() == CSpellResult::kAutoChange) {
    in_page.SetAutoChange(std::move(page_word), result.GetOffset(), result.GetReplacement());
  } else {
    in_page.SetMisspelled(std::move(page_word), result.GetOffset(), result.GetSuggestions());
  }
  return in_page;
}

}  // namespace

bool CTextRangeChecker::Check(const std::shared_ptr<IHostTextRange>& range,
                              Positioning positioning) {
  if (!range) return true;
  // The copy that a restart checks, taken before anything moves. It stays on the text while
  // corrections go in (a range follows the edits of its text), so it covers the whole new text.
  std::shared_ptr<IHostTextRange> restart_copy = range->duplicate();
  std::shared_ptr<IHostTextRange> current = range;
  bool rest_just_read = false;
  for (;;) {
    std::shared_ptr<IHostTextRange> rest;
    switch (Pass(*current, positioning, rest_just_read, &rest)) {
      case PassOutcome::kDone: return true;
      case PassOutcome::kCancelled: return false;
      case PassOutcome::kRestart:
        // A loop rather than a nested call: a user who keeps changing the options does not
        // deepen the stack.
        if (!restart_copy) return true;  // nothing left to check again
        current = std::move(restart_copy);
        restart_copy = current->duplicate();
        positioning = Positioning::kOffset;
        rest_just_read = false;
        break;
      case PassOutcome::kReadRestAgain:
        if (!rest) return true;
        current = std::move(rest);
        rest_just_read = true;
        break;
    }
  }
}

// One pass over the range's text. The session reads the text composed (NFC) in UTF-8, and
// reports byte offsets into its lines; every place below is in characters of the range's text
// as read (code points, a CR LF pair two of them), which the composed text maps each byte
// back to. Offset positioning keeps the invariant that
// line_position - shift is the offset, in the current line as read, of the point where the
// range starts: after a word left alone the range covers it (and a move collapses it to the
// word's start); after a replacement it sits right after the new text, which is the end of the
// replaced word in the text as read. Each line after the first begins with the LF of a CR LF
// pair, which the range counts as one character together with the CR that ended the line
// before: hence + 1 - line length at the end of each line.
//
// Search positioning keeps the range as the point from which the next word is looked for
// (after the last word found, or after its replacement) and a marker at the end of the range,
// both of which follow the edits of the text. A word's place in the text as read, moved by
// what the replacements before it changed, is where it is taken when it reads so there; a
// word found elsewhere re-anchors those places to the page as it now is.
CTextRangeChecker::PassOutcome CTextRangeChecker::Pass(IHostTextRange& range,
                                                       Positioning positioning, bool rest_just_read,
                                                       std::shared_ptr<IHostTextRange>* rest) {
  const bool search = positioning == Positioning::kSearch;
  const std::optional<std::u16string> wide_text = range.get_text();
  const platform::CComposedText composed(wide_text.value_or(std::u16string()));
  const std::string& text = composed.utf8();

  // Search positioning: where the range starts and a marker at its end.
  long range_start = 0;
  std::shared_ptr<IHostTextRange> end_marker;
  if (search) {
    range_start = StartOf(range);
    end_marker = EndMarkerOf(range);
  }
  session_.SetText(text);

  long move_count = 0;     // search: how far to move the collapsed range before searching
  long drift = 0;          // search: the page's place of a word minus its place as read
  bool found_any = false;  // search: a word of this pass was found in the page
  long line_start = 0;     // the line's first byte in the composed text
  long line_breaks = 0;    // search: CR LF pairs before the line's text (one character each)
  long line_position = 0;  // offset: where the range starts, in offsets of the line as read
  long shift = 0;          // offset: replacement length - word length, until the next move

  for (int line_length = session_.ProcessNextLine(); line_length >= 0;
       line_start += line_length, line_length = session_.ProcessNextLine()) {
    if (line_start > 0 && static_cast<std::size_t>(line_start) < text.size() &&
        text[static_cast<std::size_t>(line_start) - 1] == '\r' &&
        text[static_cast<std::size_t>(line_start)] == '\n') {
      ++line_breaks;
    }
    // The line's first character, and its length, in characters of the text as read.
    const long line_first =
        static_cast<long>(composed.SourceStart(static_cast<std::size_t>(line_start)));
    const long line_characters = static_cast<long>(composed.SourceStart(
                                     static_cast<std::size_t>(line_start + line_length))) -
                                 line_first;
    for (CSpellResult found_word = session_.GetNextMisspelling();
         found_word.GetKind() != CSpellResult::kLineDone;
         found_word = session_.GetNextMisspelling()) {
      std::string replacement;
      // Where the word lies in the text as read, and the page's own form of it.
      const std::size_t word_byte = static_cast<std::size_t>(line_start + found_word.GetOffset());
      const std::size_t word_first = composed.SourceStart(word_byte);
      const std::size_t word_end = composed.SourceEnd(word_byte + found_word.GetWord().size());
      const CSpellResult result = InPageForm(found_word, composed.SourceText(word_first, word_end));
      const long offset = static_cast<long>(word_first) - line_first;
      const long word_length = static_cast<long>(word_end - word_first);
      bool shown = true;  // the range covers the word in the page
      long found_at = 0;  // search: where the word was found

      if (search) {
        range.move(kUnitCharacter, move_count);
        const std::u16string wide_word = platform::Utf8ToUtf16(result.GetWord());
        const long as_read = range_start + line_first + offset - line_breaks;
        const long cursor = StartOf(range);
        const long end = end_marker ? StartOf(*end_marker) : -1;
        const long expected = as_read + drift;
        bool found = cursor >= 0 && range_start >= 0 && expected >= cursor &&
                     expected + word_length <= end &&
                     TakeIfThere(range, cursor, expected, word_length, wide_word);
        if (found) {
          found_at = expected;
        } else if (cursor >= 0 && end - cursor >= word_length) {
          // Not where the text as read has it: the page changed under the check. Whole word
          // first, so that the word itself is found before a longer word that contains it
          // ("teh" in "tehran").
          const long window = end - cursor;
          found = range.findText(wide_word, window, kWholeWordMatchCase) ||
                  range.findText(wide_word, window, kFindMatchCase);
          if (found) {
            found_at = StartOf(range);
            drift = found_at - as_read;
          }
        }
        if (!found) {
          if (!rest_just_read || found_any) {
            // Not in the rest of the range as it now reads: check that rest as it reads.
            std::shared_ptr<IHostTextRange> again = range.duplicate();
            if (again && cursor >= 0 && end >= cursor && again->move(kUnitCharacter, 0) &&
                again->moveEnd(kUnitCharacter, end - cursor)) {
              *rest = std::move(again);
              return PassOutcome::kReadRestAgain;
            }
          }
          // The host cannot find a word in text it has just given: the user is still asked
          // about it, without seeing it in the page, and nothing can be written for it.
          shown = false;
        } else {
          found_any = true;
          move_count = word_length;
        }
      } else {
        range.move(kUnitCharacter, offset - line_position + shift);
        range.moveEnd(kUnitCharacter, word_length);
        shift = 0;
        line_position = offset;
      }

      if (result.GetKind() == CSpellResult::kAutoChange) {
        replacement = result.GetReplacement();  // not asked, not shown
      } else {
        if (shown) {
          range.scrollIntoView(true);
          range.select();
        }
        switch (session_.ValidateWord(result, replacement)) {
          case CSpellCheckerA::kCancel: return PassOutcome::kCancelled;
          case CSpellCheckerA::kRestart: return PassOutcome::kRestart;
          default: break;
        }
      }
      if (!shown) continue;

      // A text that cannot be changed leaves the range on the word, as if it were left alone.
      const std::u16string page_text =
          replacement.empty() ? std::u16string() : session_.PageTextOf(result, replacement);
      if (!replacement.empty() && range.put_text(page_text)) {
        if (search) {
          move_count = 0;
          const long after = StartOf(range);
          if (after >= 0) drift += after - found_at - word_length;
        } else {
          const long replacement_length = static_cast<long>(platform::CodePointCount(page_text));
          line_position += replacement_length;
          shift = replacement_length - word_length;
        }
      }
    }
    line_position = line_position + 1 - line_characters - shift;
    shift = 0;
  }
  return PassOutcome::kDone;
}

}  // namespace scrivla::document
