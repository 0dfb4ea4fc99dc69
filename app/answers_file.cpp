/*
 * Turns a text file of prepared answers into a scripted answerer that replies to message boxes and
 * dialogs in place of a user. Parse and Read both put lines through ParseLine, but Parse keeps the
 * answers while Read just checks and counts those of a regular file. CAnswersAnswerer then either
 * queues the kept answers in its constructor or opens the file a second time and lets TopUp fetch
 * a few before a question. Both ways end in Queue, which fills scripted_ in the order of the file.
 */
#include "app/answers_file.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "platform/file.h"
#include "platform/text.h"
#include "ui/model/left_out_notice.h"
#include "ui/model/spell_validator_dlg.h"

namespace scrivla::app {
namespace {

using Dlg = ui::CSpellValidatorDlg;

// Narrows the view without copying, so the result points into the caller's buffer and lives no
// longer than it. The carriage return counts as a blank because lines are cut at the line feed
// alone: a file with CR LF line ends would otherwise keep "\r" on its last word.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// Folds A to Z alone, whatever the locale; the bytes of a multi-byte UTF-8 character lie outside
// that range and pass unchanged.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string TooLong() {
  return "the line is longer than " + std::to_string(CAnswersFile::kLongestLine) +
         " bytes; no answer is that long (is this an answers file?)";
}

}  // namespace

std::optional<CAnswersFile> CAnswersFile::Parse(std::string_view text, const std::string& path,
                                                std::string* error) {
  CAnswersFile file;
  file.path_ = path;
  int number = 0;
  std::size_t start = 0;
  // With <= an empty text still gives one empty line, and "add\n" gives "add" and then an empty
  // one, which ParseLine skips. The last pass sets start to size() + 1, and that ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // The raw line is measured, blanks included. number has not been advanced yet at this point,
    // hence the + 1 in the message.
    if (line.size() > kLongestLine) {
      if (error != nullptr) *error = path + ":" + std::to_string(number + 1) + ": " + TooLong();
      return std::nullopt;
    }
    if (!ParseLine(line, ++number, path, file.answers_, error)) return std::nullopt;
  }
  // from_file_ stays false here, which tells the answerer to queue answers_ instead of opening
  // path_.
  file.count_ = file.answers_.size();
  return file;
}

// Cuts the line at its first blank into a keyword and the rest, then tries the change forms, sheet
// and the table of plain keywords in turn. A line adds at most one answer, and a refused line
// leaves `into` as it was, because the checks come before push_back.
bool CAnswersFile::ParseLine(std::string_view raw, int number, const std::string& path,
                             std::vector<Answer>& into, std::string* error) {
  const std::string_view line = Trim(raw);
  if (line.empty() || line.front() == '#') return true;
  const std::size_t blank = line.find_first_of(" \t");
  const std::string keyword = Lower(line.substr(0, blank));
  // The test for npos is needed here: substr(0, npos) above simply takes the whole line, but
  // substr(npos) would throw.
  const std::string_view rest =
      blank == std::string_view::npos ? std::string_view() : Trim(line.substr(blank));
  // Returns false so that a refusal can be written as "return fail(...)". TopUp passes a null
  // error, so the message is built only when somebody wants it.
  auto fail = [&](const std::string& what) {
    if (error != nullptr)
      *error =
          std::string(path).append(":").append(std::to_string(number)).append(": ").append(what);
    return false;
  };
  if (keyword == "change" || keyword == "change-all") {
    Answer answer{Answer::Kind::kValidator,
                  keyword == "change" ? Dlg::kChange : Dlg::kChangeAll,
                  {},
                  0,
                  number};
    // For "change #2" the digits are "2" and suggestion becomes 2. "#2x" fails the end-pointer
    // test, "#" alone and numbers too big for an int fail on ec, and "#0" or "#-1" fail the last
    // test. A replacement text can therefore not begin with "#".
    if (!rest.empty() && rest.front() == '#') {
      const std::string_view digits = rest.substr(1);
      auto [ptr, ec] =
          std::from_chars(digits.data(), digits.data() + digits.size(), answer.suggestion);
      if (ec != std::errc() || ptr != digits.data() + digits.size() || answer.suggestion < 1) {
        return fail("\"" + std::string(rest) + "\" is no suggestion number (#1, #2, ...)");
      }
    } else if (!rest.empty()) {
      // Written into the page as it stands: a NUL would make the page a binary file, and
      // bytes that are no UTF-8 would become "?" without a word.
      if (rest.find('\0') != std::string_view::npos)
        return fail("a replacement may not hold a NUL");
      if (platform::Utf16ToUtf8(platform::Utf8ToUtf16(rest)) != rest) {
        return fail("the replacement is not UTF-8 text");
      }
      answer.replacement = platform::Utf8ToUtf16(rest);
    }
    // A bare "change" arrives here with no replacement and suggestion 0, so Queue later leaves the
    // dialog's own proposal alone.
    into.push_back(answer);
    return true;
  }
  if (keyword == "sheet") {
    const std::string how = Lower(rest);
    if (how != "ok" && how != "cancel") return fail("\"sheet\" takes ok or cancel");
    into.push_back(
        {Answer::Kind::kSheet, how == "ok" ? platform::IDOK : platform::IDCANCEL, {}, 0, number});
    return true;
  }
  // "ok" in this table is a message box's button, while "sheet ok" was handled above. Both carry
  // IDOK, and the kind alone tells Queue which sort of question they are for.
  const struct {
    const char* keyword;
    Answer::Kind kind;
    int code;
  } simple[] = {
      {"ignore", Answer::Kind::kValidator, Dlg::kIgnore},
      {"ignore-all", Answer::Kind::kValidator, Dlg::kIgnoreAll},
      {"add", Answer::Kind::kValidator, Dlg::kAdd},
      {"options", Answer::Kind::kValidator, Dlg::kOptions},
      {"cancel", Answer::Kind::kValidator, Dlg::kCancel},
      {"yes", Answer::Kind::kBox, platform::IDYES},
      {"no", Answer::Kind::kBox, platform::IDNO},
      {"ok", Answer::Kind::kBox, platform::IDOK},
  };
  for (const auto& entry : simple) {
    if (keyword != entry.keyword) continue;
    // Refusing extra words catches slips such as "ignore all", which would otherwise pass as a
    // plain "ignore".
    if (!rest.empty()) return fail("\"" + keyword + "\" takes nothing after it");
    into.push_back({entry.kind, entry.code, {}, 0, number});
    return true;
  }
  return fail("unknown answer \"" + keyword + "\"");
}

