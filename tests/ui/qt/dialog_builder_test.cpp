/*
 * Builds dialogs from resource templates and compares the resulting Qt widgets with what the
 * templates say. Two tests walk whole resource tables, the built-in one and the German one, and
 * hand each template to ExpectBuiltAsTemplated, which works out geometry, texts, styles and tab
 * order anew and looks for them in the dialog. The other tests take single dialogs by id, or the
 * helper functions alone, and check them against literal values. BuildDialog gets only an id, so
 * the table a test compares with has to be the one in use at that moment. Widgets and font metrics
 * need a QApplication that exists before the tests run.
 */
#include "ui/qt/dialog_builder.h"

#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "resources/resource_loader.h"
#include "resources/resource_source.h"
#include "tests/ui/qt/qt_test_support.h"

namespace scrivla::ui::qt {
namespace {

using resources::ControlKind;
using resources::DialogControl;
using resources::DialogTemplate;

// The platform's rounding, written out again so that a slip in the builder's shows.
int ExpectedPixels(int units, int base, int divisor) {
  // Halves go away from zero: 6 units at base 7 are 6 * 7 / 4 = 10.5, which gives 11, and -1 unit
  // is -1.75, which gives -2. The cast truncates towards zero, so the half has to be added or
  // subtracted by sign.
  double exact = static_cast<double>(units) * base / divisor;
  return static_cast<int>(exact >= 0 ? exact + 0.5 : exact - 0.5);
}

// Pixels that stand for 4 horizontal units (x) and 8 vertical units (y), hence the divisors 4 and
// 8 wherever these are used.
struct Base {
  int x;
  int y;
};

// The template font's base units, measured here from the font itself.
Base ExpectedBase(const DialogTemplate& dialog) {
  // Only the size comes from the template; the family stays that of the application's font.
  QFont font = QApplication::font();
  font.setPointSize(dialog.font_size);
  QFontMetrics metrics(font);
  int extent = 0;
  // Each letter is measured alone, so kerning between neighbours cannot change the sum.
  for (char c = 'A'; c <= 'Z'; ++c) extent += metrics.horizontalAdvance(QLatin1Char(c));
  for (char c = 'a'; c <= 'z'; ++c) extent += metrics.horizontalAdvance(QLatin1Char(c));
  // The sum covers 52 letters, so dividing by 26 gives twice the average width, and adding 1
  // before halving rounds it. A sum of 338 gives 13, then 14 / 2 = 7, for an average of 6.5.
  return {(extent / 26 + 1) / 2, metrics.height()};
}

// Reads the text through whichever class the widget has; list and combo boxes match none of them
// and give an empty string.
QString TextOf(const QWidget& widget) {
  if (auto* label = qobject_cast<const QLabel*>(&widget)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(&widget)) return button->text();
  if (auto* box = qobject_cast<const QGroupBox*>(&widget)) return box->title();
  if (auto* edit = qobject_cast<const QLineEdit*>(&widget)) return edit->text();
  return {};
}

// The kind outranks the style: a label, icon, group box or link is no tab stop even when its style
// has the bit.
bool IsTabStop(const DialogControl& control) {
  bool focusable = control.kind != ControlKind::kLabel && control.kind != ControlKind::kIcon &&
                   control.kind != ControlKind::kGroupBox && control.kind != ControlKind::kLink;
  return focusable && (control.style & resources::kStyleTabStop) != 0;
}

// Checks one template's dialog against the template, control by control.
void ExpectBuiltAsTemplated(const DialogTemplate& dialog) {
  SCOPED_TRACE(::testing::Message() << "dialog " << dialog.id);
  std::unique_ptr<QDialog> built = BuildDialog(dialog.id);
  // A fatal failure leaves only this function, so the calling loop goes on with the next template.
  ASSERT_NE(built, nullptr);
  Base base = ExpectedBase(dialog);
  EXPECT_EQ(built->windowTitle(), QString::fromUtf8(dialog.caption));
  EXPECT_EQ(built->size(),
            QSize(ExpectedPixels(dialog.cx, base.x, 4), ExpectedPixels(dialog.cy, base.y, 8)));
  EXPECT_EQ(built->font().pointSize(), dialog.font_size);

  // Qt keeps children in the order they were added, so widget i can be matched with control i of
  // the template. Children that are not widgets are passed over.
  std::vector<QWidget*> widgets;
  for (QObject* child : built->children()) {
    if (auto* widget = qobject_cast<QWidget*>(child)) widgets.push_back(widget);
  }
  // Has to be fatal, because the loop below indexes both sequences with the same i.
  ASSERT_EQ(widgets.size(), dialog.control_count);
  std::vector<QWidget*> tab_stops;
  for (std::uint32_t i = 0; i < dialog.control_count; ++i) {
    const DialogControl& control = dialog.controls[i];
    QWidget& widget = *widgets[i];
    SCOPED_TRACE(::testing::Message() << "control " << i << " id " << control.id);
    EXPECT_EQ(widget.objectName(), QString::number(control.id));
    QRect expected(ExpectedPixels(control.x, base.x, 4), ExpectedPixels(control.y, base.y, 8),
                   ExpectedPixels(control.cx, base.x, 4), ExpectedPixels(control.cy, base.y, 8));
    if (control.kind == ControlKind::kComboDropDownList ||
        control.kind == ControlKind::kComboDropDown) {
      // The height of a drop-down is not compared, only its place and width.
      EXPECT_EQ(widget.geometry().topLeft(), expected.topLeft());
      EXPECT_EQ(widget.width(), expected.width());
    } else if (control.kind == ControlKind::kIcon) {
      // An icon is compared by its place and by having a picture; its size is left open.
      EXPECT_EQ(widget.geometry().topLeft(), expected.topLeft());
      EXPECT_FALSE(qobject_cast<QLabel*>(&widget)->pixmap().isNull());
    } else {
      EXPECT_EQ(widget.geometry(), expected);
    }
    EXPECT_EQ(widget.isEnabled(), (control.style & resources::kStyleDisabled) == 0);
    // The dialog is never shown here, so isVisible would be false for every control; isHidden
    // tells which ones were hidden explicitly.
    EXPECT_EQ(widget.isHidden(), (control.style & resources::kStyleHidden) != 0);
    EXPECT_EQ(ControlStyleOf(widget), control.style);

    QString text = QString::fromUtf8(control.text);
    if (control.kind == ControlKind::kLabel || control.kind == ControlKind::kGroupBox) {
      // The key goes to the next tab stop; without one (or without a key) the text reads as is.
      QWidget* next_stop = nullptr;
      // The search runs forwards only and does not wrap, so a label after the last tab stop has no
      // target.
      for (std::uint32_t j = i + 1; j < dialog.control_count && next_stop == nullptr; ++j) {
        if (IsTabStop(dialog.controls[j])) next_stop = widgets[j];
      }
      // Tells a real access key from a doubled ampersand. "&Add" collapses to itself but reads
      // "Add" without keys, so the two differ and there is a key. "A && B" becomes "A & B" both
      // ways, so there is none.
      QString collapsed = text;
      collapsed.replace(QStringLiteral("&&"), QStringLiteral("&"));
      bool keeps_key = next_stop != nullptr && WithoutAccessKeys(text) != collapsed;
      // With a key the raw text stays, markers included; otherwise the markers are resolved, since
      // a QLabel without a buddy would show them literally.
      EXPECT_EQ(TextOf(widget), keeps_key ? text : WithoutAccessKeys(text));
      if (auto* label = qobject_cast<QLabel*>(&widget)) {
        EXPECT_EQ(label->buddy(), keeps_key ? next_stop : nullptr);
      }
    } else if (control.kind != ControlKind::kIcon && control.kind != ControlKind::kListBox &&
               control.kind != ControlKind::kComboDropDownList &&
               control.kind != ControlKind::kComboDropDown) {
      // These kinds keep the template's text untouched, ampersands included.
      EXPECT_EQ(TextOf(widget), text);
    }
    if (auto* list = qobject_cast<QListWidget*>(&widget)) {
      EXPECT_EQ(list->count(), static_cast<int>(control.item_count));
    }
    if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
      EXPECT_EQ(combo->count(), static_cast<int>(control.item_count));
    }
    if (IsTabStop(control)) {
      EXPECT_TRUE((widget.focusPolicy() & Qt::TabFocus) != 0);
      tab_stops.push_back(&widget);
    } else {
      EXPECT_TRUE((widget.focusPolicy() & Qt::TabFocus) == 0);
    }
    if (control.kind == ControlKind::kDefaultPushButton) {
      EXPECT_TRUE(qobject_cast<QPushButton*>(&widget)->isDefault());
    }
  }
  // Tab walks the tab stops in template order.
  for (std::size_t i = 0; i + 1 < tab_stops.size(); ++i) {
    QWidget* next = tab_stops[i]->nextInFocusChain();
    // The focus chain is a ring that also holds the dialog and widgets Tab skips. Stopping at the
    // dialog ends the walk when no further stop follows, and the comparison then fails instead of
    // looping.
    while (next != built.get() && (next->focusPolicy() & Qt::TabFocus) == 0) {
      next = next->nextInFocusChain();
    }
    EXPECT_EQ(next, tab_stops[i + 1]) << "after " << tab_stops[i]->objectName().toStdString();
  }
}

TEST(BuildDialog, EveryTemplateOfTheOwnResourcesBuildsAsTemplated) {
  const resources::ResourceTable& table = resources::BuiltinResourceTable();
  // Without this an empty table would pass with nothing checked.
  ASSERT_GT(table.dialog_count, 0u);
  for (std::uint32_t i = 0; i < table.dialog_count; ++i) {
    ExpectBuiltAsTemplated(table.dialogs[i]);
  }
}

TEST(BuildDialog, EveryTemplateOfTheGermanLibraryBuildsInGerman) {
  // The German resources are in use while this object lives, so it has to outlast every
  // BuildDialog call below.
  testing::ScopedGermanResources german;
  ASSERT_TRUE(german.loaded());
  const resources::ResourceTable& table = *resources::CurrentResourceSource().table;
  for (std::uint32_t i = 0; i < table.dialog_count; ++i) {
    ExpectBuiltAsTemplated(table.dialogs[i]);
  }
  std::unique_ptr<QDialog> validator = BuildDialog(103);
  ASSERT_NE(validator, nullptr);
  // Literal German texts, because the loop above only shows that dialog and template agree,
  // whatever their language.
  EXPECT_EQ(Control<QPushButton>(*validator, 248)->text(), "&Ignorieren");
  EXPECT_EQ(Control<QLabel>(*validator, 259)->text(), "Bedeutung nachschlagen");
  EXPECT_EQ(validator->width(), BaseUnitsOf(TemplateFont(*FindDialogTemplate(103))).X(282));
}

// A text longer than its control's room, as a translation for another font may have: the
// control grows to the right to its text, the group box around it with it, and the dialog
// where the control would reach into the right margin, which it keeps. Controls whose text
// fits keep the template's geometry.
TEST(BuildDialog, ControlsGrowToTextsLongerThanTheirRoom) {
  std::unique_ptr<QDialog> dialog = BuildDialog(108);  // Others: a group box with check boxes
  ASSERT_NE(dialog, nullptr);
  auto* box = Control<QCheckBox>(*dialog, 273);
  auto* other = Control<QCheckBox>(*dialog, 271);
  auto* group = dialog->findChild<QGroupBox*>();
  auto* combo = Control<QComboBox>(*dialog, 266);
  ASSERT_TRUE(box != nullptr && other != nullptr && group != nullptr && combo != nullptr);
  const QRect other_before = other->geometry();
  const QRect combo_before = combo->geometry();
  int rightmost = 0;
  // Direct children only: their geometries share the dialog's coordinates, while widgets nested
  // inside a control are placed relative to that control.
  for (QWidget* control : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    rightmost = std::max(rightmost, control->geometry().right());
  }
  // QRect::right() is x + width - 1, the last pixel inside. In a dialog 300 wide whose rightmost
  // control ends at 289, the margin is 300 - 1 - 289 = 10.
  const int margin = dialog->width() - 1 - rightmost;
  // The group box is a sibling of the check box and not its parent, so the right edges can be
  // subtracted directly.
  const int inner = group->geometry().right() - box->geometry().right();
  const int width_before = dialog->width();

  box->setText(box->text() + QStringLiteral(" und noch viel mehr, als hineinpasst"));
  FitControlsToTexts(*dialog);

  EXPECT_GE(box->width(), box->sizeHint().width());
  EXPECT_EQ(group->geometry().right(), box->geometry().right() + inner);
  EXPECT_EQ(dialog->width(), group->geometry().right() + 1 + margin);
  // Shows that the added text was long enough to move the dialog's edge at all.
  EXPECT_GT(dialog->width(), width_before);
  EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "the dialog stays of fixed size";
  EXPECT_EQ(other->geometry(), other_before);
  EXPECT_EQ(combo->geometry(), combo_before);

  // An item longer than a combo box's edit field widens it too; a fitting one does nothing.
  combo->addItem(QStringLiteral("Ein Online-Wörterbuch mit einem sehr, sehr langen Namen"));
  FitControlsToTexts(*dialog);
  EXPECT_GT(combo->width(), combo_before.width());
  const QSize fitted = dialog->size();
  // Fitting again must change nothing, or repeated calls would let the dialog creep wider.
  FitControlsToTexts(*dialog);
  EXPECT_EQ(dialog->size(), fitted);
}

TEST(BuildDialog, AnUnknownTemplateBuildsNothing) { EXPECT_EQ(BuildDialog(9999), nullptr); }

TEST(BuildDialog, BaseUnitsMapAsThePlatformRounds) {
  DialogBaseUnits units{7, 15};
  struct Row {
    int units;
    int x;
    int y;
  } rows[] = {{0, 0, 0},   {1, 2, 2},       {2, 4, 4},   {4, 7, 8},
              {6, 11, 11}, {262, 459, 491}, {-1, -2, -2}};
  // The row for 262 has a half in x, 458.5 to 459, and a plain fraction in y, 491.25 to 491. The
  // row for -1 fails if the half is added without regard to sign: -1.75 + 0.5 truncates to -1, not
  // -2.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.units);
    EXPECT_EQ(units.X(row.units), row.x);
    EXPECT_EQ(units.Y(row.units), row.y);
  }
}

