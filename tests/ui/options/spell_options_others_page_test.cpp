/*
 * Drives the options dialog's Others page on its own, without the sheet around it. Each test
 * prepares a store, builds the page on it, and calls show() and Initialize() so that the controls
 * take up the stored settings. It then works the controls as a user would and calls OnApply(), the
 * step an OK stands for here. Outcomes are read from the store, from the controls, and for the
 * browser menu from the lookup functions, since those entries are kept outside the store.
 */
#include "ui/options/spell_options_others_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "lookup/browser_menu.h"
#include "tests/ui/options/options_test_support.h"
#include "ui/options/edit_online_dic_dlg.h"

namespace scrivla::ui::options {
namespace {

using namespace testing;

class OthersPageTest : public OptionsTest {
 protected:
  QCheckBox* MenuBox(CSpellOptionsOthersPage& page) {
    return page.Control<QCheckBox>(CSpellOptionsOthersPage::kMenuEntriesId);
  }
  QComboBox* LookupList(CSpellOptionsOthersPage& page) {
    return page.Control<QComboBox>(CSpellOptionsOthersPage::kLookupMeaningId);
  }
  // Keeps the order of display, so comparing the result with a literal list checks the sorting as
  // well as the names.
  static QStringList Items(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
  }
};

// The extension asks for the entries again after every call into the component: a change
// needs no restart of the browser, and nothing asks for one.
TEST_F(OthersPageTest, TheMenuBoxCreatesAndRemovesBothEntriesAndAsksForNoRestart) {
  const std::string check_spelling =
      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\MenuExt\\Check &Spelling]\r\n"
      "@=\"res://" +
      install_ + "/Scrivla.so/SPELLCHECK.HTM\"\r\n\r\n";
  // For example, with only Check Spelling in the hive the box starts unticked; the click ticks it,
  // and OnApply() must leave both entries there.
  struct Row {
    const char* what;
    std::string hive;
    bool ticked;  // as the page shows it
    bool click;
    bool entries;  // both there after OK (otherwise neither)
  } rows[] = {
      {"both there, left alone", MenuEntriesHive(), true, false, true},
      {"one of them there counts as none; ticking creates both", check_spelling, false, true, true},
      {"both there, unticked: both removed", MenuEntriesHive(), true, true, false},
      {"none there, left alone", "", false, false, false},
  };
  auto scripted = ScriptBoxes();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Set before the page is built, so that Initialize() finds this row's entries.
    UserHive(row.hive);
    auto store = MakeStore();
    CSpellOptionsOthersPage page(*store);
    page.show();
    page.Initialize();
    EXPECT_EQ(MenuBox(page)->isChecked(), row.ticked);
    EXPECT_EQ(page.MenuEntriesFlag(), row.ticked ? 1 : 0);
    if (row.click) Click(MenuBox(page));
    // One recorder serves all rows, so the count is taken just before OnApply() and compared with
    // itself, not with zero.
    const std::size_t boxes_before = scripted->Boxes().size();
    page.OnApply();
    EXPECT_EQ(lookup::CheckSpellingMenuExists(), row.entries);
    EXPECT_EQ(lookup::OptionsMenuExists(), row.entries);
    EXPECT_EQ(scripted->Boxes().size(), boxes_before) << "no box, no restart request";
    // The flag follows the box: a second OK changes nothing.
    EXPECT_EQ(page.MenuEntriesFlag(), MenuBox(page)->isChecked() ? 1 : 0);
    // In the third row the box is off by now and the flag is 0; an apply that toggled the entries
    // instead of comparing would bring them back here.
    page.OnApply();
    EXPECT_EQ(lookup::CheckSpellingMenuExists(), row.entries);
  }
  EXPECT_TRUE(scripted->Unexpected().empty());
}

