#include "ui/qt/dialog_builder.h"

#include <vector>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>

#include "platform/text.h"
#include "resources/resource_loader.h"
#include "ui/qt/qt_accessibility.h"
#include "ui/qt/qt_resources.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/qt_translations.h"
#include "ui/qt/qt_window_placement.h"

namespace scrivla::ui::qt {
namespace {

using resources::ControlKind;
using resources::DialogControl;
using resources::DialogTemplate;

// MulDiv: a * b / c rounded to the nearest, halves away from zero.
int MulDiv(int a, int b, int c) {
  // 64 bits keep the product from overflowing before it is divided.
  long long product = static_cast<long long>(a) * b;
  long long half = c / 2;
  // The half is added away from zero because integer division cuts towards it: 7 * 6 / 4 is (42 +
  // 2) / 4 = 11, and -7 * 6 / 4 is (-42 - 2) / 4 = -11. The divisor has to be positive.
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

bool HasStyle(const DialogControl& control, std::uint32_t style) {
  return (control.style & style) != 0;
}

// The kinds listed get no focus at all and are passed over when tab order and access keys look for
// a target.
bool CanTakeFocus(ControlKind kind) {
  switch (kind) {
    case ControlKind::kLabel:
    case ControlKind::kIcon:
    case ControlKind::kGroupBox:
    case ControlKind::kLink: return false;
    default: return true;
  }
}

// "&x" anywhere but as "&&": the text has an access key.
bool HasAccessKey(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] != QLatin1Char('&')) return true;
    // Skips the second half of a pair, so "R&&D" has no access key while "R&&&D" has one, the D. A
    // single "&" at the very end is not a key either.
    ++i;
  }
  return false;
}

// A group box's access key moves the focus to the next control of the tab order, as a label's
// does; Qt's own would look for a child of the box, and the template's controls are siblings.
class CGroupBoxAccessKey : public QObject {
 public:
  // The box is the parent and so deletes this filter with itself. The target is held in a QPointer
  // because it is a sibling that may be destroyed first.
  CGroupBoxAccessKey(QGroupBox* box, QWidget* next) : QObject(box), next_(next) {
    box->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() != QEvent::Shortcut) return false;
    if (next_ != nullptr) next_->setFocus(Qt::ShortcutFocusReason);
    // The shortcut is consumed even when the target is gone, so the group box's own handling does
    // not run.
    return true;
  }

 private:
  QPointer<QWidget> next_;
};

Qt::Alignment LabelAlignment(const DialogControl& control) {
  // Centre is tested first and wins when both style bits are set.
  if (HasStyle(control, resources::kStyleCenter)) return Qt::AlignHCenter | Qt::AlignTop;
  if (HasStyle(control, resources::kStyleRight)) return Qt::AlignRight | Qt::AlignTop;
  return Qt::AlignLeft | Qt::AlignTop;
}