TEST(BuildDialog, LabelsWithAnAccessKeyHandTheFocusToTheNextTabStop) {
  std::unique_ptr<QDialog> validator = BuildDialog(103);
  ASSERT_NE(validator, nullptr);
  std::vector<QLabel*> labels;
  for (QObject* child : validator->children()) {
    auto* label = qobject_cast<QLabel*>(child);
    // Several labels share the id -1, so they cannot be told apart by id and are taken in child
    // order.
    if (label != nullptr && label->objectName() == "-1") labels.push_back(label);
  }
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0]->text(), "Not in Dictionary:");
  EXPECT_EQ(labels[0]->buddy(), nullptr);
  EXPECT_EQ(labels[1]->buddy(), FindControl(*validator, 272));
  // Past the link, which takes no focus, to the list.
  EXPECT_EQ(labels[2]->buddy(), FindControl(*validator, 279));

  validator->show();
  QApplication::setActiveWindow(validator.get());
  // The focus starts on another control, so that its arrival at 279 can only come from the key.
  FindControl(*validator, 248)->setFocus();
  QTest::keyClick(validator.get(), Qt::Key_U, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), FindControl(*validator, 279));

  std::unique_ptr<QDialog> page = BuildDialog(106);
  ASSERT_NE(page, nullptr);
  page->show();
  QApplication::setActiveWindow(page.get());
  FindControl(*page, 234)->setFocus();
  // A group box has no buddy to inspect, so its key is proved by pressing it.
  QTest::keyClick(page.get(), Qt::Key_C, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), FindControl(*page, 242)) << "the group box's key";
}

