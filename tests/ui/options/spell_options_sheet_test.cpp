/*
 * Runs the complete options sheet modally: RunSheet shows it over a store, a lambda plays the user
 * and ends it, and the test then compares the result code, the record, the store's files and the
 * browser's menu entries with what they were. A page is initialised when it is first shown, and OK
 * leaves the settings of pages never shown alone. OK changes the record in memory, while the
 * store's files wait for Save(). The tests of Cancel and of a full OK run once for the registry
 * store and once for the INI store.
 */
#include "ui/options/spell_options_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "lookup/browser_menu.h"
#include "tests/ui/options/options_test_support.h"
#include "ui/model/spell_options_dlg.h"
#include "ui/options/spell_options_dictionary_page.h"
#include "ui/options/spell_options_general_page.h"
#include "ui/options/spell_options_others_page.h"

namespace scrivla::ui::options {
namespace {

using namespace testing;

// Sends a real mouse click to the middle of the tab, so the page change and the page's first
// initialisation happen as they do for a user.
void ClickTab(CSpellOptionsSheet& sheet, int index) {
  QTest::mouseClick(sheet.Tabs(), Qt::LeftButton, {}, sheet.Tabs()->tabRect(index).center());
}

QCheckBox* Box(CSpellOptionsSheet& sheet, int page, int id) {
  return sheet.Page(page)->Control<QCheckBox>(id);
}

// Changes something on every page, as a user trying everything out would.
void ChangeEveryPage(CSpellOptionsSheet& sheet) {
  // Each tab is clicked before its page's controls are touched, because only a page that has been
  // shown is initialised with the stored values.
  ClickTab(sheet, CSpellOptionsDlg::kGeneralPage);
  // One click per box turns every flag into the opposite of its stored value, whatever that was.
  for (const auto& flag : CSpellOptionsGeneralPage::kFlagBoxes) {
    Click(Box(sheet, CSpellOptionsDlg::kGeneralPage, flag.id));
  }
  sheet.Page(CSpellOptionsDlg::kGeneralPage)
      ->Control<QComboBox>(CSpellOptionsGeneralPage::kSuggestModeId)
      ->setCurrentIndex(3);

  ClickTab(sheet, CSpellOptionsDlg::kDictionaryPage);
  auto* dictionaries = sheet.PageAs<CSpellOptionsDictionaryPage>(CSpellOptionsDlg::kDictionaryPage);
  qt::CCheckListBoxEx& list = dictionaries->DictionaryList();
  for (int i = 0; i < list.list()->count(); ++i) {
    // An entry in state 2 is passed over; each other entry gets one click on its box. With the
    // stored settings of the OK test this ticks work and unticks medical.
    if (list.GetCheck(i) != 2) {
      // Qt's item views take mouse events on their viewport, so the click goes there and not to
      // the list widget itself.
      QTest::mouseClick(list.list()->viewport(), Qt::LeftButton, {}, list.BoxArea(i).center());
    }
  }
  dictionaries->Control<QComboBox>(CSpellOptionsDictionaryPage::kLanguageId)->setCurrentIndex(0);

  ClickTab(sheet, CSpellOptionsDlg::kOthersPage);
  // A click turns the box over: where both menu entries exist it is unticked, and OK would remove
  // them.
  Click(Box(sheet, CSpellOptionsDlg::kOthersPage, CSpellOptionsOthersPage::kMenuEntriesId));
  Click(Box(sheet, CSpellOptionsDlg::kOthersPage, CSpellOptionsOthersPage::kRememberPlacementId));
  sheet.Page(CSpellOptionsDlg::kOthersPage)
      ->Control<QComboBox>(CSpellOptionsOthersPage::kLookupMeaningId)
      ->setCurrentIndex(0);
}

class SheetTest : public OptionsTest {};

TEST_F(SheetTest, OpensOnTheGeneralPageWithItsCaptionTabsAndOnlyOkAndCancel) {
  auto store = MakeStore();
  const RecordValues before = ValuesOf(*store);
  // The first run ends with Cancel on the Others page, the second with OK. Both use the same
  // store, so the second also shows that the sheet opens on General again and not on the page last
  // seen.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    int result = RunSheet(*store, [&](CSpellOptionsSheet& sheet) {
      EXPECT_EQ(sheet.windowTitle(), "Scrivla - Options");
      EXPECT_FALSE(sheet.windowIcon().isNull());
      EXPECT_FALSE(sheet.windowFlags() & Qt::WindowContextHelpButtonHint);
      EXPECT_EQ(sheet.CurrentPage(), CSpellOptionsDlg::kGeneralPage);
      ASSERT_EQ(sheet.Tabs()->count(), 4);
      // In a tab label Qt reads a single ampersand as a shortcut mark; the doubled one is
      // displayed as one.
      const QStringList labels = {"About", "General", "Language && Dictionaries", "Others"};
      for (int i = 0; i < 4; ++i) EXPECT_EQ(sheet.Tabs()->tabText(i), labels[i]);
      // The sheet's own buttons are OK and Cancel, nothing else.
      QStringList own;
      // The search goes through all levels and finds the pages' buttons too. Only a button whose
      // direct parent is a page is left out.
      for (QPushButton* button : sheet.findChildren<QPushButton*>()) {
        if (qobject_cast<CSpellOptionsPage*>(button->parentWidget()) == nullptr) {
          own << button->objectName();
        }
      }
      // Sorted so that the order of creation does not matter; "1" and "2" are the values of IDOK
      // and IDCANCEL as text.
      own.sort();
      EXPECT_EQ(own, (QStringList{"1", "2"}));
      // Only the page shown has been initialised.
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sheet.Page(i)->IsInitialized(), i == CSpellOptionsDlg::kGeneralPage) << i;
      }
      if (run == 0) {
        // Ctrl+Tab moves to the next page, as a click on its tab does.
        QTest::keyClick(&sheet, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(sheet.CurrentPage(), CSpellOptionsDlg::kDictionaryPage);
        EXPECT_TRUE(sheet.Page(CSpellOptionsDlg::kDictionaryPage)->IsInitialized());
        ClickTab(sheet, CSpellOptionsDlg::kOthersPage);
        EXPECT_EQ(sheet.CurrentPage(), CSpellOptionsDlg::kOthersPage);
        Click(sheet.CancelButton());
      } else {
        Click(sheet.OkButton());
      }
    });
    EXPECT_EQ(result, run == 0 ? platform::IDCANCEL : platform::IDOK);
  }
  // OK straight away changes nothing.
  EXPECT_EQ(ValuesOf(*store), before);
}