void SetScrollBars(QAbstractScrollArea& area, const DialogControl& control) {
  // The style bit only permits a bar; it then appears when the contents need it.
  area.setVerticalScrollBarPolicy(
      HasStyle(control, resources::kStyleVScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  area.setHorizontalScrollBarPolicy(
      HasStyle(control, resources::kStyleHScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

// Makes one control as a child of `parent` and returns null for a kind the switch does not know.
// `radio_group` belongs to the caller and is carried from call to call, which is how consecutive
// radio buttons come to share a group.
QWidget* MakeControl(const DialogControl& control, const DialogBaseUnits& units, QWidget& parent,
                     QButtonGroup*& radio_group) {
  const QString text = FromUtf8(control.text != nullptr ? control.text : "");
  const QRect rect = units.Map(control.x, control.y, control.cx, control.cy);
  QWidget* widget = nullptr;
  switch (control.kind) {
    case ControlKind::kLabel:
    case ControlKind::kLink: {
      auto* label = new QLabel(text, &parent);
      // Without this QLabel would guess the format and could render a text containing tags as rich
      // text.
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(LabelAlignment(control));
      label->setWordWrap(control.kind == ControlKind::kLabel);
      widget = label;
      break;
    }
    case ControlKind::kIcon: {
      auto* label = new QLabel(&parent);
      const resources::ImageResource* icon = resources::LoadIcon(control.resource_id);
      // When the icon is missing the label stays empty and keeps the template's rectangle.
      if (icon != nullptr) label->setPixmap(QPixmap::fromImage(ToImage(*icon)));
      widget = label;
      break;
    }
    case ControlKind::kGroupBox: widget = new QGroupBox(text, &parent); break;
    case ControlKind::kPushButton:
    case ControlKind::kDefaultPushButton: {
      auto* button = new QPushButton(text, &parent);
      // An auto-default button takes over the Enter key while it has the focus; otherwise Enter
      // goes to the button marked as default.
      button->setAutoDefault(true);
      button->setDefault(control.kind == ControlKind::kDefaultPushButton);
      widget = button;
      break;
    }
    case ControlKind::kCheckBox:
    case ControlKind::kAuto3State: {
      auto* box = new QCheckBox(text, &parent);
      box->setTristate(control.kind == ControlKind::kAuto3State);
      widget = box;
      break;
    }
    case ControlKind::kRadioButton: {
      auto* radio = new QRadioButton(text, &parent);
      // Radio buttons are exclusive within a group: the run that starts with a "group" one.
      if (radio_group == nullptr || HasStyle(control, resources::kStyleGroup)) {
        radio_group = new QButtonGroup(&parent);
      }
      radio_group->addButton(radio);
      widget = radio;
      break;
    }
    case ControlKind::kEdit:
      if (HasStyle(control, resources::kStyleMultiline)) {
        auto* edit = new QPlainTextEdit(text, &parent);
        edit->setReadOnly(HasStyle(control, resources::kStyleReadOnly));
        SetScrollBars(*edit, control);
        widget = edit;
      } else {
        auto* edit = new QLineEdit(text, &parent);
        edit->setReadOnly(HasStyle(control, resources::kStyleReadOnly));
        widget = edit;
      }
      break;
    case ControlKind::kListBox: {
      auto* list = new QListWidget(&parent);
      list->setSelectionMode(QAbstractItemView::SingleSelection);
      SetScrollBars(*list, control);
      widget = list;
      break;
    }
    case ControlKind::kComboDropDownList:
    case ControlKind::kComboDropDown: {
      auto* combo = new QComboBox(&parent);
      combo->setEditable(control.kind == ControlKind::kComboDropDown);
      widget = combo;
      break;
    }
    case ControlKind::kTab: widget = new QTabBar(&parent); break;
  }
  if (widget == nullptr) return nullptr;

  widget->setObjectName(QString::number(control.id));
  widget->setProperty(kControlKindProperty, static_cast<int>(control.kind));
  // Has to be set before the items are added below, because AddString reads the sorted bit from
  // this property.
  widget->setProperty(kControlStyleProperty, static_cast<unsigned>(control.style));
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    // The template's height is the height with the list dropped down.
    int height = combo->sizeHint().height();
    combo->setGeometry(rect.x(), rect.y(), rect.width(), height);
    int item_height = std::max(1, QFontMetrics(combo->font()).height());
    // The rows are what remains under the closed box: a template height of 100 with a box of 24
    // and items of 16 gives 76 / 16 = 4. At least one row is kept when the template leaves no
    // room.
    combo->setMaxVisibleItems(std::max(1, (rect.height() - height) / item_height));
    for (std::uint32_t i = 0; i < control.item_count; ++i) {
      AddString(*combo, FromUtf8(control.items[i]));
    }
  } else if (control.kind == ControlKind::kIcon &&
             !qobject_cast<QLabel*>(widget)->pixmap().isNull()) {
    // An icon control takes the size of its icon.
    widget->setGeometry(QRect(rect.topLeft(), qobject_cast<QLabel*>(widget)->pixmap().size()));
  } else {
    widget->setGeometry(rect);
  }
  if (auto* list = qobject_cast<QListWidget*>(widget)) {
    for (std::uint32_t i = 0; i < control.item_count; ++i) {
      AddString(*list, FromUtf8(control.items[i]));
    }
  }

  if (!CanTakeFocus(control.kind)) {
    widget->setFocusPolicy(Qt::NoFocus);
  } else {
    // A control without the tab stop style can still be focused with the mouse, but Tab passes
    // over it.
    widget->setFocusPolicy(HasStyle(control, resources::kStyleTabStop) ? Qt::StrongFocus
                                                                       : Qt::ClickFocus);
  }
  if (HasStyle(control, resources::kStyleDisabled)) widget->setEnabled(false);
  // A widget hidden explicitly stays hidden when its dialog is shown.
  if (HasStyle(control, resources::kStyleHidden)) widget->setVisible(false);
  return widget;
}

// The width a control needs to show its whole text in one line, as the style draws it; 0 for a
// control whose text is the user's (edits, lists) or that has none.
int WidthForText(const QWidget& widget) {
  const QFontMetrics metrics = widget.fontMetrics();
  if (auto* label = qobject_cast<const QLabel*>(&widget)) {
    if (label->text().isEmpty() || !label->pixmap().isNull()) return 0;
    // A label with a buddy does not draw the "&" of its access key, so it must not be measured.
    const QString text =
        label->buddy() != nullptr ? WithoutAccessKeys(label->text()) : label->text();
    // A wrapping label that fits its height at the present width needs no widening, however long
    // its text is on one line.
    if (label->wordWrap() && label->heightForWidth(label->width()) <= label->height()) return 0;
    return metrics.horizontalAdvance(text) + label->width() - label->contentsRect().width();
  }
  if (auto* button = qobject_cast<const QPushButton*>(&widget)) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = button->rect();
    // The style tells how much of the button is left for text; the rest is frame. A button of 80
    // with room for 70 and a text of 90 needs 90 + 80 - 70 = 100.
    const QRect room =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    return metrics.horizontalAdvance(WithoutAccessKeys(button->text())) + button->width() -
           room.width();
  }
  if (qobject_cast<const QCheckBox*>(&widget) != nullptr ||
      qobject_cast<const QRadioButton*>(&widget) != nullptr) {
    return widget.sizeHint().width();
  }
  if (auto* group = qobject_cast<const QGroupBox*>(&widget)) {
    return group->title().isEmpty() ? 0 : group->minimumSizeHint().width();
  }
  if (auto* combo = qobject_cast<const QComboBox*>(&widget)) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.rect = combo->rect();
    option.editable = combo->isEditable();
    const QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxEditField, combo);
    // The widest item counts, not the current one, so any choice can be read in full.
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i) {
      widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
    }
    return widest == 0 ? 0 : widest + combo->width() - room.width();
  }
  return 0;
}

}  // namespace

