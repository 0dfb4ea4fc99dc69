/*
 * Checks how a link object takes over a QLabel: its colours, font, cursor, tool tip and text, and
 * what a click does. A test may first import browser colours into the current user's hive, then
 * attaches a link to a label and compares the label's palette and properties, or the list of shell
 * open requests, with what is expected. The colours have to be in the hive before Attach, since
 * the tests look at the label straight after it. Labels are declared before their links, so the
 * link is destroyed first, while its label still exists.
 */
#include "ui/qt/hyper_link.h"

#include <optional>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/shell.h"
#include "tests/support/test_environment.h"
#include "tests/ui/qt/qt_test_support.h"
#include "ui/qt/hyper_link_ex.h"

namespace scrivla::ui::qt {
namespace {

using scrivla::testing::TestEnvironment;

// The browser's colour values in the current user's hive; a null text leaves a value out.
void WriteBrowserColors(const char* link, const char* visited) {
  // The key line must come before the values: in a .reg text a value belongs to the last key named
  // above it.
  std::string text =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Settings]\r\n";
  // The text goes in without escaping, so it must hold no quotes or backslashes. An empty string
  // still writes a value, with empty data, unlike null.
  if (link != nullptr) text += std::string("\"Anchor Color\"=\"") + link + "\"\r\n";
  if (visited != nullptr) text += std::string("\"Anchor Color Visited\"=\"") + visited + "\"\r\n";
  std::string error;
  // A failed ASSERT returns from this helper only; the calling test runs on, already marked as
  // failed.
  ASSERT_EQ(platform::ImportHive(platform::RootKey::CurrentUser, text, &error),
            platform::ERROR_SUCCESS)
      << error;
}

// QLabel draws plain text in the WindowText colour, so this reads what the link put into the
// palette without rendering anything.
QColor ShownColor(const QLabel& label) {
  return label.palette().color(QPalette::Active, QPalette::WindowText);
}

// The colours a link has without the browser's own: its palette's.
QColor PaletteLink() { return QApplication::palette().color(QPalette::Active, QPalette::Link); }
QColor PaletteVisited() {
  return QApplication::palette().color(QPalette::Active, QPalette::LinkVisited);
}

// The label's own palette differs from the application's, so a link that took the application's
// colours would fail here.
TEST(CHyperLink, WithoutTheBrowsersColoursALinkHasItsPalettesLinkColours) {
  TestEnvironment environment;
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(45, 45, 45));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::Link, QColor(120, 180, 255));
  dark.setColor(QPalette::LinkVisited, QColor(200, 150, 255));
  QLabel label(QStringLiteral("Look up meaning"));
  label.setPalette(dark);
  CHyperLink link;
  link.SetHyperLink("http://lexicon.example/?q=the");
  link.Attach(&label);
  EXPECT_EQ(ShownColor(label), QColor(120, 180, 255));
  EXPECT_EQ(link.VisitedColor(), QColor(200, 150, 255));
}

