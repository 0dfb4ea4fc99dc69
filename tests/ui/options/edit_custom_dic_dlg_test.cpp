/*
 * Drives the custom dictionary editor through its own controls, then checks the dictionary file on
 * disk and the name and path that the editor reports. DoModal blocks until the dialog closes, so
 * Run registers the user's action first and the action runs inside the modal loop. Boxes and file
 * dialogs that a click opens block in the same way, so their answers have to be registered before
 * that click. An action must end by closing the editor; otherwise Run reports a failure and closes
 * it itself.
 */
#include "ui/options/edit_custom_dic_dlg.h"

#include <sys/stat.h>

#include <filesystem>

#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "tests/ui/options/options_test_support.h"

namespace scrivla::ui::options {
namespace {

using namespace testing;
using Editor = CEditCustomDicDlg;

// The dialog's controls while it is shown.
struct Controls {
  // Borrows the widgets by type and id from the dialog of one showing. Run makes a new Controls
  // each time, so the pointers never serve a second showing.
  explicit Controls(QWidget& dialog)
      : words(qt::Control<QListWidget>(dialog, Editor::kWordListId)),
        word(qt::Control<QLineEdit>(dialog, Editor::kWordEditId)),
        name(qt::Control<QLineEdit>(dialog, Editor::kNameEditId)),
        path(qt::Control<QLineEdit>(dialog, Editor::kPathEditId)),
        add(qt::Control<QPushButton>(dialog, Editor::kAddId)),
        remove(qt::Control<QPushButton>(dialog, Editor::kDeleteId)),
        change_location(qt::Control<QPushButton>(dialog, Editor::kChangeLocationId)),
        ok(qt::Control<QPushButton>(dialog, platform::IDOK)),
        cancel(qt::Control<QPushButton>(dialog, platform::IDCANCEL)) {}

  // Keeps the order of the list, so comparing the result checks the sorting as well as the words.
  QStringList Items() const {
    QStringList items;
    for (int i = 0; i < words->count(); ++i) items << words->item(i)->text();
    return items;
  }
  // A null QString compares equal to "", so the tests check for "nothing selected" against "".
  QString Selected() const {
    return words->selectedItems().isEmpty() ? QString() : words->selectedItems().front()->text();
  }
  // Add, Delete: enabled or not.
  std::pair<bool, bool> Buttons() const { return {add->isEnabled(), remove->isEnabled()}; }
  // Sends real key presses after clearing, so the editor reacts to each prefix in turn: "app" is
  // seen as "a", "ap" and "app". What the tests check is the state after the last key.
  void Type(const QString& text) const {
    word->clear();
    QTest::keyClicks(word, text);
  }