TEST(BuildDialog, DoubledAmpersandsStayOneAmpersand) {
  std::unique_ptr<QDialog> general = BuildDialog(107);
  ASSERT_NE(general, nullptr);
  // A check box shows "&&" as "&" itself.
  EXPECT_EQ(Control<QCheckBox>(*general, 254)->text(), "Ignore internet && email &addresses");
  // A pair has to be read as one unit; dropping each ampersand singly would leave no "&" at all.
  EXPECT_EQ(WithoutAccessKeys(QStringLiteral("Language && Dictionaries")),
            "Language & Dictionaries");
  EXPECT_EQ(WithoutAccessKeys(QStringLiteral("\"&Look up Meaning\" uses:")),
            "\"Look up Meaning\" uses:");
}

TEST(BuildDialog, SortedListsAndCombosInsertIgnoringCase) {
  std::unique_ptr<QDialog> page = BuildDialog(106);
  ASSERT_NE(page, nullptr);
  QComboBox* languages = Control<QComboBox>(*page, 256);
  ASSERT_NE(languages, nullptr);
  QStringList items;
  for (int i = 0; i < languages->count(); ++i) items << languages->itemText(i);
  EXPECT_EQ(items, (QStringList{"English (Canadian)", "English (UK)", "English (US)"}));

  std::unique_ptr<QDialog> editor = BuildDialog(102);
  QListWidget* sorted = Control<QListWidget>(*editor, 265);
  ASSERT_NE(sorted, nullptr);
  for (const char* text : {"banana", "Apple", "cherry", "apple", "Banana"}) {
    // "apple" lands after its equal "Apple", and "Banana" after "banana", so equal texts keep the
    // order they were added in. A case-sensitive order would put "Banana" before "apple".
    AddString(*sorted, QString::fromLatin1(text));
  }
  QStringList in_order;
  for (int i = 0; i < sorted->count(); ++i) in_order << sorted->item(i)->text();
  EXPECT_EQ(in_order, (QStringList{"Apple", "apple", "banana", "Banana", "cherry"}));

  std::unique_ptr<QDialog> validator = BuildDialog(103);
  QListWidget* unsorted = Control<QListWidget>(*validator, 279);
  ASSERT_NE(unsorted, nullptr);
  EXPECT_EQ(AddString(*unsorted, QStringLiteral("the")), 0);
  // The result is the new item's row. A sorted list would put "tea" before "the" and return 0;
  // this one appends.
  EXPECT_EQ(AddString(*unsorted, QStringLiteral("tea")), 1);
  EXPECT_EQ(AddString(*unsorted, QStringLiteral("Ten")), 2);
}

TEST(BuildDialog, TheTemplatesStylesChooseTheTitleBarButtons) {
  std::unique_ptr<QDialog> validator = BuildDialog(103);
  std::unique_ptr<QDialog> editor = BuildDialog(102);
  ASSERT_NE(validator, nullptr);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(validator->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(validator->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
  EXPECT_FALSE(validator->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  // The editor has the help button and the validator does not, so the flag follows the template
  // instead of being the same for both.
  EXPECT_TRUE(editor->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
  // Not resizable: the template's size is the size.
  EXPECT_EQ(validator->minimumSize(), validator->maximumSize());
}

}  // namespace
}  // namespace scrivla::ui::qt
