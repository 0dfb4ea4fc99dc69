/*
 * Drives the online dictionary editor and checks what it shows and what it leaves in the settings
 * store, the look-up menu and the page files. The dialog is either browsing, with the list usable
 * and the fields locked, or editing, with the reverse. OK and Cancel end an edit first and close
 * the dialog only while browsing, so many actions click twice. Saving or deleting an entry takes
 * effect at once, and closing with Cancel does not undo it.
 */
#include "ui/options/edit_online_dic_dlg.h"

#include <filesystem>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "lookup/browser_menu.h"
#include "tests/ui/options/options_test_support.h"

namespace scrivla::ui::options {
namespace {

using namespace testing;
using Editor = CEditOnlineDicDlg;

// The URL that the entry has in the test's store; a rename has to carry it over unchanged.
constexpr char kMerriamWebsterUrl[] = "http://www.m-w.com/cgi-bin/dictionary?va=";

// Packs the enabled states of seven controls into one vector, so a whole dialog state compares in
// one line. Enabled, Browsing and Editing must list the controls in the same order.
struct Controls {
  explicit Controls(QWidget& dialog)
      : list(qt::Control<QListWidget>(dialog, Editor::kListId)),
        name(qt::Control<QLineEdit>(dialog, Editor::kNameEditId)),
        url(qt::Control<QLineEdit>(dialog, Editor::kUrlEditId)),
        menu(qt::Control<QCheckBox>(dialog, Editor::kMenuBoxId)),
        add(qt::Control<QPushButton>(dialog, Editor::kAddId)),
        edit(qt::Control<QPushButton>(dialog, Editor::kEditId)),
        remove(qt::Control<QPushButton>(dialog, Editor::kDeleteId)),
        ok(qt::Control<QPushButton>(dialog, platform::IDOK)),
        cancel(qt::Control<QPushButton>(dialog, platform::IDCANCEL)) {}

  QStringList Items() const {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    return items;
  }
  QString Selected() const {
    return list->selectedItems().isEmpty() ? QString() : list->selectedItems().front()->text();
  }
  // The match is case-sensitive, so "mw" does not find "MW". value(0) gives null when nothing is
  // found, where front() would be undefined. The ASSERT leaves only this method; the calling
  // action goes on.
  void Choose(const QString& name) const {
    QListWidgetItem* item = list->findItems(name, Qt::MatchExactly).value(0);
    ASSERT_NE(item, nullptr) << name.toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
  }
  // What is enabled: list, Add, Edit, Delete, name, URL, menu box.
  std::vector<bool> Enabled() const {
    return {list->isEnabled(), add->isEnabled(), edit->isEnabled(), remove->isEnabled(),
            name->isEnabled(), url->isEnabled(), menu->isEnabled()};
  }
  // Edit and Delete need an entry to work on, so they follow the selection; the list and Add are
  // usable either way.
  std::vector<bool> Browsing(bool selected) const {
    return {true, true, selected, selected, false, false, false};
  }
  // The list is locked too, so the selection cannot move to another entry in the middle of an
  // edit.
  static std::vector<bool> Editing() { return {false, false, false, false, true, true, true}; }

