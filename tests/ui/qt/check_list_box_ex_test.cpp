/*
 * Attaches a check list box to a live QListWidget, sends it synthetic mouse and key events, and
 * compares check states, Command notifications and rendered pixels with what is expected. The
 * first fixture owns the list, the check list and a signal spy, and its helpers turn an item index
 * into a point in the box or on the text. The drawing fixture adds a fixed palette, a chosen
 * QStyle and an image of the viewport, from which colours and box cells are read. A style, font or
 * direction has to be set and the items laid out again before any item rectangle is read, since
 * the rectangles follow from them.
 */
#include "ui/qt/check_list_box_ex.h"

#include <memory>
#include <vector>

#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/ui/qt/qt_test_support.h"

namespace scrivla::ui::qt {
namespace {

// A dictionary list as the page has it: control 242, a few items, shown.
class CheckListTest : public ::testing::Test {
 protected:
  // The object name doubles as the control number: the tests expect 242 as the first argument of
  // Command. The rows are 0 "CUSTOM", 1 "medical" and 2 "work", and the tests refer to them by
  // these indexes.
  CheckListTest() {
    list_.setObjectName(QStringLiteral("242"));
    list_.addItems({QStringLiteral("CUSTOM"), QStringLiteral("medical"), QStringLiteral("work")});
    list_.resize(240, 120);
    check_list_.Attach(&list_);
    list_.show();
  }

  QPoint InBox(int index) { return check_list_.BoxArea(index).center(); }
  // Measured from the item's left edge, 30 pixels past the width of the box, so the point is on
  // the text only in a left-to-right layout.
  QPoint OnText(int index) {
    QRect item = list_.visualItemRect(list_.item(index));
    return QPoint(item.left() + check_list_.BoxSize().width() + 30, item.center().y());
  }
  // An item view receives its mouse events on the viewport, and visualItemRect gives viewport
  // coordinates, so points need no translation.
  void Click(QPoint at) { QTest::mouseClick(list_.viewport(), Qt::LeftButton, {}, at); }