// Controls grow to the right only and are never moved or narrowed. This has to run after the
// access keys are settled, since they change the texts measured here.
void FitControlsToTexts(QWidget& dialog) {
  const QList<QWidget*> controls = dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  // The template's margin on the right, kept when the dialog grows.
  int rightmost = 0;
  for (const QWidget* control : controls)
    rightmost = std::max(rightmost, control->geometry().right());
  // right() is the last pixel inside a rectangle, hence the 1: a dialog of 300 whose rightmost
  // control ends at 289 has a margin of 10. If a control then grows to end at 319, the dialog
  // needs 319 + 1 + 10 = 330.
  const int margin = std::max(0, dialog.width() - 1 - rightmost);
  int needed_width = dialog.width();
  for (QWidget* control : controls) {
    const int needed = WidthForText(*control);
    if (needed <= control->width()) continue;
    // Kept from before the resize, because a group box around the old rectangle may no longer
    // contain the wider one.
    const QRect before = control->geometry();
    control->resize(needed, before.height());
    // The group boxes around it go round it still.
    for (QWidget* box : controls) {
      if (qobject_cast<QGroupBox*>(box) == nullptr || box == control ||
          !box->geometry().contains(before)) {
        continue;
      }
      // The control's distance from the box's right edge is preserved: with the edges at 189 and
      // 199 it is 10, so a control that now ends at 219 moves the box's edge to 229.
      const int inner = box->geometry().right() - before.right();
      if (box->geometry().right() < control->geometry().right() + inner) {
        box->resize(control->geometry().right() + inner - box->x() + 1, box->height());
      }
    }
    needed_width = std::max(needed_width, control->geometry().right() + 1 + margin);
  }
  // Group boxes widened in the loop above have not been counted yet, so the final edges are read
  // once more.
  for (const QWidget* control : controls) {
    needed_width = std::max(needed_width, control->geometry().right() + 1 + margin);
  }
  if (needed_width > dialog.width()) dialog.setFixedSize(needed_width, dialog.height());
}

