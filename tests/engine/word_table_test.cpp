/*
 * Fills a CWordTable through Insert and checks what Find, Contains, size and SortedWords then
 * give, with keys compared byte by byte.
 */
#include "engine/word_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace scrivla::engine {
namespace {

using ::testing::ElementsAre;

TEST(WordTableTest, TheFirstValueOfAWordWins) {
  CWordTable table;
  EXPECT_TRUE(table.Insert("teh", "the"));
  EXPECT_FALSE(table.Insert("teh", "ten"));
  ASSERT_NE(table.Find("teh"), nullptr);
  EXPECT_EQ(*table.Find("teh"), "the");
  EXPECT_EQ(table.Find("Teh"), nullptr);  // byte by byte
  EXPECT_EQ(table.Find("te"), nullptr);
  EXPECT_EQ(table.size(), 1u);
}

TEST(WordTableTest, EveryWordStaysFoundAsTheTableGrows) {
  CWordTable table;
  EXPECT_FALSE(table.Contains("anything"));
  for (int i = 0; i < 5000; ++i) {
    ASSERT_TRUE(table.Insert("w" + std::to_string(i), std::to_string(i)));
  }
  // Looked up only after the last insert, so entries placed early must have survived each growth.
  for (int i = 0; i < 5000; ++i) {
    const std::string* value = table.Find("w" + std::to_string(i));
    ASSERT_NE(value, nullptr) << i;
    EXPECT_EQ(*value, std::to_string(i));
  }
  EXPECT_FALSE(table.Contains("w5000"));
  EXPECT_FALSE(table.Contains(""));
  EXPECT_TRUE(table.Insert(""));
  EXPECT_TRUE(table.Contains(""));
}

TEST(WordTableTest, SortedWordsAreInByteOrder) {
  CWordTable table;
  // The literal is split because "c" is a hexadecimal digit and would otherwise be read as part of
  // the \xE9 escape.
  for (const char* word : {"\xE9"
                           "cole",
                           "teh", "Teh", "abc"})
    table.Insert(word);
  // Bytes compare as unsigned: T is 0x54, a is 0x61, t is 0x74, and 0xE9 comes last. As a signed
  // char it would be negative and come first.
  EXPECT_THAT(table.SortedWords(), ElementsAre("Teh", "abc", "teh",
                                               "\xE9"
                                               "cole"));
}

}  // namespace
}  // namespace scrivla::engine
