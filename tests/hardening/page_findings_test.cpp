// Regression tests of what the embedded page fuzz target found. Each runs the smallest page
// that shows the finding.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/host/page_test_support.h"

namespace scrivla::host::testing {
namespace {

// The body text of a page held in memory.
std::string BodyText(CEmbeddedPage& page) {
  auto body = page.TopDocument()->get_body();
  if (!body || !body->QueryBodyElement()) return "<no body>";
  return S(body->QueryBodyElement()->createTextRange()->get_text());
}

// Replaces `length` characters at `start` of the body text with `text`; then the page's new
// source, loaded again, must show the same body text as the page does now.
void ExpectCorrectionSurvivesReload(const std::string& html, long start, long length,
                                    const std::u16string& text) {
  auto page = CEmbeddedPage::LoadHtml(html, "/nonexistent", QuietOptions());
  ASSERT_NE(page, nullptr);
  auto range = page->TopDocument()->get_body()->QueryBodyElement()->createTextRange();
  range->move(document::kUnitCharacter, start);
  range->moveEnd(document::kUnitCharacter, length);
  ASSERT_TRUE(range->put_text(text));
  const std::string live = BodyText(*page);
  const std::optional<std::string> source = page->CurrentSource(*page->TopDocument());
  ASSERT_TRUE(source.has_value());
  auto again = CEmbeddedPage::LoadHtml(*source, "/nonexistent", QuietOptions());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(BodyText(*again), live) << "written source: " << *source;
}

// Found by embedded_page_fuzz: a page that is one comment without its end has an empty body
// that the parser made up; text put into it was appended to the file, inside the comment, and
// did not show when the page was read again.
TEST(EmbeddedPageFindings, TextPutIntoAnImpliedBodyShowsAfterReload) {
  ExpectCorrectionSurvivesReload("<!-- a comment without its end <body>text</body>\n", 0, 0,
                                 u"word");
}

// Found by embedded_page_fuzz: after a control character (U+0001) and an invalid UTF-8 byte,
// the characters of the body text were mapped to the wrong bytes of the file: correcting the
// second character wrote the correction into the next invalid sequence instead.
TEST(EmbeddedPageFindings, CorrectionAfterAControlCharacterLandsInPlace) {
  ExpectCorrectionSurvivesReload("<body>\x01\x98 x \xff\xff y</body>", 1, 1, u"Q");
}

// Found by embedded_page_fuzz: text put into an empty inline element that follows a block
// (through a range moved onto that element) showed on the block's line in the page, but on a
// line of its own once the page was read again: the live text lacked the line break that the
// file has.
TEST(EmbeddedPageFindings, TextPutIntoAnEmptyElementAfterABlockShowsItsLineBreak) {
  auto page =
      CEmbeddedPage::LoadHtml("<body><p>A</p><i></i></body>", "/nonexistent", QuietOptions());
  ASSERT_NE(page, nullptr);
  auto body = page->TopDocument()->get_body();
  auto italic = body->get_children()->item(1);
  ASSERT_NE(italic, nullptr);
  auto range = body->QueryBodyElement()->createTextRange();
  ASSERT_TRUE(range->moveToElementText(*italic));
  ASSERT_TRUE(range->put_text(u"B"));
  auto again = CEmbeddedPage::LoadHtml(*page->CurrentSource(*page->TopDocument()), "/nonexistent",
                                       QuietOptions());
  EXPECT_EQ(BodyText(*again), "A\r\nB");
  EXPECT_EQ(BodyText(*page), BodyText(*again));
}

// Found by embedded_page_fuzz: a "<" that is text in the file only because a ">" follows it
// ("a<>b") became the start of a tag when a correction replaced the ">" with a letter: the
// written file read "a<Qb", and everything after the "<" vanished from the page.
TEST(EmbeddedPageFindings, CorrectionAfterALiteralLessThanSignStaysText) {
  ExpectCorrectionSurvivesReload("<body>a<>b</body>", 2, 1, u"Q");
}

// Found by embedded_page_fuzz: in body text that runs across a tag the parser ignores (a
// <head> inside the body) and holds a "<" and an invalid UTF-8 byte after it, the characters
// were mapped to the wrong bytes of the file: new text after the "<" went into the ignored tag
// ("a<Qhead>").
TEST(EmbeddedPageFindings, CorrectionAfterAnIgnoredTagLandsInPlace) {
  ExpectCorrectionSurvivesReload("<body>a<head><\xff b</body>", 2, 0, u"Q");
}

// Found by embedded_page_fuzz: a correction in an <xmp> whose text starts with a line feed
// wrote that line feed twice, as for <pre> and text areas; but the parser drops the first line
// feed only after <pre>, <listing> and <textarea>, so the page read again showed one more line.
TEST(EmbeddedPageFindings, CorrectionInAnXmpKeepsItsFirstLineFeedOnce) {
  for (const char* html : {"<body><xmp>\nab cd</xmp></body>", "<body><pre>\n\nab cd</pre></body>",
                           "<body><listing>\n\nab cd</listing></body>"}) {
    SCOPED_TRACE(html);
    ExpectCorrectionSurvivesReload(html, 4, 2, u"X");
  }
}

// Found by embedded_page_fuzz: a page loaded from memory may hold NUL bytes (a file with one is
// refused); the parser drops them from the text, and a correction then spliced the source at
// the wrong places: "<body>a\0b cd</body>" with its text replaced by "Q" was written as
// "<body>Q\0</body>\0", the rest of the file shifted. Such a page should be refused like the
// file, or its corrections land in place.
TEST(EmbeddedPageFindings, APageInMemoryWithNulsIsRefusedOrCorrectedInPlace) {
  constexpr char kHtml[] = "<body>a\0b cd</body>";
  const std::string html(kHtml, sizeof kHtml - 1);  // the NUL inside, not the terminator
  auto page = CEmbeddedPage::LoadHtml(html, "/nonexistent", QuietOptions());
  if (page == nullptr) return;  // refused, as a file with a NUL is
  auto range = page->TopDocument()->get_body()->QueryBodyElement()->createTextRange();
  ASSERT_TRUE(range->put_text(u"Q"));
  const std::string source = *page->CurrentSource(*page->TopDocument());
  EXPECT_EQ(source.substr(source.size() - 7), "</body>") << "the end of the file stays the end";
  auto again = CEmbeddedPage::LoadHtml(source, "/nonexistent", QuietOptions());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(BodyText(*again), "Q");
}

}  // namespace
}  // namespace scrivla::host::testing
