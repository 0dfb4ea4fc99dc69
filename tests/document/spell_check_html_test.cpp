#include "document/spell_check_html.h"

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

class SpellCheckHTMLTest : public testing::PageCheckFixture {
 protected:
  // Checks the page with every word ignored; returns the words asked about, in order.
  std::vector<std::string> WalkIgnoringAll(host::CEmbeddedPage& page, std::size_t answers) {
    // Answers must be queued before the check, because each dialog takes the next one while
    // CheckPage runs. One answer per expected word lets the two expectations below catch a count
    // that is off either way: leftovers mean too few questions, unexpected dialogs too many.
    for (std::size_t i = 0; i < answers; ++i) User(Dlg::kIgnore);
    EXPECT_TRUE(CheckPage(page));
    EXPECT_EQ(answerer_->Pending(), 0u) << "fewer words than expected";
    EXPECT_THAT(answerer_->Unexpected(), IsEmpty()) << "more words than expected";
    return WordsShown();
  }
};

TEST_F(SpellCheckHTMLTest, EditableDocumentsComeFirstThenFieldDocumentsDepthFirst) {
  auto page = Fixture("walk_frames.htm");
  ASSERT_NE(page, nullptr);
  const std::vector<std::string> expected = {"zorpdesign",   "zorpeditor",    "zorptop",
                                             "zorptopafter", "zorpframearea", "zorpnested"};
  EXPECT_THAT(WalkIgnoringAll(*page, expected.size()), ElementsAreArray(expected));
  EXPECT_EQ(walker_.EditableDocuments().size(), 2u);
  // Fatal, since the next line indexes the list. The page itself must be its first entry, ahead of
  // the documents in its frames.
  ASSERT_EQ(walker_.FieldDocuments().size(), 3u);
  EXPECT_EQ(walker_.FieldDocuments()[0], page->TopDocument());
}

TEST_F(SpellCheckHTMLTest, AFramesetGoesInNeitherListButItsFramesAreCollected) {
  auto page = Fixture("walk_frameset.htm");
  ASSERT_NE(page, nullptr);
  EXPECT_THAT(WalkIgnoringAll(*page, 3), ElementsAre("zorpleftinner", "zorpleft", "zorpright"));
  EXPECT_EQ(walker_.EditableDocuments().size(), 1u);
  EXPECT_EQ(walker_.FieldDocuments().size(), 2u);
  // The count alone would not show which documents were collected, so each entry is compared with
  // the frameset's own document.
  for (const auto& document : walker_.FieldDocuments()) {
    EXPECT_NE(document, page->TopDocument());
  }
}

TEST_F(SpellCheckHTMLTest, EverySkipRuleHolds) {
  auto page = Fixture("check_skip_rules.htm");
  ASSERT_NE(page, nullptr);
  const std::vector<std::string> expected = {
      "designignoredattr",  // an editable document's own attributes are not consulted
      "plaininput",        "stylesheethidden", "readonlyarea", "editableregion", "paragraphregion",
      "plaintextregion",   "noneditablediv",   "nesteddeep",   "tablecell",
      "hiddenbodyfield",  // a field document's body is not tested
  };
  EXPECT_THAT(WalkIgnoringAll(*page, expected.size()), ElementsAreArray(expected));
}

// Only inputs a person types text into are fields: the text kinds and a missing or unknown
// type; never a button, a choice, a picker, a number, a password or a hidden value.
TEST_F(SpellCheckHTMLTest, OnlyInputsThatTakeTypedTextAreFields) {
  struct Row {
    const char* type;  // the attribute as written; null for none
    bool field;
  };
  const Row rows[] = {
      {nullptr, true},     {"text", true},    {"TEXT", true},    {"search", true},
      {"url", true},       {"tel", true},     {"email", true},   {"made-up", true},
      {"datetime", true},  // obsolete: browsers read it as text
      {"button", false},   {"submit", false}, {"reset", false},  {"image", false},
      {"checkbox", false}, {"radio", false},  {"file", false},   {"color", false},
      {"range", false},    {"date", false},   {"time", false},   {"datetime-local", false},
      {"month", false},    {"week", false},   {"number", false}, {"password", false},
      {"hidden", false}};
  std::string body;
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const std::string word = "zorp" + std::string(1, static_cast<char>('a' + i % 26)) + "x";
    body +=
        rows[i].type != nullptr ? "<input type=\"" + std::string(rows[i].type) + "\"" : "<input";
    body += " value=\"" + word + "\">";
    if (rows[i].field) expected.push_back(word);
  }
  auto page = Page(body);
  ASSERT_NE(page, nullptr);
  EXPECT_THAT(WalkIgnoringAll(*page, expected.size()), ElementsAreArray(expected));
}

