/*
 * Checks the path from HTML source to text and back. DecodeHtml turns source bytes into characters
 * that carry their begin and end in the source, counted from a base offset the caller passes.
 * AlignDecoded then fits those characters to the text a parser produced, so that a character on
 * the page can be traced to its bytes, or is locked when it can't. EscapeFor goes the other way,
 * and its result must decode to the text it was given.
 */
#include "host/embedded/html_text.h"

#include <gtest/gtest.h>

namespace scrivla::host {
namespace {

// Keeps the code points alone, so a row compares text without regard to spans or locks.
std::string Utf8(const std::vector<DecodedChar>& chars) {
  std::string out;
  for (const DecodedChar& c : chars) AppendUtf8(out, c.cp);
  return out;
}

TEST(HtmlTextTest, DecodesAsTheParserReads) {
  struct Row {
    const char* name;
    std::string source;
    DecodeMode mode;
    std::string text;
  };
  // Some literals are split because a hex escape takes in every hex digit after it: "\xA9"
  // followed directly by "2" would be one escape. In the invalid UTF-8 row, E2 82 is one cut-off
  // sequence and gives one U+FFFD, while ED can't be followed by A0, so ED A0 80 gives three; C0
  // AF gives two and F0 9F one.
  const Row rows[] = {
      {"named reference", "a&amp;b", DecodeMode::Text, "a&b"},
      {"legacy reference in text", "&ampc &copy2", DecodeMode::Text,
       "&c \xC2\xA9"
       "2"},
      {"legacy reference in an attribute", "&ampc &amp=x &amp;c", DecodeMode::Attribute,
       "&ampc &amp=x &c"},
      {"numeric references", "&#x41;&#65&#x10FFFF;", DecodeMode::Text, "AA\xF4\x8F\xBF\xBF"},
      {"numeric references out of range", "&#0;&#xD800;&#x110000;", DecodeMode::Text,
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"windows-1252 numbers", "&#128;&#150;", DecodeMode::Text, "\xE2\x82\xAC\xE2\x80\x93"},
      {"not references", "&#; &#x; & &nosuch; &", DecodeMode::Text, "&#; &#x; & &nosuch; &"},
      {"no references in plain mode", "&amp;", DecodeMode::Plain, "&amp;"},
      {"line breaks", "a\r\nb\rc\nd", DecodeMode::Text, "a\nb\nc\nd"},
      {"NUL", std::string("a\0b", 3), DecodeMode::Text,
       "a\xEF\xBF\xBD"
       "b"},
      {"invalid UTF-8, one U+FFFD per bad subsequence",
       "\xE2\x82"
       "a\xED\xA0\x80"
       "b\xC0\xAF\xF0\x9F",
       DecodeMode::Text,
       "\xEF\xBF\xBD"
       "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
       "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"controls and noncharacters as they stand", "\x01\x0B\x7F\xC2\x85\xEF\xB7\x90\t\x0C",
       DecodeMode::Text, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\t\x0C"},
      {"controls by reference", "&#1;&#x7F;", DecodeMode::Text, "\x01\x7F"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Utf8(DecodeHtml(row.source, 0, row.mode)), row.text);
  }
}

TEST(HtmlTextTest, EveryCharacterKnowsItsSourceSpan) {
  const std::vector<DecodedChar> chars =
      DecodeHtml("x&eacute;\r\n\xF0\x9F\x98\x80", 100, DecodeMode::Text);
  // The spans follow on from base 100: x takes 100 to 101, the eight bytes of &eacute; end at 109,
  // CR LF at 111, and the four-byte character at 115.
  ASSERT_EQ(chars.size(), 4u);
  EXPECT_EQ(chars[1].cp, U'\u00e9');
  EXPECT_EQ(chars[1].begin, 101u);
  EXPECT_EQ(chars[1].end, 109u);
  EXPECT_EQ(chars[2].begin, 109u);  // CR LF: one line feed over two bytes
  EXPECT_EQ(chars[2].end, 111u);
  EXPECT_EQ(chars[3].end, 115u);
  // A reference that expands to two code points cannot be changed one half at a time.
  const std::vector<DecodedChar> two = DecodeHtml("&NotEqualTilde;", 0, DecodeMode::Text);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_TRUE(two[0].locked && two[1].locked);
}

TEST(HtmlTextTest, AlignmentPassesOverMarkupTheParserDropped) {
  const std::vector<DecodedChar> ours = DecodeHtml("a</x>b\0c", 10, DecodeMode::Text);
  const std::vector<DecodedChar> aligned = AlignDecoded(ours, U"abc");
  ASSERT_EQ(aligned.size(), 3u);
  EXPECT_EQ(aligned[0].begin, 10u);
  // The five bytes of "a</x>" are passed over, so b begins at 10 + 5.
  EXPECT_EQ(aligned[1].begin, 15u);
  EXPECT_FALSE(aligned[1].locked);
  // A character the parser made that our reading lacks is shown but locked.
  const std::vector<DecodedChar> extra = AlignDecoded(ours, U"abcd");
  ASSERT_EQ(extra.size(), 4u);
  EXPECT_TRUE(extra[3].locked);
}

TEST(HtmlTextTest, AlignmentOfCharacterDataNeverTakesMarkupForText) {
  // An ignored tag (quotes may hold ">"), a comment and "</>" are markup; "<" before anything
  // else, or written as a reference, is text.
  const std::string source = "a<head title='>'><\xFF <!--<-->&lt;i</>";
  // The "<" of "<head" at 1 would fit the second expected character, so matching by character
  // alone would go wrong there. Passing over the 16-byte tag leads to the real "<" at 17, and
  // passing over the comment at 20 to 28 leads to &lt;.
  const std::vector<DecodedChar> aligned =
      AlignDecoded(DecodeHtml(source, 0, DecodeMode::Text), U"a<\uFFFD <i", true);
  ASSERT_EQ(aligned.size(), 6u);
  const std::uint32_t begins[] = {0, 17, 18, 19, 28, 32};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(aligned[i].begin, begins[i]);
    EXPECT_FALSE(aligned[i].locked);
  }
}

TEST(HtmlTextTest, EscapedTextReadsBackUnchanged) {
  struct Row {
    EscapeContext context;
    DecodeMode mode;
  };
  // Each context is paired with the mode in which its place in a page is read, since references
  // follow different rules in text and in attributes.
  const Row rows[] = {{EscapeContext::PreformattedText, DecodeMode::Text},
                      {EscapeContext::TextArea, DecodeMode::Text},
                      {EscapeContext::DoubleQuoted, DecodeMode::Attribute},
                      {EscapeContext::SingleQuoted, DecodeMode::Attribute},
                      {EscapeContext::Unquoted, DecodeMode::Attribute}};
  // The closing "&amp;" is five literal characters here; if its ampersand were left unescaped, it
  // would read back as a single "&".
  const std::u32string text = U"<b> & \"it's\" =`x`\n\u00e9&amp;";
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.context));
    std::string source;
    for (char32_t c : EscapeFor(text, row.context, U"\n")) AppendUtf8(source, c);
    std::u32string back;
    for (const DecodedChar& c : DecodeHtml(source, 0, row.mode)) back.push_back(c.cp);
    EXPECT_EQ(back, text) << source;
    // Reading back alone wouldn't show this: DecodeHtml is handed the bare value, whereas in a tag
    // a space or ">" would end an unquoted value early.
    if (row.context == EscapeContext::Unquoted) {
      EXPECT_EQ(source.find_first_of(" \"'=<>`\n"), std::string::npos) << source;
    }
  }
  // Text stands apart from the rows above because its line feed becomes a <br> tag, and the CR LF
  // passed as line end doesn't appear in the result.
  std::u32string br = EscapeFor(U"a\nb<", EscapeContext::Text, U"\r\n");
  EXPECT_EQ(br, U"a<br>b&lt;");
}

}  // namespace
}  // namespace scrivla::host