TEST_F(OthersPageTest, TheLookupListSelectsTheOnlineDictionaryByItsExactName) {
  // An index of -1 is Qt's "nothing selected". "merriam webster" differs from the item in case
  // only, yet selects nothing, and OnApply() then replaces the stored name with an empty one.
  struct Row {
    const char* online_dic;
    int selected;
    const char* saved;
  } rows[] = {
      {"Merriam Webster", 1, "Merriam Webster"},
      {"merriam webster", -1, ""},
      {"Gone", -1, ""},
      {"", -1, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.online_dic);
    auto store = MakeStore();
    store->SetOnlineDic(row.online_dic);
    CSpellOptionsOthersPage page(*store);
    page.show();
    page.Initialize();
    // The machine-wide names, sorted: the page's first look seeded the user's own list.
    EXPECT_EQ(Items(LookupList(page)), (QStringList{"Lexicon", "Merriam Webster"}));
    EXPECT_EQ(LookupList(page)->currentIndex(), row.selected);
    page.OnApply();
    EXPECT_EQ(store->GetOnlineDic(), row.saved);
  }
}

TEST_F(OthersPageTest, WithoutOnlineDictionariesTheListKeepsTheTemplatesItems) {
  // A machine without online dictionaries, and a user without any of their own.
  env_.WriteFile("registry/machine.reg", "Windows Registry Editor Version 5.00\r\n\r\n");
  auto store = MakeStore();
  store->SetOnlineDic("Merriam Webster");
  CSpellOptionsOthersPage page(*store);
  page.show();
  page.Initialize();
  EXPECT_EQ(Items(LookupList(page)), (QStringList{"Lexicon", "Merriam Webster"}));
  // The stored name equals the second item's text, but nothing is selected, so the apply below
  // empties it.
  EXPECT_EQ(LookupList(page)->currentIndex(), -1);
  page.OnApply();
  EXPECT_EQ(store->GetOnlineDic(), "");
}

TEST_F(OthersPageTest, EditListRefillsTheListWhicheverWayTheEditorEndsAndFollowsOnlineDic) {
  auto store = MakeStore();
  store->SetOnlineDic("Merriam Webster");
  CSpellOptionsOthersPage page(*store);
  page.show();
  page.Initialize();
  LookupList(page)->setCurrentIndex(0);  // the user picks Lexicon, then edits the list
  bool edited = false;
  // Installed before the click on Edit List, because that click runs the modal dialog and the
  // handler has to act while it is open.
  WhenModalShown([&](QWidget& modal) {
    // A failed ASSERT leaves only this lambda; `edited` then stays false and fails the test
    // outside too.
    ASSERT_EQ(modal.objectName(), "102");
    edited = true;
    Click(qt::Control<QPushButton>(modal, CEditOnlineDicDlg::kAddId));
    qt::Control<QLineEdit>(modal, CEditOnlineDicDlg::kNameEditId)->setText("Wiktionary");
    qt::Control<QLineEdit>(modal, CEditOnlineDicDlg::kUrlEditId)
        ->setText("http://en.wiktionary.org/w/index.php?search=");
    Click(qt::Control<QPushButton>(modal, platform::IDOK));      // saves the entry
    Click(qt::Control<QPushButton>(modal, platform::IDCANCEL));  // closes the dialog
  });
  Click(page.Control<QPushButton>(CSpellOptionsOthersPage::kEditListId));
  EXPECT_TRUE(edited);
  EXPECT_EQ(Items(LookupList(page)), (QStringList{"Lexicon", "Merriam Webster", "Wiktionary"}));
  // The pick of Lexicon was never applied, so the store still says Merriam Webster, and the refill
  // selects by the store.
  EXPECT_EQ(LookupList(page)->currentText(), "Merriam Webster");
}

TEST_F(OthersPageTest, TheRememberBoxShowsAndSetsTheValidatorPlacementChoice) {
  for (std::int32_t stored : {0, 1}) {
    SCOPED_TRACE(stored);
    auto store = MakeStore();
    store->rem_validator_wp = stored;
    CSpellOptionsOthersPage page(*store);
    page.show();
    page.Initialize();
    QCheckBox* remember = page.Control<QCheckBox>(CSpellOptionsOthersPage::kRememberPlacementId);
    EXPECT_EQ(remember->isChecked(), stored == 1);
    Click(remember);
    // The click alone changes only the box; the record follows at OnApply(), where 0 becomes 1 and
    // 1 becomes 0.
    EXPECT_EQ(store->rem_validator_wp, stored);
    page.OnApply();
    EXPECT_EQ(store->rem_validator_wp, 1 - stored);
  }
}

}  // namespace
}  // namespace scrivla::ui::options