  QListWidget list_;
  CCheckListBoxEx check_list_;
  // Must stay below check_list_: members are initialised in order of declaration, and the spy
  // connects to that object.
  QSignalSpy commands_{&check_list_, &CCheckListBoxEx::Command};
};

TEST_F(CheckListTest, ThreeClicksOnABoxOfAThreeStateListCycleAndEachNotifiesOnce) {
  check_list_.SetCheckStyle(CCheckListBoxEx::kAutoThreeState);
  // Neither a row nor the -1 that currentRow gives for no current item, so a handler that never
  // ran cannot pass for one that saw either.
  int selected_when_notified = -2;
  QObject::connect(&check_list_, &CCheckListBoxEx::Command,
                   [&] { selected_when_notified = list_.currentRow(); });
  // The list starts at 0, so the three clicks must give 1, then 2, then wrap round to 0.
  for (int expected : {1, 2, 0}) {
    SCOPED_TRACE(expected);
    Click(InBox(1));
    EXPECT_EQ(check_list_.GetCheck(1), expected);
  }
  ASSERT_EQ(commands_.count(), 3);
  for (const QList<QVariant>& command : commands_) {
    EXPECT_EQ(command.at(0).toInt(), 242);
    EXPECT_EQ(command.at(1).toInt(), CCheckListBoxEx::kCheckChange);
  }
  // The click went on to the list before the parent heard of it.
  EXPECT_EQ(selected_when_notified, 1);
}

TEST_F(CheckListTest, AClickOnTheTextSelectsAndLeavesTheStateAlone) {
  check_list_.SetCheckStyle(CCheckListBoxEx::kAutoThreeState);
  // State 1 lies between the other two, so a toggle in either direction or a reset would show. The
  // zero count at the end also covers this call: setting a state from code does not notify.
  check_list_.SetCheck(2, 1);
  Click(OnText(2));
  EXPECT_EQ(list_.currentRow(), 2);
  EXPECT_TRUE(list_.item(2)->isSelected());
  EXPECT_EQ(check_list_.GetCheck(2), 1);
  EXPECT_EQ(commands_.count(), 0);
}

TEST_F(CheckListTest, OnlyTheAutomaticStylesToggleAndOnlyEnabledItems) {
  // Each row sets a state, clicks the box once and compares. With two states, 0 and 1 swap; a
  // leftover 2 is first taken as 1 and so ends at 0, where plain counting, (2 + 1) % 2, would give
  // 1. With three states, 2 is in range and wraps to 0.
  struct Row {
    int style;
    int from;
    int to;  // == from: no toggle, no notification
  } rows[] = {
      {CCheckListBoxEx::kAutoCheckBox, 0, 1},
      {CCheckListBoxEx::kAutoCheckBox, 1, 0},
      // A state equal to the modulus counts as one less first.
      {CCheckListBoxEx::kAutoCheckBox, 2, 0},
      {CCheckListBoxEx::kAutoThreeState, 2, 0},
      {CCheckListBoxEx::kCheckBox, 0, 0},
      {CCheckListBoxEx::kThreeState, 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "style " << row.style << " from " << row.from);
    // Cleared before SetCheck, not after it, so a notification caused by setting the state would
    // be counted too.
    commands_.clear();
    check_list_.SetCheckStyle(row.style);
    check_list_.SetCheck(0, row.from);
    Click(InBox(0));
    EXPECT_EQ(check_list_.GetCheck(0), row.to);
    EXPECT_EQ(commands_.count(), row.to == row.from ? 0 : 1);
  }

  // The last table row left a style that ignores clicks. Without an automatic style here the
  // disabled item would stay at 0 whether or not it was disabled.
  check_list_.SetCheckStyle(CCheckListBoxEx::kAutoCheckBox);
  check_list_.SetCheck(1, 0);
  check_list_.Enable(1, false);
  EXPECT_FALSE(check_list_.IsEnabled(1));
  commands_.clear();
  Click(InBox(1));
  EXPECT_EQ(check_list_.GetCheck(1), 0);
  EXPECT_EQ(commands_.count(), 0);
}

// No style is set, so this also relies on the initial one being automatic with two states: 0, 1
// after the click, 0 after the double click. With three states the result would be 2.
TEST_F(CheckListTest, ADoubleClickOnTheBoxIsASecondClickElsewhereTheListsOwn) {
  QSignalSpy double_clicked(&list_, &QListWidget::itemDoubleClicked);
  Click(InBox(1));
  QTest::mouseDClick(list_.viewport(), Qt::LeftButton, {}, InBox(1));
  EXPECT_EQ(check_list_.GetCheck(1), 0);
  EXPECT_EQ(commands_.count(), 2);
  EXPECT_EQ(double_clicked.count(), 0);

  Click(OnText(2));
  QTest::mouseDClick(list_.viewport(), Qt::LeftButton, {}, OnText(2));
  EXPECT_EQ(check_list_.GetCheck(2), 0);
  EXPECT_EQ(double_clicked.count(), 1);
  // Still the two from the box, as the spy was not cleared: the click and double click on the text
  // added none.
  EXPECT_EQ(commands_.count(), 2);
}

TEST_F(CheckListTest, TheSpaceKeyTogglesTheItemAtTheCaretAndNotifies) {
  list_.setFocus();
  list_.setCurrentRow(2);
  QTest::keyClick(&list_, Qt::Key_Space);
  EXPECT_EQ(check_list_.GetCheck(2), 1);
  EXPECT_EQ(commands_.count(), 1);
}

TEST_F(CheckListTest, ItemDataIsKeptApartFromTheCheckState) {
  // An item without a record: unticked, enabled, no data.
  EXPECT_EQ(check_list_.GetCheck(0), 0);
  EXPECT_TRUE(check_list_.IsEnabled(0));
  EXPECT_EQ(check_list_.GetItemData(0), 0u);

  check_list_.SetCheck(1, 1);
  const std::uintptr_t data = 0xC0FFEE;
  check_list_.SetItemData(1, data);
  EXPECT_EQ(check_list_.GetCheck(1), 1);
  EXPECT_EQ(check_list_.GetItemData(1), data);
  // The state is set once before and once after the data, so that neither write may overwrite the
  // other.
  check_list_.SetCheck(1, 2);
  EXPECT_EQ(check_list_.GetItemData(1), data);

  // The record follows its item when a sorted list moves it.
  list_.setSortingEnabled(true);
  // "a-first" and "CUSTOM" both sort before "medical", whether or not case counts, so the item
  // moves from row 1 to row 2.
  list_.addItem(QStringLiteral("a-first"));
  int moved = list_.row(list_.findItems(QStringLiteral("medical"), Qt::MatchExactly).front());
  EXPECT_EQ(moved, 2);
  EXPECT_EQ(check_list_.GetCheck(moved), 2);
  EXPECT_EQ(check_list_.GetItemData(moved), data);
}

TEST_F(CheckListTest, MakingAnItemTheDefaultTicksTheOldOneAndFindsItIgnoringCase) {
  EXPECT_EQ(check_list_.FindDefault(), -1);
  check_list_.SetDefault(0);
  EXPECT_EQ(check_list_.GetCheck(0), 2);
  EXPECT_EQ(check_list_.FindDefault(), 0);

  // State 2 marks the default. Moving it leaves the old default at 1, ticked, rather than at 0.
  check_list_.SetDefault(2);
  EXPECT_EQ(check_list_.GetCheck(0), 1);
  EXPECT_EQ(check_list_.GetCheck(2), 2);
  EXPECT_EQ(check_list_.DefaultName(), "work");

  // Only the text changes here, with no call to SetDefault or SetCheck, so the lookup must go by
  // the remembered name: "WORK" matches "work", "works" does not.
  list_.item(2)->setText(QStringLiteral("WORK"));
  EXPECT_EQ(check_list_.FindDefault(), 2);
  list_.item(2)->setText(QStringLiteral("works"));
  EXPECT_EQ(check_list_.FindDefault(), -1);
}

TEST(CCheckListBoxEx, TheMarkerIsTheDefaultStringOfTheResourceSource) {
  CCheckListBoxEx english;
  EXPECT_EQ(english.DefaultMarker(), " (default)");
  testing::ScopedGermanResources german;
  CCheckListBoxEx in_german;
  EXPECT_EQ(in_german.DefaultMarker(), " (Standard)");
}

// What an item looks like, rendered as the list draws it.
class CheckListDrawingTest : public CheckListTest {
 protected:
  // Fixed colours make the pixel checks independent of the desktop's palette.
  CheckListDrawingTest() {
    QPalette palette = list_.palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0, 0, 128));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    list_.setPalette(palette);
    list_.setFrameShape(QFrame::NoFrame);
  }