TEST_F(SheetTest, IsCentredOverItsOwner) {
  auto store = MakeStore();
  QWidget owner;
  owner.setGeometry(100, 80, 900, 700);
  owner.show();
  // RunSheet takes its owner as a handle, so the widget must be registered under one before the
  // sheet runs.
  const platform::WindowHandle handle = platform::NewWindowHandle();
  answerer_->RegisterWindow(handle, &owner);
  RunSheet(
      *store,
      [&](CSpellOptionsSheet& sheet) {
        EXPECT_EQ(sheet.parentWidget(), &owner);
        const QPoint offset = sheet.frameGeometry().center() - owner.frameGeometry().center();
        // Centres are whole pixels and may be rounded, so a little slack is allowed: an offset of
        // 1,1 passes, 2,1 does not.
        EXPECT_LE(offset.manhattanLength(), 2)
            << offset.x() << "," << offset.y() << " sheet " << sheet.frameGeometry().x() << ","
            << sheet.frameGeometry().y() << " " << sheet.frameGeometry().width() << "x"
            << sheet.frameGeometry().height() << " owner " << owner.frameGeometry().x() << ","
            << owner.frameGeometry().y() << " " << owner.frameGeometry().width() << "x"
            << owner.frameGeometry().height();
        Click(sheet.CancelButton());
      },
      handle);
}

TEST_F(SheetTest, APageNeverShownChangesNothingOnOk) {
  UserHive(MenuEntriesHive());
  auto store = MakeStore();
  store->IgnoreUpperCase = 1;
  // What the other pages would change if they applied: a name no longer on offer, an active
  // list with a name the collection lacks, the placement not remembered.
  store->SetOnlineDic("Gone");
  store->selectedCustom = {"CUSTOM", "missing"};
  store->rem_validator_wp = 0;
  // Copied after the whole set-up and then changed in one field, so a change to any other field
  // fails the comparison. Had the Others page applied, "Gone" would have become an empty name.
  RecordValues expected = ValuesOf(*store);
  expected.IgnoreUpperCase = 0;
  const auto files = StoreFiles();
  int result = RunSheet(*store, [&](CSpellOptionsSheet& sheet) {
    ClickTab(sheet, CSpellOptionsDlg::kGeneralPage);
    Click(Box(sheet, CSpellOptionsDlg::kGeneralPage, 253));
    Click(sheet.OkButton());
  });
  EXPECT_EQ(result, platform::IDOK);
  EXPECT_EQ(ValuesOf(*store), expected);
  // Even after OK the files are as before, since nothing here calls Save().
  EXPECT_EQ(StoreFiles(), files);
}

