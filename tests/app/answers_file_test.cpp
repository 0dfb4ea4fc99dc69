#include "app/answers_file.h"

#include <gtest/gtest.h>

#include <string>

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
       "answers.txt:3: the line is 70007 bytes long; an answer takes at most 65536 (is this an "
       "answers file?)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    std::string error;
    EXPECT_FALSE(CAnswersFile::Parse(row.text, "answers.txt", &error));
    EXPECT_EQ(error, row.error);
  }
}

TEST(AnswersFile, AMissingFileIsNamed) {
  std::string error;
  EXPECT_FALSE(CAnswersFile::Read("/nonexistent/answers.txt", &error));
  EXPECT_EQ(error.rfind("/nonexistent/answers.txt: ", 0), 0u) << error;
}

}  // namespace
}  // namespace scrivla::app