  QListWidget* words;
  QLineEdit* word;
  QLineEdit* name;
  QLineEdit* path;
  QPushButton* add;
  QPushButton* remove;
  QPushButton* change_location;
  QPushButton* ok;
  QPushButton* cancel;
};

class EditCustomDicTest : public OptionsTest {
 protected:
  // Runs `editor` with the user's `action` inside; the code that ended it.
  static int Run(Editor& editor, std::function<void(QDialog&, Controls&)> action) {
    // Stays false if DoModal returns without a dialog, and also if an ASSERT below fails, because
    // that leaves only the lambda and not the test.
    bool shown = false;
    WhenModalShown([&](QWidget& modal) {
      auto* dialog = qobject_cast<QDialog*>(&modal);
      ASSERT_NE(dialog, nullptr);
      // The object name is the dialog's id, which tells the editor from a message box that came up
      // instead.
      ASSERT_EQ(dialog->objectName(), "148");
      shown = true;
      Controls controls(*dialog);
      action(*dialog, controls);
      // An open dialog would keep DoModal from returning and hang the test. An ASSERT that fails
      // inside the action also ends up here, as it returns before the closing click.
      if (dialog->isVisible()) {
        ADD_FAILURE() << "the user left the editor open";
        dialog->done(platform::IDCANCEL);
      }
    });
    const int result = editor.DoModal(platform::kNoWindow);
    EXPECT_TRUE(shown);
    return result;
  }
};

TEST_F(EditCustomDicTest, ListsEachWordOnceWithoutTheOtherLinesAndOkWritesTheList) {
  // "Apple" differs from "apple" only in case and counts as a repeat. The empty line and those
  // starting with "*" or "#" are no words, and "Cherry" counts although no line end follows it.
  // Seven lines thus give three words.
  const std::string path =
      UserFile("medical.dic", "apple\r\nApple\r\n*note\r\n\r\nbanana\r\n#x\r\nCherry");
  Editor editor("medical", path);
  int result = Run(editor, [&](QDialog& dialog, Controls& c) {
    EXPECT_EQ(dialog.windowTitle(), "Editing Custom Dictionary");
    EXPECT_EQ(c.Items(), (QStringList{"apple", "banana", "Cherry"}));
    EXPECT_EQ(c.Selected(), "");
    EXPECT_EQ(c.Buttons(), std::make_pair(false, false));
    EXPECT_EQ(c.name->text(), "medical");
    EXPECT_EQ(c.path->text(), QString::fromStdString(path));
    EXPECT_TRUE(c.path->isReadOnly());
    EXPECT_EQ(dialog.focusWidget(), c.word);
    Click(c.ok);
  });
  EXPECT_EQ(result, platform::IDOK);
  // The file is written anew from the list, so the skipped lines and the repeat are gone and the
  // last word gets its line end too.
  EXPECT_EQ(TestEnvironment::ReadFile(path), "apple\r\nbanana\r\nCherry\r\n");
  EXPECT_EQ(editor.GetName(), "medical");
  EXPECT_EQ(editor.GetPath(), path);
}

TEST_F(EditCustomDicTest, TypingSelectsTheFirstWordThatBeginsWithTheText) {
  const std::string path = UserFile("words.dic", "apple\r\napplet\r\nbanana\r\n");
  Editor editor("words", path);
  Run(editor, [&](QDialog&, Controls& c) {
    // The rows build on each other: each starts with the selection the row before it left. Add is
    // enabled when the whole text is not in the list, Delete when it is, both regardless of case.
    // Neither goes by the selection: "b" selects "banana", yet only Add is enabled.
    struct Row {
      const char* typed;
      const char* selected;
      std::pair<bool, bool> buttons;  // Add, Delete
    } rows[] = {
        {"app", "apple", {true, false}},
        {"APPLE", "apple", {false, true}},
        {"applet", "applet", {false, true}},
        {"zebra", "applet", {true, false}},  // no match: the selection stays
        {"b", "banana", {true, false}},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.typed);
      c.Type(row.typed);
      EXPECT_EQ(c.Selected(), row.selected);
      EXPECT_EQ(c.Buttons(), row.buttons);
    }
    // Choosing a word puts it into the word edit.
    QTest::mouseClick(c.words->viewport(), Qt::LeftButton, {},
                      c.words->visualItemRect(c.words->item(0)).center());
    // The edit still held "b" from the last row. The click replaces it with a whole word of the
    // list, which turns Add off and Delete on.
    EXPECT_EQ(c.word->text(), "apple");
    EXPECT_EQ(c.Selected(), "apple");
    EXPECT_EQ(c.Buttons(), std::make_pair(false, true));
    Click(c.cancel);
  });
}

TEST_F(EditCustomDicTest, DeleteEmptiesTheWordAndAddTakesItAsTyped) {
  const std::string path = UserFile("words.dic", "apple\r\nbanana\r\n");
  Editor editor("words", path);
  int result = Run(editor, [&](QDialog& dialog, Controls& c) {
    // Typing the whole word is enough to enable Delete; no click in the list is needed.
    c.Type("banana");
    Click(c.remove);
    EXPECT_EQ(c.Items(), QStringList{"apple"});
    EXPECT_EQ(c.word->text(), "");
    EXPECT_EQ(c.Selected(), "");
    EXPECT_EQ(dialog.focusWidget(), c.word);
    EXPECT_EQ(c.Buttons(), std::make_pair(false, false));
    // Taken as typed, sorted in, selected.
    c.Type("*star");
    // Add does not apply the rule by which reading skips such lines, so the word gets into the
    // list and the file.
    Click(c.add);
    c.Type("Kiwi");
    Click(c.add);
    // The sorting ignores case: by character code "Kiwi" would come before "apple".
    EXPECT_EQ(c.Items(), (QStringList{"*star", "apple", "Kiwi"}));
    EXPECT_EQ(c.Selected(), "Kiwi");
    EXPECT_EQ(c.Buttons(), std::make_pair(false, true));
    // Enter in the word edit presses OK, the default button.
    QTest::keyClick(c.word, Qt::Key_Return);
  });
  EXPECT_EQ(result, platform::IDOK);
  EXPECT_EQ(TestEnvironment::ReadFile(path), "*star\r\napple\r\nKiwi\r\n");
  // A line that begins with "*" is no word: the next showing does not list it.
  Run(editor, [](QDialog&, Controls& c) {
    // The same editor object is shown again and reads the file afresh. Had it kept its earlier
    // list, "*star" would still be here.
    EXPECT_EQ(c.Items(), (QStringList{"apple", "Kiwi"}));
    Click(c.cancel);
  });
}

TEST_F(EditCustomDicTest, CancelWritesNothingAndKeepsTheNameAndPath) {
  const std::string path = UserFile("words.dic", "apple\r\n");
  Editor editor("words", path);
  int result = Run(editor, [](QDialog& dialog, Controls& c) {
    // Add changes only the list on screen; the file is not touched until OK.
    c.Type("pear");
    Click(c.add);
    c.name->setText("fruit");
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  EXPECT_EQ(result, platform::IDCANCEL);
  EXPECT_EQ(TestEnvironment::ReadFile(path), "apple\r\n");
  // The text typed into the name edit reaches GetName only through OK.
  EXPECT_EQ(editor.GetName(), "words");
}

TEST_F(EditCustomDicTest, ANewLocationIsWrittenAndTheOldFileRemovedOnlyIfTheUserSaysSo) {
  // The answer decides only about the old file; after OK the new one is written either way. Cancel
  // brings no question, so its row has no button to name.
  struct Row {
    const char* what;
    bool confirm;                        // OK, else Cancel
    QMessageBox::StandardButton remove;  // the answer to the question
    bool old_stays;
    bool new_written;
  } rows[] = {
      {"Cancel", false, QMessageBox::NoButton, true, false},
      {"OK, keep the old file", true, QMessageBox::No, true, true},
      {"OK, remove the old file", true, QMessageBox::Yes, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string old_path = UserFile("words.dic", "apple\r\n");
    const std::string new_path = env_.Path("moved/words.dic");
    // The second row leaves a file here, which would spoil the third row's check that nothing
    // exists before OK. Removing a file that is not there is no error.
    std::filesystem::remove(new_path);
    Editor editor("words", old_path);
    std::shared_ptr<SeenBox> question;
    int result = Run(editor, [&](QDialog& dialog, Controls& c) {
      WhenModalShown(
          [&](QWidget& modal) {
            auto* files = qobject_cast<QFileDialog*>(&modal);
            ASSERT_NE(files, nullptr);
            EXPECT_EQ(files->windowTitle(), "Select Custom Dictionary Location");
            EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
            // With this option unset the file dialog asks before it takes an existing file. The
            // chosen file does not exist yet, so no such question comes up here.
            EXPECT_FALSE(files->testOption(QFileDialog::DontConfirmOverwrite));
            // It starts in the folder of the path shown.
            EXPECT_EQ(files->directory().absolutePath(),
                      QString::fromStdString(env_.PerUserFolder()));
            files->selectFile(QString::fromStdString(new_path));
            // QFileDialog declares accept() protected, but it is public in QDialog. The cast gets
            // at it, and the virtual call still runs the file dialog's own version.
            static_cast<QDialog*>(files)->accept();
          },
          &dialog);
      Click(c.change_location);
      EXPECT_EQ(c.path->text(), QString::fromStdString(new_path));
      // Nothing is moved before OK.
      EXPECT_FALSE(std::filesystem::exists(new_path));
      if (!row.confirm) {
        Click(c.cancel);
        return;
      }
      // Registered only on the OK path, since Cancel asks nothing, and before the click, since the
      // question opens while that click is being handled.
      question = AnswerBox(row.remove, &dialog);
      Click(c.ok);
      ASSERT_TRUE(question->seen);
      EXPECT_EQ(question->title, "Scrivla");
      EXPECT_EQ(question->text,
                "The file location for this custom dictionary has changed. Would you like to "
                "remove the file at the old location?");
      EXPECT_EQ(question->icon, QMessageBox::Question);
      EXPECT_EQ(question->parent, &dialog);
    });
    EXPECT_EQ(result, row.confirm ? platform::IDOK : platform::IDCANCEL);
    EXPECT_EQ(std::filesystem::exists(old_path), row.old_stays);
    if (row.old_stays) {
      // A file that stays must also be unchanged: neither Cancel nor a move writes to the old
      // place.
      EXPECT_EQ(TestEnvironment::ReadFile(old_path), "apple\r\n");
    }
    EXPECT_EQ(std::filesystem::exists(new_path), row.new_written);
    if (row.new_written) {
      EXPECT_EQ(TestEnvironment::ReadFile(new_path), "apple\r\n");
    }
    // The path shown in the dialog becomes the editor's path only with OK, whatever was answered
    // about the old file.
    EXPECT_EQ(editor.GetPath(), row.confirm ? new_path : old_path);
  }
}

TEST_F(EditCustomDicTest, AReadOnlyFileIsShownWithANoticeAndCannotBeChanged) {
  const std::string path = UserFile("shared.dic", "apple\r\n");
  ::chmod(path.c_str(), 0444);
  Editor editor("shared", path);
  // The notice comes while the editor is being set up, before it shows.
  auto notice = AnswerBox(QMessageBox::Ok);
  int result = Run(editor, [&](QDialog& dialog, Controls& c) {
    ASSERT_TRUE(notice->seen);
    EXPECT_EQ(notice->title, "Scrivla");
    EXPECT_EQ(notice->text,
              "This custom dictionary is marked as READ ONLY. \nYou can view its content but you "
              "will not be able to add words to it.");
    EXPECT_EQ(notice->icon, QMessageBox::Information);
    EXPECT_EQ(notice->parent, &dialog);
    // With the word edit disabled no text can be typed that would enable Add or Delete, so the
    // list can only be looked at.
    EXPECT_FALSE(c.word->isEnabled());
    EXPECT_EQ(c.Buttons(), std::make_pair(false, false));
    EXPECT_EQ(c.Items(), QStringList{"apple"});
    Click(c.ok);
  });
  // OK still ends with OK; the file cannot be written and nothing is said.
  EXPECT_EQ(result, platform::IDOK);
  EXPECT_EQ(TestEnvironment::ReadFile(path), "apple\r\n");

  // Shown again after a refused name: no notice, the name selected with the focus.
  editor.SetReopened(1);
  // No answer is registered for a notice this time. The word edit is enabled although the file is
  // still read-only, so the disabling goes with the notice and not with the file's mode alone.
  Run(editor, [](QDialog& dialog, Controls& c) {
    EXPECT_EQ(c.name->selectedText(), "shared");
    EXPECT_EQ(dialog.focusWidget(), c.name);
    EXPECT_TRUE(c.word->isEnabled());
    Click(c.cancel);
  });
}

TEST_F(EditCustomDicTest, AnOldFileThatCannotBeRemovedIsToldWithTheSystemsReason) {
  const std::string old_path = UserFile("words.dic", "apple\r\n");
  ::chmod(old_path.c_str(), 0444);
  const std::string new_path = env_.Path("moved/words.dic");
  Editor editor("words", old_path);
  // This one comes up during set-up, so it needs its answer before Run is called.
  AnswerBox(QMessageBox::Ok);  // the read-only notice
  std::vector<std::shared_ptr<SeenBox>> boxes;
  int result = Run(editor, [&](QDialog& dialog, Controls& c) {
    // Sets the path directly, without the file dialog; OK goes by the text in this edit.
    c.path->setText(QString::fromStdString(new_path));
    // Answered in this order: Yes to removing the old file, then OK to the message that it failed.
    // Both open within the one click below.
    boxes = AnswerBoxes({QMessageBox::Yes, QMessageBox::Ok}, &dialog);
    Click(c.ok);
  });
  // The words are at the new place all the same, and the dialog ended with OK.
  EXPECT_EQ(result, platform::IDOK);
  EXPECT_EQ(TestEnvironment::ReadFile(new_path), "apple\r\n");
  // On POSIX a file's own mode does not stop its removal; the folder's does, and this folder is
  // writable. The refusal therefore has to come from the code that removes the file, which treats
  // a read-only file as access denied.
  EXPECT_TRUE(std::filesystem::exists(old_path));
  ASSERT_EQ(boxes.size(), 2u);
  ASSERT_TRUE(boxes[1]->seen);
  EXPECT_EQ(boxes[1]->title, "Scrivla");
  EXPECT_EQ(boxes[1]->text.toStdString(),
            "The file <" + old_path + "> cannot be removed!\n" +
                platform::FormatSystemMessage(platform::ERROR_ACCESS_DENIED));
  EXPECT_EQ(boxes[1]->icon, QMessageBox::Critical);
}

}  // namespace
}  // namespace scrivla::ui::options
