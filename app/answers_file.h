#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/modal.h"

namespace scrivla::app {

// The answers of a batch check, read from a text file: one answer per line, in the order the
// questions come; blank lines and lines starting with "#" are skipped. Keywords in any case.
//
//   ignore              Ignore (the word stays as it is)
//   ignore-all          Ignore All
//   change              Change, to the replacement the dialog proposes (the first suggestion)
//   change TEXT         Change, to TEXT (the rest of the line, trimmed)
//   change #N           Change, to the N-th suggestion (from 1)
//   change-all ...      Change All, with the same forms as change
//   add                 Add the word to the custom dictionary
//   options             Options...; the next answer ends the options sheet:
//   sheet ok | cancel   the options sheet ends with OK or Cancel
//   cancel              Cancel the check
//   yes | no | ok       the button of a message box (a question or a notice)
//
// Texts are UTF-8, and reach the page as written. An answer of the wrong sort for what is asked,
// or none left, is answered as the scripted answerer does (backing out) and listed afterwards.
// The notice of what a check left out takes no answer: its parts are kept for the command to
// tell.

// The answerer of an answers file: the scripted answerer with every answer queued, which takes
// the notice of what a check left out without an answer and keeps its parts, one line each:
// "<kind> (<frame>): <label>" (UTF-8).
class CAnswersAnswerer : public platform::ScriptedAnswerer {
 public:
  int RunDialog(platform::ModalDialog& dialog, platform::WindowHandle owner) override;
  const std::vector<std::string>& LeftOut() const { return left_out_; }

 private:
  std::vector<std::string> left_out_;
};

class CAnswersFile {
 public:
  // The answers of `text` (the contents of `path`, named in messages). nullopt on a line that
  // is no answer, with `error` set to "PATH:LINE: ...".
  static std::optional<CAnswersFile> Parse(std::string_view text, const std::string& path,
                                           std::string* error);
  // Reads and parses the file.
  static std::optional<CAnswersFile> Read(const std::string& path, std::string* error);

  // A scripted answerer with every answer queued.
  std::shared_ptr<CAnswersAnswerer> MakeAnswerer() const;

  std::size_t size() const { return answers_.size(); }

 private:
  struct Answer {
    enum class Kind { kBox, kValidator, kSheet } kind;
    int code;  // the box's button, the validator's or the sheet's result
    std::optional<std::u16string> replacement;  // the user's text, whole
    int suggestion = 0;                         // 1-based, 0 for none
  };
  std::vector<Answer> answers_;
};

}  // namespace scrivla::app
