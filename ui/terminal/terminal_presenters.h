#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "platform/modal.h"
#include "ui/model/spell_options_dlg.h"
#include "ui/model/spell_validator_dlg.h"

namespace scrivla::ui::terminal {

// Where the word asked about is, as the front end shows it above the question (UTF-8).
struct WordContext {
  std::string where;   // "page.html: textarea#notes: line 2"
  std::string before;  // the text of the word's line before it
  std::string after;   // and after it
};
// A terminal answerer that knows where the words asked about are: the presenters ask it at
// each question (found by a cast of the answerer, so that presenters registered later, by a
// component over the host's, ask it too).
class IWordContextSource {
 public:
  virtual ~IWordContextSource() = default;
  // The context of the word the dialog asks about, or nullopt when it is not known.
  virtual std::optional<WordContext> WordContextOf(const CSpellValidatorDlg& dialog) = 0;
};

// What the terminal can do.
struct TerminalFacts {
  // Single keys from the terminal on standard input (platform::CTerminalKeys), the screen
  // redrawn at each key; otherwise lines are read from the stream.
  bool keys = false;
  // The screen takes escape codes: drawn in place, the word in reverse video. Without them
  // nothing but text and line feeds is written, the word marked "[word]".
  bool escapes = false;
  // The screen's size; with keys, read again at each drawing, so that a resized window is
  // filled anew.
  int columns = 80;
  int rows = 24;
};
// The facts for a front end reading `in` and writing `out`: keys and a size when they are the
// process's standard streams and both are terminals, escapes when TERM is set and not "dumb".
TerminalFacts DetectTerminalFacts(std::istream& in, std::ostream& out);

// Registers the terminal's presenters of this folder's dialogs with `answerer` (which must
// outlive its use of them): "validator", with the word's context when `answerer` is also an
// IWordContextSource, "options", and PresentMessageBox for its message boxes.
void RegisterTerminalPresenters(platform::TerminalAnswerer& answerer);

// The Not in Dictionary dialog for a person at a terminal. One screen (at most `rows` rows of
// `columns`): the caption, the context's place, the word's line with the word marked, the
// suggestions in pages of as many as the screen holds (ten at most, numbered from 1 on every
// page: keys 1-9 and 0; "m" shows the next page), the replacement, and the keys, whose hints
// name the page's own numbers ("1-3" on a page of three; "m" only when there is more):
//   i Ignore, g Ignore All, c or Enter Change, h Change All, a Add, o Options..., n Cancel
//     (in either case);
//   a number   changes the word to that suggestion of the page at once;
//   r          types a replacement (Enter ends it, an empty one empties it), which c and h use;
//   l          looks up the selected suggestion in the online dictionary;
//   m          the next page of suggestions (the first again after the last).
// Change and Change All need a non-empty replacement. Ctrl-C, Ctrl-D, Escape and the end of
// the input are Cancel; any other key is passed over and the question stays. With keys, each
// key acts at once and a resized window is drawn anew; without, each line is one answer (its
// first character, or a number). The labels and messages are in the interface language (the
// captions of the validator's template, ui/terminal/terminal_texts.h), the keys the same in
// every language. Text is written in the locale's character set and read from it, and kept in
// the code page. Returns the id of the button chosen; the dialog's own DoModal
// prepares and closes the showing.
int PresentValidator(CSpellValidatorDlg& dialog, std::istream& in, std::ostream& out,
                     const TerminalFacts& facts, const WordContext* context = nullptr);

// A message box at the terminal: the caption and text, then one key per button (o OK, c Cancel,
// y Yes, n No, r Retry, a Abort, i Ignore; Enter the default button, the second with
// MB_DEFBUTTON2). With keys each key acts at once, and Ctrl-C, Ctrl-D and Escape give the
// cancelling choice (Cancel, else No, else OK), as the end of the input does; another key is
// answered on the prompt's row, and the box stays. The buttons are named in the interface language,
// their keys the same in every language; text is written in the locale's character set. Returns the
// button's id.
int PresentMessageBox(const platform::MessageBoxRequest& request, std::istream& in,
                      std::ostream& out, const TerminalFacts& facts);

// The options sheet in text form, one line per answer from `in`: the General page's checking
// flags and suggestion mode, the language, the custom dictionaries (which are active, which is
// the default) and the online dictionary of Look up Meaning, each changed by its key:
//   1-7        turns a checking flag on or off; 8 the next suggestion mode
//   l          the language, chosen by number from the store's languages
//   d N        turns dictionary N on or off (the default stays on); D N makes it the default
//   u          the online dictionary, chosen by number (0: none; at the number prompt, a
//              wrong answer is told and the number asked again, an empty one backs out)
//   s          OK: the changes go into the settings record (the language by SetLanguage)
//   q          Cancel (also the end of `in`): the record is left as it was.
// The sheet works on a copy and writes the record only at OK, as the window does; the session
// saves the record after OK. Its lines are laid out for the terminal's width (`facts.columns`,
// read again at each showing with keys): broken between words, the keys' hints whole.
// Returns platform::IDOK or platform::IDCANCEL.
int PresentOptions(CSpellOptionsDlg& dialog, std::istream& in, std::ostream& out,
                   const TerminalFacts& facts);

}  // namespace scrivla::ui::terminal
