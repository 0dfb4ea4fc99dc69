/*
 * Checks the conversions between the ANSI code page, UTF-16 and UTF-8, together with case mapping
 * and caseless comparison. The tests are mainly tables of inputs and exact outputs, run after
 * selecting the code page the row names. That page is shared by the whole process and silently
 * decides the result of the ANSI functions, so the fixture sets 1252 around each test. Input that
 * cannot be represented is expected to become '?' in ANSI and U+FFFD in Unicode, without
 * disturbing its neighbours.
 */
#include "platform/text.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace scrivla::platform {
namespace {

// Every test starts and ends in the default code page.
class TextTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SetCodePage(1252)); }
  void TearDown() override { SetCodePage(1252); }
};

// Taking unsigned char lets a row write 0xC9 directly; in a braced list of char that would be a
// narrowing error where char is signed.
std::string Bytes(std::initializer_list<unsigned char> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The count follows code points, not UTF-16 units: x, U+1F600, y are four units but give the three
// bytes "x?y". A surrogate without its partner also costs one '?', and the character after it is
// kept.
TEST_F(TextTest, Utf16ToAnsiGivesOneBytePerCodePoint) {
  struct Row {
    const char* what;
    int code_page;
    std::u16string utf16;
    std::string ansi;
  } rows[] = {
      {"ASCII passes", 1252, u"word 42", "word 42"},
      {"Latin-1 letter", 1252, u"\u00C9t\u00E9", Bytes({0xC9, 't', 0xE9})},
      {"euro sign lives at 0x80 in 1252", 1252, u"\u20AC", Bytes({0x80})},
      {"S caron at 0x8A in 1252", 1252, u"\u0160", Bytes({0x8A})},
      {"a letter 1252 lacks", 1252, u"a\u0100b", "a?b"},
      {"a pair is one character", 1252, u"x\U0001F600y", "x?y"},
      {"a lone lead surrogate", 1252, u"x\xD800y", "x?y"},
      {"a lone trail surrogate", 1252, u"\xDC00", "?"},
      {"lead surrogate at the end", 1252, u"x\xD83D", "x?"},
      {"Cyrillic in 1251", 1251, u"\u0416\u0436", Bytes({0xC6, 0xE6})},
      {"Cyrillic is foreign to 1252", 1252, u"\u0416", "?"},
      {"Greek in 1253", 1253, u"\u03A9", Bytes({0xD9})},
      {"euro sign is foreign to Latin-1", 28591, u"\u20AC", "?"},
      {"C1 control in Latin-1", 28591, u"\u0080", Bytes({0x80})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(SetCodePage(row.code_page));
    EXPECT_EQ(Utf16ToAnsi(row.utf16), row.ansi);
  }
}

// An undefined byte still yields a unit, U+FFFD, so positions in both strings correspond. The row
// with the null byte gives its length, 3, because a plain literal would end at the null.
TEST_F(TextTest, AnsiToUtf16GivesOneUnitPerByte) {
  struct Row {
    const char* what;
    int code_page;
    std::string ansi;
    std::u16string utf16;
  } rows[] = {
      {"Latin-1 letters", 1252, Bytes({0xC9, 0xDF}), u"\u00C9\u00DF"},
      {"euro sign", 1252, Bytes({0x80}), u"\u20AC"},
      {"undefined bytes of 1252", 1252, Bytes({0x81, 'a', 0x8D, 0x8F, 0x90, 0x9D}),
       u"\uFFFDa\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"Cyrillic", 1251, Bytes({0xC6}), u"\u0416"},
      {"undefined in 1253", 1253, Bytes({0xAA}), u"\uFFFD"},
      {"every byte defined in Latin-1", 28591, Bytes({0x81, 0xFF}), u"\u0081\u00FF"},
      {"a null byte is a character", 1252, std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(SetCodePage(row.code_page));
    EXPECT_EQ(AnsiToUtf16(row.ansi), row.utf16);
  }
}

TEST_F(TextTest, EveryDefinedByteOfEveryCodePageSurvivesTheRoundTrip) {
  for (int code_page : {1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 28591}) {
    SCOPED_TRACE(code_page);
    ASSERT_TRUE(SetCodePage(code_page));
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
    std::u16string wide = AnsiToUtf16(all);
    // Fatal on a mismatch, since the loop below uses the byte value as an index into both results.
    ASSERT_EQ(wide.size(), all.size());
    std::string back = Utf16ToAnsi(wide);
    // ASCII alone would count 128, while 1252 with its five undefined bytes reaches 251, so the
    // limit of 220 separates a loaded table from a missing one.
    int defined = 0;
    for (int byte = 0; byte < 256; ++byte) {
      // An undefined byte does not come back: 0x81 in 1252 turns into U+FFFD, which no code page
      // holds, and so ends as '?'.
      if (wide[byte] == u'\uFFFD') {
        EXPECT_EQ(back[byte], '?') << "byte " << byte;
      } else {
        ++defined;
        // Without the cast a signed char holding 0xE9 would compare as -23 instead of 233.
        EXPECT_EQ(static_cast<unsigned char>(back[byte]), byte) << "byte " << byte;
      }
    }
    // A table that failed to load would leave only ASCII.
    EXPECT_GT(defined, 220);
  }
}

// A broken sequence costs one replacement per byte and does not swallow what follows: E2 82 before
// "z" gives two replacements and then the z. A valid character that 1252 lacks is different: the
// four bytes of U+1F600 become a single '?'.
TEST_F(TextTest, Utf8ConversionsReplaceEachBadByte) {
  struct Row {
    const char* what;
    std::string utf8;
    std::u16string utf16;
    std::string ansi;  // in 1252
  } rows[] = {
      {"ASCII", "abc", u"abc", "abc"},
      {"two-byte letter", "caf\xC3\xA9", u"caf\u00E9", Bytes({'c', 'a', 'f', 0xE9})},
      {"euro sign", "\xE2\x82\xAC", u"\u20AC", Bytes({0x80})},
      {"four bytes make a pair", "\xF0\x9F\x98\x80", u"\U0001F600", "?"},
      {"stray continuation byte", "a\x80z", u"a\uFFFDz", "a?z"},
      {"byte never used", "a\xFFz", u"a\uFFFDz", "a?z"},
      {"truncated sequence: each byte", "a\xE2\x82z", u"a\uFFFD\uFFFDz", "a??z"},
      {"truncated at the end", "a\xE2", u"a\uFFFD", "a?"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD", "??"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", "???"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", "????"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(Utf8ToUtf16(row.utf8), row.utf16);
    EXPECT_EQ(Utf8ToAnsi(row.utf8), row.ansi);
  }
}

TEST_F(TextTest, Utf16ToUtf8ReplacesLoneSurrogatesAndKeepsPairs) {
  EXPECT_EQ(Utf16ToUtf8(u"caf\u00E9 \U0001F600"), "caf\xC3\xA9 \xF0\x9F\x98\x80");
  // EF BF BD is U+FFFD in UTF-8. The letter after the escape has to be one that is not a
  // hexadecimal digit, or it would be read as part of the number; z ends \xD800.
  EXPECT_EQ(Utf16ToUtf8(u"a\xD800z"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(Utf16ToUtf8(u"\xDFFF"), "\xEF\xBF\xBD");
}

TEST_F(TextTest, AppendingACodePointReplacesWhatNoEncodingCanHold) {
  struct Row {
    char32_t code_point;
    std::string utf8;
    std::u16string utf16;
  } rows[] = {
      {U'A', "A", u"A"},
      {0xE9, "\xC3\xA9", u"\u00E9"},
      {0x20AC, "\xE2\x82\xAC", u"\u20AC"},
      {0x1F600, "\xF0\x9F\x98\x80", u"\U0001F600"},
      {0xD800, "\xEF\xBF\xBD", u"\uFFFD"},    // a surrogate
      {0x110000, "\xEF\xBF\xBD", u"\uFFFD"},  // past the last code point
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<unsigned long>(row.code_point));
    // Both strings start with a character, so a function that overwrote instead of appending would
    // fail.
    std::string utf8 = "x";
    std::u16string utf16 = u"x";
    AppendUtf8(utf8, row.code_point);
    AppendUtf16(utf16, row.code_point);
    EXPECT_EQ(utf8, "x" + row.utf8);
    EXPECT_EQ(utf16, u"x" + row.utf16);
  }
}

TEST_F(TextTest, AnsiToUtf8FollowsTheCodePage) {
  // Covers four cases in one string: 'a' stays one byte, 0xE9 becomes two, 0x80 is the euro sign
  // and takes three, and the undefined 0x81 becomes U+FFFD.
  EXPECT_EQ(AnsiToUtf8(Bytes({'a', 0xE9, 0x80, 0x81})), "a\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD");
  ASSERT_TRUE(SetCodePage(1251));
  EXPECT_EQ(AnsiToUtf8(Bytes({0xC6})), "\xD0\x96");
}

// A byte changes only if its counterpart exists in the same page; otherwise it is returned as it
// is. The capital of 0xFF is at 0x9F in 1252, but Latin-1 has no place for it, so there 0xFF stays
// 0xFF.
TEST_F(TextTest, CaseFollowsTheCodePage) {
  struct Row {
    const char* what;
    int code_page;
    unsigned char byte;
    unsigned char lower;
    unsigned char upper;
  } rows[] = {
      {"ASCII letter", 1252, 'Q', 'q', 'Q'},
      {"E acute", 1252, 0xC9, 0xE9, 0xC9},
      {"e acute", 1252, 0xE9, 0xE9, 0xC9},
      {"S caron", 1252, 0x8A, 0x9A, 0x8A},
      {"y diaeresis raises to 0x9F", 1252, 0xFF, 0xFF, 0x9F},
      {"sharp s has no single upper", 1252, 0xDF, 0xDF, 0xDF},
      {"digit", 1252, '7', '7', '7'},
      {"undefined byte", 1252, 0x81, 0x81, 0x81},
      {"multiplication sign", 1252, 0xD7, 0xD7, 0xD7},
      {"y diaeresis in Latin-1 has no upper", 28591, 0xFF, 0xFF, 0xFF},
      {"Cyrillic Zhe", 1251, 0xC6, 0xE6, 0xC6},
      {"Cyrillic Io", 1251, 0xA8, 0xB8, 0xA8},
      {"Greek Omega", 1253, 0xD9, 0xF9, 0xD9},
      {"L caron in 1250", 1250, 0xBC, 0xBE, 0xBC},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(SetCodePage(row.code_page));
    EXPECT_EQ(static_cast<unsigned char>(AnsiToLower(static_cast<char>(row.byte))), row.lower);
    EXPECT_EQ(static_cast<unsigned char>(AnsiToUpper(static_cast<char>(row.byte))), row.upper);
  }
}

TEST_F(TextTest, ComparesWithoutCaseAsUnsignedBytes) {
  EXPECT_EQ(AnsiToLower(Bytes({'C', 'A', 'F', 0xC9})), Bytes({'c', 'a', 'f', 0xE9}));
  EXPECT_TRUE(AnsiEqualNoCase(Bytes({'C', 'A', 'F', 0xC9}), Bytes({'c', 'a', 'f', 0xE9})));
  EXPECT_TRUE(AnsiEqualNoCase(Bytes({0x8A}), Bytes({0x9A})));
  EXPECT_FALSE(AnsiEqualNoCase("abc", "abd"));
  EXPECT_LT(AnsiCompareNoCase("ABC", "abd"), 0);
  EXPECT_GT(AnsiCompareNoCase("b", "A"), 0);
  // A byte above 0x7F sorts after ASCII: the comparison is unsigned.
  EXPECT_GT(AnsiCompareNoCase(Bytes({0xE9}), "z"), 0);
  // When one string is the beginning of the other, the shorter sorts first, whatever the case of
  // the letters.
  EXPECT_LT(AnsiCompareNoCase("ab", "abc"), 0);
  EXPECT_GT(AnsiCompareNoCase("abc", "AB"), 0);
}

TEST_F(TextTest, SetCodePageRefusesUnsupportedNumbers) {
  for (int code_page : {0, 437, 850, 65001, 1249, 1259, 28592}) {
    SCOPED_TRACE(code_page);
    EXPECT_FALSE(SetCodePage(code_page));
    // A refused number must leave the current page as it was. The list includes 1249, 1259 and
    // 28592, which lie just outside the accepted values.
    EXPECT_EQ(CodePage(), 1252);
  }
  EXPECT_TRUE(SetCodePage(28591));
  EXPECT_EQ(CodePage(), 28591);
}

// The environment is read at first use, so each case runs in a fresh process.
TEST(TextCodePageFromEnvironment, IsReadAtFirstUse) {
  // In this style the child runs the test binary anew. A merely forked child would inherit a code
  // page that the parent had already settled on.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    const char* value;
    int expected;
  } rows[] = {{"1251", 1251}, {"28591", 28591}, {"437", 1252}, {"12x", 1252}, {"", 1252}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    // The child reports through its exit code, 0 for a match. An unsupported number, trailing text
    // and an empty value are all expected to leave 1252.
    EXPECT_EXIT(
        {
          setenv("SCRIVLA_CODEPAGE", row.value, 1);
          std::exit(CodePage() == row.expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace scrivla::platform
