/*
 * Checks a CLabel attached to a plain QLabel: the font it takes from the dialog, the palette it
 * leaves as the system has it, the bold switch, and the click that hands the label's text to the
 * shell. Both tests build a QLabel first and attach it before expecting anything. The click test
 * reads its result from the shell's list of recorded requests.
 */
#include "ui/qt/label.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/shell.h"
#include "tests/support/test_environment.h"
#include "tests/ui/qt/qt_test_support.h"

namespace scrivla::ui::qt {
namespace {

TEST(CLabel, TakesTheDialogsFontAndTheSystemColoursAndTurnsBold) {
  QWidget dialog;
  QFont dialog_font(QStringLiteral("DejaVu Sans"), 13);
  dialog.setFont(dialog_font);
  QLabel label(QStringLiteral("Scrivla Version 1.0.0.0"), &dialog);
  CLabel version;
  version.Attach(&label);
  EXPECT_EQ(label.font().family(), dialog_font.family());
  EXPECT_EQ(label.font().pointSize(), 13);
  EXPECT_EQ(label.font().weight(), QFont::Normal);
  EXPECT_FALSE(version.IsBold());
  QPalette system = QApplication::palette();
  EXPECT_EQ(label.palette().color(QPalette::WindowText), system.color(QPalette::WindowText));
  // No background of its own: the dialog's shows through.
  EXPECT_EQ(label.palette().color(QPalette::Window), system.color(QPalette::Window));
  EXPECT_FALSE(label.autoFillBackground());

  version.SetBold(true);
  EXPECT_EQ(label.font().weight(), QFont::Bold);
  EXPECT_EQ(label.font().pointSize(), 13);
  version.SetBold(false);
  EXPECT_EQ(label.font().weight(), QFont::Normal);
}

TEST(CLabel, AClickAsksTheShellToOpenItsText) {
  scrivla::testing::TestEnvironment environment;
  // The list is shared by the whole program, so it is emptied first; the counts below, none after
  // the right click and one after the left, need a clean start.
  platform::ClearShellOpenRequests();
  QLabel label(QStringLiteral("Scrivla Version 1.0.0.0"));
  label.resize(200, 20);
  CLabel version;
  version.Attach(&label);
  label.show();
  QTest::mouseClick(&label, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_TRUE(platform::ShellOpenRequests().empty());
  QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
  // Stops the test on an empty list, where front() would be undefined.
  ASSERT_EQ(platform::ShellOpenRequests().size(), 1u);
  EXPECT_EQ(platform::ShellOpenRequests().front(), "Scrivla Version 1.0.0.0");
}

}  // namespace
}  // namespace scrivla::ui::qt