// A horizontal unit is a quarter of the average character width and a vertical one an eighth of
// the height. With a width of 6 and a height of 13, X(50) is 75 and Y(14) is 22.75, rounded to 23.
int DialogBaseUnits::X(int dialog_units) const { return MulDiv(dialog_units, width, 4); }
int DialogBaseUnits::Y(int dialog_units) const { return MulDiv(dialog_units, height, 8); }

QRect DialogBaseUnits::Map(int x, int y, int cx, int cy) const {
  // The size is scaled by itself and not taken from scaled edges, so controls of equal size in the
  // template stay equal in pixels wherever they stand.
  return QRect(X(x), Y(y), X(cx), Y(cy));
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  QFontMetrics metrics(font);
  int extent = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  DialogBaseUnits units;
  // The average width of the 52 letters, rounded: an extent of 338 gives 338 / 26 = 13 and (13 +
  // 1) / 2 = 7, for a true average of 6.5.
  units.width = (extent / 26 + 1) / 2;
  units.height = metrics.height();
  return units;
}

QFont TemplateFont(const DialogTemplate& dialog) {
  QString name = FromUtf8(dialog.font_name != nullptr ? dialog.font_name : "");
  QFont font = QApplication::font();
  // The alias of the system's dialog font.
  bool system_font = name.isEmpty() ||
                     name.compare(QStringLiteral("MS Shell Dlg"), Qt::CaseInsensitive) == 0 ||
                     name.compare(QStringLiteral("MS Shell Dlg 2"), Qt::CaseInsensitive) == 0;
  if (!system_font) font.setFamily(name);
  // A template without a size keeps the application's.
  if (dialog.font_size > 0) font.setPointSize(dialog.font_size);
  return font;
}

const DialogTemplate* FindDialogTemplate(int id) { return resources::LoadDialogTemplate(id); }

namespace {

// Controls that show no text of their own (edits, lists, combo boxes) are known to assistive
// technology by the label before them in the template, or the group box they open, as a person
// reading the dialog knows them: "Not in Dictionary:", "Suggestions:", "Custom Dictionaries". A
// link or a button between the two ("\"Look up Meaning\" uses:", Edit List, the list) is passed
// over; a control that has a name already (a buddy's) keeps it.
void NameControlsByTheirLabels(
    const std::vector<std::pair<const DialogControl*, QWidget*>>& built) {
  QString label;
  for (const auto& [control, widget] : built) {
    switch (control->kind) {
      case ControlKind::kLabel:
        if (const auto* text = qobject_cast<QLabel*>(widget)) {
          // A label with a buddy still shows its access key's "&".
          label = text->buddy() != nullptr ? WithoutAccessKeys(text->text()) : text->text();
        }
        break;
      case ControlKind::kGroupBox:
        if (const auto* box = qobject_cast<QGroupBox*>(widget)) {
          label = WithoutAccessKeys(box->title());
        }
        break;
      case ControlKind::kEdit:
      case ControlKind::kListBox:
      case ControlKind::kComboDropDownList:
      case ControlKind::kComboDropDown:
        if (!label.isEmpty() && widget->accessibleName().isEmpty()) {
          widget->setAccessibleName(label);
        }
        label.clear();
        break;
      case ControlKind::kLink:
      case ControlKind::kIcon:
      case ControlKind::kPushButton:
      case ControlKind::kDefaultPushButton: break;
      default: label.clear(); break;
    }
  }
}

}  // namespace