TEST(CHyperLink, ColoursComeFromTheBrowsersValuesWhenTheyParse) {
  // Each value is judged by itself: with "255,0" and "0,128,0" the link colour falls back to the
  // palette while the visited colour is still taken. Spaces around a number are accepted; a
  // trailing comma, as in "1,2,3,", is not.
  struct Row {
    const char* name;
    const char* link;
    const char* visited;
    QColor expected_link;
    QColor expected_visited;
  } rows[] = {
      {"no values", nullptr, nullptr, PaletteLink(), PaletteVisited()},
      {"both parse", "255,0,0", "0, 128 ,0", QColor(255, 0, 0), QColor(0, 128, 0)},
      {"two numbers", "255,0", "0,128,0", PaletteLink(), QColor(0, 128, 0)},
      {"not numbers", "red", "a,b,c", PaletteLink(), PaletteVisited()},
      {"four numbers", "1,2,3,4", "1,2,3,", PaletteLink(), PaletteVisited()},
      {"out of range", "256,0,0", "-1,0,0", PaletteLink(), PaletteVisited()},
      {"empty", "", "12,34,56", PaletteLink(), QColor(12, 34, 56)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestEnvironment environment;
    if (row.link != nullptr || row.visited != nullptr) WriteBrowserColors(row.link, row.visited);
    QLabel label(QStringLiteral("Look up meaning"));
    CHyperLink link;
    link.Attach(&label);
    EXPECT_EQ(link.LinkColor(), row.expected_link);
    EXPECT_EQ(link.VisitedColor(), row.expected_visited);
    EXPECT_EQ(ShownColor(label), row.expected_link);
  }
}

// The value has the right name but is a dword, so the palette's colour must stay.
TEST(CHyperLink, AValueThatIsNoStringIsPassedOver) {
  TestEnvironment environment;
  std::string error;
  ASSERT_EQ(platform::ImportHive(platform::RootKey::CurrentUser,
                                 "Windows Registry Editor Version 5.00\r\n\r\n"
                                 "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\"
                                 "Settings]\r\n\"Anchor Color\"=dword:00ff0000\r\n",
                                 &error),
            platform::ERROR_SUCCESS)
      << error;
  QLabel label;
  CHyperLink link;
  link.Attach(&label);
  EXPECT_EQ(link.LinkColor(), PaletteLink());
}

TEST(CHyperLink, AttachingUnderlinesTheLabelWithTheHandAndTheTargetAsToolTip) {
  TestEnvironment environment;
  QWidget dialog;
  // The size is set on the parent, before the label exists, to show that underlining keeps an
  // inherited font's other properties.
  QFont dialog_font = dialog.font();
  dialog_font.setPointSize(11);
  dialog.setFont(dialog_font);
  QLabel label(QStringLiteral("Look up meaning"), &dialog);
  CHyperLink link;
  link.SetHyperLink("https://dictionary.example/search?q=spelling");
  link.Attach(&label);
  EXPECT_EQ(label.text(), "Look up meaning");
  EXPECT_TRUE(label.font().underline());
  EXPECT_EQ(label.font().pointSize(), 11);
  EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(label.toolTip(), "https://dictionary.example/search?q=spelling");

  // Changes made after Attach must reach the label at once, without attaching again.
  link.SetHyperLinkExtendedStyle(CHyperLink::kNoToolTip);
  EXPECT_EQ(label.toolTip(), "");
  link.SetLabel(QStringLiteral("Look it up"));
  EXPECT_EQ(label.text(), "Look it up");

  // Detach brings back the text the label had at Attach, not the one given to SetLabel since.
  link.Detach();
  EXPECT_FALSE(label.font().underline());
  EXPECT_EQ(label.text(), "Look up meaning");
}

TEST(CHyperLink, AClickOverTheLabelOpensTheTargetAndMarksItVisited) {
  TestEnvironment environment;
  WriteBrowserColors("10,20,30", "40,50,60");
  // Empties the list of requests, so that the single one counted below can only come from this
  // test's click.
  platform::ClearShellOpenRequests();
  QLabel label(QStringLiteral("Look up meaning"));
  // A fixed size puts (5, 5) inside the label and (500, 5) outside it.
  label.resize(120, 20);
  CHyperLink link;
  link.SetHyperLink("https://dictionary.example/?q=teh the");
  link.Attach(&label);
  label.show();

  // Pressed over the label, released outside: nothing.
  QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(5, 5));
  // QTest sends the release to the label although the point lies outside, so the link has to
  // compare the position itself.
  QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(500, 5));
  EXPECT_TRUE(platform::ShellOpenRequests().empty());
  EXPECT_FALSE(link.IsVisited());

  QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_EQ(platform::ShellOpenRequests().size(), 1u);
  // The space in the target reaches the shell unchanged.
  EXPECT_EQ(platform::ShellOpenRequests().front(), "https://dictionary.example/?q=teh the");
  EXPECT_TRUE(link.IsVisited());
  EXPECT_EQ(ShownColor(label), QColor(40, 50, 60));
}

TEST(CHyperLink, ATargetTheShellRefusesStaysUnvisited) {
  TestEnvironment environment;
  QLabel label(QStringLiteral("Look up meaning"));
  CHyperLink link;
  link.SetHyperLink("-x");
  link.Attach(&label);
  // A refused target makes Navigate return false, and the link keeps its unvisited colour.
  EXPECT_FALSE(link.Navigate());
  EXPECT_FALSE(link.IsVisited());
  EXPECT_EQ(ShownColor(label), PaletteLink());
}

TEST(CHyperLinkEx, ShowsItsOwnToolTipTextWhenOneIsSet) {
  TestEnvironment environment;
  QLabel label(QStringLiteral("website"));
  CHyperLinkEx link;
  link.SetHyperLink("https://scrivla.example.org/");
  link.Attach(&label);
  EXPECT_EQ(label.toolTip(), "https://scrivla.example.org/");
  link.SetToolTipText(QStringLiteral("Visit Scrivla's homepage for the latest updates!"));
  EXPECT_EQ(label.toolTip(), "Visit Scrivla's homepage for the latest updates!");
  // The style wins over a text of the link's own, just as it does over the target.
  link.SetHyperLinkExtendedStyle(CHyperLink::kNoToolTip);
  EXPECT_EQ(label.toolTip(), "");
}

}  // namespace
}  // namespace scrivla::ui::qt
