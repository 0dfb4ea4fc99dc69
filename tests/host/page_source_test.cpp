/*
 * Checks how a page file's bytes become the UTF-8 text the parser reads, and how edits return to
 * the file. FromFile picks the encoding or refuses the file with an error; Apply writes splices,
 * whose offsets count bytes of the parser's text, in the file's own encoding. For a document held
 * in an attribute, MapToHoldingSource first turns splices of the inner text into splices of the
 * source that holds it.
 */
#include "host/embedded/page_source.h"

#include <gtest/gtest.h>

namespace scrivla::host {
namespace {

TEST(CPageSourceTest, ReadsEachEncodingAndWritesItBackUnchanged) {
  struct Row {
    const char* name;
    std::string bytes;
    CPageSource::Charset charset;
    std::string parse;  // the text the parser reads
  };
  // The parser's text can hold less than the file: the byte order mark is gone, the lone surrogate
  // D800 reads as U+FFFD, and the odd last byte "!" is dropped. A page declared ISO-8859-1 is read
  // as windows-1252, so byte 80 is the euro sign. The explicit lengths keep the NUL bytes of
  // UTF-16 in the strings.
  const Row rows[] = {
      {"UTF-8", "<p>\xC3\xA9\xFF</p>", CPageSource::Charset::Utf8, "<p>\xC3\xA9\xFF</p>"},
      {"UTF-8 with a mark", "\xEF\xBB\xBF<p>x</p>", CPageSource::Charset::Utf8, "<p>x</p>"},
      {"declared UTF-8", "<meta charset=utf-8><p>x", CPageSource::Charset::Utf8,
       "<meta charset=utf-8><p>x"},
      {"windows-1252",
       "<meta http-equiv=Content-Type content='text/html; charset=ISO-8859-1'>\xE9\x80",
       CPageSource::Charset::Windows1252,
       "<meta http-equiv=Content-Type content='text/html; "
       "charset=ISO-8859-1'>\xC3\xA9\xE2\x82\xAC"},
      {"UTF-16LE with a lone surrogate and an odd last byte",
       std::string("\xFF\xFE<\0p\0\x00\xD8>\0!", 11), CPageSource::Charset::Utf16LE,
       "<p\xEF\xBF\xBD>"},
      {"UTF-16BE", std::string("\xFE\xFF\0<\0p\xD8\x3D\xDE\x00\0>", 12),
       CPageSource::Charset::Utf16BE, "<p\xF0\x9F\x98\x80>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CPageSource source;
    std::string error;
    ASSERT_TRUE(CPageSource::FromFile("/x/page.html", row.bytes, source, error)) << error;
    EXPECT_EQ(source.charset(), row.charset);
    EXPECT_EQ(source.parse(), row.parse);
    // With no splices the original bytes must come back, including those that can't be rebuilt
    // from the parser's text.
    EXPECT_EQ(source.Apply({}), row.bytes);
  }
}

TEST(CPageSourceTest, SplicesAreWrittenInTheFilesEncoding) {
  CPageSource source;
  std::string error;
  ASSERT_TRUE(
      CPageSource::FromFile("/x/p.html", "<meta charset=cp1252><p>\xE9t\xE9</p>", source, error));
  // Parse buffer: "<meta charset=cp1252><p>" is 24 bytes, then é (2 bytes) t é.
  const std::string written = source.Apply({{26, 27, U"\u20ac\u65e5"}});
  // The t at 26 in the parser's text is byte 25 of the file, where é takes one byte. The euro sign
  // has a windows-1252 byte, 80; U+65E5 has none and is written as the decimal reference 26085.
  EXPECT_EQ(written, "<meta charset=cp1252><p>\xE9\x80&#26085;\xE9</p>");
  EXPECT_EQ(source.LineOf(3), 1u);
}

TEST(CPageSourceTest, RefusesWhatIsNotAPage) {
  CPageSource source;
  std::string error;
  EXPECT_FALSE(CPageSource::FromFile("/x/a.bin", std::string("<p>\n\0", 5), source, error));
  EXPECT_EQ(error, "/x/a.bin:2: not an HTML page: the file holds binary data (a NUL byte)");
  EXPECT_FALSE(CPageSource::FromFile("/x/a.txt", "a < b", source, error));
  EXPECT_NE(error.find("no markup"), std::string::npos);
  EXPECT_FALSE(CPageSource::FromFile("/x/k.html", "<meta charset=koi8-r>", source, error));
  EXPECT_NE(error.find("\"koi8-r\""), std::string::npos);
  // An empty file is accepted, although it has no markup either.
  EXPECT_TRUE(CPageSource::FromFile("/x/empty.html", "", source, error));
}

TEST(CPageSourceTest, SplicesOfAnAttributesDocumentMapToTheAttribute) {
  // The attribute value as written: "&lt;p&gt;caf&eacute; x&NotEqualTilde;y" at offset 50.
  const std::string value = "&lt;p&gt;caf&eacute; x&NotEqualTilde;y";
  const std::vector<DecodedChar> units = DecodeHtml(value, 50, DecodeMode::Attribute);
  std::string inner;
  for (const DecodedChar& u : units) AppendUtf8(inner, u.cp);
  ASSERT_EQ(inner, "<p>caf\xC3\xA9 x\xE2\x89\x82\xCC\xB8y");
  // Replace "caf\u00e9" (inner bytes 3..8) by "a\"b".
  std::vector<Splice> mapped =
      MapToHoldingSource({{3, 8, U"a\"b"}}, units, 50, EscapeContext::DoubleQuoted);
  ASSERT_EQ(mapped.size(), 1u);
  // Inner byte 3 is the c after "&lt;p&gt;", nine bytes into the value, so 50 + 9; the end lies
  // after the eight bytes of &eacute;, at 50 + 20. The new quote is escaped because the value
  // stands in double quotes.
  EXPECT_EQ(mapped[0].begin, 59u);
  EXPECT_EQ(mapped[0].end, 70u);
  EXPECT_EQ(mapped[0].text, U"a&quot;b");
  // A cut between the two code points of one reference takes in the whole reference.
  const std::size_t half = inner.find("\xCC\xB8");
  mapped = MapToHoldingSource(
      {{static_cast<std::uint32_t>(half), static_cast<std::uint32_t>(half + 2), U""}}, units, 50,
      EscapeContext::DoubleQuoted);
  ASSERT_EQ(mapped.size(), 1u);
  EXPECT_EQ(mapped[0].begin, 72u);
  EXPECT_EQ(mapped[0].end, 87u);
  // The splice removes only U+0338, but the reference at 72 to 87 can't be halved, so its other
  // code point is written out in its place.
  EXPECT_EQ(mapped[0].text, U"\u2242");
}

}  // namespace
}  // namespace scrivla::host
