/*
 * Checks how CStringTokenizer splits text, by draining it over a table of inputs and by stepping
 * one instance past its end.
 */
#include "resources/string_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scrivla::resources {
namespace {

std::vector<std::string> Fields(std::string_view text, std::string_view delimiters) {
  CStringTokenizer tokenizer(text, delimiters);
  std::vector<std::string> fields;
  std::string field;
  while (tokenizer.NextToken(field)) fields.push_back(field);
  // `field` still holds the last token unless the failing call cleared it.
  EXPECT_TRUE(field.empty()) << "the last call must empty its out-argument";
  return fields;
}

TEST(CStringTokenizer, SplitsAtEveryDelimiterAndNeverYieldsEmptyFields) {
  struct Row {
    const char* name;
    // A std::string and not a char pointer, so that the row with a NUL keeps all five of its
    // bytes.
    std::string text;
    const char* delimiters;
    std::vector<std::string> fields;
  };
  // In ";;a;;b;" the leading, doubled and trailing delimiters yield nothing, which leaves "a" and
  // "b". The literal with \xA7 is split because a hex escape would also swallow the "b" after it.
  const Row rows[] = {
      {"the dictionary list of a language", ";;a;;b;", ";", {"a", "b"}},
      {"one field", "en_US.multi", ";", {"en_US.multi"}},
      {"empty text", "", ";", {}},
      {"only delimiters", ";;;", ";", {}},
      {"fields are not trimmed", " a ; b", ";", {" a ", " b"}},
      {"any of several delimiters", "a,b;c, d", ",; ", {"a", "b", "c", "d"}},
      {"no delimiters at all", "a;b", "", {"a;b"}},
      {"bytes above 127 as delimiters",
       "a\xA7"
       "b\xA7\xA7"
       "c",
       "\xA7",
       {"a", "b", "c"}},
      {"a NUL is an ordinary character",
       std::string("a\0b;c", 5),
       ";",
       {std::string("a\0b", 3), "c"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Fields(row.text, row.delimiters), row.fields);
  }
}

TEST(CStringTokenizer, KeepsItsOwnCopyAndStaysAtTheEnd) {
  std::string text = "x;y";
  CStringTokenizer tokenizer(text, ";");
  // A tokenizer that only referred to `text` would now read the new contents instead of "x;y".
  text = "changed";
  std::string field = "stale";
  ASSERT_TRUE(tokenizer.NextToken(field));
  EXPECT_EQ(field, "x");
  ASSERT_TRUE(tokenizer.NextToken(field));
  EXPECT_EQ(field, "y");
  EXPECT_FALSE(tokenizer.NextToken(field));
  // Asking again after the end must neither restart nor fail differently.
  EXPECT_FALSE(tokenizer.NextToken(field));
  EXPECT_EQ(field, "");
}

}  // namespace
}  // namespace scrivla::resources
