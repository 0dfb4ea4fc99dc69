#include "document/text_range_checker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/document/page_check_fixture.h"

namespace scrivla::document {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::Dlg;

class TextRangeCheckerTest : public testing::PageCheckFixture {
 protected:
  // The user's answer, noting what the page had selected when the dialog came up.
  void UserSeeing(host::CEmbeddedPage& page, int button,
                  std::optional<std::string> replacement = std::nullopt) {
    User(button, std::move(replacement),
         [this, &page](Dlg&) { selected_.push_back(SelectedIn(*page.TopDocument())); });
  }
  std::vector<std::string> selected_;
};

// Offset positioning over a text area: after each replacement, and at each line break, the
// next word is still selected exactly, and every replacement lands on its word.
TEST_F(TextRangeCheckerTest, OffsetPositioningSelectsAndReplacesExactly) {
  struct Row {
    const char* what;
    const char* text;                       // the text area's content
    std::vector<std::string> replacements;  // Change with each, in order
    const char* result;                     // the text area's text afterwards
  };
  const Row rows[] = {
      {"a longer replacement before a second occurrence", "teh cat teh", {"these", "the"},
       "these cat the"},
      {"a shorter one", "teeh cat teeh", {"a", "b"}, "a cat b"},
      {"the only misspelling on the second line", "Fine\nxyzq", {"quiz"}, "Fine\r\nquiz"},
      {"replacements on both sides of a line break", "teh teh\nteh", {"these", "those", "thy"},
       "these those\r\nthy"},
      {"an empty line between", "teh cat\n\nwrold", {"these", "world"},
       "these cat\r\n\r\nworld"},
      {"three lines", "teh cat\nfine dog\nthe wrold", {"the", "world"},
       "the cat\r\nfine dog\r\nthe world"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto page = Page(std::string("<textarea id=area>") + row.text + "</textarea>");
    ASSERT_NE(page, nullptr);
    shown_.clear();
    selected_.clear();
    for (const std::string& replacement : row.replacements) {
      UserSeeing(*page, Dlg::kChange, replacement);
    }
    ASSERT_TRUE(CheckPage(*page));
    EXPECT_EQ(TextOf(*page->TopDocument(), "area"), row.result);
    // What was selected for the user is the word the dialog asked about.
    EXPECT_EQ(selected_, WordsShown());
    EXPECT_EQ(shown_.size(), row.replacements.size());
  }
  EXPECT_THAT(answerer_->Unexpected(), IsEmpty());
}

TEST_F(TextRangeCheckerTest, AnInputIsCheckedByOffsetsToo) {
  auto page = Page("<input id=field value='teh cat teh'>");
  UserSeeing(*page, Dlg::kChange, "these");
  UserSeeing(*page, Dlg::kIgnore);
  ASSERT_TRUE(CheckPage(*page));
  EXPECT_EQ(TextOf(*page->TopDocument(), "field"), "these cat teh");
  EXPECT_THAT(selected_, ElementsAre("teh", "teh"));
}

// Change All: the later occurrences come back from the engine as automatic changes, which are
// written without a dialog, without scrolling to them and without selecting them.
TEST_F(TextRangeCheckerTest, ChangeAllReplacesLaterOccurrencesWithoutAsking) {
  auto page = Page("<textarea id=area>teh cat teh\nand teh</textarea>");
  UserSeeing(*page, Dlg::kChangeAll, "the");
  ASSERT_TRUE(CheckPage(*page));
  EXPECT_EQ(TextOf(*page->TopDocument(), "area"), "the cat the\r\nand the");
  EXPECT_THAT(answerer_->DialogsRun(), ElementsAre("validator"));
  EXPECT_EQ(page->ScrolledIntoView(), std::vector<std::u16string>{u"teh"});
  EXPECT_THAT(answerer_->Unexpected(), IsEmpty());
}

TEST_F(TextRangeCheckerTest, AnEmptyReplacementLeavesTheWord) {
  auto page = Page("<textarea id=area>teh cat</textarea>");
  UserSeeing(*page, Dlg::kChange, "");  // Change is off in the dialog; the word stays anyway
  ASSERT_TRUE(CheckPage(*page));
  EXPECT_EQ(TextOf(*page->TopDocument(), "area"), "teh cat");
  EXPECT_TRUE(page->ChangedFiles().empty());
}

// Search positioning: the whole-word search comes first, so a word that also occurs inside an
// earlier longer word ("teh" in "tehran", a word of the user's dictionary) is found where it
// stands alone.
TEST_F(TextRangeCheckerTest, SearchPositioningFindsTheWholeWordFirst) {
  env_.WriteFile("appdata/Scrivla/CUSTOM.DIC", "tehran\r\n");
  Start();
  auto page = Page("<div id=region contenteditable=true>tehran then teh</div>");
  UserSeeing(*page, Dlg::kChange, "the");
  ASSERT_TRUE(CheckPage(*page));
  EXPECT_THAT(WordsShown(), ElementsAre("teh"));
  EXPECT_THAT(selected_, ElementsAre("teh"));
  EXPECT_EQ(TextOf(*page->TopDocument(), "region"), "tehran then the");
}

TEST_F(TextRangeCheckerTest, SearchPositioningAfterReplacementsAndLineBreaks) {
  auto page = Page(
      "<div id=region contenteditable=true>teh cat teh<br>the wrold and teh</div>");
  UserSeeing(*page, Dlg::kChange, "these");
  UserSeeing(*page, Dlg::kIgnore);
  UserSeeing(*page, Dlg::kChange, "world");
  UserSeeing(*page, Dlg::kChange, "tea");
  ASSERT_TRUE(CheckPage(*page));
  EXPECT_THAT(selected_, ElementsAre("teh", "teh", "wrold", "teh"));
  EXPECT_EQ(TextOf(*page->TopDocument(), "region"), "these cat teh\r\nthe world and tea");
}

// Options, then OK, in the middle of a text: the text is checked again from its start, as it
// now reads (the word changed before is not asked again, the one ignored once is).
TEST_F(TextRangeCheckerTest, OptionsThenOkChecksTheTextAgainFromItsStart) {
  struct Row {
    const char* what;
    const char* body;
  };
  const Row rows[] = {
      {"a text area (offsets)", "<textarea id=t>teh wrold freind</textarea>"},
      {"an editable division (searched, then by offsets)",
       "<div id=t contenteditable=true>teh wrold freind</div>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    shown_.clear();
    auto page = Page(row.body);
    UserSeeing(*page, Dlg::kChange, "the");
    UserSeeing(*page, Dlg::kIgnore);
    UserSeeing(*page, Dlg::kOptions);
    Sheet(platform::IDOK);
    UserSeeing(*page, Dlg::kChange, "world");  // asked again after the restart
    UserSeeing(*page, Dlg::kChange, "friend");
    ASSERT_TRUE(CheckPage(*page));
    EXPECT_THAT(WordsShown(), ElementsAre("teh", "wrold", "freind", "wrold", "freind"));
    EXPECT_EQ(TextOf(*page->TopDocument(), "t"), "the world friend");
    EXPECT_EQ(answerer_->Pending(), 0u);
  }
  EXPECT_THAT(answerer_->Unexpected(), IsEmpty());
}

TEST_F(TextRangeCheckerTest, OptionsThenCancelAsksAboutTheSameWordAgain) {
  auto page = Page("<textarea id=t>teh wrold</textarea>");
  UserSeeing(*page, Dlg::kOptions);
  Sheet(platform::IDCANCEL);
  UserSeeing(*page, Dlg::kChange, "the");
  UserSeeing(*page, Dlg::kChange, "world");
  ASSERT_TRUE(CheckPage(*page));
  EXPECT_THAT(WordsShown(), ElementsAre("teh", "teh", "wrold"));
  EXPECT_EQ(TextOf(*page->TopDocument(), "t"), "the world");
}

TEST_F(TextRangeCheckerTest, CancelStopsTheTextAndKeepsWhatWasWritten) {
  auto page = Page("<textarea id=t>teh wrold freind</textarea>");
  UserSeeing(*page, Dlg::kChange, "the");
  UserSeeing(*page, Dlg::kCancel);
  EXPECT_FALSE(CheckPage(*page));
  EXPECT_THAT(WordsShown(), ElementsAre("teh", "wrold"));
  EXPECT_EQ(TextOf(*page->TopDocument(), "t"), "the wrold freind");
}

}  // namespace
}  // namespace scrivla::document
