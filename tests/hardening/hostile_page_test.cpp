// Pages built to exhaust the embedded host: a hundred thousand elements, elements nested a
// hundred thousand deep, frames nested a thousand deep and frames in a cycle, a 50 MB text area,
// and NULs, lone surrogates and invalid UTF-8 in text and attributes. Each must load (or be
// refused with a reason), show what it should, take a correction, and write back nothing but
// that correction.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/hardening/fault_support.h"
#include "tests/host/page_test_support.h"

namespace scrivla::host::testing {
namespace {

using document::kFindMatchCase;
using document::kUnitCharacter;
using scrivla::testing::TestEnvironment;

// The body's text range.
std::shared_ptr<IHostTextRange> BodyRange(CEmbeddedPage& page) {
  auto body = page.TopDocument()->get_body();
  if (!body || !body->QueryBodyElement()) return nullptr;
  return body->QueryBodyElement()->createTextRange();
}

// Replaces the first `from` in `range`'s text with `to`; true when it was found and changed.
bool Correct(IHostTextRange& range, const std::u16string& from, const std::u16string& to) {
  return range.findText(from, 0, kFindMatchCase) && range.put_text(to);
}

// The file's bytes with the first `from` replaced by `to`.
std::string Replaced(std::string bytes, const std::string& from, const std::string& to) {
  const std::size_t at = bytes.find(from);
  if (at != std::string::npos) bytes.replace(at, from.size(), to);
  return bytes;
}

class HostilePageTest : public ::testing::Test {
 protected:
  // Writes the page, loads it, corrects `from` to `to` in the body (or in `element_id`'s own
  // text), saves, and expects the file to hold exactly the original with that one change.
  void ExpectOneCorrectionWritten(const std::string& html, const std::string& from,
                                  const std::string& to, const std::string& element_id = "") {
    auto page = LoadPage(env_, "page.html", html);
    ASSERT_NE(page, nullptr);
    std::shared_ptr<IHostTextRange> range;
    if (element_id.empty()) {
      range = BodyRange(*page);
    } else {
      auto element = FindById(*page->TopDocument(), element_id);
      ASSERT_NE(element, nullptr);
      range = RangeOver(*page->TopDocument(), *element);
    }
    ASSERT_NE(range, nullptr);
    ASSERT_TRUE(Correct(*range, U(from), U(to)));
    const SaveReport report = page->Save();
    EXPECT_TRUE(report.ok()) << (report.errors.empty() ? "" : report.errors[0]);
    const std::string written = ReadFile(env_.Path("page.html"));
    EXPECT_EQ(written.size(), html.size() - from.size() + to.size());
    EXPECT_TRUE(written == Replaced(html, from, to)) << "only the correction changed";
  }

