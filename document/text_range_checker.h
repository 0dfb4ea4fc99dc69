#pragma once

#include <memory>

#include "checker/spell_checker_a.h"
#include "document/host/host_text_range.h"

namespace scrivla::document {

// How the range checker finds each reported word in the page.
enum class Positioning {
  // From the engine's byte offsets within the line, by character moves: text inputs, text
  // areas, the selection checked before the page, and every restart.
  kOffset,
  // By searching forward for the word: editable divisions and whole editable documents.
  kSearch,
};

// Checks the text of one range word by word through a session: reads the range's text once,
// hands it to the session line by line, puts the page's selection on each word the user is
// asked about, and writes each correction back over the word at once.
//
// The session is borrowed for the checker's lifetime. Host calls that fail are passed over:
// a word that cannot be positioned or written stays as it is, and the check goes on.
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
  enum class PassOutcome { kDone, kCancelled, kRestart };
  PassOutcome Pass(IHostTextRange& range, Positioning positioning);

  checker::CSpellCheckerA& session_;
};

}  // namespace scrivla::document
