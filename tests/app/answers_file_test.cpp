#include "app/answers_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_environment.h"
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
    std::string text;
    const char* error;
  } rows[] = {
      {"ignore\nskip\n", "answers.txt:2: unknown answer \"skip\""},
      {"\n\nyes please\n", "answers.txt:3: \"yes\" takes nothing after it"},
      {"change #0\n", "answers.txt:1: \"#0\" is no suggestion number (#1, #2, ...)"},
      {"change #x\n", "answers.txt:1: \"#x\" is no suggestion number (#1, #2, ...)"},
      {"sheet maybe\n", "answers.txt:1: \"sheet\" takes ok or cancel"},
      {"ignore\n# long\nchange " + std::string(70000, 'x') + "\n",
       "answers.txt:3: the line is longer than 65536 bytes; no answer is that long (is this an "
       "answers file?)"},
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
  EXPECT_TRUE(answerer->scripted().Unexpected().empty());
  EXPECT_EQ(answerer->Pending(), 1u);
}

// A file is checked line by line before the run and read again as the questions come: a
// wrong line far down is named before anything runs, and the answers reach the questions in
// order across the reader's blocks.
TEST(AnswersFile, ALongFileIsCheckedWholeAndReadAsTheQuestionsCome) {
  scrivla::testing::TestEnvironment env;
  std::string text;
  for (int i = 0; i < 30000; ++i) text += i % 2 == 0 ? "yes\n" : "# a comment between\n";
  const std::string good = env.WriteFile("good.txt", text + "no");
  std::string error;
  const auto answers = CAnswersFile::Read(good, &error);
  ASSERT_TRUE(answers) << error;
  EXPECT_EQ(answers->size(), 15001u);
  const auto answerer = answers->MakeAnswerer();
  platform::MessageBoxRequest question;
  question.type = platform::MB_YESNO;
  for (int i = 0; i < 15000; ++i) ASSERT_EQ(answerer->ShowMessageBox(question), platform::IDYES);
  EXPECT_EQ(answerer->Pending(), 1u);
  EXPECT_EQ(answerer->ShowMessageBox(question), platform::IDNO);
  EXPECT_EQ(answerer->ShowMessageBox(question), platform::IDNO) << "none left: backed out";
  EXPECT_EQ(answerer->Pending(), 0u);
  EXPECT_EQ(answerer->scripted().Unexpected().size(), 1u);

  const std::string bad = env.WriteFile("bad.txt", text + "ignore\nskip\n" + text);
  EXPECT_FALSE(CAnswersFile::Read(bad, &error));
  EXPECT_EQ(error, bad + ":30002: unknown answer \"skip\"");
  const std::string long_line =
      env.WriteFile("long.txt", text + std::string(3 * CAnswersFile::kLongestLine, 'x') + "\n");
  EXPECT_FALSE(CAnswersFile::Read(long_line, &error));
  EXPECT_EQ(error.rfind(long_line + ":30001: the line is longer than 65536 bytes", 0), 0u) << error;
}

TEST(AnswersFile, AMissingFileIsNamed) {
  std::string error;
  EXPECT_FALSE(CAnswersFile::Read("/nonexistent/answers.txt", &error));
  EXPECT_EQ(error.rfind("/nonexistent/answers.txt: ", 0), 0u) << error;
}

}  // namespace
}  // namespace scrivla::app
