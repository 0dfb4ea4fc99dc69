/*
 * Drives the dictionary page of the options sheet with simulated clicks and keys, and checks its
 * list, buttons, language box and file handling. A test builds a settings record, opens the page
 * over it, acts through the fixture's helpers, and then calls OnApply to see what reaches the
 * record. Until that call the page works on its own copy, so page state and record are checked
 * separately. Dialogs and boxes come up inside the click that causes them, so their answers must
 * be arranged before that click. The last test runs the page inside the whole sheet, where leaving
 * the page can be refused.
 */
#include "ui/options/spell_options_dictionary_page.h"

#include <sys/stat.h>

#include <filesystem>

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/ui/options/options_test_support.h"
#include "ui/model/spell_options_dlg.h"
#include "ui/options/edit_custom_dic_dlg.h"

namespace scrivla::ui::options {
namespace {

using namespace testing;
using Page = CSpellOptionsDictionaryPage;

// Item states are numbers throughout: 2 is the default dictionary, 1 a ticked one, 0 an unticked
// one. The helpers look items up by name at each call, because the list is sorted and a rename or
// an addition can shift the rows.
class DictionaryPageTest : public OptionsTest {
 protected:
  // A record whose collection and active list are these, each dictionary's file made in the
  // per-user folder (unless its name is in `without_file`).
  std::unique_ptr<settings::CSpellOptions> Record(
      const std::vector<std::string>& names, const std::vector<std::string>& active,
      const std::vector<std::string>& without_file = {}) {
    auto store = MakeStore();
    // Drops whatever the loaded store brought along, so that the list holds just the given names.
    store->CustomDics.clear();
    for (const std::string& name : names) {
      const std::string path = env_.PerUserFolder() + "/" + name + ".dic";
      // A name without a file still gets its path in the collection, which gives the page an entry
      // pointing at nothing.
      if (std::find(without_file.begin(), without_file.end(), name) == without_file.end()) {
        // Each file contains its own name, "B\r\n" for B, so a test that moves a file can
        // recognise the contents at the new place.
        UserFile(name + ".dic", name + "\r\n");
      }
      store->CustomDics[name] = path;
    }
    // The order counts: the first name is meant as the default. Nothing is checked here, so a test
    // may pass a name that the collection lacks.
    store->selectedCustom = active;
    return store;
  }
  // OnApply writes back into this same record, so the record must outlive the page. The tests
  // declare the store before the page, which destroys them in the right order.
  std::unique_ptr<Page> Open(settings::CSpellOptions& record) {
    auto page = std::make_unique<Page>(record);
    page->show();
    // No sheet surrounds the page here, so the helper initializes it by hand before anything is
    // read from it.
    page->Initialize();
    return page;
  }

