#pragma once

#include <iosfwd>

#include "platform/modal.h"
#include "ui/model/spell_validator_dlg.h"

namespace scrivla::ui::terminal {

// Registers the terminal's presenters of this folder's dialogs with `answerer` (which must
// outlive its use of them): "validator".
void RegisterTerminalPresenters(platform::TerminalAnswerer& answerer);

// The Not in Dictionary dialog for a person at a terminal. Prints the caption, the word, the
// numbered suggestions and the replacement, then reads one line at a time from `in`:
//   i Ignore, g Ignore All, c Change, h Change All, a Add, o Options..., n Cancel
//     (the first character of the line, in either case);
//   a number   selects that suggestion, which becomes the replacement;
//   r <text>   types a replacement ("r" alone asks for it on the next line; an empty line
//              empties it);
//   l          looks up the selected suggestion in the online dictionary;
//   an empty line is Enter: Change, the default button.
// Change and Change All, also by Enter, need a non-empty replacement. The end of `in` is the
// close box: Cancel. Text is shown and read as UTF-8 and kept in the code page. Returns the
// id of the button chosen; the dialog's own DoModal prepares and closes the showing.
int PresentValidator(CSpellValidatorDlg& dialog, std::istream& in, std::ostream& out);

}  // namespace scrivla::ui::terminal
