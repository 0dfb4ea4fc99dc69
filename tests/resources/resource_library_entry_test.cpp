/*
 * Checks the parsing of a "file;language id" entry, the lenient number reader, and the test for a
 * plain file name. The parser is expected to accept nearly anything and fall back to id 0, whereas
 * the file name test is strict.
 */
#include "resources/resource_library_entry.h"

#include <gtest/gtest.h>

namespace scrivla::resources {
namespace {

// Empty fields do not count, so ";;lib.so;;1031;" has the fields lib.so and 1031. Entries shorter
// than two characters give no result at all. The id keeps its low 16 bits: 66567 is 65536 + 1031
// and becomes 1031, and -1 becomes 0xFFFF.
TEST(ParseResourceLibraryEntry, ReadsFieldsTrimsSpacesAndKeepsSixteenBits) {
  struct Row {
    const char* name;
    const char* entry;
    std::optional<ResourceLibraryEntry> expected;
  };
  const Row rows[] = {
      {"spaces around both fields", " ScrivlaDEU.so ; 1031 ", {{"ScrivlaDEU.so", 1031}}},
      {"file name only", "ScrivlaDEU.so", {{"ScrivlaDEU.so", 0}}},
      {"empty entry", "", std::nullopt},
      {"one character", "x", std::nullopt},
      {"one space", " ", std::nullopt},
      {"two characters", "ab", {{"ab", 0}}},
      {"trailing delimiter", "lib.so;", {{"lib.so", 0}}},
      {"empty fields are skipped", ";;lib.so;;1031;", {{"lib.so", 1031}}},
      {"only delimiters: the whole entry", ";;", {{";;", 0}}},
      {"only spaces", "   ", {{"", 0}}},
      {"a field of spaces before the id", " ; 1031", {{"", 1031}}},
      {"tabs are not trimmed", "\tlib.so\t;1031", {{"\tlib.so\t", 1031}}},
      {"id that is not a number", "lib.so;German", {{"lib.so", 0}}},
      {"id with trailing text", "lib.so;1031x", {{"lib.so", 1031}}},
      {"id kept to its low 16 bits", "lib.so;66567", {{"lib.so", 1031}}},
      {"negative id", "lib.so;-1", {{"lib.so", 0xFFFF}}},
      {"white space before the id is read over", "lib.so;\t1031", {{"lib.so", 1031}}},
      {"a third field is ignored", "lib.so;1031;2057", {{"lib.so", 1031}}},
      {"spaces inside the name stay", " my lib.so ;1036", {{"my lib.so", 1036}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ParseResourceLibraryEntry(row.entry), row.expected);
  }
}

// Reading stops at the first character that does not fit, so "0x10" is 0, and a sign counts only
// directly before a digit. Overflow wraps at 32 bits: 4294967297 is 2^32 + 1 and gives 1.
TEST(StrToInt, ReadsLikeTheOriginal) {
  struct Row {
    const char* text;
    std::int32_t value;
  };
  const Row rows[] = {{"0", 0},   {"1031", 1031}, {"-12", -12},     {"12ab", 12},
                      {"", 0},    {"-", 0},       {"+5", 5},        {" \t5", 5},
                      {"- 5", 0}, {"0x10", 0},    {"4294967297", 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(StrToInt(row.text), row.value);
  }
}

// Backslashes are refused as well as slashes, although Linux would allow them in a file name.
TEST(IsBareFileName, RefusesPathsAndDotNames) {
  EXPECT_TRUE(IsBareFileName("ScrivlaDEU.so"));
  EXPECT_TRUE(IsBareFileName("a b.so"));
  for (const char* name :
       {"", ".", "..", "../x.so", "/usr/lib/x.so", "sub/x.so", "C:\\x.dll", "\\\\server\\x.dll"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsBareFileName(name));
  }
}

}  // namespace
}  // namespace scrivla::resources