  QListWidget* list;
  QLineEdit* name;
  QLineEdit* url;
  QCheckBox* menu;
  QPushButton* add;
  QPushButton* edit;
  QPushButton* remove;
  QPushButton* ok;
  QPushButton* cancel;
};

class EditOnlineDicTest : public OptionsTest {
 protected:
  // Makes a new editor for each call but works on the caller's store, so a later Run shows what an
  // earlier one saved.
  int Run(settings::CSpellOptions& record, std::function<void(QDialog&, Controls&)> action) {
    Editor editor(record);
    // Also stays false when an ASSERT in the handler fails, as that returns from the handler
    // alone.
    bool shown = false;
    WhenModalShown([&](QWidget& modal) {
      auto* dialog = qobject_cast<QDialog*>(&modal);
      ASSERT_NE(dialog, nullptr);
      ASSERT_EQ(dialog->objectName(), "102");
      shown = true;
      Controls controls(*dialog);
      action(*dialog, controls);
      // An action that ends with a single Cancel or OK during an edit lands here, because that
      // click only ends the edit. Without done() the modal loop would never return.
      if (dialog->isVisible()) {
        ADD_FAILURE() << "the user left the editor open";
        dialog->done(platform::IDCANCEL);
      }
    });
    const int result = editor.DoModal(platform::kNoWindow);
    EXPECT_TRUE(shown);
    return result;
  }
  // A page file carries the name of its entry, so a rename has to move the file as well.
  std::string PageFile(const std::string& name) const { return install_ + "/" + name + ".HTM"; }
};

TEST_F(EditOnlineDicTest, BrowsesAndEditsAndClosesOnlyWhenBrowsing) {
  auto store = MakeStore();
  // Only one of the two entries gets a menu entry, so choosing each in turn shows the menu box
  // both ticked and unticked.
  lookup::ShowLookupMenu(*store, "Merriam Webster", lookup::kShowMenu);
  int result = Run(*store, [&](QDialog& dialog, Controls& c) {
    EXPECT_EQ(dialog.windowTitle(), "Editing Online Dictionary");
    EXPECT_EQ(c.Items(), (QStringList{"Lexicon", "Merriam Webster"}));
    EXPECT_EQ(c.Selected(), "");
    EXPECT_EQ(c.Enabled(), c.Browsing(false));
    EXPECT_EQ(c.name->text(), "");

    c.Choose("Merriam Webster");
    EXPECT_EQ(c.Enabled(), c.Browsing(true));
    EXPECT_EQ(c.name->text(), "Merriam Webster");
    EXPECT_EQ(c.url->text(), kMerriamWebsterUrl);
    EXPECT_TRUE(c.menu->isChecked());
    c.Choose("Lexicon");
    EXPECT_FALSE(c.menu->isChecked());

    Click(c.edit);
    EXPECT_EQ(c.Enabled(), Controls::Editing());
    EXPECT_EQ(dialog.focusWidget(), c.name);
    c.url->setText("http://changed=");
    // Cancel abandons the edit and shows the entry again; the dialog stays.
    Click(c.cancel);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(c.Enabled(), c.Browsing(true));
    // The field held the changed URL a moment ago, so this one comes from the stored entry.
    EXPECT_EQ(c.url->text(), "http://lexicon.example.org/search?q=");

    Click(c.add);
    EXPECT_EQ(c.Enabled(), Controls::Editing());
    EXPECT_EQ(c.Selected(), "");
    EXPECT_EQ(c.name->text(), "");
    EXPECT_EQ(c.url->text(), "http://");
    // Escape abandons it too: nothing selected, fields emptied, box unticked.
    c.menu->setChecked(true);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(c.Enabled(), c.Browsing(false));
    EXPECT_EQ(c.name->text(), "");
    EXPECT_EQ(c.url->text(), "");
    EXPECT_FALSE(c.menu->isChecked());
    // The dialog is browsing again, so this Cancel closes it.
    Click(c.cancel);
  });
  EXPECT_EQ(result, platform::IDCANCEL);
  // OK closes as well while browsing, even with nothing selected.
  EXPECT_EQ(Run(*store, [](QDialog&, Controls& c) { Click(c.ok); }), platform::IDOK);
}

TEST_F(EditOnlineDicTest, ANameAndAWebUrlEndingWithAnEqualsSignAreNeeded) {
  constexpr char kNoName[] = "You must specify a name for the online dictionary!";
  constexpr char kBadUrl[] =
      "The URL for the online dictionary is not well formed! (i.e. must starts with \"HTTP://\" "
      "and ends with a \"=\")";
  struct Row {
    const char* name;
    const char* url;
    const char* message;  // null: saved
    bool focus_on_name;
  } rows[] = {
      {"Wiktionary", "http://", kBadUrl, false},
      {"Wiktionary", "HTTP://en.wiktionary.org/wiki/?q=", kBadUrl, false},
      {"Wiktionary", "https://en.wiktionary.org/wiki/?q=", kBadUrl, false},
      {"Wiktionary", "http://en.wiktionary.org/wiki/", kBadUrl, false},
      {"", "http://en.wiktionary.org/?q=", kNoName, true},
      {"Wiktionary", "http://en.wiktionary.org/w/index.php?search=", nullptr, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    auto store = MakeStore();
    store->GetOnlineDicNames();  // the user's own list, seeded from the machine's
    // Taken after the call above, because seeding the user's list writes to the store and would
    // look like a change made by the editor.
    const auto files = StoreFiles();
    Run(*store, [&](QDialog& dialog, Controls& c) {
      Click(c.add);
      c.name->setText(row.name);
      c.url->setText(row.url);
      std::shared_ptr<SeenBox> box;
      if (row.message != nullptr) box = AnswerBox(QMessageBox::Ok, &dialog);
      Click(c.ok);
      if (row.message != nullptr) {
        ASSERT_TRUE(box->seen);
        EXPECT_EQ(box->title, "Scrivla");
        EXPECT_EQ(box->text, row.message);
        EXPECT_EQ(box->icon, QMessageBox::Critical);
        EXPECT_EQ(box->parent, &dialog);
        // A refusal keeps the edit open and puts the focus on the field to be corrected.
        EXPECT_EQ(c.Enabled(), Controls::Editing());
        EXPECT_EQ(dialog.focusWidget(), row.focus_on_name ? c.name : c.url);
        // Ends only the edit; the Cancel after the branches then closes the dialog.
        Click(c.cancel);
      } else {
        // Saved: listed and selected, and the fields keep what was typed.
        EXPECT_EQ(c.Enabled(), c.Browsing(true));
        EXPECT_EQ(c.Selected(), "Wiktionary");
        EXPECT_EQ(c.name->text(), "Wiktionary");
        EXPECT_EQ(c.url->text(), row.url);
      }
      // In the saved case this closes with Cancel, and the checks below still find the entry in
      // the store.
      Click(c.cancel);
    });
    if (row.message != nullptr) {
      EXPECT_EQ(StoreFiles(), files);
    } else {
      EXPECT_EQ(store->GetOnlineDicURL("Wiktionary"), row.url);
      // The menu box was left unticked, so saving must not make a menu entry.
      EXPECT_FALSE(lookup::LookupMenuExists("Wiktionary"));
    }
  }
}

TEST_F(EditOnlineDicTest, RenamingMovesTheEntryItsMenuEntryAndItsPageFile) {
  auto store = MakeStore();
  lookup::ShowLookupMenu(*store, "Merriam Webster", lookup::kShowMenu);
  // Makes sure there is a page file to move; otherwise the check that the old one is gone would
  // prove nothing.
  ASSERT_TRUE(std::filesystem::exists(PageFile("Merriam Webster")));
  // The second row starts from the name the first one left and changes only its case. There the
  // old and new names are equal if case is ignored, so removing the old entry after saving the new
  // one could take both away.
  struct Row {
    const char* from;
    const char* to;
  } rows[] = {{"Merriam Webster", "MW"}, {"MW", "mw"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.to);
    Run(*store, [&](QDialog&, Controls& c) {
      c.Choose(row.from);
      ASSERT_TRUE(c.menu->isChecked());
      Click(c.edit);
      c.name->setText(row.to);
      // Saves the entry and goes back to browsing; the second OK closes the dialog.
      Click(c.ok);
      EXPECT_EQ(c.Items(), (QStringList{"Lexicon", row.to}));
      EXPECT_EQ(c.Selected(), row.to);
      Click(c.ok);
    });
    EXPECT_EQ(store->GetOnlineDicNames(), (std::vector<std::string>{"Lexicon", row.to}));
    EXPECT_EQ(store->GetOnlineDicURL(row.to), kMerriamWebsterUrl);
    EXPECT_TRUE(lookup::LookupMenuExists(row.to));
    EXPECT_TRUE(std::filesystem::exists(PageFile(row.to)));
    // For "MW" to "mw" this holds only where file names are case-sensitive; elsewhere the old
    // spelling would still find the renamed file.
    EXPECT_FALSE(std::filesystem::exists(PageFile(row.from)));
  }
  EXPECT_FALSE(lookup::LookupMenuExists("Merriam Webster"));
}

TEST_F(EditOnlineDicTest, DeleteTakesTheEntryItsMenuEntryAndItsPageFileAtOnce) {
  auto store = MakeStore();
  lookup::ShowLookupMenu(*store, "Merriam Webster", lookup::kShowMenu);
  Run(*store, [&](QDialog&, Controls& c) {
    c.Choose("Merriam Webster");
    Click(c.remove);
    EXPECT_EQ(c.Items(), QStringList{"Lexicon"});
    EXPECT_EQ(c.Enabled(), c.Browsing(false));
    EXPECT_EQ(c.name->text(), "");
    EXPECT_EQ(c.url->text(), "");
    EXPECT_FALSE(c.menu->isChecked());
    // Looked up while the dialog is still open, which shows that the deletion does not wait for
    // OK.
    EXPECT_EQ(store->GetOnlineDicURL("Merriam Webster"), "");
    EXPECT_FALSE(lookup::LookupMenuExists("Merriam Webster"));
    EXPECT_FALSE(std::filesystem::exists(PageFile("Merriam Webster")));
    Click(c.cancel);
  });
  // Closing with Cancel brings nothing back.
  EXPECT_EQ(store->GetOnlineDicNames(), std::vector<std::string>{"Lexicon"});
}

TEST_F(EditOnlineDicTest, SavingUnderANameInUseReplacesItsUrlAndListsItOnce) {
  auto store = MakeStore();
  Run(*store, [&](QDialog&, Controls& c) {
    Click(c.add);
    // Differs from the listed "Merriam Webster" only in case and so counts as the same name.
    c.name->setText("merriam webster");
    c.url->setText("http://www.merriam-webster.com/dictionary/?q=");
    c.menu->setChecked(true);
    Click(c.ok);
    // The entry takes on the new spelling; no second one is added beside the old.
    EXPECT_EQ(c.Items(), (QStringList{"Lexicon", "merriam webster"}));
    Click(c.ok);
  });
  EXPECT_EQ(store->GetOnlineDicNames().size(), 2u);
  // Asked for in the old spelling, the store gives the new URL, so looking up a name ignores case
  // too.
  EXPECT_EQ(store->GetOnlineDicURL("Merriam Webster"),
            "http://www.merriam-webster.com/dictionary/?q=");
  EXPECT_TRUE(lookup::LookupMenuExists("merriam webster"));
}

TEST_F(EditOnlineDicTest, CancelDuringAnAddWritesNothing) {
  auto store = MakeStore();
  store->GetOnlineDicNames();  // the user's own list, seeded from the machine's
  const auto files = StoreFiles();
  Run(*store, [&](QDialog&, Controls& c) {
    Click(c.add);
    c.name->setText("Wiktionary");
    c.url->setText("http://en.wiktionary.org/?q=");
    c.menu->setChecked(true);
    // Drops the typed name, URL and tick together and goes back to browsing.
    Click(c.cancel);
    EXPECT_EQ(c.name->text(), "");
    // Even closing with OK writes nothing, since the abandoned entry is no longer there to be
    // saved.
    Click(c.ok);
  });
  EXPECT_EQ(StoreFiles(), files);
}

}  // namespace
}  // namespace scrivla::ui::options
