/*
 * Checks how a text is cut into lines and how a token's characters become flag bits. A scanner is
 * given a text and then asked for line ends until it answers -1; the distance between two ends is
 * the length of a line, in bytes. Classifying a token needs no text and no scanner, only the
 * token's bytes and their count.
 */
#include "engine/line_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scrivla::engine {
namespace {

// The line lengths NextLineEnd yields for a text, until -1.
std::vector<int> LineLengths(const std::string& text) {
  CLineScanner scanner;
  scanner.SetText(text);
  std::vector<int> lengths;
  // The end is assigned inside the condition and becomes the next start, so the lengths add up to
  // the whole text with no byte skipped or counted twice. An empty text gives -1 at once and so no
  // lengths.
  for (int start = scanner.cursor(), end; (end = scanner.NextLineEnd()) >= 0; start = end) {
    lengths.push_back(end - start);
  }
  return lengths;
}

TEST(LineScannerTest, LinesCoverTheTextAndStartWithTheLineFeedBeforeThem) {
  struct Row {
    const char* name;
    std::string text;
    std::vector<int> lengths;
  };
  const Row rows[] = {
      {"two lines", "abc\ndef", {3, 4}},
      {"leading line feed", "\nabc", {4}},
      {"trailing line feed", "abc\n", {3, 1}},
      {"blank lines", "a\n\n\nb", {1, 1, 1, 2}},
      {"CR LF", "ab\r\ncd", {3, 3}},
      {"one character", "x", {1}},
      {"empty", "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(LineLengths(row.text), row.lengths);
  }
}

TEST(LineScannerTest, NoTextBeforeSetTextAndNoneAfterTheEnd) {
  CLineScanner scanner;
  EXPECT_EQ(scanner.cursor(), -1);
  EXPECT_EQ(scanner.NextLineEnd(), -1);
  scanner.SetText("ab");
  EXPECT_EQ(scanner.NextLineEnd(), 2);
  // Asking again after the end is allowed: the answer stays -1 and the cursor stays at the end of
  // the text, 2.
  EXPECT_EQ(scanner.NextLineEnd(), -1);
  EXPECT_EQ(scanner.NextLineEnd(), -1);
  EXPECT_EQ(scanner.cursor(), 2);
}

TEST(LineScannerTest, ClassifySetsTheBitsOfEachCodePointsCategory) {
  constexpr std::uint32_t kOther = CLineScanner::kOtherWordChar;
  constexpr std::uint32_t kLower = CLineScanner::kLowerCase;
  constexpr std::uint32_t kFirst = CLineScanner::kUpperFirst;
  constexpr std::uint32_t kLater = CLineScanner::kUpperLater;
  struct Row {
    const char* token;
    std::uint32_t flags;
  };
  // The first letter's capital has a bit of its own, so a caller can tell "Hello" from "iPod" and
  // both from "NASA". In the row of Latin-1 letters the capital stands fourth, which sets kLater
  // and not kFirst.
  const Row rows[] = {
      {"hello", kLower},
      {"Hello", kFirst | kLower},
      {"NASA", kFirst | kLater},
      {"iPod", kLower | kLater},
      {"McDonald", kFirst | kLower | kLater},
      {"A", kFirst},
      {"teh2", kLower | kOther},
      // Letters of every script, by their Unicode category.
      {"\u00c9COLE", kFirst | kLater},
      {"caf\u00e9", kLower},
      {"\u00e0", kLower},
      {"\u00aa\u00b5\u00ba\u00d8\u00f8\u00ff", kLower | kLater},
      {"\u041f\u0440\u0438\u0432\u0435\u0442", kFirst | kLower},  // Cyrillic
      {"\u0391\u0398\u0397\u039d\u0391", kFirst | kLater},        // Greek capitals
      {"\u05e9\u05dc\u05d5\u05dd", kLower},                       // Hebrew has no case
      {"\u65e5\u672c", kLower},                                   // nor CJK
      {"e\u0301", kLower},                                        // a mark sets no bit
      {"\u0661\u0662", kOther},                                   // Arabic-Indic digits
      {"\u00d7\u00f7", 0},  // the multiplication and division signs
      {"\U0001F600", 0},    // an emoji
      {"don't", kLower},
      {"isn\u2019t", kLower},
      {"-'.", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.token);
    const std::string token = row.token;
    const WordInfo info = CLineScanner::Classify(token.data(), static_cast<int>(token.size()));
    EXPECT_EQ(info.flags, row.flags);
    EXPECT_EQ(info.word, token);
  }
}

}  // namespace
}  // namespace scrivla::engine
