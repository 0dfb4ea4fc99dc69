#include "document/text_range_checker.h"

#include <string>

#include "checker/spell_result.h"
#include "platform/text.h"

namespace scrivla::document {
namespace {

using checker::CSpellCheckerA;
using checker::CSpellResult;

constexpr long kWholeWordMatchCase = kFindWholeWord | kFindMatchCase;

}  // namespace

bool CTextRangeChecker::Check(const std::shared_ptr<IHostTextRange>& range,
                              Positioning positioning) {
  if (!range) return true;
  // The copy that a restart checks, taken before anything moves. It stays on the text while
  // corrections go in (a range follows the edits of its text), so it covers the whole new text.
  std::shared_ptr<IHostTextRange> current = range;
  for (;;) {
    std::shared_ptr<IHostTextRange> restart_copy = current->duplicate();
    switch (Pass(*current, positioning)) {
      case PassOutcome::kDone: return true;
      case PassOutcome::kCancelled: return false;
      case PassOutcome::kRestart:
        // A loop rather than a nested call: a user who keeps changing the options does not
        // deepen the stack.
        if (!restart_copy) return true;  // nothing left to check again
        current = std::move(restart_copy);
        positioning = Positioning::kOffset;
        break;
    }
  }
}

// One pass over the range's text. Offset positioning keeps the invariant that
// line_position - shift is the offset, in the current line as read, of the point where the
// range starts: after a word left alone the range covers it (and a move collapses it to the
// word's start); after a replacement it sits right after the new text, which is the end of the
// replaced word in the text as read. Each line after the first begins with the LF of a CR LF
// pair, which the range counts as one character together with the CR that ended the line
// before: hence + 1 - line length at the end of each line.
CTextRangeChecker::PassOutcome CTextRangeChecker::Pass(IHostTextRange& range,
                                                       Positioning positioning) {
  const bool search = positioning == Positioning::kSearch;
  const std::optional<std::u16string> wide_text = range.get_text();
  const std::string text = platform::Utf16ToAnsi(wide_text.value_or(std::u16string()));
  session_.SetText(text);

  long move_count = 0;     // search: how far to move the collapsed range before searching
  long line_position = 0;  // offset: where the range starts, in offsets of the line as read
  long shift = 0;          // offset: replacement length - word length, until the next move

  for (int line_length = session_.ProcessNextLine(); line_length >= 0;
       line_length = session_.ProcessNextLine()) {
    for (CSpellResult result = session_.GetNextMisspelling();
         result.GetKind() != CSpellResult::kLineDone; result = session_.GetNextMisspelling()) {
      std::string replacement;
      const std::string word = result.GetWord();
      const long word_length = static_cast<long>(word.size());

      if (search) {
        range.move(kUnitCharacter, move_count);
        const std::u16string wide_word = platform::AnsiToUtf16(word);
        // Whole word first, so that the word itself is found before an earlier longer word
        // that contains it ("teh" in "tehran").
        const bool found = range.findText(wide_word, line_length, kWholeWordMatchCase) ||
                           range.findText(wide_word, line_length, kFindMatchCase);
        if (!found) continue;  // not in the page: skipped, the move count is kept
        move_count = word_length;
      } else {
        range.move(kUnitCharacter, result.GetOffset() - line_position + shift);
        range.moveEnd(kUnitCharacter, word_length);
        shift = 0;
        line_position = result.GetOffset();
      }

      if (result.GetKind() == CSpellResult::kAutoChange) {
        replacement = result.GetReplacement();  // not asked, not shown
      } else {
        range.scrollIntoView(true);
        range.select();
        switch (session_.ValidateWord(result, replacement)) {
          case CSpellCheckerA::kCancel: return PassOutcome::kCancelled;
          case CSpellCheckerA::kRestart: return PassOutcome::kRestart;
          default: break;
        }
      }

      // A text that cannot be changed leaves the range on the word, as if it were left alone.
      if (!replacement.empty() && range.put_text(session_.PageTextOf(result, replacement))) {
        if (search) {
          move_count = 0;
        } else {
          const long replacement_length = static_cast<long>(replacement.size());
          line_position += replacement_length;
          shift = replacement_length - word_length;
        }
      }
    }
    line_position = line_position + 1 - line_length - shift;
    shift = 0;
  }
  return PassOutcome::kDone;
}

}  // namespace scrivla::document