  // QWidget::setStyle takes no ownership, so style_ keeps the style alive while the list uses it.
  // The new layout makes the rows take their size from the new style.
  void UseStyle(const char* name) {
    style_.reset(QStyleFactory::create(QString::fromLatin1(name)));
    ASSERT_NE(style_, nullptr) << name;
    list_.setStyle(style_.get());
    list_.doItemsLayout();
  }

  // Pending events are handled first so that outstanding layout and style changes are in the
  // picture. The common format matters because QImage's comparison also compares formats.
  QImage Render() {
    QApplication::processEvents();
    return list_.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  }

  // The darkest grey level in a part of the image.
  static int Darkest(const QImage& image, const QRect& area) {
    // An area without any ink on white stays at 255, which is how the upper limits in the tests
    // notice missing text.
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x)
        darkest = std::min(darkest, qGray(image.pixel(x, y)));
    }
    return darkest;
  }

  // The text starts two pixels after the box, so 13 pixels into the item for an 11 pixel box.
  // visualRect mirrors the result within the item, putting the gap on the right for right-to-left.
  QRect TextArea(int index) {
    QRect item = list_.visualItemRect(list_.item(index));
    int box = check_list_.BoxSize().width() + 2;
    return QStyle::visualRect(list_.layoutDirection(), item, item.adjusted(box, 0, 0, 0));
  }

  std::unique_ptr<QStyle> style_;
};

TEST_F(CheckListDrawingTest, TheClassicStyleDrawsTheStripsCellsMirroredInPlaceForRightToLeft) {
  UseStyle("Windows");
  ASSERT_EQ(check_list_.Drawing(), CCheckListBoxEx::BoxDrawing::kBitmap);
  EXPECT_EQ(check_list_.BoxSize(), QSize(11, 11));
  check_list_.SetCheck(1, 1);
  check_list_.SetCheck(2, 2);
  for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
    list_.setLayoutDirection(direction);
    list_.doItemsLayout();
    QImage image = Render();
    for (int index = 0; index < 3; ++index) {
      SCOPED_TRACE(index);
      QRect item = list_.visualItemRect(list_.item(index));
      QRect area = check_list_.BoxArea(index);
      if (direction == Qt::LeftToRight) {
        EXPECT_EQ(area.left(), item.left());
      } else {
        EXPECT_EQ(area.right(), item.right());
      }
      QImage cell = check_list_.BoxImage(index);
      ASSERT_EQ(cell.size(), QSize(11, 11));
      // QRect::right() is the last pixel inside, so an 11 pixel cell flush with it starts at right
      // - 10.
      int left = direction == Qt::LeftToRight ? item.left() : item.right() - 10;
      int top = item.top() + (item.height() - 11) / 2;
      EXPECT_EQ(image.copy(left, top, 11, 11), cell.convertToFormat(QImage::Format_ARGB32));
    }
  }
  // The three cells differ: the state shows.
  EXPECT_NE(check_list_.BoxImage(0), check_list_.BoxImage(1));
  EXPECT_NE(check_list_.BoxImage(1), check_list_.BoxImage(2));
}

