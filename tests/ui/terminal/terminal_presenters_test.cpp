#include "ui/terminal/terminal_presenters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/modal.h"
#include "platform/shell.h"
#include "tests/settings/fake_spell_options.h"
#include "tests/support/test_environment.h"

namespace scrivla::ui::terminal {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Dlg = CSpellValidatorDlg;

class TerminalValidatorTest : public ::testing::Test {
 protected:
  TerminalValidatorTest() {
    options_.Language = "English (US)";
    options_.online_dics = {{"Dict", "https://dict.example/?q="}};
    options_.SetOnlineDic("Dict");
    dialog_.SetSettings(&options_);
    platform::ClearShellOpenRequests();
  }

  // Runs the dialog through a terminal answerer fed with `input`.
  int Run(const std::string& input, std::string word, std::vector<std::string> suggestions) {
    std::istringstream in(input);
    auto answerer = std::make_shared<platform::TerminalAnswerer>(in, out_);
    RegisterTerminalPresenters(*answerer);
    platform::ScopedModalAnswerer scoped(answerer);
    dialog_.SetWord(std::move(word));
    dialog_.SetSuggestions(std::move(suggestions));
    return dialog_.DoModal(platform::kNoWindow);
  }

  testing::TestEnvironment env_;
  testing::FakeSpellOptions options_;
  Dlg dialog_;
  std::ostringstream out_;
};

TEST_F(TerminalValidatorTest, KeysEndTheDialogWithTheirButtons) {
  struct Row {
    const char* input;
    bool suggestions;
    int result;
    const char* replacement;
  };
  const Row rows[] = {
      {"i\n", true, Dlg::kIgnore, ""},
      {"G\n", true, Dlg::kIgnoreAll, ""},
      {"a\n", true, Dlg::kAdd, ""},
      {"o\n", true, Dlg::kOptions, ""},
      {"n\n", true, Dlg::kCancel, ""},
      {"\n", true, Dlg::kChange, "the"},                 // Enter is Change
      {"2\nh\n", true, Dlg::kChangeAll, "tea"},          // a number picks a suggestion
      {"r thee\nc\n", true, Dlg::kChange, "thee"},       // a typed replacement
      {"r\nten\nc\n", true, Dlg::kChange, "ten"},        // typed on its own line
      {"r\n\nc\nh\n\ni\n", true, Dlg::kIgnore, ""},      // emptied: Change refused
      {"c\n\nr x\nc\n", false, Dlg::kChange, "x"},       // no suggestions: nothing to change
      {"9\n0\nzz\ni\n", true, Dlg::kIgnore, ""},         // out of range and unknown keys
      {"", true, Dlg::kCancel, ""},                      // the end of input closes it
      {"r\n", true, Dlg::kCancel, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    const int result = Run(row.input, "teh",
                           row.suggestions ? std::vector<std::string>{"the", "tea"}
                                           : std::vector<std::string>{});
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(dialog_.GetReplacement(), row.replacement);
  }
}

TEST_F(TerminalValidatorTest, ShowsTheWordTheNumberedSuggestionsAndTheReplacement) {
  Run("i\n", "teh", {"the", "tea"});
  const std::string shown = out_.str();
  EXPECT_THAT(shown, HasSubstr("== Scrivla - English (US) =="));
  EXPECT_THAT(shown, HasSubstr("Not in Dictionary: teh\n"));
  EXPECT_THAT(shown, HasSubstr(" *1 the\n  2 tea\n"));
  EXPECT_THAT(shown, HasSubstr("Replace with: the\n"));
  EXPECT_THAT(shown, HasSubstr("[l] Look up meaning"));

  out_.str("");
  Run("i\n", "qzxv", {});
  EXPECT_THAT(out_.str(), HasSubstr("Suggestions: <No Suggestions>\n"));
  EXPECT_THAT(out_.str(), ::testing::Not(HasSubstr("[l]")));
}

TEST_F(TerminalValidatorTest, TextCrossesAsUtf8AndStaysInTheCodePage) {
  Run("r na\xC3\xAFve\nc\n", "caf\xE9x", {});
  EXPECT_THAT(out_.str(), HasSubstr("Not in Dictionary: caf\xC3\xA9x\n"));
  EXPECT_EQ(dialog_.GetReplacement(), "na\xEFve");
}

TEST_F(TerminalValidatorTest, LookUpOpensTheSelectedSuggestion) {
  EXPECT_EQ(Run("2\nl\ni\n", "teh", {"the", "tea"}), Dlg::kIgnore);
  EXPECT_THAT(platform::ShellOpenRequests(), ElementsAre("https://dict.example/?q=tea"));
}

}  // namespace
}  // namespace scrivla::ui::terminal
