#include "ui/model/spell_validator_dlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/modal.h"
#include "tests/settings/fake_spell_options.h"
#include "tests/support/test_environment.h"

namespace scrivla::ui {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Dlg = CSpellValidatorDlg;

class SpellValidatorDlgTest : public ::testing::Test {
 protected:
  SpellValidatorDlgTest() {
    options_.Language = "Deutsch";
    options_.online_dics = {
        {"Wiktionary", "https://en.wiktionary.org/wiki/Special:Search?search="}};
    options_.SetOnlineDic("Wiktionary");
    dialog_.SetSettings(&options_);
  }

  // Shows the dialog once for `word`; `action` plays the user.
  int Show(std::string word, std::vector<std::string> suggestions,
           platform::ScriptedAnswerer::DialogAction action) {
    dialog_.SetWord(std::move(word));
    dialog_.SetSuggestions(std::move(suggestions));
    answerer_->AnswerDialog("validator", std::move(action));
    return dialog_.DoModal(platform::kNoWindow);
  }

  testing::TestEnvironment env_;
  testing::FakeSpellOptions options_;
  std::shared_ptr<platform::ScriptedAnswerer> answerer_ =
      std::make_shared<platform::ScriptedAnswerer>();
  platform::ScopedModalAnswerer scoped_{answerer_};
  Dlg dialog_;
};

// What the front end finds when the dialog comes up with suggestions: the first one selected
// and in the replacement edit, Change enabled, the link aimed at the dictionary.
TEST_F(SpellValidatorDlgTest, ShowingWithSuggestionsSelectsTheFirst) {
  bool seen = false;
  const int result =
      Show("teh", {"the", "tea", "t eh", "b\u0142\u0105d"}, [&](platform::ModalDialog& shown) {
        auto& d = dynamic_cast<Dlg&>(shown);
        EXPECT_EQ(d.GetWord(), "teh");
        EXPECT_EQ(d.GetCaption(), "Scrivla - Deutsch");
        EXPECT_THAT(d.GetListItems(), ElementsAre("the", "tea", "t eh", "b\u0142\u0105d"));
        EXPECT_TRUE(d.IsListEnabled());
        EXPECT_EQ(d.GetSelection(), 0);
        EXPECT_EQ(d.GetReplacementText(), "the");
        EXPECT_TRUE(d.IsChangeEnabled());
        EXPECT_TRUE(d.IsLookupLinkShown());
        EXPECT_EQ(d.GetLookupTarget(), "https://en.wiktionary.org/wiki/Special:Search?search=the");
        // A suggestion with a space goes into the URL unescaped.
        d.SelectSuggestion(2);
        EXPECT_EQ(d.GetLookupTarget(), "https://en.wiktionary.org/wiki/Special:Search?search=t eh");
        // Letters beyond ASCII as a URL writes them: the UTF-8 bytes in %XX form.
        d.SelectSuggestion(3);
        EXPECT_EQ(d.GetReplacementText(), "b\u0142\u0105d");
        EXPECT_EQ(d.GetLookupTarget(),
                  "https://en.wiktionary.org/wiki/Special:Search?search=b%C5%82%C4%85d");
        seen = true;
        return Dlg::kIgnore;
      });
  EXPECT_TRUE(seen);
  EXPECT_EQ(result, Dlg::kIgnore);
  EXPECT_THAT(dialog_.GetReplacement(), IsEmpty());
  EXPECT_THAT(answerer_->Unexpected(), IsEmpty());
}

TEST_F(SpellValidatorDlgTest, ShowingWithoutSuggestionsDisablesChange) {
  Show("qzxv", {}, [](platform::ModalDialog& shown) {
    auto& d = dynamic_cast<Dlg&>(shown);
    EXPECT_THAT(d.GetListItems(), ElementsAre("<No Suggestions>"));
    EXPECT_FALSE(d.IsListEnabled());
    EXPECT_EQ(d.GetSelection(), -1);
    EXPECT_THAT(d.GetReplacementText(), IsEmpty());
    EXPECT_FALSE(d.IsChangeEnabled());
    EXPECT_FALSE(d.IsLookupLinkShown());
    d.SetReplacementText("q");
    EXPECT_TRUE(d.IsChangeEnabled());
    return Dlg::kCancel;
  });
}

TEST_F(SpellValidatorDlgTest, SelectionOverwritesTypingAndTypingKeepsTheSelection) {
  Show("teh", {"the", "tea"}, [](platform::ModalDialog& shown) {
    auto& d = dynamic_cast<Dlg&>(shown);
    d.SetReplacementText("");
    EXPECT_FALSE(d.IsChangeEnabled());
    d.SetReplacementText("thee");
    EXPECT_EQ(d.GetSelection(), 0);
    d.SelectSuggestion(1);
    EXPECT_EQ(d.GetReplacementText(), "tea");
    d.SelectSuggestion(-1);
    EXPECT_FALSE(d.IsLookupLinkShown());
    EXPECT_EQ(d.GetReplacementText(), "tea");
    return Dlg::kIgnore;
  });
}

// Only Change and Change All hand the edit's text back; every other ending leaves the
// replacement empty, also after an earlier showing that changed.
TEST_F(SpellValidatorDlgTest, OnlyChangeAndChangeAllHandBackTheReplacement) {
  struct Row {
    int code;
    bool hands_back;
  };
  const Row rows[] = {{Dlg::kIgnore, false}, {Dlg::kIgnoreAll, false},
                      {Dlg::kChange, true},  {Dlg::kChangeAll, true},
                      {Dlg::kAdd, false},    {Dlg::kOptions, false},
                      {Dlg::kCancel, false}, {-1, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    const int result = Show("teh", {"the"}, [&row](platform::ModalDialog& shown) {
      dynamic_cast<Dlg&>(shown).SetReplacementText("then");
      return row.code;
    });
    EXPECT_EQ(result, row.code);
    EXPECT_EQ(dialog_.GetReplacement(), row.hands_back ? "then" : "");
  }
}

TEST_F(SpellValidatorDlgTest, ADialogThatCannotBeRunGivesMinusOne) {
  // A front end without a presenter for the kind.
  std::istringstream in("i\n");
  std::ostringstream out;
  platform::ScopedModalAnswerer terminal(std::make_shared<platform::TerminalAnswerer>(in, out));
  dialog_.SetWord("teh");
  dialog_.SetSuggestions({"the"});
  EXPECT_EQ(dialog_.DoModal(platform::kNoWindow), -1);
  EXPECT_THAT(dialog_.GetReplacement(), IsEmpty());
}

TEST_F(SpellValidatorDlgTest, TheLinkOpensNothingWithoutAnOnlineDictionary) {
  options_.SetOnlineDic("");
  Show("teh", {"the"}, [](platform::ModalDialog& shown) {
    auto& d = dynamic_cast<Dlg&>(shown);
    EXPECT_TRUE(d.IsLookupLinkShown());
    EXPECT_THAT(d.GetLookupTarget(), IsEmpty());
    return Dlg::kIgnore;
  });
}

// The placement goes into the record at every close, so the next showing opens at the same
// top-left corner with the dialog's own size.
TEST_F(SpellValidatorDlgTest, ThePlacementIsWrittenAtCloseAndReusedWithTheDialogsSize) {
  settings::WindowPlacement moved;
  moved.show_cmd = 1;
  moved.normal_left = 300;
  moved.normal_top = 120;
  moved.normal_right = 900;  // another size than the dialog's
  moved.normal_bottom = 700;

  Show("teh", {"the"}, [&moved](platform::ModalDialog& shown) {
    auto& d = dynamic_cast<Dlg&>(shown);
    EXPECT_FALSE(d.GetPlacementToApply(400, 250).has_value());  // nothing known: centre
    d.SetCurrentPlacement(moved);
    return Dlg::kIgnore;
  });
  EXPECT_EQ(options_.validator_wp.length, 44u);
  EXPECT_EQ(options_.validator_wp.show_cmd, 1u);
  EXPECT_EQ(options_.validator_wp.normal_left, 300);
  EXPECT_EQ(options_.validator_wp.normal_bottom, 700);

  Show("wrod", {"word"}, [](platform::ModalDialog& shown) {
    auto& d = dynamic_cast<Dlg&>(shown);
    const auto placement = d.GetPlacementToApply(400, 250);
    EXPECT_TRUE(placement.has_value());
    if (placement) {
      EXPECT_EQ(placement->normal_left, 300);
      EXPECT_EQ(placement->normal_top, 120);
      EXPECT_EQ(placement->normal_right, 700);
      EXPECT_EQ(placement->normal_bottom, 370);
    }
    return Dlg::kCancel;  // a windowless ending reports no placement
  });
  EXPECT_EQ(options_.validator_wp.normal_right, 900);  // kept as the first close left it
}

}  // namespace
}  // namespace scrivla::ui
