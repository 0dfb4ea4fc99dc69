/*
 * Checks conversions among a single-byte code page, UTF-16, UTF-8 and the locale's codeset, along
 * with case mapping, Unicode composition and the way back from composed text to its source. The
 * single-byte functions take no page argument; they follow the current page, so a test selects a
 * page first and converts afterwards. The TextTest fixture restores that page, while the
 * ComposedTextTest cases select none. Table-driven tests put the row's name or value in a trace,
 * so a failure tells which row broke. The last test uses child processes because it needs a page
 * that has not been chosen yet.
 */
#include "platform/text.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/terminal.h"

namespace scrivla::platform {
namespace {

// Every test starts and ends in the default code page.
class TextTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SetCodePage(1252)); }
  // Runs even when an ASSERT has left the test body early, so a row that fails under 1253, say,
  // does not pass its page on to the next test.
  void TearDown() override { SetCodePage(1252); }
};

// Takes unsigned char because a braced list of char would reject 0xC9 as narrowing where char is
// signed. Listing bytes one by one also avoids hex escapes, which swallow any hex digit that
// follows them.
std::string Bytes(std::initializer_list<unsigned char> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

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
    // Fatal on purpose: if the page were refused, the comparison would run under the previous
    // row's page and report a misleading difference.
    ASSERT_TRUE(SetCodePage(row.code_page));
    EXPECT_EQ(Utf16ToAnsi(row.utf16), row.ansi);
  }
}

// The length is kept even for bytes the page leaves undefined, since each becomes one U+FFFD: the
// six bytes of the 1252 row give six units. The null-byte row passes its length of 3 explicitly,
// because construction from a bare literal would stop at the null.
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
    // Fatal because the loop below indexes wide by byte value and relies on unit n having come
    // from byte n.
    ASSERT_EQ(wide.size(), all.size());
    std::string back = Utf16ToAnsi(wide);
    // Counting matters because the loop alone would also pass if every byte above 0x7F came back
    // as U+FFFD and then '?'. That would leave a count of 128.
    int defined = 0;
    for (int byte = 0; byte < 256; ++byte) {
      // U+FFFD marks a byte without a character in this page. It has no byte to return to, so the
      // way back gives '?'.
      if (wide[byte] == u'\uFFFD') {
        EXPECT_EQ(back[byte], '?') << "byte " << byte;
      } else {
        ++defined;
        EXPECT_EQ(static_cast<unsigned char>(back[byte]), byte) << "byte " << byte;
      }
    }
    // A table that failed to load would leave only ASCII.
    EXPECT_GT(defined, 220);
  }
}

// Replacement goes byte by byte, not once per broken sequence: E2 82 before 'z' gives two U+FFFD,
// and F4 90 80 80 gives four. Compare the valid F0 9F 98 80, which is one character and so a
// single '?' in 1252. The letter after a bad byte is 'z' because 'b' would be read as part of the
// hex escape.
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
  // The pair must be joined into one code point before encoding, giving four bytes; encoding each
  // half by itself would give two invalid three-byte sequences.
  EXPECT_EQ(Utf16ToUtf8(u"caf\u00E9 \U0001F600"), "caf\xC3\xA9 \xF0\x9F\x98\x80");
  // EF BF BD is U+FFFD in UTF-8, so a lone surrogate costs one replacement character and the text
  // around it stays.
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
    // Starting from a non-empty string shows that the functions append and leave what is already
    // there.
    std::string utf8 = "x";
    std::u16string utf16 = u"x";
    AppendUtf8(utf8, row.code_point);
    AppendUtf16(utf16, row.code_point);
    EXPECT_EQ(utf8, "x" + row.utf8);
    EXPECT_EQ(utf16, u"x" + row.utf16);
  }
}

TEST_F(TextTest, AnsiToUtf8FollowsTheCodePage) {
  // Goes through the page's characters: 0xE9 becomes C3 A9, 0x80 is the euro sign and becomes E2
  // 82 AC, and 0x81, undefined in 1252, becomes U+FFFD.
  EXPECT_EQ(AnsiToUtf8(Bytes({'a', 0xE9, 0x80, 0x81})), "a\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD");
  ASSERT_TRUE(SetCodePage(1251));
  EXPECT_EQ(AnsiToUtf8(Bytes({0xC6})), "\xD0\x96");
}