void BuildFromTemplate(const DialogTemplate& dialog, QWidget& target) {
  UseQtTranslationsOfInterfaceLanguage();
  InstallAccessibleInterfaces();
  const QFont font = TemplateFont(dialog);
  target.setFont(font);
  const DialogBaseUnits units = BaseUnitsOf(font);
  target.setWindowTitle(FromUtf8(dialog.caption != nullptr ? dialog.caption : ""));
  target.setFixedSize(units.X(dialog.cx), units.Y(dialog.cy));
  if ((dialog.style & resources::kDialogDisabled) != 0) target.setEnabled(false);

  std::vector<std::pair<const DialogControl*, QWidget*>> built;
  QButtonGroup* radio_group = nullptr;
  for (std::uint32_t i = 0; i < dialog.control_count; ++i) {
    const DialogControl& control = dialog.controls[i];
    if (control.kind != ControlKind::kRadioButton) radio_group = nullptr;
    if (QWidget* widget = MakeControl(control, units, target, radio_group)) {
      built.emplace_back(&control, widget);
    }
  }

  // The tab order is the template's, over its tab stops.
  QWidget* previous = nullptr;
  for (const auto& [control, widget] : built) {
    if (!CanTakeFocus(control->kind) || !HasStyle(*control, resources::kStyleTabStop)) continue;
    if (previous != nullptr) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }

  // Access keys of labels and group boxes go to the next tab stop (before fitting: a label with
  // a buddy shows its text without the "&").
  for (std::size_t i = 0; i < built.size(); ++i) {
    const auto& [control, widget] = built[i];
    if (control->kind != ControlKind::kLabel && control->kind != ControlKind::kGroupBox) continue;
    QWidget* next = nullptr;
    for (std::size_t j = i + 1; j < built.size() && next == nullptr; ++j) {
      if (CanTakeFocus(built[j].first->kind) &&
          HasStyle(*built[j].first, resources::kStyleTabStop)) {
        next = built[j].second;
      }
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      if (HasAccessKey(label->text()) && next != nullptr) {
        label->setBuddy(next);
      } else {
        label->setText(WithoutAccessKeys(label->text()));
      }
    } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
      if (HasAccessKey(box->title()) && next != nullptr) {
        new CGroupBoxAccessKey(box, next);
      } else {
        box->setTitle(WithoutAccessKeys(box->title()));
      }
    }
  }
  NameControlsByTheirLabels(built);
  // A translation longer than the template's room widens its control, and the dialog with it.
  FitControlsToTexts(target);
}

std::unique_ptr<QDialog> BuildDialog(int template_id, QWidget* parent) {
  const DialogTemplate* dialog = FindDialogTemplate(template_id);
  if (dialog == nullptr) return nullptr;
  auto result = std::make_unique<QDialog>(parent);
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
  if ((dialog->style & resources::kDialogCaption) != 0) flags |= Qt::WindowTitleHint;
  if ((dialog->style & resources::kDialogSystemMenu) != 0) {
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  }
  if ((dialog->style & resources::kDialogContextHelp) != 0) {
    flags |= Qt::WindowContextHelpButtonHint;
  }
  result->setWindowFlags(flags);
  result->setSizeGripEnabled(false);
  KeepInView(*result);
  result->setObjectName(QString::number(template_id));
  BuildFromTemplate(*dialog, *result);
  return result;
}

QWidget* FindControl(const QWidget& dialog, int id) {
  // Direct children only, so widgets that a control creates inside itself are not searched. The
  // result is null when no control has the id.
  return dialog.findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

std::uint32_t ControlStyleOf(const QWidget& control) {
  QVariant style = control.property(kControlStyleProperty);
  // A widget that was not built from a template has no such property and reads as style 0, so
  // AddString appends to it.
  return style.isValid() ? style.toUInt() : 0;
}

namespace {

// Finds the first item that sorts after the text, ignoring case; equal texts therefore go behind
// those already there. Adding "B" to a, b, c gives position 2. The items present must already be
// in order, and a list without the sorted style gets the new one at the end.
template <typename Control, typename TextAt>
int SortedPosition(const Control& control, int count, const QString& text, TextAt text_at) {
  if ((ControlStyleOf(control) & resources::kStyleSorted) == 0) return count;
  const std::string key = ToAnsi(text);
  for (int i = 0; i < count; ++i) {
    if (platform::AnsiCompareNoCase(key, ToAnsi(text_at(i))) < 0) return i;
  }
  return count;
}

}  // namespace

int AddString(QListWidget& list, const QString& text) {
  int position =
      SortedPosition(list, list.count(), text, [&list](int i) { return list.item(i)->text(); });
  list.insertItem(position, text);
  // In a sorted list the item may land anywhere, so a caller that goes on to use it needs this
  // index.
  return position;
}

int AddString(QComboBox& combo, const QString& text) {
  int position =
      SortedPosition(combo, combo.count(), text, [&combo](int i) { return combo.itemText(i); });
  combo.insertItem(position, text);
  return position;
}

// Reduces "&Save && quit" to "Save & quit": a pair becomes one character, and a single "&" is
// dropped, even at the end.
QString WithoutAccessKeys(const QString& text) {
  QString result;
  result.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&')) {
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
        result += QLatin1Char('&');
        ++i;
      }
      continue;
    }
    result += text[i];
  }
  return result;
}

}  // namespace scrivla::ui::qt