std::optional<CAnswersFile> CAnswersFile::Read(const std::string& path, std::string* error) {
  std::error_code failed;
  // The answerer opens path again later, which suits a regular file but not a pipe, whose bytes
  // are gone once read. With the error code given, a failed lookup does not throw and counts as
  // not regular.
  if (!std::filesystem::is_regular_file(path, failed)) {
    // Not a file of its own (a pipe, a device, nothing): whatever the platform can read of it
    // is parsed in memory, else its reason is told.
    std::string contents;
    platform::Status status = platform::ERROR_SUCCESS;
    if (!platform::ReadWholeFile(path, contents, &status)) {
      if (error != nullptr) *error = path + ": " + platform::FileFailureText(path, status);
      return std::nullopt;
    }
    return Parse(contents, path, error);
  }
  CAnswerLines lines(path);
  if (!lines.IsOpen()) {
    if (error != nullptr) *error = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  CAnswersFile file;
  file.path_ = path;
  file.from_file_ = true;
  std::vector<Answer> scratch;
  std::string line;
  bool too_long = false;
  for (int number = 1; lines.Next(line, too_long); ++number) {
    if (too_long) {
      if (error != nullptr) *error = path + ":" + std::to_string(number) + ": " + TooLong();
      return std::nullopt;
    }
    scratch.clear();
    if (!ParseLine(line, number, path, scratch, error)) return std::nullopt;
    // Adds 1 for an answer and 0 for a blank or comment line. answers_ stays empty on this way, so
    // count_ is the one source for size() and for the answerer's unread_.
    file.count_ += scratch.size();
  }
  return file;
}

// The answerer copies the path and the answers, so this object may be destroyed before it.
std::shared_ptr<CAnswersAnswerer> CAnswersFile::MakeAnswerer(
    std::vector<std::string>* problems) const {
  return std::make_shared<CAnswersAnswerer>(*this, problems);
}

// Gathers pieces of block_ until a line feed turns up, so a line may span two blocks. at_ and
// size_ mark the bytes not yet handed out and carry over to the next call.
bool CAnswerLines::Next(std::string& line, bool& too_long) {
  line.clear();
  too_long = false;
  bool any = false;
  for (;;) {
    if (at_ == size_) {
      // any tells a last line without a line feed, which is still returned, from the real end,
      // where the call gives false.
      if (ended_) return any;
      file_.read(block_.data(), static_cast<std::streamsize>(block_.size()));
      size_ = static_cast<std::size_t>(file_.gcount());
      at_ = 0;
      if (size_ < block_.size()) ended_ = true;
      // A file that fills its last block exactly gives no short read; its end shows up here as a
      // read of nothing.
      if (size_ == 0) return any;
    }
    any = true;
    const char* start = block_.data() + at_;
    const char* feed = static_cast<const char*>(std::memchr(start, '\n', size_ - at_));
    const std::size_t taken =
        feed != nullptr ? static_cast<std::size_t>(feed - start) : size_ - at_;
    // Tested before appending, so line never grows past the limit. After that the loop goes on
    // without storing, so that at_ ends up behind this line's feed and the next call starts on a
    // fresh line.
    if (!too_long && line.size() + taken > CAnswersFile::kLongestLine) {
      too_long = true;
      line.clear();
    }
    if (!too_long) line.append(start, taken);
    at_ += taken;
    if (feed != nullptr) {
      ++at_;
      return true;
    }
  }
}

CAnswersAnswerer::CAnswersAnswerer(const CAnswersFile& file, std::vector<std::string>* problems)
    : problems_(problems), path_(file.path_) {
  if (file.from_file_) {
    lines_ = std::make_unique<CAnswerLines>(file.path_);
    // The count made by Read lets Pending() report the whole file before a single answer has been
    // read.
    unread_ = file.count_;
  } else {
    for (const CAnswersFile::Answer& answer : file.answers_) Queue(answer);
  }
}

int CAnswersAnswerer::ShowMessageBox(const platform::MessageBoxRequest& request) {
  TopUp();
  return scripted_->ShowMessageBox(request);
}

int CAnswersAnswerer::RunDialog(platform::ModalDialog& dialog, platform::WindowHandle owner) {
  // Handled before TopUp and without scripted_, so the notice uses up no answer and the later ones
  // still meet their own questions.
  if (auto* notice = dynamic_cast<ui::CLeftOutNotice*>(&dialog)) {
    for (const ui::CLeftOutNotice::Part& part : notice->Parts()) {
      left_out_.push_back(part.kind + " (" + part.frame + "): " + part.label);
    }
    return platform::IDOK;
  }
  TopUp();
  return scripted_->RunDialog(dialog, owner);
}

void CAnswersAnswerer::TopUp() {
  // A question uses at most the answer at the head; a few more are read ahead.
  constexpr std::size_t kAhead = 8;
  std::vector<CAnswersFile::Answer> read;
  std::string line;
  bool too_long = false;
  while (lines_ && scripted_->Pending() < kAhead) {
    if (!lines_->Next(line, too_long)) {
      lines_.reset();
      break;
    }
    // Counts blank and comment lines too, so that the numbers in problem messages match the file.
    ++line_number_;
    read.clear();
    // The file was checked before the run; a line that no longer parses (it changed since)
    // ends the answers: the questions left are backed out of.
    if (too_long || !CAnswersFile::ParseLine(line, line_number_, path_, read, nullptr)) {
      lines_.reset();
      break;
    }
    for (const CAnswersFile::Answer& answer : read) {
      Queue(answer);
      // The file may have grown since it was counted; the test keeps this unsigned number from
      // wrapping round below 0.
      if (unread_ > 0) --unread_;
    }
  }
  // A file that ended early would otherwise leave Pending() counting answers that can no longer
  // come.
  if (!lines_) unread_ = 0;
}

void CAnswersAnswerer::Queue(const CAnswersFile::Answer& answer) {
  switch (answer.kind) {
    case CAnswersFile::Answer::Kind::kBox: scripted_->AnswerBox(answer.code); break;
    case CAnswersFile::Answer::Kind::kSheet:
      scripted_->AnswerDialog("options",
                              [code = answer.code](platform::ModalDialog&) { return code; });
      break;
    case CAnswersFile::Answer::Kind::kValidator:
      // This runs later, when the dialog comes up, so it holds copies of the answer and the path
      // and needs nothing of the Queue call.
      scripted_->AnswerDialog(
          "validator", [answer, problems = problems_, path = path_](platform::ModalDialog& dialog) {
            auto* validator = dynamic_cast<Dlg*>(&dialog);
            if (validator == nullptr) return answer.code;
            // ParseLine sets either a replacement or a suggestion number, not both, so at most one
            // of these steps changes the dialog.
            if (answer.replacement) validator->SetTypedReplacement(*answer.replacement);
            const auto& suggestions = validator->GetSuggestions();
            if (answer.suggestion > 0 &&
                static_cast<std::size_t>(answer.suggestion) <= suggestions.size()) {
              // Suggestions are counted from 1 in the file: "#3" takes index 2, and needs a list
              // of at least three.
              validator->SetReplacementText(
                  suggestions[static_cast<std::size_t>(answer.suggestion) - 1]);
            } else if (answer.suggestion > 0) {
              // No such suggestion: changing to nothing would delete the word; the check backs
              // out, as for any answer that does not fit the question.
              if (problems != nullptr) {
                problems->push_back(
                    path + ":" + std::to_string(answer.line) + ": \"#" +
                    std::to_string(answer.suggestion) + "\" is beyond the suggestions for \"" +
                    validator->GetWord() + "\" (" +
                    (suggestions.empty() ? std::string("it has none")
                                         : "it has " + std::to_string(suggestions.size())) +
                    "); the check was cancelled there");
              }
              return static_cast<int>(Dlg::kCancel);
            }
            return answer.code;
          });
      break;
  }
}

}  // namespace scrivla::app