// A case change happens only if the result is a single character with a byte in the same page;
// otherwise the byte stays. Thus 0xFF rises to 0x9F in 1252, where U+0178 has a place, but stays
// 0xFF in Latin-1, which lacks it.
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
    // The result is cast back to unsigned char because, where char is signed, 0xE9 would compare
    // as -23.
    EXPECT_EQ(static_cast<unsigned char>(AnsiToLower(static_cast<char>(row.byte))), row.lower);
    EXPECT_EQ(static_cast<unsigned char>(AnsiToUpper(static_cast<char>(row.byte))), row.upper);
  }
}

// The default code page is compiled in; the C library's converter and its Unicode locale are
// what it must agree with, byte for byte: the character, and the lower and upper case.
TEST_F(TextTest, TheBuiltInDefaultCodePageIsTheCLibrarys) {
  // The LE form is named so that no byte order mark is written ahead of the character; the output
  // is then read directly as a char32_t, which takes a little-endian machine.
  iconv_t converter = iconv_open("UTF-32LE", "CP1252");
  // NOLINTNEXTLINE(performance-no-int-to-ptr): (iconv_t)-1 is iconv_open's failure
  ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
  // A separate locale object is handed to the case functions, so the process's own locale stays as
  // it was.
  locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  ASSERT_NE(unicode, static_cast<locale_t>(nullptr));
  // The byte of a character in the page, -1 for none.
  auto byte_of = [](char32_t cp) {
    // The cast keeps 16 bits, so cp must fit in one UTF-16 unit. The lookup uses the current page,
    // which SetUp has made 1252. A '?' means there is no byte, unless '?' itself was asked for.
    const std::string ansi = Utf16ToAnsi(std::u16string(1, static_cast<char16_t>(cp)));
    return ansi == "?" && cp != '?' ? -1 : static_cast<unsigned char>(ansi[0]);
  };
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    char in_buffer[1] = {static_cast<char>(byte)};
    char32_t out_buffer[2] = {};
    char* in = in_buffer;
    std::size_t in_left = 1;
    char* out = reinterpret_cast<char*>(out_buffer);
    std::size_t out_left = sizeof out_buffer;
    // Null arguments return the converter to its initial state, so a byte that failed cannot
    // affect the next one.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // iconv returns 0 for a clean conversion and (size_t)-1 for a byte the page does not define.
    // It also advances the pointers and counts, which is why they are set up afresh for each byte.
    const bool defined = iconv(converter, &in, &in_left, &out, &out_left) == 0;
    const std::u16string ours = AnsiToUtf16(std::string(1, static_cast<char>(byte)));
    ASSERT_EQ(ours.size(), 1u);
    if (!defined) {
      EXPECT_EQ(ours[0], u'\uFFFD');
      EXPECT_EQ(static_cast<unsigned char>(AnsiToLower(static_cast<char>(byte))), byte);
      EXPECT_EQ(static_cast<unsigned char>(AnsiToUpper(static_cast<char>(byte))), byte);
      continue;
    }
    const char32_t cp = out_buffer[0];
    EXPECT_EQ(static_cast<char32_t>(ours[0]), cp);
    const int lower = byte_of(static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), unicode)));
    const int upper = byte_of(static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), unicode)));
    // When the other case has no byte in the page, the byte itself is expected. The micro sign
    // 0xB5 is such a case: its upper case is U+039C, which 1252 lacks.
    EXPECT_EQ(static_cast<unsigned char>(AnsiToLower(static_cast<char>(byte))),
              lower >= 0 ? lower : byte);
    EXPECT_EQ(static_cast<unsigned char>(AnsiToUpper(static_cast<char>(byte))),
              upper >= 0 ? upper : byte);
  }
  freelocale(unicode);
  iconv_close(converter);
}