TEST_F(CheckListDrawingTest, AThemedStyleDrawsItsOwnBox) {
  UseStyle("Fusion");
  EXPECT_EQ(check_list_.Drawing(), CCheckListBoxEx::BoxDrawing::kStyle);
  QSize indicator(style_->pixelMetric(QStyle::PM_IndicatorWidth),
                  style_->pixelMetric(QStyle::PM_IndicatorHeight));
  EXPECT_EQ(check_list_.BoxSize(), indicator);
  check_list_.SetCheck(0, 0);
  check_list_.SetCheck(1, 1);
  QImage image = Render();
  QRect first = list_.visualItemRect(list_.item(0));
  QRect second = list_.visualItemRect(list_.item(1));
  // The vertical offset is worked out from the first row and used for both, as the rows share one
  // height.
  int top = (first.height() - indicator.height()) / 2;
  QImage unticked =
      image.copy(first.left(), first.top() + top, indicator.width(), indicator.height());
  QImage ticked =
      image.copy(second.left(), second.top() + top, indicator.width(), indicator.height());
  EXPECT_NE(unticked, ticked);
  EXPECT_NE(unticked, check_list_.BoxImage(0).convertToFormat(QImage::Format_ARGB32));
}

// With the 11 pixel box the lower limit is 11 + 1 = 12, which the 6 pixel font stays under; at 30
// pixels the font's height decides. The height is checked both as computed and as laid out by the
// list.
TEST_F(CheckListDrawingTest, ItemsAreAsHighAsTheFontOrTheBoxPlusOne) {
  UseStyle("Windows");
  QFont tiny = list_.font();
  tiny.setPixelSize(6);
  list_.setFont(tiny);
  list_.doItemsLayout();
  EXPECT_EQ(check_list_.ItemHeight(), 12);
  EXPECT_EQ(list_.visualItemRect(list_.item(0)).height(), 12);
  QFont large = list_.font();
  large.setPixelSize(30);
  list_.setFont(large);
  list_.doItemsLayout();
  EXPECT_EQ(check_list_.ItemHeight(), QFontMetrics(large).height());
  EXPECT_EQ(list_.visualItemRect(list_.item(0)).height(), QFontMetrics(large).height());
}

TEST_F(CheckListDrawingTest, TextIsGreyWhenDisabledAndInTheHighlightWhenSelected) {
  UseStyle("Windows");
  check_list_.Enable(1, false);
  list_.setCurrentRow(2);
  QImage image = Render();
  // Glyph edges are smoothed, so the darkest pixel of a text is near its colour, never beyond.
  EXPECT_LT(Darkest(image, TextArea(0)), 64) << "window text";
  // The two limits work together: at least 128 means nothing was drawn in black, below 160 means
  // that text was drawn at all.
  EXPECT_GE(Darkest(image, TextArea(1)), 128) << "grey text";
  EXPECT_LT(Darkest(image, TextArea(1)), 160) << "grey text";
  // The sample is taken near the right end of the row, beyond the short word, so it reads the
  // background and not a glyph.
  QRect selected = TextArea(2);
  EXPECT_EQ(image.pixel(selected.right() - 2, selected.center().y()), qRgb(0, 0, 128));

  list_.setEnabled(false);
  image = Render();
  EXPECT_GE(Darkest(image, TextArea(0)), 128) << "a disabled list is grey";
  EXPECT_LT(Darkest(image, TextArea(0)), 160) << "a disabled list is grey";
  EXPECT_NE(image.pixel(selected.right() - 2, selected.center().y()), qRgb(0, 0, 128))
      << "a disabled list shows no highlight";
}

TEST_F(CheckListDrawingTest, TheDefaultItemIsBoldItalicWithItsMarker) {
  UseStyle("Windows");
  list_.resize(320, 120);
  check_list_.SetDefault(1);
  QImage image = Render();
  QRect area = TextArea(1);

  // Draws the expected text into an image as large as the text area. The comparison is pixel for
  // pixel, so font, alignment, pen and background must all match what the list paints.
  auto reference = [&](const QString& text, bool bold_italic) {
    QImage expected(area.size(), QImage::Format_ARGB32);
    expected.fill(Qt::white);
    QPainter painter(&expected);
    QFont font = list_.font();
    font.setBold(bold_italic);
    font.setItalic(bold_italic);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(0, 0), area.size()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    return expected;
  };
  QImage drawn = image.copy(area);
  EXPECT_EQ(drawn, reference(QStringLiteral("medical (default)"), true));
  EXPECT_NE(drawn, reference(QStringLiteral("medical"), false));
  // The row below the default one is plain, so the bold italic font does not carry over to the
  // next item.
  EXPECT_EQ(image.copy(TextArea(2)), reference(QStringLiteral("work"), false));
}

}  // namespace
}  // namespace scrivla::ui::qt
