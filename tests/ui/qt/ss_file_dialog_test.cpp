/*
 * Checks a file dialog that takes Windows-style filters and flags and shows itself as a
 * QFileDialog. One test converts filter strings alone; the others run DoModal in a temporary home,
 * where a callback booked beforehand inspects the Qt dialog, selects a name and accepts. The
 * button id and the path are read after DoModal returns. The save test nests a second callback for
 * the question box that opens on top of the file dialog.
 */
#include "ui/qt/ss_file_dialog.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "platform/modal.h"
#include "tests/support/test_environment.h"
#include "tests/ui/qt/qt_test_support.h"

namespace scrivla::ui::qt {
namespace {

using scrivla::testing::TestEnvironment;
using testing::WhenModalShown;

// Pairs of description and pattern separated by bars, with a double bar at the end.
constexpr char kFilter[] = "Dictionary Files (*.dic)|*.dic||";

TEST(CSSFileDialog, TheBarFilterBecomesQtsNameFilters) {
  // In the third row the bars give two pairs, and the semicolon in "*.dic;*.txt" becomes a space
  // inside the brackets. A description that already ends in its pattern does not get it twice, a
  // missing closing bar pair is accepted, and an empty filter gives an empty list.
  struct Row {
    const char* filter;
    QStringList expected;
  } rows[] = {
      {kFilter, {"Dictionary Files (*.dic)"}},
      {"Dictionary Files|*.dic||", {"Dictionary Files (*.dic)"}},
      {"Word lists|*.dic;*.txt|All files|*.*||", {"Word lists (*.dic *.txt)", "All files (*.*)"}},
      {"Dictionary Files|*.dic", {"Dictionary Files (*.dic)"}},
      {"", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.filter);
    EXPECT_EQ(CSSFileDialog::NameFilters(row.filter), row.expected);
  }
}

TEST(CSSFileDialog, AnOpenDialogTakesAnExistingFileFromTheStartingFolder) {
  TestEnvironment environment;
  std::string folder = environment.PerUserFolder();
  // The file has to exist before the dialog is accepted, since the dialog is in ExistingFile mode.
  // The returned path is the one GetPathName must give.
  std::string words = environment.WriteFile("appdata/Scrivla/words.dic", "apple\r\n");
  CSSFileDialog dialog(true, ".dic", "",
                       CSSFileDialog::OFN_HIDEREADONLY | CSSFileDialog::OFN_FILEMUSTEXIST |
                           CSSFileDialog::OFN_PATHMUSTEXIST,
                       kFilter, nullptr);
  dialog.SetInitialFolder(folder);
  dialog.SetTitle("Add Custom Dictionary");
  bool seen = false;
  WhenModalShown([&](QWidget& modal) {
    auto* files = qobject_cast<QFileDialog*>(&modal);
    ASSERT_NE(files, nullptr);
    seen = true;
    EXPECT_EQ(files->windowTitle(), "Add Custom Dictionary");
    EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(files->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(files->directory().absolutePath(), QString::fromStdString(folder));
    EXPECT_EQ(files->nameFilters(), QStringList{"Dictionary Files (*.dic)"});
    // The extension is passed as ".dic"; Qt's suffix is held without the dot.
    EXPECT_EQ(files->defaultSuffix(), "dic");
    files->selectFile(QStringLiteral("words.dic"));
    static_cast<QDialog*>(files)->accept();  // what the Open or Save button does
  });
  EXPECT_EQ(dialog.DoModal(), platform::IDOK);
  EXPECT_TRUE(seen);
  EXPECT_EQ(dialog.GetPathName(), words);
  EXPECT_EQ(dialog.GetFileName(), "words.dic");
}

TEST(CSSFileDialog, ASaveDialogAsksBeforeReplacingAndCancelGivesTwo) {
  TestEnvironment environment;
  std::string existing = environment.WriteFile("appdata/Scrivla/old.dic", "x\r\n");
  // Runs the same save twice, differing just in the answer to the overwrite question, and returns
  // the button id together with the path.
  auto run = [&](bool replace) {
    CSSFileDialog dialog(false, ".dic", "",
                         CSSFileDialog::OFN_HIDEREADONLY | CSSFileDialog::OFN_OVERWRITEPROMPT,
                         kFilter, nullptr);
    dialog.SetInitialFolder(environment.PerUserFolder());
    bool asked = false;
    WhenModalShown([&](QWidget& modal) {
      auto* files = qobject_cast<QFileDialog*>(&modal);
      ASSERT_NE(files, nullptr);
      EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
      EXPECT_FALSE(files->testOption(QFileDialog::DontConfirmOverwrite));
      // Must be booked before accept(), which blocks in the question box until that is answered.
      // Passing `files` makes the wait skip the file dialog, which is itself modal and already up.
      WhenModalShown(
          [&](QWidget& question) {
            auto* box = qobject_cast<QMessageBox*>(&question);
            ASSERT_NE(box, nullptr);
            asked = true;
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            // After No the file dialog stays open for another name, so it has to be rejected here
            // or DoModal would not return.
            if (!replace) files->reject();
          },
          files);
      files->selectFile(QStringLiteral("old.dic"));
      static_cast<QDialog*>(files)->accept();  // what the Open or Save button does
    });
    int result = dialog.DoModal();
    EXPECT_TRUE(asked);
    return std::make_pair(result, dialog.GetPathName());
  };
  EXPECT_EQ(run(true), std::make_pair(platform::IDOK, existing));
  // A cancelled dialog gives an empty path, although old.dic had been selected.
  EXPECT_EQ(run(false), std::make_pair(platform::IDCANCEL, std::string()));
}

TEST(CSSFileDialog, ANameTypedWithoutExtensionGetsTheDefaultOne) {
  TestEnvironment environment;
  // Makes the starting path below name a real file and not a folder.
  environment.WriteFile("appdata/Scrivla/CUSTOM.DIC", "");
  CSSFileDialog dialog(false, ".dic", "", CSSFileDialog::OFN_OVERWRITEPROMPT, kFilter, nullptr);
  dialog.SetInitialFolder(environment.PerUserFolder() + "/CUSTOM.DIC");
  WhenModalShown([&](QWidget& modal) {
    auto* files = qobject_cast<QFileDialog*>(&modal);
    ASSERT_NE(files, nullptr);
    // A starting path naming a file starts in its folder.
    EXPECT_EQ(files->directory().absolutePath(),
              QString::fromStdString(environment.PerUserFolder()));
    // No medical.dic exists in the folder, so no overwrite question comes up even though the
    // prompt flag is set. The default suffix turns "medical" into "medical.dic".
    files->selectFile(QStringLiteral("medical"));
    static_cast<QDialog*>(files)->accept();  // what the Open or Save button does
  });
  EXPECT_EQ(dialog.DoModal(), platform::IDOK);
  EXPECT_EQ(dialog.GetPathName(), environment.PerUserFolder() + "/medical.dic");
}

}  // namespace
}  // namespace scrivla::ui::qt
