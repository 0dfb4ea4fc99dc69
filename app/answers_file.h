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
// Texts are UTF-8 and kept in the code page. An answer of the wrong sort for what is asked,
// or none left, is answered as the scripted answerer does (backing out) and listed afterwards.
class CAnswersFile {
 public:
  // The longest line an answers file may hold, in bytes: a replacement is a word or a few.
  static constexpr std::size_t kLongestLine = 64 * 1024;

  // The answers of `text` (the contents of `path`, named in messages). nullopt on a line that
  // is no answer, with `error` set to "PATH:LINE: ...".
  static std::optional<CAnswersFile> Parse(std::string_view text, const std::string& path,
                                           std::string* error);
  // Reads and parses the file.
  static std::optional<CAnswersFile> Read(const std::string& path, std::string* error);

  // A scripted answerer with every answer queued. An answer that cannot be carried out for
  // the word asked ("change #9" for a word with fewer suggestions) backs out (Cancel) and is
  // told in `problems` (kept by the caller as long as the answerer), naming the line.
  std::shared_ptr<platform::ScriptedAnswerer> MakeAnswerer(
      std::vector<std::string>* problems = nullptr) const;

  std::size_t size() const { return answers_.size(); }

 private:
  struct Answer {
    enum class Kind { kBox, kValidator, kSheet } kind;
    int code;  // the box's button, the validator's or the sheet's result
    std::optional<std::u16string> replacement;  // the user's text, whole
    int suggestion = 0;                         // 1-based, 0 for none
    int line = 0;                               // in the file, from 1
  };
  std::string path_;
  std::vector<Answer> answers_;
};

}  // namespace scrivla::app
