/*
 * Runs the General options page over a settings record: a test fills fields of a store, builds the
 * page on it, shows and initialises it, works the widgets and calls OnApply. Initialize carries
 * values from the record to the widgets and OnApply carries them back, so a click or a pick stays
 * in the page until then. The two table tests make a new store and page for each row, which keeps
 * one row's saved values out of the next.
 */
#include "ui/options/spell_options_general_page.h"

#include <QCheckBox>
#include <QComboBox>

#include <gtest/gtest.h>

#include "tests/ui/options/options_test_support.h"

namespace scrivla::ui::options {
namespace {

using namespace testing;

class GeneralPageTest : public OptionsTest {
 protected:
  QComboBox* Modes(CSpellOptionsGeneralPage& page) {
    return page.Control<QComboBox>(CSpellOptionsGeneralPage::kSuggestModeId);
  }
};

// The list position is the stored number itself: stored 2 selects item 2, and picking item 0 saves
// 0. A number without an item, such as 9, gives position -1, and OnApply writes that -1 over it.
TEST_F(GeneralPageTest, TheModeListsFourModesAndItsPositionIsTheSuggestMode) {
  struct Row {
    const char* what;
    std::int32_t stored;
    int shown;   // the selected position, -1 for none
    int chosen;  // what the user picks, -1 for nothing
    std::int32_t saved;
  } rows[] = {
      {"normal shown, ultra chosen", 2, 2, 0, 0},
      {"slow kept", 3, 3, -1, 3},
      {"a value out of range shows nothing and stays unchosen", 9, -1, -1, -1},
      {"a negative value shows nothing; fast chosen", -1, -1, 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto store = MakeStore();
    store->SuggestMode = row.stored;
    CSpellOptionsGeneralPage page(*store);
    page.show();
    page.Initialize();
    QComboBox* modes = Modes(page);
    ASSERT_NE(modes, nullptr);
    ASSERT_EQ(modes->count(), 4);
    EXPECT_EQ(modes->itemText(0), "Ultra fast but least accurate");
    EXPECT_EQ(modes->itemText(1), "Fast but less accurate");
    EXPECT_EQ(modes->itemText(2), "Normal speed and accuracy");
    EXPECT_EQ(modes->itemText(3), "Slow but accurate");
    EXPECT_EQ(modes->currentIndex(), row.shown);
    // Rows with -1 must skip this call, because setCurrentIndex(-1) clears the selection and the
    // "slow kept" row would then save -1 instead of 3.
    if (row.chosen >= 0) modes->setCurrentIndex(row.chosen);
    // The record changes on OK only.
    EXPECT_EQ(store->SuggestMode, row.stored);
    page.OnApply();
    EXPECT_EQ(store->SuggestMode, row.saved);
  }
}

TEST_F(GeneralPageTest, EachBoxShowsAndSetsItsOwnFlag) {
  // The row order matters: each pass also ticks the box of the following row, and the wrap to the
  // first row names the last index, 6, so it has to follow the table's length.
  const struct Row {
    int id;
    // A pointer to member lets one loop read and write whichever flag the row names.
    std::int32_t settings::CSpellOptions::*field;
    const char* text;
  } rows[] = {
      {253, &settings::CSpellOptions::IgnoreUpperCase, "Ignore words in &UPPERCASE"},
      {251, &settings::CSpellOptions::IgnoreMixedCase, "Ignore words in &MixedCase"},
      {255, &settings::CSpellOptions::IgnoreWordsWithNumbers, "Ignore words with &Numbers"},
      {252, &settings::CSpellOptions::IgnoreUnderscore, "Ignore words with Un&derscore"},
      {254, &settings::CSpellOptions::IgnoreURLs, "Ignore internet && email &addresses"},
      {250, &settings::CSpellOptions::IgnoreMarkups, "Ignore Markup &tags and escape sequences"},
      {223, &settings::CSpellOptions::CaseSensitive, "Spell check is &case sensitive"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    auto store = MakeStore();
    // All seven flags are cleared first, so that exactly one box may be ticked whatever values
    // MakeStore gave them.
    for (const Row& other : rows) (*store).*other.field = 0;
    (*store).*row.field = 1;
    CSpellOptionsGeneralPage page(*store);
    page.show();
    page.Initialize();
    for (const Row& other : rows) {
      QCheckBox* box = page.Control<QCheckBox>(other.id);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), other.text);
      EXPECT_EQ(box->isChecked(), other.id == row.id) << other.text;
    }
    // This box goes off, the one below it (or the first) on.
    const Row& next = (&row == &rows[6]) ? rows[0] : *(&row + 1);
    // For row 253 the first click takes IgnoreUpperCase from 1 to 0 and the second takes
    // IgnoreMixedCase from 0 to 1; the other five must stay 0.
    Click(page.Control<QCheckBox>(row.id));
    Click(page.Control<QCheckBox>(next.id));
    page.OnApply();
    for (const Row& other : rows) {
      EXPECT_EQ((*store).*other.field, other.id == next.id ? 1 : 0) << other.text;
    }
  }
}

// Only 1 shows as ticked in these tests. The 7 survives Initialize, then OnApply writes the box's
// unticked state as 0 without any click.
TEST_F(GeneralPageTest, AFlagOutOfRangeShowsUntickedAndIsOnlyReplacedOnOk) {
  auto store = MakeStore();
  store->IgnoreMixedCase = 7;
  CSpellOptionsGeneralPage page(*store);
  page.show();
  page.Initialize();
  EXPECT_FALSE(page.Control<QCheckBox>(251)->isChecked());
  EXPECT_EQ(store->IgnoreMixedCase, 7);
  page.OnApply();
  EXPECT_EQ(store->IgnoreMixedCase, 0);
}

}  // namespace
}  // namespace scrivla::ui::options
