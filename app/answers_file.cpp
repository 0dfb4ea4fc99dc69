#include "app/answers_file.h"

#include <charconv>

#include "platform/file.h"
#include "platform/text.h"
#include "ui/model/spell_validator_dlg.h"

namespace scrivla::app {
namespace {

using Dlg = ui::CSpellValidatorDlg;

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

std::optional<CAnswersFile> CAnswersFile::Parse(std::string_view text, const std::string& path,
                                                std::string* error) {
  CAnswersFile file;
  file.path_ = path;
  int number = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::size_t length = end - start;
    const std::string_view line = Trim(text.substr(start, length));
    start = end + 1;
    ++number;
    if (length > kLongestLine) {
      if (error != nullptr) {
        *error = path + ":" + std::to_string(number) + ": the line is " + std::to_string(length) +
                 " bytes long; an answer takes at most " + std::to_string(kLongestLine) +
                 " (is this an answers file?)";
      }
      return std::nullopt;
    }
    if (line.empty() || line.front() == '#') continue;
    const std::size_t blank = line.find_first_of(" \t");
    const std::string keyword = Lower(line.substr(0, blank));
    const std::string_view rest =
        blank == std::string_view::npos ? std::string_view() : Trim(line.substr(blank));
    auto fail = [&](const std::string& what) {
      if (error != nullptr)
        *error =
            std::string(path).append(":").append(std::to_string(number)).append(": ").append(what);
      return std::nullopt;
    };
    auto plain = [&](const Answer& answer) -> bool {
      if (!rest.empty()) return false;
      file.answers_.push_back(answer);
      return true;
    };
    if (keyword == "change" || keyword == "change-all") {
      Answer answer{Answer::Kind::kValidator,
                    keyword == "change" ? Dlg::kChange : Dlg::kChangeAll,
                    {},
                    0,
                    number};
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
      file.answers_.push_back(answer);
      continue;
    }
    if (keyword == "sheet") {
      const std::string how = Lower(rest);
      if (how != "ok" && how != "cancel") return fail("\"sheet\" takes ok or cancel");
      file.answers_.push_back(
          {Answer::Kind::kSheet, how == "ok" ? platform::IDOK : platform::IDCANCEL, {}, 0, number});
      continue;
    }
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
    bool known = false;
    for (const auto& entry : simple) {
      if (keyword != entry.keyword) continue;
      known = true;
      if (!plain({entry.kind, entry.code, {}, 0, number}))
        return fail("\"" + keyword + "\" takes nothing after it");
    }
    if (!known) return fail("unknown answer \"" + keyword + "\"");
  }
  return file;
}

std::optional<CAnswersFile> CAnswersFile::Read(const std::string& path, std::string* error) {
  std::string contents;
  platform::Status status = platform::ERROR_SUCCESS;
  if (!platform::ReadWholeFile(path, contents, &status)) {
    if (error != nullptr) *error = path + ": " + platform::FileFailureText(path, status);
    return std::nullopt;
  }
  return Parse(contents, path, error);
}

std::shared_ptr<platform::ScriptedAnswerer> CAnswersFile::MakeAnswerer(
    std::vector<std::string>* problems) const {
  auto answerer = std::make_shared<platform::ScriptedAnswerer>();
  for (const Answer& answer : answers_) {
    switch (answer.kind) {
      case Answer::Kind::kBox: answerer->AnswerBox(answer.code); break;
      case Answer::Kind::kSheet:
        answerer->AnswerDialog("options",
                               [code = answer.code](platform::ModalDialog&) { return code; });
        break;
      case Answer::Kind::kValidator:
        answerer->AnswerDialog(
            "validator", [answer, problems, path = path_](platform::ModalDialog& dialog) {
              auto* validator = dynamic_cast<Dlg*>(&dialog);
              if (validator == nullptr) return answer.code;
              if (answer.replacement) validator->SetTypedReplacement(*answer.replacement);
              const auto& suggestions = validator->GetSuggestions();
              if (answer.suggestion > 0 &&
                  static_cast<std::size_t>(answer.suggestion) <= suggestions.size()) {
                validator->SetReplacementText(
                    suggestions[static_cast<std::size_t>(answer.suggestion) - 1]);
              } else if (answer.suggestion > 0) {
                // No such suggestion: changing to nothing would delete the word; the check backs
                // out, as for any answer that does not fit the question.
                if (problems != nullptr) {
                  problems->push_back(
                      path + ":" + std::to_string(answer.line) + ": \"#" +
                      std::to_string(answer.suggestion) + "\" is beyond the suggestions for \"" +
                      platform::AnsiToUtf8(validator->GetWord()) + "\" (" +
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
  return answerer;
}

}  // namespace scrivla::app