class SheetStoreTest : public OptionsTest, public ::testing::WithParamInterface<StoreKind> {};

TEST_P(SheetStoreTest, CancelLeavesTheRecordAndTheStoresFilesUntouched) {
  struct Way {
    const char* name;
    std::function<void(CSpellOptionsSheet&)> cancel;
  } ways[] = {
      {"the Cancel button", [](CSpellOptionsSheet& sheet) { Click(sheet.CancelButton()); }},
      {"Escape", [](CSpellOptionsSheet& sheet) { QTest::keyClick(&sheet, Qt::Key_Escape); }},
      {"the close box", [](CSpellOptionsSheet& sheet) { sheet.close(); }},
  };
  // Written once for all three ways: as each must leave everything untouched, the next one starts
  // from the same settings.
  WriteUserSettings(GetParam());
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    auto store = MakeStore(GetParam());
    const RecordValues before = ValuesOf(*store);
    const auto files = StoreFiles();
    int result = RunSheet(*store, [&](CSpellOptionsSheet& sheet) {
      // Every page is changed first, so that there is something for the cancel to throw away.
      ChangeEveryPage(sheet);
      way.cancel(sheet);
    });
    EXPECT_EQ(result, platform::IDCANCEL);
    EXPECT_EQ(ValuesOf(*store), before);
    EXPECT_EQ(StoreFiles(), files);
    // The menu entries are not part of the record, so they need a check of their own; the box for
    // them was unticked before the cancel.
    EXPECT_TRUE(lookup::CheckSpellingMenuExists());
    EXPECT_TRUE(lookup::OptionsMenuExists());
  }
}

TEST_P(SheetStoreTest, OkPutsWhatThePagesShowIntoTheRecordAndTheStoreKeepsIt) {
  WriteUserSettings(GetParam());
  auto store = MakeStore(GetParam());
  const bool ini = GetParam() == StoreKind::kIni;
  std::shared_ptr<SeenBox> restart;
  int result = RunSheet(*store, [&](CSpellOptionsSheet& sheet) {
    ChangeEveryPage(sheet);
    // Prepared before the click on OK, so that a restart request, should one come up, is answered
    // and noted instead of holding up the test.
    restart = AnswerBox(QMessageBox::Ok, &sheet);
    Click(sheet.OkButton());
  });
  EXPECT_EQ(result, platform::IDOK);

  // Every flag turned over, the slowest mode, work ticked and medical unticked behind the
  // default, the first language and online dictionary of the sorted lists.
  RecordValues expected{
      3,         0,        0, 0, 1, 0, 0, 1, ini ? 0 : 1, {"CUSTOM", "work"}, store->CustomDics,
      "Deutsch", "Lexicon"};
  // The ninth value depends on the store: every flag is turned over once, so the 1 expected for
  // the registry started as 0, and the 0 for INI as 1.
  EXPECT_EQ(ValuesOf(*store), expected);
  // `expected` takes CustomDics from the store itself, so the comparison above cannot notice a
  // lost entry; the size is checked here for that.
  EXPECT_EQ(store->CustomDics.size(), 3u);

  // The menu entries went at once, and nothing asks to restart the browser.
  EXPECT_FALSE(lookup::CheckSpellingMenuExists());
  EXPECT_FALSE(lookup::OptionsMenuExists());
  EXPECT_FALSE(restart->seen) << restart->text.toStdString();

  // What the session does after OK: the store keeps it.
  store->Save();
  // A second store built from what was saved, so a match shows that the values were written and
  // not merely held in memory.
  auto reloaded = MakeStore(GetParam());
  EXPECT_EQ(ValuesOf(*reloaded), expected);
}

INSTANTIATE_TEST_SUITE_P(Stores, SheetStoreTest,
                         ::testing::Values(StoreKind::kRegistry, StoreKind::kIni),
                         [](const auto& info) { return StoreName(info.param); });

}  // namespace
}  // namespace scrivla::ui::options
