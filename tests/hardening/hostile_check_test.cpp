// Whole checks (the walker, the session, the real engine, a scripted user) over the hostile
// pages: each check finishes, asks about exactly the one unknown word planted in the page,
// writes the user's correction into its field, and the saved file differs from the original
// in that word only.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/document/page_check_fixture.h"

namespace scrivla::hardening {
namespace {

using testing::Dlg;

std::string Replaced(std::string bytes, const std::string& from, const std::string& to) {
  const std::size_t at = bytes.find(from);
  if (at != std::string::npos) bytes.replace(at, from.size(), to);
  return bytes;
}

class HostileCheckTest : public testing::PageCheckFixture {
 protected:
  // Checks `html` (written as page.html) with the user changing the one unknown word
  // "zorpword" to "word"; the file must then hold the original with that change only.
  void ExpectOneWordAskedAndCorrected(const std::string& html) {
    auto page = host::testing::LoadPage(env_, "page.html", html);
    ASSERT_NE(page, nullptr);
    User(Dlg::kChange, "word");
    EXPECT_TRUE(CheckPage(*page));
    EXPECT_EQ(WordsShown(), std::vector<std::string>{"zorpword"});
    EXPECT_TRUE(answerer_->Unexpected().empty()) << Describe(answerer_->Boxes());
    ASSERT_TRUE(page->Save().ok());
    EXPECT_TRUE(host::testing::ReadFile(env_.Path("page.html")) ==
                Replaced(html, "zorpword", "word"));
  }
};

TEST_F(HostileCheckTest, AHundredThousandElementsAskTheOneUnknownWordAndChangeOnlyIt) {
  std::string html = "<!doctype html><body>";
  for (int i = 0; i < 100000; ++i) html += "<span>a</span><b></b>";
  html += "<textarea>one zorpword two</textarea></body>";
  ExpectOneWordAskedAndCorrected(html);
}

TEST_F(HostileCheckTest, ElementsNestedAHundredThousandDeepAskTheOneUnknownWordAndChangeOnlyIt) {
  std::string html = "<!doctype html><body>";
  for (int i = 0; i < 100000; ++i) html += "<span>";
  html += "<textarea>zorpword</textarea>";
  for (int i = 0; i < 100000; ++i) html += "</span>";
  html += "</body>";
  ExpectOneWordAskedAndCorrected(html);
}

TEST_F(HostileCheckTest, AFiftyMegabyteTextAreaAsksTheOneUnknownWordAndChangesOnlyIt) {
  std::string text;
  text.reserve(50u << 20);
  while (text.size() < (25u << 20)) text += "word ";
  text += "zorpword\n";
  while (text.size() < (50u << 20)) text += "word ";
  ExpectOneWordAskedAndCorrected("<body><textarea>" + text + "</textarea></body>");
}

TEST_F(HostileCheckTest, FramesNestedAThousandDeepAndInACycleAskTheOneUnknownWordAndStayUnwritten) {
  for (int i = 0; i < 1000; ++i) {
    env_.WriteFile("f" + std::to_string(i) + ".html",
                   "<body><input value=\"word\"><iframe src=\"f" + std::to_string(i + 1) +
                       ".html\"></iframe><iframe src=\"page.html\"></iframe></body>");
  }
  ExpectOneWordAskedAndCorrected(
      "<body><iframe src=\"f0.html\"></iframe><textarea>zorpword</textarea></body>");
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(host::testing::ReadFile(env_.Path("f" + std::to_string(i) + ".html")),
              "<body><input value=\"word\"><iframe src=\"f" + std::to_string(i + 1) +
                  ".html\"></iframe><iframe src=\"page.html\"></iframe></body>");
  }
}

}  // namespace
}  // namespace scrivla::hardening