TEST_F(SpellCheckHTMLTest, ACancelStopsEveryRemainingFieldAndDocument) {
  struct Row {
    const char* what;
    std::vector<int> buttons;
    std::vector<std::string> shown;
    const char* area;  // the text area's text afterwards
  };
  const Row rows[] = {
      {"in a field of the first field document",
       {Dlg::kIgnore, Dlg::kChange, Dlg::kCancel},
       {"zorpdesignone", "zorpareaone", "zorpareatwo"},
       "fixed zorpareatwo"},
      {"in the editable document", {Dlg::kCancel}, {"zorpdesignone"}, "zorpareaone zorpareatwo"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The fixture keeps adding to shown_ across rows, so without this the second row would also
    // see the first row's three words.
    shown_.clear();
    auto page = Fixture("check_cancel.htm");
    ASSERT_NE(page, nullptr);
    // The first row ignores zorpdesignone, changes zorpareaone to "fixed" and cancels at
    // zorpareatwo. The change made before the cancel stays, so the area reads "fixed zorpareatwo".
    for (int button : row.buttons) User(button, "fixed");
    EXPECT_FALSE(CheckPage(*page));
    EXPECT_EQ(WordsShown(), row.shown);
    EXPECT_EQ(TextOf(*page->TopDocument(), "area"), row.area);
    // The input's word is missing from both lists of shown words, so the cancel must have ended
    // the walk before this field was asked about.
    EXPECT_EQ(TextOf(*page->TopDocument(), "field"), "zorpinput");
    EXPECT_THAT(answerer_->Unexpected(), IsEmpty());
  }
}

// The walk keeps its own stack: a page nested far deeper than the call stack could take is
// walked in the same order.
TEST_F(SpellCheckHTMLTest, APageNestedThousandsOfLevelsDeepIsWalkedInOrder) {
  // Each turn opens two elements, so the text area sits under 40,000 of them. The input after the
  // closing tags shows that the walk also finds its way back up and carries on.
  constexpr int kDepth = 20000;
  std::string html;
  for (int i = 0; i < kDepth; ++i) html += "<div><span>";
  html += "<textarea>zorpdeepest</textarea>";
  for (int i = 0; i < kDepth; ++i) html += "</span></div>";
  html += "<input value=zorpafter>";
  auto page = Page("<input value=zorpbefore>" + html);
  ASSERT_NE(page, nullptr);
  EXPECT_THAT(WalkIgnoringAll(*page, 3), ElementsAre("zorpbefore", "zorpdeepest", "zorpafter"));
}

// FindSelection with fields only, as the whole-page check asks: a selection in a text area,
// an input, an editable division or an editable document counts; one in page text does not.
TEST_F(SpellCheckHTMLTest, FindSelectionWithFieldsOnly) {
  struct Place {
    const char* id;
    int document;  // 0 the page, 1 the design-mode frame, 2 the last frame
  };
  struct Row {
    const char* what;
    std::vector<Place> selections;  // four characters from the start of each
    // When false, page text counts too: "para" then gives S_OK and "plai", where the same
    // selection with true gives S_FALSE.
    bool fields_only;
    com::HRESULT status;
    const char* text;  // the range given out
  };
  const Row rows[] = {
      {"a text area", {{"area", 0}}, true, com::S_OK, "text"},
      {"an input", {{"field", 0}}, true, com::S_OK, "text"},
      {"an editable division", {{"region", 0}}, true, com::S_OK, "text"},
      {"an editable document", {{"design", 1}}, true, com::S_OK, "text"},
      {"page text", {{"para", 0}}, true, com::S_FALSE, ""},
      {"a plain division", {{"plain", 0}}, true, com::S_FALSE, ""},
      {"page text, not fields only", {{"para", 0}}, false, com::S_OK, "plai"},
      {"a later field document's area", {{"inner", 2}}, true, com::S_OK, "text"},
      {"the first field document with a selection decides",
       {{"para", 0}, {"inner", 2}},
       true,
       com::S_FALSE,
       ""},
      {"an editable document before any field document",
       {{"area", 0}, {"design", 1}},
       true,
       com::S_OK,
       "text"},
      {"no selection", {}, true, com::S_FALSE, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto page = Fixture("check_selection.htm");
    ASSERT_NE(page, nullptr);
    // A new walker for each row, with no checker set: FindSelection works from the collected
    // documents alone.
    CSpellCheckHTML walker;
    walker.CollectDocuments(page->TopDocument());
    ASSERT_EQ(walker.EditableDocuments().size(), 1u);
    ASSERT_EQ(walker.FieldDocuments().size(), 2u);
    // The order must match Place::document, which indexes this array. The fatal size checks above
    // keep the two list lookups within range.
    const std::shared_ptr<IHostDocument> documents[] = {
        page->TopDocument(), walker.EditableDocuments()[0], walker.FieldDocuments()[1]};
    std::shared_ptr<IHostTextRange> expected_range_source;
    for (const Place& place : row.selections) {
      auto element = host::testing::FindById(*documents[place.document], place.id);
      ASSERT_NE(element, nullptr) << place.id;
      ASSERT_TRUE(page->SelectText(*element, 0, 4));
    }
    // Starts out as a real range on purpose, so that the S_FALSE rows can show that FindSelection
    // resets it; a null start would pass even if it were left untouched.
    std::shared_ptr<IHostTextRange> range =
        documents[0]->get_body()->QueryBodyElement()->createTextRange();
    EXPECT_EQ(walker.FindSelection(&range, row.fields_only), row.status);
    if (row.status == com::S_OK) {
      ASSERT_NE(range, nullptr);
      EXPECT_EQ(host::testing::S(range->get_text()), row.text);
    } else {
      EXPECT_EQ(range, nullptr);  // the out-argument is cleared
    }
  }
  CSpellCheckHTML walker;
  // A null out-argument is refused with E_POINTER, even on a walker that has collected nothing.
  EXPECT_EQ(walker.FindSelection(nullptr, true), com::E_POINTER);
}

// One selection is made in a field document and one in an editable document, so clearing has to
// cover both lists. The documents must be collected first, as the walker takes them from those
// lists.
TEST_F(SpellCheckHTMLTest, ClearSelectionsEmptiesTheSelectionOfEveryDocument) {
  auto page = Fixture("check_selection.htm");
  ASSERT_NE(page, nullptr);
  walker_.CollectDocuments(page->TopDocument());
  auto design = walker_.EditableDocuments()[0];
  ASSERT_TRUE(page->SelectText(*host::testing::FindById(*page->TopDocument(), "area"), 0, 4));
  ASSERT_TRUE(page->SelectText(*host::testing::FindById(*design, "design"), 0, 4));
  walker_.ClearSelections();
  for (const auto& document : {page->TopDocument(), design}) {
    EXPECT_EQ(host::testing::S(document->get_selection()->get_type()), "None");
  }
}

// The flag given to SetChecker decides who deletes the checker. The session belongs to the
// fixture, so replacing it must leave it alone, while the two checkers made with new have no other
// owner.
TEST_F(SpellCheckHTMLTest, AnOwnedCheckerIsTheWalkersToDelete) {
  CSpellCheckHTML walker;
  walker.SetChecker(new checker::CSpellChecker(), true);  // deleted when replaced
  walker.SetChecker(&session_, false);                    // lent: never deleted
  EXPECT_EQ(walker.GetChecker(), &session_);
  walker.SetChecker(new checker::CSpellChecker(), true);  // deleted with the walker
}

}  // namespace
}  // namespace scrivla::document
