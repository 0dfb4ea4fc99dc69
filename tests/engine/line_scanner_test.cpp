/*
 * Checks how the scanner cuts a text into lines and how it sums up the characters of a token as
 * flag bits. SetText puts the cursor at the start, and each NextLineEnd moves it to the end of the
 * next line until -1 says that the text is used up. Classify is tested apart from that, on tokens
 * passed in directly.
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
  // Each end is the start of the next line, so the lengths add up to the size of the text. For
  // "abc\ndef" the ends are 3 and 7, giving 3 and 4.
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
  // A carriage return stays with the line it closes, while the line feed opens the next: "ab\r"
  // and "\ncd" are 3 bytes each.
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
  EXPECT_EQ(scanner.NextLineEnd(), -1);
  EXPECT_EQ(scanner.NextLineEnd(), -1);
  // The failed calls leave the cursor at the end of the text.
  EXPECT_EQ(scanner.cursor(), 2);
}

TEST(LineScannerTest, ClassifySetsOneBitPerCharacterByTheFirstSetItIsIn) {
  constexpr std::uint32_t kOther = CLineScanner::kOtherWordChar;
  constexpr std::uint32_t kLower = CLineScanner::kLowerCase;
  constexpr std::uint32_t kFirst = CLineScanner::kUpperFirst;
  constexpr std::uint32_t kLater = CLineScanner::kUpperLater;
  struct Row {
    const char* token;
    std::uint32_t flags;
  };
  // Position matters for capitals only: in "iPod" the P is not first, so it sets kLater.
  // Apostrophes and hyphens set no bit, while a digit sets kOther.
  const Row rows[] = {
      {"hello", kLower},
      {"Hello", kFirst | kLower},
      {"NASA", kFirst | kLater},
      {"iPod", kLower | kLater},
      {"McDonald", kFirst | kLower | kLater},
      {"A", kFirst},
      {"teh2", kLower | kOther},
      {"\xC9"
       "COLE",
       kOther | kLater},  // É is not in A-Z
      {"caf\xE9", kLower | kOther},
      {"\xE0", kOther},  // à alone: no A-Z or a-z
      {"\xAA\xB5\xBA\xD8\xF8\xFF", kOther},
      {"\xD7\xF7", 0},  // the multiplication and division signs
      {"don't", kLower},
      {"isn\x92t", kLower},
      {"-'.", 0},
  };
  CLineScanner scanner;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.token);
    const std::string token = row.token;
    const WordInfo info = scanner.Classify(token.data(), static_cast<int>(token.size()));
    EXPECT_EQ(info.flags, row.flags);
    EXPECT_EQ(info.word, token);
  }
}

}  // namespace
}  // namespace scrivla::engine
