#include "app/answers_file.h"

#include <gtest/gtest.h>

#include "ui/model/left_out_notice.h"

namespace scrivla::app {
namespace {

TEST(AnswersFile, ReadsEveryFormOfAnswer) {
  std::string error;
  const auto answers = CAnswersFile::Parse(
      "# a comment\n\nignore\nIGNORE-ALL\nchange\nchange the  \nchange #2\nchange-all two words\n"
      "add\noptions\nsheet OK\nsheet cancel\ncancel\nyes\nNo\nok\r\n",
      "a.txt", &error);
  ASSERT_TRUE(answers) << error;
  EXPECT_EQ(answers->size(), 14u);
}

TEST(AnswersFile, NamesTheFileAndLineOfAWrongAnswer) {
  const struct {
    const char* text;
    const char* error;
  } rows[] = {
      {"ignore\nskip\n", "answers.txt:2: unknown answer \"skip\""},
      {"\n\nyes please\n", "answers.txt:3: \"yes\" takes nothing after it"},
      {"change #0\n", "answers.txt:1: \"#0\" is no suggestion number (#1, #2, ...)"},
      {"change #x\n", "answers.txt:1: \"#x\" is no suggestion number (#1, #2, ...)"},
      {"sheet maybe\n", "answers.txt:1: \"sheet\" takes ok or cancel"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    std::string error;
    EXPECT_FALSE(CAnswersFile::Parse(row.text, "answers.txt", &error));
    EXPECT_EQ(error, row.error);
  }
}

// The notice of what a check left out takes no answer of the file: its parts are kept to be
// told, and the answers go on to what they were written for.
TEST(AnswersFile, TheNoticeOfWhatWasLeftOutTakesNoAnswerAndItsPartsAreKept) {
  std::string error;
  const auto answers = CAnswersFile::Parse("yes\n", "a.txt", &error);
  ASSERT_TRUE(answers) << error;
  const auto answerer = answers->MakeAnswerer();
  ui::CLeftOutNotice notice({{"frame", "frame \"ads\"", "did not answer in time"},
                             {"correction", "the page", "world in textarea#c"}});
  EXPECT_EQ(answerer->RunDialog(notice, platform::kNoWindow), platform::IDOK);
  EXPECT_EQ(answerer->LeftOut(),
            (std::vector<std::string>{"frame (frame \"ads\"): did not answer in time",
                                      "correction (the page): world in textarea#c"}));
  EXPECT_TRUE(answerer->Unexpected().empty());
  EXPECT_EQ(answerer->Pending(), 1u);
}

TEST(AnswersFile, AMissingFileIsNamed) {
  std::string error;
  EXPECT_FALSE(CAnswersFile::Read("/nonexistent/answers.txt", &error));
  EXPECT_EQ(error.rfind("/nonexistent/answers.txt: ", 0), 0u) << error;
}

}  // namespace
}  // namespace scrivla::app
