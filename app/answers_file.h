#pragma once

#include <cstddef>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/modal.h"

namespace scrivla::app {

class CAnswersAnswerer;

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

class CAnswersFile {
 public:
  // The longest line an answers file may hold, in bytes: a replacement is a word or a few.
  static constexpr std::size_t kLongestLine = 64 * 1024;

  // The answers of `text` (the contents of `path`, named in messages). nullopt on a line that
  // is no answer, with `error` set to "PATH:LINE: ...".
  static std::optional<CAnswersFile> Parse(std::string_view text, const std::string& path,
                                           std::string* error);
  // Checks every line of the file, keeping none, so that a wrong line stops the command
  // before anything runs; the answerer then reads the answers again as the questions come.
  // Memory stays flat however long the file is.
  static std::optional<CAnswersFile> Read(const std::string& path, std::string* error);

  // The answerer of these answers. An answer that cannot be carried out for the word asked
  // ("change #9" for a word with fewer suggestions) backs out (Cancel) and is told in
  // `problems` (kept by the caller as long as the answerer), naming the line.
  std::shared_ptr<CAnswersAnswerer> MakeAnswerer(
      std::vector<std::string>* problems = nullptr) const;

  std::size_t size() const { return count_; }

 private:
  friend class CAnswersAnswerer;
  struct Answer {
    enum class Kind { kBox, kValidator, kSheet } kind;
    int code;  // the box's button, the validator's or the sheet's result
    std::optional<std::u16string> replacement;  // the user's text, whole
    int suggestion = 0;                         // 1-based, 0 for none
    int line = 0;                               // in the file, from 1
  };
  // The answer of one line, appended to `into` (nothing for a blank or comment line); false,
  // with `error`, for a line that is no answer.
  static bool ParseLine(std::string_view raw, int number, const std::string& path,
                        std::vector<Answer>& into, std::string* error);

  std::string path_;
  bool from_file_ = false;       // the answers are read from path_ as they are needed
  std::vector<Answer> answers_;  // otherwise, all of them
  std::size_t count_ = 0;
};

// Reads a file line by line in blocks, never holding more than one line of at most
// CAnswersFile::kLongestLine bytes.
class CAnswerLines {
 public:
  explicit CAnswerLines(const std::string& path) : file_(path, std::ios::binary) {}
  bool IsOpen() const { return file_.is_open(); }
  // The next line without its line feed, and whether it was longer than the longest line (it
  // is then given empty, its bytes skipped). False at the end of the file.
  bool Next(std::string& line, bool& too_long);

 private:
  std::ifstream file_;
  std::vector<char> block_ = std::vector<char>(64 * 1024);
  std::size_t at_ = 0;
  std::size_t size_ = 0;
  bool ended_ = false;
};

// The answerer of an answers file: a scripted answerer fed from the file a few answers ahead
// of the questions. The notice of what a check left out takes no answer: its parts are kept,
// one line each, "<kind> (<frame>): <label>" (UTF-8), for the command to tell.
class CAnswersAnswerer final : public platform::ModalAnswerer {
 public:
  CAnswersAnswerer(const CAnswersFile& file, std::vector<std::string>* problems);

  int ShowMessageBox(const platform::MessageBoxRequest& request) override;
  int RunDialog(platform::ModalDialog& dialog, platform::WindowHandle owner) override;

  const platform::ScriptedAnswerer& scripted() const { return *scripted_; }
  const std::vector<std::string>& LeftOut() const { return left_out_; }
  // The answers not used yet, read or not.
  std::size_t Pending() const { return scripted_->Pending() + unread_; }

 private:
  void Queue(const CAnswersFile::Answer& answer);
  void TopUp();

  std::shared_ptr<platform::ScriptedAnswerer> scripted_ =
      std::make_shared<platform::ScriptedAnswerer>();
  std::vector<std::string>* problems_;
  std::string path_;
  std::unique_ptr<CAnswerLines> lines_;  // null once the file is used up
  int line_number_ = 0;
  std::size_t unread_ = 0;
  std::vector<std::string> left_out_;
};

}  // namespace scrivla::app
