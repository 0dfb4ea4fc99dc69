/*
 * Checks the character rules and the window search behind finding text, using tables of rows and
 * no host page. The first test pins how single characters fold and which of them count as part of
 * a word. The second runs the search, which builds on such rules, over one fixed string and
 * compares the offset it returns.
 */
#include "document/host/host_text_search.h"

#include <gtest/gtest.h>

#include <string>

namespace scrivla::document {
namespace {

TEST(FindTextRule, FoldsCapitalsAndKnowsLettersAndDigits) {
  const struct {
    char32_t c;
    // One character folds to exactly one, so offsets survive folding: U+1E9E becomes U+00DF, not
    // "ss".
    char32_t folded;
    // Independent of folding: the combining accent U+0301 folds to itself yet belongs to a word.
    bool word;
  } rows[] = {
      {U'A', U'a', true},      {U'z', U'z', true},        {U'7', U'7', true},
      {U'-', U'-', false},     {U'_', U'_', false},       {0x00A0, 0x00A0, false},
      {0x00AA, 0x00AA, true},  {0x00B5, 0x03BC, true},    {0x00C9, 0x00E9, true},
      {0x00D7, 0x00D7, false}, {0x00DF, 0x00DF, true},    {0x00F7, 0x00F7, false},
      {0x0100, 0x0101, true},  {0x0130, U'i', true},      {0x0131, 0x0131, true},
      {0x0139, 0x013A, true},  {0x0178, 0x00FF, true},    {0x017F, U's', true},
      {0x0301, 0x0301, true},  {0x0391, 0x03B1, true},    {0x03A2, 0x03A2, false},
      {0x0401, 0x0451, true},  {0x0416, 0x0436, true},    {0x0531, 0x0561, true},
      {0x05D0, 0x05D0, true},  {0x0663, 0x0663, true},    {0x1E9E, 0x00DF, true},
      {0x2019, 0x2019, false}, {0x2070, 0x2070, true},    {0x2BFF, 0x2BFF, false},
      {0x2C00, 0x2C30, true},  {0x3001, 0x3001, false},   {0x4E2D, 0x4E2D, true},
      {0xFE30, 0xFE30, false}, {0xFEFF, 0xFEFF, false},   {0xFFFD, 0xFFFD, false},
      {0xFB01, 0xFB01, true},  {0x1F600, 0x1F600, false}, {0x1D4B3, 0x1D4B3, true},
  };
  for (const auto& row : rows) {
    // The cast makes a failure name the character by its decimal number, 304 for U+0130.
    SCOPED_TRACE(static_cast<unsigned>(row.c));
    EXPECT_EQ(FindTextFoldCase(row.c), row.folded);
    EXPECT_EQ(FindTextIsWordCharacter(row.c), row.word);
  }
}

TEST(FindTextRule, SearchesItsWindowWholeWordsAndCase) {
  const std::u32string text = U"Teh tehran, teh\nteh";
  auto at = [&text](std::size_t i) { return text[i]; };
  const struct {
    const char* what;
    std::u32string_view needle;
    // Forward rows set both alike; the backward rows show that a negative count runs back from
    // end.
    std::size_t start, end;
    // Zero sets no limit. From 5, a count of 9 stops at 14, short of the match at 12 to 15; 10
    // just reaches it.
    long count, flags;
    // Offset 0 is a real match, so a miss needs nullopt.
    std::optional<std::size_t> found;
  } rows[] = {
      {"any case, from the start", U"teh", 0, 0, 0, 0, 0},
      {"match case", U"teh", 0, 0, 0, kFindMatchCase, 4},
      {"whole word and case", U"teh", 0, 0, 0, kFindWholeWord | kFindMatchCase, 12},
      {"a line break is one character", U"teh\nteh", 0, 0, 0, 0, 12},
      {"a match must end within count characters", U"teh", 5, 5, 9, 0, std::nullopt},
      {"a count that reaches the match's end", U"teh", 5, 5, 10, kFindWholeWord, 12},
      {"backward from the end", U"teh", 0, 19, -19, kFindMatchCase, 16},
      {"backward within the count", U"Teh", 0, 19, -15, 0, 16},
      {"nothing to find", U"", 0, 0, 0, 0, std::nullopt},
      {"a start past the end", U"teh", 40, 40, 0, 0, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(FindTextIn(at, text.size(), row.needle, row.start, row.end, row.count, row.flags),
              row.found);
  }
}

}  // namespace
}  // namespace scrivla::document
