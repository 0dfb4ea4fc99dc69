/*
 * These tests run CIni against real INI files. Some write a text with File() and check how its
 * values are read; others write through CIni and read the result back through the same accessor.
 * The tables pair a raw value with the number expected, so the reading rules can be followed row
 * by row.
 */
#include "settings/ini.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/test_environment.h"

namespace scrivla::settings {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TestEnvironment;

// Each call of File writes the same test.ini, so an accessor from an earlier call sees the later
// text.
class IniTest : public ::testing::Test {
 protected:
  // An INI file below the test's root holding `text`, and an accessor for it.
  CIni File(const std::string& text) const { return CIni(env_.WriteFile("test.ini", text)); }
  TestEnvironment env_;
};

// Each value is read with both defaults, and the two columns differ only where the default is
// used: for an empty value, quoted or not. An unknown word such as "on" gives 0 under either. With
// 64 zeros before it the 1 is character 65 and is ignored; with 63 it is character 64 and counts.
TEST_F(IniTest, BooleansReadAsTheirWordsOrTheirLeadingNumber) {
  const struct {
    std::string value;
    std::int32_t with_default_0;
    std::int32_t with_default_1;
  } rows[] = {
      {"yes", 1, 1},
      {"YES", 1, 1},
      {"True", 1, 1},
      {"tRUE", 1, 1},
      {"1", 1, 1},
      {"7", 1, 1},
      {"-3", 1, 1},
      {"+2", 1, 1},
      {"2 apples", 1, 1},
      {"0", 0, 0},
      {"false", 0, 0},
      {"no", 0, 0},
      {"on", 0, 0},
      {"yes please", 0, 0},
      {"-", 0, 0},
      {"", 0, 1},
      {"\"\"", 0, 1},  // quotes are taken off first: empty
      // Only the first 64 characters count.
      {std::string(64, '0') + "1", 0, 0},
      {std::string(63, '0') + "1", 1, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("value \"" + row.value + "\"");
    const CIni ini = File("[s]\nflag=" + row.value + "\n");
    EXPECT_EQ(ini.GetBool("s", "flag", 0), row.with_default_0);
    EXPECT_EQ(ini.GetBool("s", "flag", 1), row.with_default_1);
  }
  const CIni ini = File("[s]\n");
  // A missing key and a missing section both fall back to the default.
  EXPECT_EQ(ini.GetBool("s", "absent", 1), 1);
  EXPECT_EQ(ini.GetBool("other", "flag", 0), 0);
}

// Reading stops at the first character that is no digit of the base: "19" in base 8 gives 1, and
// "17" gives 1*8+7 = 15. Text without a number gives 0, and only an empty value gives the default.
// In the last row the leading zeros use up the characters that are read, so 345 is cut off and 12
// remains.
TEST_F(IniTest, IntegersReadAsUnsigned32BitNumbersInTheirBase) {
  const struct {
    std::string value;
    int base;
    std::int32_t expected;  // with the default 42
  } rows[] = {
      {"3", 10, 3},
      {"  12abc", 10, 12},
      {"abc", 10, 0},
      {"", 10, 42},
      {"-1", 10, -1},  // as written by WriteInt
      {"4294967295", 10, -1},
      {"4294967296", 10, -1},  // too large: all bits set
      {"99999999999999999999", 10, -1},
      {"ff", 16, 255},
      {"0x1F", 16, 31},
      {"0x", 16, 0},
      {"17", 8, 15},
      {"19", 8, 1},
      {"101", 2, 5},
      {"19", 7, 19},  // any other base is 10
      {"0000000000000000000000000000000000000000000000000000000000000012345", 10, 12},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("value \"" + row.value + "\" base " + std::to_string(row.base));
    const CIni ini = File("[s]\nn=" + row.value + "\n");
    EXPECT_EQ(ini.GetInt("s", "n", 42, row.base), row.expected);
  }
}

TEST_F(IniTest, WrittenNumbersAndFlagsReadBack) {
  const CIni ini(env_.Path("written.ini"));
  // The lowest value is written as a difference because 2147483648 does not fit a signed 32-bit
  // literal.
  const std::int32_t numbers[] = {0, 3, -1, 2147483647, -2147483647 - 1};
  for (std::int32_t number : numbers) {
    SCOPED_TRACE(number);
    ASSERT_TRUE(ini.WriteInt("s", "n", number, 10));
    EXPECT_EQ(ini.GetString("s", "n"), std::to_string(number));
    EXPECT_EQ(ini.GetInt("s", "n", 42, 10), number);
    // Base 16 is checked by the round trip alone, so the text stored for a negative number is left
    // open.
    ASSERT_TRUE(ini.WriteInt("s", "h", number, 16));
    EXPECT_EQ(ini.GetInt("s", "h", 42, 16), number);
  }
  // A flag is stored as 0 or 1, so the 5 itself is lost.
  ASSERT_TRUE(ini.WriteBool("s", "b", 5));
  EXPECT_EQ(ini.GetString("s", "b"), "1");
  ASSERT_TRUE(ini.WriteBool("s", "b", 0));
  EXPECT_EQ(ini.GetString("s", "b"), "0");
}

TEST_F(IniTest, StringsOfAnyLengthReadWhole) {
  const CIni ini(env_.Path("long.ini"));
  for (std::size_t length : {0u, 1u, 510u, 511u, 512u, 1023u, 1024u, 5000u}) {
    SCOPED_TRACE(length);
    std::string value(length, 'v');
    // The differing last character marks the end of the value. The guard is needed because back()
    // on an empty string is undefined.
    if (length > 0) value.back() = 'z';
    ASSERT_TRUE(ini.WriteString("s", "k", value));
    EXPECT_EQ(ini.GetString("s", "k", "default"), value);
  }
  EXPECT_EQ(ini.GetString("s", "absent", "default"), "default");
  EXPECT_EQ(ini.GetString("s", "absent"), "");
}

TEST_F(IniTest, ArraysSplitTrimAndJoin) {
  const CIni ini = File("[s]\nlist= a ;;\tb\t; ;c d;\n");
  // The value splits into "a ", "", a tabbed b, " ", "c d" and "". Trimming empties the blank
  // piece and empty pieces are dropped, which leaves three; untrimmed, the blank piece stays and
  // four are left.
  EXPECT_THAT(ini.GetArray("s", "list", ';', true), ElementsAre("a", "b", "c d"));
  // The file's own rules have cut the blanks after "=" already.
  EXPECT_THAT(ini.GetArray("s", "list", ';', false), ElementsAre("a ", "\tb\t", " ", "c d"));
  EXPECT_THAT(ini.GetArray("s", "absent", ';', true), IsEmpty());

  ASSERT_TRUE(ini.WriteArray("s", "list", {"a", "b", "c d"}, ';'));
  EXPECT_EQ(ini.GetString("s", "list"), "a;b;c d");
  // An empty list leaves the key in place with an empty value, which is why the default is not
  // returned below.
  ASSERT_TRUE(ini.WriteArray("s", "list", {}, ';'));
  EXPECT_EQ(ini.GetString("s", "list", "default"), "");
}

TEST_F(IniTest, KeyNamesComeInFileOrderEachOnce) {
  std::string big = "[s]\n; a comment=not a key\n  first  = 1\n=no name\nno equals sign\n";
  for (int i = 0; i < 100; ++i) big += "key" + std::to_string(i) + "=some value to make it long\n";
  // "FIRST" repeats "first" in another case and adds no name, while the second [s] section still
  // adds "last".
  big += "FIRST=again\n[other]\nelsewhere=1\n[s]\nlast=2\n";
  const CIni ini = File(big);
  const std::vector<std::string> names = ini.GetKeyNames("s");
  // The count is first, then key0 to key99, then last: 1 + 100 + 1 = 102.
  ASSERT_EQ(names.size(), 102u);
  EXPECT_EQ(names.front(), "first");
  EXPECT_EQ(names[1], "key0");
  EXPECT_EQ(names[100], "key99");
  EXPECT_EQ(names.back(), "last");
  EXPECT_THAT(ini.GetKeyNames("missing"), IsEmpty());
}

TEST_F(IniTest, DeletingKeysAndSections) {
  const CIni ini = File("[s]\na=1\nb=2\n[t]\nc=3\n");
  EXPECT_TRUE(ini.DeleteKey("s", "a"));
  EXPECT_THAT(ini.GetKeyNames("s"), ElementsAre("b"));
  EXPECT_TRUE(ini.DeleteSection("s"));
  EXPECT_THAT(ini.GetKeyNames("s"), IsEmpty());
  EXPECT_EQ(ini.GetString("t", "c"), "3");
}

TEST_F(IniTest, WithoutAPathOrANameReadsGiveDefaultsAndWritesNothing) {
  CIni ini;
  EXPECT_EQ(ini.GetString("s", "k", "default"), "default");
  EXPECT_FALSE(ini.WriteString("s", "k", "v"));
  ini.SetPathName(env_.Path("named.ini"));
  EXPECT_EQ(ini.GetPathName(), env_.Path("named.ini"));
  EXPECT_FALSE(ini.WriteString("", "k", "v"));
  EXPECT_FALSE(ini.WriteString("s", "", "v"));
  EXPECT_EQ(ini.GetString("s", "", "default"), "default");
  ASSERT_TRUE(ini.WriteString("s", "k", ""));  // an empty value is a value
  EXPECT_EQ(ini.GetString("s", "k", "default"), "");
  // An empty path puts the accessor back into its state without a file, so even the key just
  // written reads as its default.
  ini.SetPathName("");
  EXPECT_EQ(ini.GetPathName(), "");
  EXPECT_EQ(ini.GetString("s", "k", "default"), "default");
}

}  // namespace
}  // namespace scrivla::settings