  TestEnvironment env_;
};

TEST_F(HostilePageTest, AHundredThousandElementsAreAllListedAndOnlyTheCorrectionIsWritten) {
  std::string html = "<!doctype html><body>";
  for (int i = 0; i < 100000; ++i) html += "<span>w" + std::to_string(i % 10) + "</span> ";
  html += "<p>the last one is teh</p></body>";
  auto page = LoadPage(env_, "page.html", html);
  ASSERT_NE(page, nullptr);
  auto children = page->TopDocument()->get_body()->get_children();
  ASSERT_NE(children, nullptr);
  EXPECT_EQ(children->get_length(), 100001);
  ExpectOneCorrectionWritten(html, "teh", "the");
}

TEST_F(HostilePageTest, ElementsNestedAHundredThousandDeepAreWalkedAndOnlyTheCorrectionIsWritten) {
  constexpr int kDepth = 100000;
  std::string html = "<!doctype html><body>";
  for (int i = 0; i < kDepth; ++i) html += "<span>";
  html += "deep teh";
  for (int i = 0; i < kDepth; ++i) html += "</span>";
  html += "</body>";
  auto page = LoadPage(env_, "page.html", html);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(S(BodyRange(*page)->get_text()), "deep teh");
  // Down the tree through the host interface, one level at a time.
  std::shared_ptr<IHostElement> element = page->TopDocument()->get_body();
  int depth = 0;
  for (;;) {
    auto children = element->get_children();
    if (!children || children->get_length().value_or(0) == 0) break;
    element = children->item(0);
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);
  ExpectOneCorrectionWritten(html, "teh", "the");
}

TEST_F(HostilePageTest, FramesNestedAThousandDeepStopAtTheLimitAndChangeNothing) {
  constexpr int kFrames = 1000;
  for (int i = 0; i < kFrames; ++i) {
    env_.WriteFile("f" + std::to_string(i) + ".html",
                   "<body><textarea>level " + std::to_string(i) + "</textarea><iframe src=\"f" +
                       std::to_string(i + 1) + ".html\"></iframe></body>");
  }
  EmbeddedPageOptions options = QuietOptions();
  std::string error;
  auto page = CEmbeddedPage::Load(env_.Path("f0.html"), options, &error);
  ASSERT_NE(page, nullptr) << error;
  // The frames go as deep as the limit, and the one below it is cut off with a note.
  int depth = 0;
  std::shared_ptr<IHostDocument> document = page->TopDocument();
  while (document) {
    auto objects = document->EnumObjects(document::kEnumEmbeddings);
    if (!objects || objects->empty() || !(*objects)[0]->QueryBrowser()) break;
    document = (*objects)[0]->QueryBrowser()->get_Document();
    // A frame that was loaded shows its text area; the one cut off is an empty document.
    if (document && document->get_body() && document->get_body()->get_children() &&
        document->get_body()->get_children()->get_length().value_or(0) > 0) {
      ++depth;
    } else {
      break;
    }
  }
  EXPECT_EQ(depth, options.max_frame_depth);
  EXPECT_FALSE(page->Notes().empty());
  EXPECT_TRUE(page->ChangedFiles().empty());
  const SaveReport report = page->Save();
  EXPECT_TRUE(report.ok());
  EXPECT_TRUE(report.written.empty());
}

TEST_F(HostilePageTest, FramesInACycleAreCutOffAndChangeNothing) {
  env_.WriteFile("a.html", "<body><p>alpha</p><iframe src=\"b.html\"></iframe></body>");
  env_.WriteFile("b.html",
                 "<body><p>beta</p><iframe src=\"./a.html\"></iframe>"
                 "<iframe src=\"../" +
                     std::string("x/../b.html") + "\"></iframe></body>");
  std::string error;
  auto page = CEmbeddedPage::Load(env_.Path("a.html"), QuietOptions(), &error);
  ASSERT_NE(page, nullptr) << error;
  ASSERT_GE(page->Notes().size(), 1u);
  bool cycle_noted = false;
  for (const EmbeddedNote& note : page->Notes()) cycle_noted = cycle_noted || note.line > 0;
  EXPECT_TRUE(cycle_noted);
  EXPECT_TRUE(page->Save().written.empty());
  EXPECT_EQ(ReadFile(env_.Path("a.html")),
            "<body><p>alpha</p><iframe src=\"b.html\"></iframe></body>");
}

TEST_F(HostilePageTest, AFiftyMegabyteTextAreaTakesACorrectionAndOnlyItIsWritten) {
  std::string text;
  text.reserve(50u << 20);
  while (text.size() < (25u << 20)) text += "word ";
  text += "teh ";
  while (text.size() < (50u << 20)) text += "word ";
  const std::string html = "<body><textarea id=\"big\">" + text + "</textarea></body>";
  ExpectOneCorrectionWritten(html, "teh", "the", "big");
}

TEST_F(HostilePageTest, NulsLoneSurrogatesAndInvalidUtf8ShowAsReplacementsAndKeepTheirBytes) {
  // A file with a NUL byte is binary: refused, with the path in the reason.
  {
    const std::string path = env_.WriteFile("nul.html", std::string("<body>a\0b</body>", 16));
    std::string error;
    EXPECT_EQ(CEmbeddedPage::Load(path, QuietOptions(), &error), nullptr);
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
  // References to NUL and to lone surrogates, and invalid UTF-8, in text and attributes: shown
  // as U+FFFD; a correction elsewhere leaves every one of their bytes as it was.
  const std::string html =
      "<body><p title=\"n&#0;l &#xD800; \xC3\x28\">x&#0;y &#xDC00; bad\xFF\xFE"
      "\xED\xA0\x80 teh</p><input id=\"in\" value=\"v&#0;\xF0\x28\x8C\x28\"></body>";
  {
    auto page = LoadPage(env_, "page.html", html);
    ASSERT_NE(page, nullptr);
    const std::string text = S(BodyRange(*page)->get_text());
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_NE(text.find("\xEF\xBF\xBD"), std::string::npos) << text;
    auto paragraph = page->TopDocument()->get_body()->get_children()->item(0);
    const auto title = paragraph->getAttribute(u"title", 0);
    ASSERT_TRUE(title && title->AsString());
    for (char16_t unit : *title->AsString()) {
      EXPECT_TRUE(unit != 0 && (unit < 0xD800 || unit > 0xDFFF))
          << "unit " << static_cast<int>(unit);
    }
    auto input = FindById(*page->TopDocument(), "in");
    ASSERT_NE(input, nullptr);
    const std::string value = S(RangeOver(*page->TopDocument(), *input)->get_text());
    EXPECT_EQ(value.find('\0'), std::string::npos);
  }
  ExpectOneCorrectionWritten(html, "teh", "the");

  // A lone surrogate from the caller is written as U+FFFD.
  auto page = LoadPage(env_, "page.html", "<body><p>one teh</p></body>");
  ASSERT_NE(page, nullptr);
  auto range = BodyRange(*page);
  ASSERT_TRUE(Correct(*range, u"teh", std::u16string(1, char16_t(0xD800))));
  ASSERT_TRUE(page->Save().ok());
  EXPECT_EQ(ReadFile(env_.Path("page.html")), "<body><p>one \xEF\xBF\xBD</p></body>");
}

// The page's Save killed at each of its file-system calls in turn: the page file holds its old
// bytes or the corrected ones, never a mix.
TEST_F(HostilePageTest, KilledInTheMiddleOfSaveLeavesThePageWhole) {
  std::string html = "<!doctype html><body><p>one teh</p><textarea>two";
  for (int i = 0; i < 2000; ++i) html += " line " + std::to_string(i) + "\n";
  html += "</textarea></body>";
  const std::string path = env_.WriteFile("page.html", html);
  const std::string corrected = Replaced(html, "teh", "the");
  const auto work = [&] {
    std::string error;
    auto page = CEmbeddedPage::Load(path, QuietOptions(), &error);
    if (!page || !Correct(*BodyRange(*page), u"teh", u"the")) _exit(3);
    page->Save();
  };
  std::string why;
  if (!hardening::CanTrace(&why)) GTEST_SKIP() << why;
  int kills = 0;
  for (int nth = 1; nth < 2000; ++nth) {
    env_.WriteFile("page.html", html);
    const hardening::ChildEnd end =
        hardening::RunAndKillAtCall(work, hardening::FileSystemCalls(), nth, &why);
    ASSERT_NE(end, hardening::ChildEnd::Failed) << why;
    const std::string now = ReadFile(path);
    EXPECT_TRUE(now == html || now == corrected) << "killed at call " << nth;
    if (end == hardening::ChildEnd::Finished) {
      EXPECT_EQ(now, corrected);
      break;
    }
    ++kills;
  }
  EXPECT_GT(kills, 3);
}

}  // namespace
}  // namespace scrivla::host::testing
