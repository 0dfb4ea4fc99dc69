#include "document/text_range_checker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/document/page_check_fixture.h"

namespace scrivla::document {
namespace {

using testing::Dlg;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class TextRangeCheckerTest : public testing::PageCheckFixture {
 protected:
  // The user's answer, noting what the page had selected when the dialog came up.
  void UserSeeing(host::CEmbeddedPage& page, int button,
                  const std::optional<std::string>& replacement = std::nullopt) {
    User(button, replacement,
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
      {"a longer replacement before a second occurrence",
       "teh cat teh",
       {"these", "the"},
       "these cat the"},
      {"a shorter one", "teeh cat teeh", {"a", "b"}, "a cat b"},
      {"the only misspelling on the second line", "Fine\nxyzq", {"quiz"}, "Fine\r\nquiz"},
      {"replacements on both sides of a line break",
       "teh teh\nteh",
       {"these", "those", "thy"},
       "these those\r\nthy"},
      {"an empty line between", "teh cat\n\nwrold", {"these", "world"}, "these cat\r\n\r\nworld"},
      {"three lines",
       "teh cat\nfine dog\nthe wrold",
       {"the", "world"},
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
  auto page = Page("<div id=region contenteditable=true>teh cat teh<br>the wrold and teh</div>");
  UserSeeing(*page, Dlg::kChange, "these");
  UserSeeing(*page, Dlg::kIgnore);
  UserSeeing(*page, Dlg::kChange, "world");
  UserSeeing(*page, Dlg::kChange, "tea");
  ASSERT_TRUE(CheckPage(*page));
  EXPECT_THAT(selected_, ElementsAre("teh", "teh", "wrold", "teh"));
  EXPECT_EQ(TextOf(*page->TopDocument(), "region"), "these cat teh\r\nthe world and tea");
}

// Search positioning reaches every word of a region, whatever line it is on: after long clean
// lines, after lines with no word or only markup, after corrections that change lengths, in
// words that inline tags split, in editable divisions (whose lines are <br>, <div> or <p>) and
// in design-mode documents.
TEST_F(TextRangeCheckerTest, SearchPositioningFindsEveryWordOnEveryLine) {
  const std::string clean =
      "Every word of this long line is spelled right, and it goes on and on for a while, "
      "so that the words of the lines below lie far beyond its length.";
  std::string long_clean;
  for (int i = 0; i < 8; ++i) long_clean += (i > 0 ? " " : "") + clean;
  struct Row {
    const char* what;
    std::string page;                       // a body, or a whole document
    std::vector<std::string> replacements;  // Change with each, in order ("" leaves the word)
    std::vector<std::string> asked;         // the words asked about, in order
    std::string result;                     // the text of the element "r" afterwards
  };
  const Row rows[] = {
      {"a misspelling on the second <br> line",
       "<div id=r contenteditable=true>Good people.<br>It jumpd high.</div>",
       {"jumped"},
       {"jumpd"},
       "Good people.\r\nIt jumped high."},
      {"<div> lines after a long clean line",
       "<div id=r contenteditable=true><div>" + long_clean +
           "</div><div>Fine.</div><div>the wrold is teh best</div></div>",
       {"world", "the"},
       {"wrold", "teh"},
       long_clean + "\r\nFine.\r\nthe world is the best"},
      {"<p> lines, corrections longer and shorter than their words",
       "<div id=r contenteditable=true><p>teh cat teh</p><p>" + clean +
           "</p><p>freind and recieve</p><p>wrold</p></div>",
       {"these", "", "friend", "receive", "world"},
       {"teh", "teh", "freind", "recieve", "wrold"},
       "these cat teh\r\n" + clean + "\r\nfriend and receive\r\nworld"},
      {"lines without words, and lines of markup only",
       "<div id=r contenteditable=true>Fine words.<br><br><b></b><br><div><span></span></div>"
       "<div><img src=x.png></div>fine<br>wrold</div>",
       {"world"},
       {"wrold"},
       "Fine words.\r\n\r\n\r\nfine\r\nworld"},
      {"words split by inline tags",
       "<div id=r contenteditable=true>The qu<b>ick</b> fox<br>jum<i>pd</i> over teh dog</div>",
       {"jumped", "the"},
       {"jumpd", "teh"},
       "The quick fox\r\njumped over the dog"},
      {"a design-mode document whose third paragraph holds the misspelling",
       "<!doctype html><html><head><meta name=designmode content=on></head><body id=r><p>" +
           long_clean + "</p><p>Clean.</p><p>It was teh end.</p></body></html>",
       {"the"},
       {"teh"},
       long_clean + "\r\nClean.\r\nIt was the end."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto page = Page(row.page);
    ASSERT_NE(page, nullptr);
    shown_.clear();
    selected_.clear();
    for (const std::string& replacement : row.replacements) {
      UserSeeing(*page, replacement.empty() ? Dlg::kIgnore : Dlg::kChange, replacement);
    }
    ASSERT_TRUE(CheckPage(*page));
    EXPECT_EQ(WordsShown(), row.asked);
    EXPECT_EQ(selected_, row.asked);  // each word was selected exactly as it was asked about
    EXPECT_EQ(TextOf(*page->TopDocument(), "r"), row.result);
    EXPECT_EQ(answerer_->Pending(), 0u);
  }
  EXPECT_THAT(answerer_->Unexpected(), IsEmpty());
}

// A user who leaves every word alone, counting the questions.
struct IgnoringUser : platform::ModalAnswerer {
  int ShowMessageBox(const platform::MessageBoxRequest&) override {
    ++others;
    return platform::IDOK;
  }
  int RunDialog(platform::ModalDialog& dialog, platform::WindowHandle) override {
    if (dialog.Kind() != "validator") {
      ++others;
      return platform::IDCANCEL;
    }
    ++asked;
    return Dlg::kIgnore;
  }
  std::size_t asked = 0;
  std::size_t others = 0;
};

// The same text asks the same words whether it is a text area's (offsets) or an editable
// division's (searched), however long it is and however many lines it has.
TEST_F(TextRangeCheckerTest, AHugeDivisionAsksAsManyWordsAsTheSameTextInATextArea) {
  // Suggestions are what a question costs; the fastest kind keeps the thousands quick.
  env_.WriteFile("registry/machine.reg",
                 testing::MachineHive("\"SuggestMode\"=dword:00000000\r\n"));
  const char* lines[] = {
      "The wrold is big and the sea is deep.",
      "Nothing wrong here at all, in a line that is long and clean and plain.",
      "",
      "A friend will receive the letter until noon, on a day like any other.",
      "Still nothing wrong here, and the line goes on for a good while yet.",
      "It occured on a quiet day, because of the rain.",
      "Another line that holds no misspelling whatever.",
  };
  std::string area_text, division_html;
  for (std::size_t i = 0; area_text.size() < 1'000'000; ++i) {
    const std::string line = std::string(lines[i % 7]) + " " + std::to_string(i);
    area_text += line + "\n";
    division_html += (i % 3 == 0 ? "<div>" + line + "</div>" : line + "<br>");
  }
  auto count_asked = [&](const std::string& body) {
    auto page = Page(body, "big.htm");
    if (!page) return std::size_t{0};
    auto user = std::make_shared<IgnoringUser>();
    platform::ScopedModalAnswerer scoped(user);
    EXPECT_TRUE(CheckPage(*page));
    EXPECT_EQ(user->others, 0u);
    return user->asked;
  };
  const std::size_t in_area = count_asked("<textarea>" + area_text + "</textarea>");
  const std::size_t in_division =
      count_asked("<div contenteditable=true>" + division_html + "</div>");
  EXPECT_GT(in_area, 4000u);
  EXPECT_EQ(in_division, in_area);
  EXPECT_THAT(answerer_->Unexpected(), IsEmpty());
}

// A page may change under the check while the user answers (page scripts keep running): a
// word that moved is still found and corrected where it now is, and a word that is gone makes
// the rest of the region be read again, so that what now stands there is asked about.
TEST_F(TextRangeCheckerTest, SearchPositioningFollowsAPageThatChangesUnderTheCheck) {
  struct Row {
    const char* what;
    const char* find;  // while "teh" is asked about, the page's script replaces this ...
    const char* put;   // ... with this
    std::vector<std::string> asked;
    const char* result;
  };
  const Row rows[] = {
      {"text inserted before the next word",
       "cat",
       "big cat",
       {"teh", "wrold"},
       "teh big cat\r\nworld"},
      {"the next word replaced by another misspelling",
       "wrold",
       "freind",
       {"teh", "freind"},
       "teh cat\r\nworld"},
      {"the next word removed", "wrold", "fine", {"teh"}, "teh cat\r\nfine"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto page = Page("<div id=r contenteditable=true>teh cat<br>wrold</div>");
    ASSERT_NE(page, nullptr);
    shown_.clear();
    selected_.clear();
    const std::shared_ptr<IHostDocument> top = page->TopDocument();
    IHostDocument& document = *top;
    User(Dlg::kIgnore, std::nullopt, [&](Dlg&) {
      auto element = host::testing::FindById(document, "r");
      auto script = element ? host::testing::RangeOver(document, *element) : nullptr;
      ASSERT_TRUE(script && script->findText(host::testing::U(row.find), 0, kFindMatchCase));
      ASSERT_TRUE(script->put_text(host::testing::U(row.put)));
    });
    if (row.asked.size() > 1) {
      UserSeeing(*page, Dlg::kChange, "world");
    }
    ASSERT_TRUE(CheckPage(*page));
    EXPECT_EQ(WordsShown(), row.asked);
    if (row.asked.size() > 1) {
      EXPECT_THAT(selected_, ElementsAre(row.asked[1]));
    }
    EXPECT_EQ(TextOf(document, "r"), row.result);
  }
  EXPECT_THAT(answerer_->Unexpected(), IsEmpty());
}

// A range of a host that cannot say where it is (its moves fail) over a real range: the
// checker cannot place any word, and is about its caller's contract only.
class FakePlacelessRange final : public IHostTextRange {
 public:
  explicit FakePlacelessRange(std::shared_ptr<IHostTextRange> inner) : inner_(std::move(inner)) {}
  std::shared_ptr<IHostTextRange> QueryTextRange() override { return Self<IHostTextRange>(); }
  std::shared_ptr<IHostTextRange> duplicate() override {
    auto copy = inner_->duplicate();
    return copy ? std::make_shared<FakePlacelessRange>(copy) : nullptr;
  }
  std::optional<std::u16string> get_text() override { return inner_->get_text(); }
  bool put_text(std::u16string_view text) override { return inner_->put_text(text); }
  std::optional<long> move(std::u16string_view, long) override { return std::nullopt; }
  std::optional<long> moveEnd(std::u16string_view, long) override { return std::nullopt; }
  bool findText(std::u16string_view, long, long) override { return false; }
  bool scrollIntoView(bool top) override { return inner_->scrollIntoView(top); }
  bool select() override { return inner_->select(); }
  std::shared_ptr<IHostElement> parentElement() override { return inner_->parentElement(); }
  std::optional<bool> inRange(IHostTextRange&) override { return std::nullopt; }
  bool moveToElementText(IHostElement& element) override {
    return inner_->moveToElementText(element);
  }

 private:
  std::shared_ptr<IHostTextRange> inner_;
};

// A word that the host cannot find in its page is never passed over in silence: the user is
// asked about it, without its being shown, and nothing is written where it cannot be placed.
TEST_F(TextRangeCheckerTest, AWordTheHostCannotPlaceIsStillAskedAbout) {
  Start();
  auto page = Page("<div id=r contenteditable=true>teh cat<br>wrold</div>");
  ASSERT_NE(page, nullptr);
  const std::shared_ptr<IHostDocument> top = page->TopDocument();
  auto element = host::testing::FindById(*top, "r");
  ASSERT_NE(element, nullptr);
  auto range = std::make_shared<FakePlacelessRange>(host::testing::RangeOver(*top, *element));
  UserSeeing(*page, Dlg::kChange, "the");
  UserSeeing(*page, Dlg::kChange, "world");
  EXPECT_TRUE(CTextRangeChecker(session_).Check(range, Positioning::kSearch));
  EXPECT_THAT(WordsShown(), ElementsAre("teh", "wrold"));
  EXPECT_THAT(selected_, ElementsAre("", ""));  // nothing was selected for the user
  EXPECT_TRUE(page->ScrolledIntoView().empty());
  EXPECT_EQ(TextOf(*top, "r"), "teh cat\r\nwrold");
  EXPECT_THAT(answerer_->Unexpected(), IsEmpty());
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