  static QListWidget* List(Page& page) { return page.DictionaryList().list(); }
  static QStringList Items(Page& page) {
    QStringList items;
    for (int i = 0; i < List(page)->count(); ++i) items << List(page)->item(i)->text();
    return items;
  }
  static std::vector<int> States(Page& page) {
    std::vector<int> states;
    states.reserve(static_cast<std::size_t>(List(page)->count()));
    // GetCheck is what tells the default (2) from an item that is merely ticked (1).
    for (int i = 0; i < List(page)->count(); ++i)
      states.push_back(page.DictionaryList().GetCheck(i));
    return states;
  }
  // Gives -1 for a name that is not in the list; the click helpers turn that into a test failure.
  static int IndexOf(Page& page, const QString& name) {
    return static_cast<int>(Items(page).indexOf(name));
  }
  // A click on an item's text (selecting it) or on its box (toggling it), as the user does.
  static void ClickText(Page& page, const QString& name) {
    const int index = IndexOf(page, name);
    // A failed ASSERT in a helper returns from the helper alone; the calling test is marked as
    // failed but carries on.
    ASSERT_GE(index, 0) << name.toStdString();
    const QRect box = page.DictionaryList().BoxArea(index);
    // The point lies 30 pixels to the right of the tick box at half its height: a box whose right
    // edge is at x 15 is clicked at x 45. That hits the text, so the item is selected without
    // being toggled.
    QTest::mouseClick(List(page)->viewport(), Qt::LeftButton, {},
                      QPoint(box.right() + 30, box.center().y()));
  }
  static void ClickBox(Page& page, const QString& name) {
    const int index = IndexOf(page, name);
    ASSERT_GE(index, 0) << name.toStdString();
    // The event goes to the viewport, since that is the widget in which an item view receives its
    // mouse events.
    QTest::mouseClick(List(page)->viewport(), Qt::LeftButton, {},
                      page.DictionaryList().BoxArea(index).center());
  }
  static QPushButton* Button(Page& page, int id) { return page.Control<QPushButton>(id); }
  // Edit, Make Default, Remove: enabled or not.
  static std::vector<bool> Buttons(Page& page) {
    return {Button(page, Page::kEditId)->isEnabled(),
            Button(page, Page::kMakeDefaultId)->isEnabled(),
            Button(page, Page::kRemoveId)->isEnabled()};
  }
};

// Each row opens a new page and applies it untouched. The default is written first and the other
// ticked ones follow in list order: with M, Z, A active, the list A, M, Z shows 1, 2, 1 and comes
// back as M, A, Z. A first name that is not in the collection is dropped, and the first item
// becomes the default.
TEST_F(DictionaryPageTest, TheListShowsTheCollectionWithTheDefaultAndTheActiveOnesTicked) {
  struct Row {
    const char* what;
    std::vector<std::string> names;
    std::vector<std::string> active;
    QStringList items;
    std::vector<int> states;
    std::vector<std::string> on_ok;
  } rows[] = {
      {"the default dictionary alone", {"CUSTOM"}, {"CUSTOM"}, {"CUSTOM"}, {2}, {"CUSTOM"}},
      {"default, ticked, unticked",
       {"A", "B", "C"},
       {"A", "B"},
       {"A", "B", "C"},
       {2, 1, 0},
       {"A", "B"}},
      {"the default first, the others in list order",
       {"A", "M", "Z"},
       {"M", "Z", "A"},
       {"A", "M", "Z"},
       {1, 2, 1},
       {"M", "A", "Z"}},
      {"an unknown first name: the first item is the default",
       {"A", "B"},
       {"X", "B"},
       {"A", "B"},
       {2, 1},
       {"A", "B"}},
      {"no active list: the first item is the default", {"A", "B"}, {}, {"A", "B"}, {2, 0}, {"A"}},
      {"sorted ignoring case", {"Zeta", "alpha"}, {"Zeta"}, {"alpha", "Zeta"}, {0, 2}, {"Zeta"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto store = Record(row.names, row.active);
    // A copy taken before the page opens, to prove at the end that applying an untouched page
    // leaves the collection alone.
    const auto collection = store->CustomDics;
    auto page = Open(*store);
    EXPECT_EQ(Items(*page), row.items);
    EXPECT_EQ(States(*page), row.states);
    // Nothing is selected at the start, and since the three buttons act on the selected item, they
    // are all disabled.
    EXPECT_EQ(List(*page)->selectedItems().size(), 0);
    EXPECT_EQ(Buttons(*page), (std::vector<bool>{false, false, false}));
    // The marker is kept apart from the item's text, which is why the names above compare equal
    // without it.
    EXPECT_EQ(page->DictionaryList().DefaultMarker(), " (default)");
    EXPECT_EQ(store->selectedCustom, row.active);  // nothing changes before OK
    // Applying makes sense only once this check has passed; ASSERT stops the test before OnApply
    // otherwise.
    ASSERT_TRUE(page->OnCheckApply());
    page->OnApply();
    EXPECT_EQ(store->selectedCustom, row.on_ok);
    EXPECT_EQ(store->CustomDics, collection);
  }
}

TEST_F(DictionaryPageTest, TheDefaultStaysTickedAndTheOthersOnlyAlternate) {
  auto store = Record({"A", "B", "C"}, {"A", "B"});
  auto page = Open(*store);
  // Clicking the default's box must leave it at 2, since a default that is not active would make
  // no sense in the list.
  ClickBox(*page, "A");
  EXPECT_EQ(States(*page), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(page->DictionaryList().FindDefault(), 0);
  // Selected by the click: the default can be edited, not removed or made default again.
  EXPECT_EQ(Buttons(*page), (std::vector<bool>{true, false, false}));
  // B starts ticked, so the first click clears it and it ends at 0. C below starts unticked and
  // therefore runs 1, 0, 1.
  for (int expected : {0, 1, 0}) {
    ClickBox(*page, "B");
    EXPECT_EQ(page->DictionaryList().GetCheck(1), expected);
  }
  for (int expected : {1, 0, 1}) {
    ClickBox(*page, "C");
    EXPECT_EQ(page->DictionaryList().GetCheck(2), expected);
  }
  // The space key on the selected item toggles it the same way.
  QTest::keyClick(List(*page), Qt::Key_Space);
  // The last click selected C and left it ticked, so the space key clears it. A is then the one
  // dictionary left for the active list.
  EXPECT_EQ(page->DictionaryList().GetCheck(2), 0);
  page->OnApply();
  EXPECT_EQ(store->selectedCustom, (std::vector<std::string>{"A"}));
}

// Make Default is off for a missing file, for one without write permission and for the current
// default. Edit is on in all four rows, and Remove is off just for the default.
TEST_F(DictionaryPageTest, MakeDefaultNeedsAFileThatCanBeWritten) {
  auto store = Record({"A", "missing", "readonly", "writable"}, {"A"}, {"missing"});
  ::chmod((env_.PerUserFolder() + "/readonly.dic").c_str(), 0444);
  auto page = Open(*store);
  struct Row {
    const char* item;
    std::vector<bool> buttons;  // Edit, Make Default, Remove
  } rows[] = {
      {"writable", {true, true, true}},
      {"missing", {true, false, true}},
      {"readonly", {true, false, true}},
      {"A", {true, false, false}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    ClickText(*page, row.item);
    EXPECT_EQ(Buttons(*page), row.buttons);
  }
}

// Keyboard only: Tab to the list, then its keys. Each one selects the item the caret lands on,
// also when the caret stays (the one item of a list), so the buttons follow; Space ticks.
TEST_F(DictionaryPageTest, TheListsKeysSelectAsInAStandardListAndSpaceTicks) {
  // One item and three items: with a single item the caret has nowhere to go, yet each key must
  // still select it.
  for (const std::vector<std::string>& names :
       {std::vector<std::string>{"CUSTOM"}, std::vector<std::string>{"A", "B", "C"}}) {
    SCOPED_TRACE(names.size());
    auto store = Record(names, {names.front()});
    auto page = Open(*store);
    List(*page)->setFocus(Qt::TabFocusReason);
    // With three items last is 2 and the keys land on 0, 1, 2, 1; with one item it is 0 and every
    // key lands on 0. The rows depend on their order, since Down starts from where Home left the
    // caret.
    const int last = List(*page)->count() - 1;
    struct Row {
      Qt::Key key;
      int selected;
    } rows[] = {{Qt::Key_Home, 0},
                {Qt::Key_Down, std::min(1, last)},
                {Qt::Key_End, last},
                {Qt::Key_Up, std::max(last - 1, 0)}};
    for (const Row& row : rows) {
      // This clears the selection but keeps the current item, so a selection found afterwards must
      // come from the key just pressed.
      List(*page)->clearSelection();
      QTest::keyClick(List(*page), row.key);
      const QList<QListWidgetItem*> selected = List(*page)->selectedItems();
      ASSERT_EQ(selected.size(), 1) << "key " << row.key;
      EXPECT_EQ(List(*page)->row(selected.front()), row.selected) << "key " << row.key;
      // Edit always; the default can neither be made default nor removed.
      const bool other = row.selected != 0;
      EXPECT_EQ(Buttons(*page), (std::vector<bool>{true, other, other})) << "key " << row.key;
    }
    // With one item the last is also the default, which Space cannot toggle, so ticking is tried
    // on the longer list.
    if (last > 0) {
      QTest::keyClick(List(*page), Qt::Key_End);
      QTest::keyClick(List(*page), Qt::Key_Space);
      EXPECT_EQ(page->DictionaryList().GetCheck(last), 1);
      // The Qt item's own check state has to agree with what GetCheck reports.
      EXPECT_EQ(List(*page)->item(last)->checkState(), Qt::Checked);
    }
  }
}

// C goes from unticked (0) straight to default (2), while A, the old default, stays active as an
// ordinary ticked item (1).
TEST_F(DictionaryPageTest, MakeDefaultMovesTheDefaultAndActivatesIt) {
  auto store = Record({"A", "B", "C"}, {"A", "B"});
  auto page = Open(*store);
  ClickText(*page, "C");
  Click(Button(*page, Page::kMakeDefaultId));
  EXPECT_EQ(States(*page), (std::vector<int>{1, 1, 2}));
  // It is the default now: neither Make Default nor Remove.
  EXPECT_EQ(Buttons(*page), (std::vector<bool>{true, false, false}));
  page->OnApply();
  // The new default leads and the others follow in list order, giving C, A, B.
  EXPECT_EQ(store->selectedCustom, (std::vector<std::string>{"C", "A", "B"}));
}

TEST_F(DictionaryPageTest, RemoveForgetsTheDictionaryButKeepsItsFile) {
  auto store = Record({"A", "B", "C"}, {"A", "B"});
  // Boxes are recorded from here on, so the empty record below proves that Remove asks the user
  // nothing.
  auto scripted = ScriptBoxes();
  auto page = Open(*store);
  ClickText(*page, "B");
  Click(Button(*page, Page::kRemoveId));
  EXPECT_EQ(Items(*page), (QStringList{"A", "C"}));
  // The selection went with the removed item and no neighbour inherits it, so the buttons are off.
  EXPECT_EQ(Buttons(*page), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(scripted->Boxes().empty());
  EXPECT_TRUE(std::filesystem::exists(env_.PerUserFolder() + "/B.dic"));
  page->OnApply();
  EXPECT_EQ(store->selectedCustom, (std::vector<std::string>{"A"}));
  EXPECT_EQ(store->CustomDics.count("B"), 0u);
  // C was never active but is still in the collection: removing B affects B alone.
  EXPECT_EQ(store->CustomDics.size(), 2u);
}

// A file already in the collection is recognised by its path ignoring case, and its entry is
// selected instead of being added again. A different file whose name is taken gets a number.
TEST_F(DictionaryPageTest, AddTakesAKnownFileOnceAndNumbersANameInUse) {
  auto store = Record({"CUSTOM", "words"}, {"CUSTOM"});
  // The stored path of CUSTOM differs from the file's in letter case only.
  store->CustomDics["CUSTOM"] = env_.PerUserFolder() + "/custom.DIC";
  const std::string custom = UserFile("CUSTOM.dic");
  const std::string other = env_.WriteFile("other/words.dic", "x\r\n");
  const std::string third = env_.WriteFile("third/Words.dic", "y\r\n");
  auto page = Open(*store);

  // Set inside the handler, to show that the dialog really came up; without it the expectations
  // there could go unrun unnoticed.
  bool checked = false;
  WhenModalShown([&](QWidget& modal) {
    auto* files = qobject_cast<QFileDialog*>(&modal);
    ASSERT_NE(files, nullptr);
    checked = true;
    EXPECT_EQ(files->windowTitle(), "Add Custom Dictionary");
    EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(files->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(files->directory().absolutePath(), QString::fromStdString(env_.PerUserFolder()));
    EXPECT_EQ(files->nameFilters(), QStringList{"Dictionary Files (*.dic)"});
    // Cancelling must leave the list as it was, which is checked after the click.
    files->reject();
  });
  Click(Button(*page, Page::kAddId));
  EXPECT_TRUE(checked);
  EXPECT_EQ(Items(*page), (QStringList{"CUSTOM", "words"}));

  // The rows build on one another in the same page. The second words.dic becomes words1; Words.dic
  // then finds both words and words1 taken, ignoring case, and becomes Words2, keeping its own
  // capital.
  struct Row {
    std::string path;
    QStringList items;
    QString selected;
  } rows[] = {
      {custom, {"CUSTOM", "words"}, "CUSTOM"},
      {other, {"CUSTOM", "words", "words1"}, "words1"},
      {third, {"CUSTOM", "words", "words1", "Words2"}, "Words2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    AnswerFileDialog(row.path);
    Click(Button(*page, Page::kAddId));
    EXPECT_EQ(Items(*page), row.items);
    // ASSERT rather than EXPECT, because front() on an empty list would be invalid.
    ASSERT_EQ(List(*page)->selectedItems().size(), 1);
    EXPECT_EQ(List(*page)->selectedItems().front()->text(), row.selected);
  }
  // Added unticked, selected, and (its file being there) ready to be made the default.
  EXPECT_EQ(States(*page), (std::vector<int>{2, 0, 0, 0}));
  EXPECT_EQ(Buttons(*page), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(page->WorkingCollection().at("words1"), other);
  EXPECT_EQ(page->WorkingCollection().at("Words2"), third);
  page->OnApply();
  EXPECT_EQ(store->CustomDics.size(), 4u);
  // The added dictionaries reach the collection, but being unticked they stay out of the active
  // list.
  EXPECT_EQ(store->selectedCustom, (std::vector<std::string>{"CUSTOM"}));
}

TEST_F(DictionaryPageTest, NewCreatesTheFileEmptyAfterAskingToReplaceIt) {
  auto store = Record({"CUSTOM"}, {"CUSTOM"});
  const std::string existing = UserFile("medical.dic", "aorta\r\n");
  auto page = Open(*store);
  bool checked = false;
  WhenModalShown([&](QWidget& modal) {
    auto* files = qobject_cast<QFileDialog*>(&modal);
    ASSERT_NE(files, nullptr);
    checked = true;
    EXPECT_EQ(files->windowTitle(), "Create Custom Dictionary");
    EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(files->defaultSuffix(), "dic");
    files->reject();
  });
  Click(Button(*page, Page::kNewId));
  EXPECT_TRUE(checked);
  EXPECT_EQ(Items(*page), (QStringList{"CUSTOM"}));

  bool asked = false;
  // The dialog's replace question is answered with yes, and asked records that it was put. It must
  // be arranged before the click, which does not return until the dialog has closed.
  AnswerFileDialog(existing, nullptr, true, &asked);
  Click(Button(*page, Page::kNewId));
  EXPECT_TRUE(asked);
  // The old content "aorta\r\n" is gone: agreeing to replace empties the file, and does so without
  // waiting for OnApply.
  EXPECT_EQ(TestEnvironment::ReadFile(existing), "");
  EXPECT_EQ(Items(*page), (QStringList{"CUSTOM", "medical"}));
  EXPECT_EQ(States(*page), (std::vector<int>{2, 0}));
  EXPECT_EQ(Buttons(*page), (std::vector<bool>{true, true, true}));

  // Nothing exists at this path yet; the file must be there as soon as the click returns.
  const std::string fresh = env_.PerUserFolder() + "/work.dic";
  AnswerFileDialog(fresh);
  Click(Button(*page, Page::kNewId));
  EXPECT_TRUE(std::filesystem::exists(fresh));
  EXPECT_EQ(page->WorkingCollection().at("work"), fresh);
}

// In the rows, -1 for shown means no selection and -1 for chosen leaves the box untouched. Klingon
// is not on offer, so nothing is selected and applying writes an empty language. Choosing index 0
// writes "Deutsch", without the mark that the list shows after it.
TEST_F(DictionaryPageTest, ALanguageOnOfferIsSelectedAndOkSetsTheOneSelected) {
  struct Row {
    const char* language;
    int shown;
    int chosen;
    const char* on_ok;
  } rows[] = {
      {"English (UK)", 1, -1, "English (UK)"},
      {"Klingon", -1, -1, ""},
      {"English (US)", 2, 0, "Deutsch"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.language);
    // The English dictionaries are in the data folder, the German one is nowhere: marked, and
    // chosen by its own name all the same.
    env_.WriteFile("install/data/en_US.multi", "");
    env_.WriteFile("install/data/en_GB.multi", "");
    auto store = Record({"CUSTOM"}, {"CUSTOM"});
    store->Language = row.language;
    auto page = Open(*store);
    auto* languages = page->Control<QComboBox>(Page::kLanguageId);
    ASSERT_EQ(languages->count(), 3);
    EXPECT_EQ(languages->itemText(0), "Deutsch (not installed)");
    EXPECT_EQ(languages->itemText(1), "English (UK)");
    EXPECT_EQ(languages->itemText(2), "English (US)");
    EXPECT_EQ(languages->currentIndex(), row.shown);
    if (row.chosen >= 0) languages->setCurrentIndex(row.chosen);
    // Changing the box alone must not touch the record; OnApply does that.
    EXPECT_EQ(store->Language, row.language);
    page->OnApply();
    EXPECT_EQ(store->Language, row.on_ok);
  }
}

// Depends on the machine: without the French and German aspell dictionaries installed, the lookups
// below fail.
TEST_F(DictionaryPageTest, TheDictionariesOnTheMachineAreOnOfferAfterTheInstallations) {
  env_.SetVariable("SCRIVLA_ASPELL_DICT_DIR", std::nullopt);  // the machine's own
  auto store = Record({"CUSTOM"}, {"CUSTOM"});
  auto page = Open(*store);
  auto* languages = page->Control<QComboBox>(Page::kLanguageId);
  // The bootstrap installs aspell-fr and aspell-de: their dictionaries that no entry names.
  EXPECT_GE(languages->findText(QString::fromUtf8("Fran\xC3\xA7"
                                                  "ais (France)")),
            0);
  EXPECT_GE(languages->findText(QStringLiteral("Deutsch (Schweiz)")), 0);
  const int german = languages->findText(QStringLiteral("Deutsch"));
  ASSERT_GE(german, 0) << "the installation's own entry, found on the machine";
  // The literal is split because a hex escape swallows every hex digit after it, and the "a" of
  // "ais" is one.
  languages->setCurrentIndex(
      languages->findText(QString::fromUtf8("Fran\xC3\xA7"
                                            "ais (France)")));
  page->OnApply();
  // The box shows the cedilla letter as Unicode, but the record stores it as the single byte 0xE7,
  // not as the two UTF-8 bytes used above.
  EXPECT_EQ(store->Language,
            "Fran\xE7"
            "ais (France)");
  EXPECT_EQ(store->GetDictionaries(), std::vector<std::string>{"fr_FR.multi"});
}

// The editor as the user drives it from the page: it renames the dictionary, and optionally
// moves its file (answering whether to remove the old one with `remove_old`).
void RenameInEditor(const QString& name, const std::string& new_path = {}) {
  // The handler runs later, when the click on Edit brings up the editor. It captures by value
  // because the arguments of this function are gone by then.
  WhenModalShown([name, new_path](QWidget& modal) {
    ASSERT_EQ(modal.objectName(), "148");
    qt::Control<QLineEdit>(modal, CEditCustomDicDlg::kNameEditId)->setText(name);
    // With an empty path the field keeps what the editor put there, so the file stays where it is.
    if (!new_path.empty()) {
      qt::Control<QLineEdit>(modal, CEditCustomDicDlg::kPathEditId)
          ->setText(QString::fromStdString(new_path));
    }
    Click(qt::Control<QPushButton>(modal, platform::IDOK));
  });
}

TEST_F(DictionaryPageTest, EditRenamesKeepingTheDefaultAndTheTick) {
  auto store = Record({"A", "B", "C"}, {"A", "B"});
  // The paths are noted first, since these names are no longer in the record after the renames.
  const std::string a_path = store->CustomDics["A"];
  const std::string b_path = store->CustomDics["B"];
  auto page = Open(*store);
  ClickText(*page, "A");
  RenameInEditor("Zulu");
  Click(Button(*page, Page::kEditId));
  // The first rename has reordered the list to B, C, Zulu, so B is now in row 0; looking it up by
  // name takes care of that.
  ClickText(*page, "B");
  RenameInEditor("alpha");
  Click(Button(*page, Page::kEditId));
  EXPECT_EQ(Items(*page), (QStringList{"alpha", "C", "Zulu"}));
  // State travels with the entry and not with the row: alpha keeps B's 1, C its 0, and Zulu the 2
  // of A, now in the last row.
  EXPECT_EQ(States(*page), (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(List(*page)->selectedItems().front()->text(), "alpha");
  page->OnApply();
  EXPECT_EQ(store->selectedCustom, (std::vector<std::string>{"Zulu", "alpha"}));
  EXPECT_EQ(store->CustomDics,
            (std::map<std::string, std::string>{
                {"Zulu", a_path}, {"alpha", b_path}, {"C", env_.PerUserFolder() + "/C.dic"}}));
}

// Entering "b" for "B" counts as the same name: it is not refused as in use, the entry stays "B",
// and the new path is still accepted.
TEST_F(DictionaryPageTest, ARenameOnlyInLetterCaseKeepsTheNameAndTakesANewPath) {
  auto store = Record({"A", "B"}, {"A"});
  const std::string moved = env_.PerUserFolder() + "/moved.dic";
  auto scripted = ScriptBoxes();
  scripted->AnswerBox(platform::IDNO);  // keep the old file
  auto page = Open(*store);
  ClickText(*page, "B");
  RenameInEditor("b", moved);
  Click(Button(*page, Page::kEditId));
  EXPECT_EQ(Items(*page), (QStringList{"A", "B"}));
  EXPECT_EQ(page->WorkingCollection().at("B"), moved);
  // The content written by Record has arrived at the new path, so the file itself was carried over
  // and not just the entry.
  EXPECT_EQ(TestEnvironment::ReadFile(moved), "B\r\n");
}

TEST_F(DictionaryPageTest, ANameInUseIsRefusedAndTheEditorOpensAgainOnTheEnteredValues) {
  auto store = Record({"A", "B", "C"}, {"A", "B"});
  auto scripted = ScriptBoxes();
  // Answers the refusal box, which comes up between the two showings of the editor.
  scripted->AnswerBox(platform::IDOK);
  auto page = Open(*store);
  ClickText(*page, "B");
  bool reopened = false;
  WhenModalShown([&](QWidget& first) {
    // Differs from the existing "C" only in case, and is refused all the same.
    qt::Control<QLineEdit>(first, CEditCustomDicDlg::kNameEditId)->setText("c");
    // The second showing, after the refusal.
    WhenModalShown(
        [&](QWidget& again) {
          reopened = true;
          auto* name = qt::Control<QLineEdit>(again, CEditCustomDicDlg::kNameEditId);
          EXPECT_EQ(name->text(), "c");
          // The whole name is selected and focused, so the user can type a new one right over it.
          EXPECT_EQ(name->selectedText(), "c");
          EXPECT_EQ(again.focusWidget(), name);
          name->setText("Bravo");
          Click(qt::Control<QPushButton>(again, platform::IDOK));
        },
        &first);
    Click(qt::Control<QPushButton>(first, platform::IDOK));
  });
  // This one click covers the first editor, the refusal and the second editor; it returns when the
  // last of them has closed.
  Click(Button(*page, Page::kEditId));
  EXPECT_TRUE(reopened);
  ASSERT_EQ(scripted->Boxes().size(), 1u);
  const auto& box = scripted->Boxes()[0];
  EXPECT_EQ(box.text,
            "The dictionary name you have specified already exist!\r\nPlease choose another name.");
  EXPECT_EQ(box.caption, "Scrivla");
  EXPECT_EQ(box.type, platform::MB_OK | platform::MB_ICONERROR);
  EXPECT_EQ(box.owner, page->Handle());
  EXPECT_EQ(Items(*page), (QStringList{"A", "Bravo", "C"}));
  // Bravo has taken over B's tick, and sorts between A and C.
  EXPECT_EQ(States(*page), (std::vector<int>{2, 1, 0}));
}

// The editor moves the file on its OK, before the page refuses the name. Cancelling afterwards
// cannot undo the move, so the entry must take the new path or it would point at a file that is
// gone.
TEST_F(DictionaryPageTest, AMovedFileIsFollowedEvenWhenTheReopenedEditorIsCancelled) {
  auto store = Record({"A", "B"}, {"A"});
  const std::string old_path = store->CustomDics["B"];
  const std::string moved = env_.PerUserFolder() + "/moved.dic";
  auto scripted = ScriptBoxes();
  // The answers are used in the order they are queued: first the question about the old file, then
  // the refusal of the name.
  scripted->AnswerBox(platform::IDYES);  // remove the file at the old place
  scripted->AnswerBox(platform::IDOK);   // the name is in use
  auto page = Open(*store);
  ClickText(*page, "B");
  WhenModalShown([&](QWidget& first) {
    qt::Control<QLineEdit>(first, CEditCustomDicDlg::kNameEditId)->setText("A");
    qt::Control<QLineEdit>(first, CEditCustomDicDlg::kPathEditId)
        ->setText(QString::fromStdString(moved));
    WhenModalShown(
        [](QWidget& again) { Click(qt::Control<QPushButton>(again, platform::IDCANCEL)); }, &first);
    Click(qt::Control<QPushButton>(first, platform::IDOK));
  });
  Click(Button(*page, Page::kEditId));
  EXPECT_FALSE(std::filesystem::exists(old_path));
  EXPECT_EQ(TestEnvironment::ReadFile(moved), "B\r\n");
  // The refused name was dropped, so B keeps its own, and the next check shows it with the new
  // path.
  EXPECT_EQ(Items(*page), (QStringList{"A", "B"}));
  EXPECT_EQ(page->WorkingCollection().at("B"), moved);
}

TEST_F(DictionaryPageTest, WithoutDictionariesThePageCannotBeLeftUntilOneIsTicked) {
  auto store = MakeStore();
  store->CustomDics.clear();
  store->selectedCustom.clear();
  const std::string words = UserFile("words.dic");
  // The lambda acts while the sheet is running, and RunSheet returns once the sheet has ended. A
  // failed ASSERT inside leaves the lambda alone.
  int result = RunSheet(*store, [&](CSpellOptionsSheet& sheet) {
    QTabBar* tabs = sheet.Tabs();
    QTest::mouseClick(tabs, Qt::LeftButton, {},
                      tabs->tabRect(CSpellOptionsDlg::kDictionaryPage).center());
    auto* page = sheet.PageAs<Page>(CSpellOptionsDlg::kDictionaryPage);
    ASSERT_EQ(sheet.CurrentPage(), CSpellOptionsDlg::kDictionaryPage);
    EXPECT_EQ(List(*page)->count(), 0);
    EXPECT_EQ(page->DictionaryList().FindDefault(), -1);

    // Neither another tab nor OK leaves the page: the box is owned by the sheet.
    auto refused_tab = AnswerBox(QMessageBox::Ok, &sheet);
    QTest::mouseClick(tabs, Qt::LeftButton, {},
                      tabs->tabRect(CSpellOptionsDlg::kOthersPage).center());
    EXPECT_EQ(sheet.CurrentPage(), CSpellOptionsDlg::kDictionaryPage);
    // The tab bar is checked as well as the sheet's page, since the click could have moved the one
    // without the other.
    EXPECT_EQ(tabs->currentIndex(), CSpellOptionsDlg::kDictionaryPage);
    // The other page was never entered, not even briefly before the refusal.
    EXPECT_FALSE(sheet.Page(CSpellOptionsDlg::kOthersPage)->IsInitialized());
    auto refused_ok = AnswerBox(QMessageBox::Ok, &sheet);
    Click(sheet.OkButton());
    ASSERT_TRUE(sheet.isVisible());
    for (const auto& box : {refused_tab, refused_ok}) {
      ASSERT_TRUE(box->seen);
      EXPECT_EQ(box->text, "Please select at least one custom dictionary!");
      EXPECT_EQ(box->icon, QMessageBox::Critical);
      EXPECT_EQ(box->parent, &sheet);
    }

    // An added dictionary comes unticked; once ticked it heads the active list.
    AnswerFileDialog(words, &sheet);
    Click(Button(*page, Page::kAddId));
    // Having a dictionary in the list is not enough: the new one is unticked, so OK is refused a
    // third time.
    auto still_refused = AnswerBox(QMessageBox::Ok, &sheet);
    Click(sheet.OkButton());
    EXPECT_TRUE(still_refused->seen);
    ClickBox(*page, "words");
    // With words ticked, the same button now ends the sheet with IDOK, and both the active list
    // and the collection reach the record.
    Click(sheet.OkButton());
  });
  EXPECT_EQ(result, platform::IDOK);
  EXPECT_EQ(store->selectedCustom, (std::vector<std::string>{"words"}));
  EXPECT_EQ(store->CustomDics, (std::map<std::string, std::string>{{"words", words}}));
}

}  // namespace
}  // namespace scrivla::ui::options