// A terminal in a Latin-1 locale (named only: the machine need not have it) gets its letters
// converted; ASCII text, which is the same in every codeset, passes as it is.
TEST_F(TextTest, TerminalTextFollowsTheLocaleOnlyWhereItDiffers) {
  const char* saved = std::getenv("LC_ALL");
  // Copied because setenv may invalidate the string getenv returned. From here on, saved is only
  // tested for null, to tell an unset variable from an empty one.
  const std::string before = saved != nullptr ? saved : "";
  // LC_ALL outranks LC_CTYPE and LANG, so setting it decides the codeset whatever the machine's
  // own settings are.
  setenv("LC_ALL", "xx_XX.ISO-8859-1", 1);
  EXPECT_EQ(Utf8ToLocale("caf\xC3\xA9 2"), "caf\xE9 2");
  EXPECT_EQ(LocaleToUtf8("caf\xE9"), "caf\xC3\xA9");
  EXPECT_EQ(Utf8ToLocale("0 unknown words"), "0 unknown words");
  // Changing the locale between calls also requires that the codeset of the earlier calls is not
  // kept.
  setenv("LC_ALL", "xx_XX.UTF-8", 1);
  EXPECT_EQ(Utf8ToLocale("caf\xC3\xA9"), "caf\xC3\xA9");
  if (saved != nullptr) {
    setenv("LC_ALL", before.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

TEST_F(TextTest, ComparesWithoutCaseAsUnsignedBytes) {
  EXPECT_EQ(AnsiToLower(Bytes({'C', 'A', 'F', 0xC9})), Bytes({'c', 'a', 'f', 0xE9}));
  EXPECT_TRUE(AnsiEqualNoCase(Bytes({'C', 'A', 'F', 0xC9}), Bytes({'c', 'a', 'f', 0xE9})));
  // These two bytes lie 0x10 apart, not 0x20 as ASCII letters do, so equality here needs the
  // page's case table.
  EXPECT_TRUE(AnsiEqualNoCase(Bytes({0x8A}), Bytes({0x9A})));
  EXPECT_FALSE(AnsiEqualNoCase("abc", "abd"));
  EXPECT_LT(AnsiCompareNoCase("ABC", "abd"), 0);
  EXPECT_GT(AnsiCompareNoCase("b", "A"), 0);
  // A byte above 0x7F sorts after ASCII: the comparison is unsigned.
  EXPECT_GT(AnsiCompareNoCase(Bytes({0xE9}), "z"), 0);
  // When one text is a prefix of the other, the shorter sorts first.
  EXPECT_LT(AnsiCompareNoCase("ab", "abc"), 0);
  EXPECT_GT(AnsiCompareNoCase("abc", "AB"), 0);
}

TEST_F(TextTest, SetCodePageRefusesUnsupportedNumbers) {
  // The list includes the direct neighbours of the accepted numbers: 1249 and 1259 around 1250 to
  // 1258, and 28592 after 28591. A refusal must leave the page SetUp chose in force.
  for (int code_page : {0, 437, 850, 65001, 1249, 1259, 28592}) {
    SCOPED_TRACE(code_page);
    EXPECT_FALSE(SetCodePage(code_page));
    EXPECT_EQ(CodePage(), 1252);
  }
  EXPECT_TRUE(SetCodePage(28591));
  EXPECT_EQ(CodePage(), 28591);
}

// --- Unicode text of a check ---

TEST(ComposedTextTest, ComposesAndMapsEachByteBackToTheSource) {
  struct Row {
    const char* name;
    std::u16string source;
    std::string composed;
    // A word of the composed text: its bytes [first, end), and where the source has it.
    std::size_t first, end;
    // Source positions count UTF-16 units while composed positions count UTF-8 bytes. In the
    // Hangul row, two units compose into one three-byte syllable, so bytes 0 to 3 map to units 0
    // to 2.
    std::size_t source_first, source_end;
  };
  const Row rows[] = {
      {"composed already", u"caf\u00e9 x", "caf\u00e9 x", 0, 5, 0, 4},
      {"a decomposed accent", u"e\u0301clair x", "\u00e9clair x", 0, 7, 0, 7},
      {"after a decomposed word", u"cafe\u0301 teh", "caf\u00e9 teh", 6, 9, 6, 9},
      {"two marks in canonical order", u"a\u0328\u0301b", "\u0105\u0301b", 0, 4, 0, 3},
      {"marks reordered", u"q\u0301\u0323x", "q\u0323\u0301x", 0, 5, 0, 3},
      {"a ligature stays", u"\ufb01nance", "\ufb01nance", 0, 8, 0, 6},
      {"Hangul jamo compose", u"\u1100\u1161 a", "\uac00 a", 0, 3, 0, 2},
      {"a surrogate pair", u"\U0001F600 teh", "\U0001F600 teh", 5, 8, 2, 5},
      {"a lone surrogate", std::u16string(u"\xD800 teh", 5), "\ufffd teh", 4, 7, 2, 5},
      {"CR LF are two", u"a\r\nteh", "a\r\nteh", 3, 6, 3, 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CComposedText text(row.source);
    EXPECT_EQ(text.utf8(), row.composed);
    EXPECT_EQ(text.SourceStart(row.first), row.source_first);
    EXPECT_EQ(text.SourceEnd(row.end), row.source_end);
    // The ends are valid positions too: the offset just past the last byte maps to the end of the
    // source, and an end of 0 maps to 0.
    EXPECT_EQ(text.SourceStart(text.utf8().size()), text.SourceSize());
    EXPECT_EQ(text.SourceEnd(0), 0u);
  }
  // A byte inside a piece belongs to the whole piece: a word never cuts a character in two.
  const CComposedText text(u"xe\u0301y");
  // The composed bytes are x at 0, the accented e at 1 and 2, and y at 3. Offset 2 is therefore
  // inside the accented letter: a start moves back to unit 1 and an end moves on to unit 3, past
  // the combining mark. SourceText then returns the source's own decomposed spelling.
  EXPECT_EQ(text.SourceStart(2), 1u);
  EXPECT_EQ(text.SourceEnd(2), 3u);
  EXPECT_EQ(text.SourceText(1, 3), "e\u0301");
}

// Kind and word membership are separate questions: U+2163 is kOther yet belongs to a word, and so
// does a combining mark. The titlecase U+01C5 counts as a capital and folds to U+01C6.
TEST(ComposedTextTest, CategoriesCaseAndCountsAreUnicodes) {
  const struct {
    char32_t c;
    CharKind kind;
    bool word;
    char32_t folded;
  } rows[] = {
      {U'a', CharKind::kLetter, true, U'a'},       {U'Q', CharKind::kCapital, true, U'q'},
      {0x0141, CharKind::kCapital, true, 0x0142},  {0x0416, CharKind::kCapital, true, 0x0436},
      {0x03A3, CharKind::kCapital, true, 0x03C3},  {0x01C5, CharKind::kCapital, true, 0x01C6},
      {0x05D0, CharKind::kLetter, true, 0x05D0},   {0x0301, CharKind::kMark, true, 0x0301},
      {0x0663, CharKind::kDigit, true, 0x0663},    {0x2163, CharKind::kOther, true, 0x2173},
      {U'-', CharKind::kOther, false, U'-'},       {0x2019, CharKind::kOther, false, 0x2019},
      {0x1F600, CharKind::kOther, false, 0x1F600}, {0xFFFD, CharKind::kOther, false, 0xFFFD},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<unsigned>(row.c));
    EXPECT_EQ(KindOf(row.c), row.kind);
    EXPECT_EQ(IsWordCharacter(row.c), row.word);
    EXPECT_EQ(FoldCase(row.c), row.folded);
  }
  EXPECT_EQ(Utf8ToLower("\u00c9COLE \u0141\u00d3D\u0179 \u0391\u0398"),
            "\u00e9cole \u0142\u00f3d\u017a \u03b1\u03b8");
  EXPECT_EQ(Utf8ToNfc("e\u0301 a\xFF"), "\u00e9 a\ufffd");
  // Counts code points, not visible characters: e, the combining accent, the emoji and the bad
  // byte make 4. In the UTF-16 line a pair counts once and a lone surrogate once, so four units
  // make 3.
  EXPECT_EQ(CodePointCount(std::string("e\u0301\U0001F600\xFF")), 4u);
  EXPECT_EQ(CodePointCount(std::u16string(u"e\U0001F600\xD800", 4)), 3u);
}

// The environment is read at first use, so each case runs in a fresh process.
TEST(TextCodePageFromEnvironment, IsReadAtFirstUse) {
  // This style runs the test binary anew for each child; a plain fork would inherit a page that
  // the parent had already settled on.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    const char* value;
    int expected;
  } rows[] = {{"1251", 1251}, {"28591", 28591}, {"437", 1252}, {"12x", 1252}, {"", 1252}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    // The variable is set inside the child, before its first CodePage call, so the parent's
    // environment is untouched. The exit status alone carries the verdict back: 0 when the page
    // matches, 1 when it does not.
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
