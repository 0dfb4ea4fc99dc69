#pragma once

#include <memory>

#include "checker/spell_checker_a.h"
#include "document/host/host_text_range.h"

namespace scrivla::document {

// How the range checker finds each reported word in the page.
enum class Positioning {
  // From the engine's byte offsets within the line, by character moves: text inputs, text
  // areas, and every restart.
  kOffset,
  // From the range's current position forward: editable divisions, whole editable documents,
  // the node check, and the selection either check takes first. The word is taken where the text as
  // read puts it when the page still has
  // it there; otherwise it is searched for from the last word on to the end of the range
  // (whole word first, then anywhere), so that a page that changed under the check is
  // followed. A word that is no longer in the rest of the range makes the checker read that
  // rest again and check it as it now reads: no word is passed over unseen.
  kSearch,
};

// Checks the text of one range word by word through a session: reads the range's text once,
// hands it to the session line by line, puts the page's selection on each word the user is
// asked about, and writes each correction back over the word at once.
//
// The session is borrowed for the checker's lifetime. Host calls that fail are passed over:
// a word that cannot be written stays as it is, and the check goes on.
class CTextRangeChecker {
 public:
  explicit CTextRangeChecker(checker::CSpellCheckerA& session) : session_(session) {}

  // False when the user cancelled (corrections made before stay in the page), true otherwise,
  // also for an empty range or one whose text cannot be read. When the user changes the
  // settings (the session's restart code), the range is checked again from its start, by
  // offset positioning, on a copy taken before anything moved: the text is read anew, so words
  // corrected before are not asked about again, and the outcome of the new pass is the outcome.
  bool Check(const std::shared_ptr<IHostTextRange>& range, Positioning positioning);

 private:
  enum class PassOutcome { kDone, kCancelled, kRestart, kReadRestAgain };
  // One pass over the text of `range` as it reads now. kReadRestAgain (search positioning
  // only) leaves in `rest` a range from the point reached to the end of `range`.
  // `rest_just_read` is set for a pass over such a rest: there a word that cannot be found
  // before any other was found is a host fault, not a changed page, and the word is asked
  // about without being shown rather than read again for ever.
  PassOutcome Pass(IHostTextRange& range, Positioning positioning, bool rest_just_read,
                   std::shared_ptr<IHostTextRange>* rest);

  checker::CSpellCheckerA& session_;
};

}  // namespace scrivla::document
