/*
 * Makes a plain QListWidget behave as a check list whose items carry a state of 0, 1 or 2, an
 * enabled mark and a data value in item roles. Attach puts a delegate and an event filter on the
 * list: the delegate draws from the roles, and the filter turns box clicks and the space bar into
 * Toggle, then Notify. State changes go through SetCheck, which stores the state, mirrors it into
 * Qt's own check role and redraws the item. The default item is remembered by name rather than by
 * row, so it is still found after the list sorts.
 */
#include "ui/qt/check_list_box_ex.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>

#include "platform/text.h"
#include "resources/resource_loader.h"
#include "ui/qt/qt_accessibility.h"
#include "ui/qt/qt_resources.h"
#include "ui/qt/qt_text.h"

namespace scrivla::ui::qt {
namespace {

// The item record, in roles of the item so that it follows the item when the list sorts.
constexpr int kCheckRole = Qt::UserRole + 0x40;
// An item without this role counts as enabled, and one without the check role as unchecked, so
// freshly added items need no set-up.
constexpr int kEnabledRole = Qt::UserRole + 0x41;
constexpr int kDataRole = Qt::UserRole + 0x42;

const QColor kGrayText(128, 128, 128);

// The keys that move the caret of a list, without modifiers.
bool IsNavigationKey(const QKeyEvent& key) {
  // Arrow and paging keys pressed on the number pad arrive with KeypadModifier, so that one
  // modifier is let through.
  if (key.modifiers() != Qt::NoModifier && key.modifiers() != Qt::KeypadModifier) return false;
  switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: return true;
    default: return false;
  }
}

}  // namespace

// Draws each item: the box, the text right of it, the default in bold italic with its marker,
// the focus rectangle.
class CCheckListBoxEx::Delegate : public QStyledItemDelegate {
 public:
  Delegate(CCheckListBoxEx& owner, QObject* parent) : QStyledItemDelegate(parent), owner_(owner) {}

  // Measures with the same bold italic font and marker that paint uses, or the default's text
  // would be cut off. With a box 13 wide and a text of 40, the width is 13 + 2 + 40 + 2 = 57.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QFont font = option.font;
    QString text = index.data(Qt::DisplayRole).toString();
    if (owner_.IsDefaultName(text)) {
      font.setBold(true);
      font.setItalic(true);
      text += owner_.marker_;
    }
    int width = owner_.BoxSize().width() + 2 + QFontMetrics(font).horizontalAdvance(text) + 2;
    return QSize(width, owner_.ItemHeight());
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QListWidget* list = owner_.list();
    if (list == nullptr) return;
    const int row = index.row();
    const bool list_enabled = list->isEnabled();
    const bool item_enabled = owner_.IsEnabled(row);
    const bool enabled = list_enabled && item_enabled;
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QRect& item = option.rect;
    const Qt::LayoutDirection direction = option.direction;
    const QSize box_size = owner_.BoxSize();

    painter->save();
    // The standard painting is not called, so the whole item is cleared here first. The highlight
    // later covers the text area alone and leaves the box on the base colour.
    painter->fillRect(item, option.palette.brush(QPalette::Active, QPalette::Base));

    // The box at the leading edge, vertically centred.
    QRect box(item.left(), item.top() + (item.height() - box_size.height()) / 2, box_size.width(),
              box_size.height());
    // Mirrors the box for right-to-left lists: in an item 100 wide starting at 0, a box 13 wide
    // moves from x 0 to x 87.
    box = QStyle::visualRect(direction, item, box);
    int state = owner_.GetCheck(row);
    if (owner_.Drawing() == BoxDrawing::kBitmap) {
      // The strip's picture keeps its own orientation; only its place is mirrored.
      painter->drawImage(box.topLeft(), owner_.BoxImage(state));
    } else {
      QStyleOptionButton check;
      check.initFrom(list);
      check.direction = direction;
      check.rect = box;
      // initFrom copies the list widget's own state. Focus and hover belong to the whole list and
      // must not show on every box, and the three check states are cleared so that exactly one is
      // set next.
      check.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange |
                       QStyle::State_HasFocus | QStyle::State_MouseOver);
      check.state |= state == 0   ? QStyle::State_Off
                     : state == 1 ? QStyle::State_On
                                  : QStyle::State_NoChange;
      if (!enabled) check.state &= ~QStyle::State_Enabled;
      list->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, list);
    }

    // The text, 2 pixels right of the box.
    QRect text_area(item.left() + box_size.width() + 2, item.top(),
                    item.width() - box_size.width() - 2, item.height());
    text_area = QStyle::visualRect(direction, item, text_area);
    QString text = index.data(Qt::DisplayRole).toString();
    QFont font = option.font;
    if (owner_.IsDefaultName(text)) {
      font.setBold(true);
      font.setItalic(true);
      text += owner_.marker_;
    }
    QColor foreground = option.palette.color(QPalette::Active, QPalette::Text);
    // Disabled wins over selected: a grey item gets no highlight, even when it is the selected
    // one.
    if (!enabled) {
      foreground = kGrayText;
    } else if (selected) {
      painter->fillRect(text_area, option.palette.brush(QPalette::Active, QPalette::Highlight));
      foreground = option.palette.color(QPalette::Active, QPalette::HighlightedText);
    }
    painter->setFont(font);
    painter->setPen(foreground);
    Qt::Alignment alignment = QStyle::visualAlignment(direction, Qt::AlignLeft) | Qt::AlignVCenter;
    painter->drawText(text_area, static_cast<int>(alignment) | Qt::TextSingleLine, text);

    if ((option.state & QStyle::State_HasFocus) != 0) {
      QStyleOptionFocusRect focus;
      focus.initFrom(list);
      focus.rect = text_area;
      // The style is told the colour really lying under the rectangle, which is the highlight only
      // where it was filled above.
      focus.backgroundColor = option.palette.color(
          QPalette::Active, selected && enabled ? QPalette::Highlight : QPalette::Base);
      list->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, list);
    }
    painter->restore();
  }

  // The states change by the owner's rules alone: not by the clicks and keys with which the
  // standard delegate ticks a checkable item.
  bool editorEvent(QEvent* /*event*/, QAbstractItemModel* /*model*/,
                   const QStyleOptionViewItem& /*option*/, const QModelIndex& /*index*/) override {
    return false;
  }

 private:
  CCheckListBoxEx& owner_;
};

// The marker starts with a space because it is appended directly to the item's name. If the bitmap
// strip does not load, Drawing falls back to the style's own check box.
CCheckListBoxEx::CCheckListBoxEx(QObject* parent)
    : QObject(parent),
      marker_(QStringLiteral(" ") + FromAnsi(resources::LoadString(116, "(default)"))),
      strip_(LoadQtBitmap(kCheckBoxBitmapId)) {}

CCheckListBoxEx::~CCheckListBoxEx() { Detach(); }

// Can be called again to move to another list, since the old one is released first; null just
// detaches. The present delegate is kept so that Detach can put it back.
void CCheckListBoxEx::Attach(QListWidget* list) {
  Detach();
  if (list == nullptr) return;
  list_ = list;
  bool is_number = false;
  int id = list->objectName().toInt(&is_number);
  // The id sent with each Command comes from a numeric object name; a list with any other name
  // reports -1.
  control_id_ = is_number ? id : -1;
  previous_delegate_ = list->itemDelegate();
  delegate_ = new Delegate(*this, this);
  list->setItemDelegate(delegate_);
  list->setUniformItemSizes(true);
  list->installEventFilter(this);
  list->viewport()->installEventFilter(this);
  // Items already in the list are given their check state here; the rowsInserted connection below
  // does the same for those added later.
  for (int i = 0; i < list->count(); ++i) Expose(i);
  SetAccessibleCheckList(*list, this);
  inserted_ = connect(list->model(), &QAbstractItemModel::rowsInserted, this,
                      [this](const QModelIndex& /*parent*/, int first, int last) {
                        for (int i = first; i <= last; ++i) Expose(i);
                      });
  list->doItemsLayout();
  list->viewport()->update();
}

// The list gets its former delegate back before ours is deleted, so it is not left drawing with a
// deleted object. Without a list this does little more than reset the fields, so repeated calls do
// no harm.
void CCheckListBoxEx::Detach() {
  disconnect(inserted_);
  if (list_ != nullptr) {
    list_->removeEventFilter(this);
    list_->viewport()->removeEventFilter(this);
    SetAccessibleCheckList(*list_, nullptr);
    list_->setItemDelegate(previous_delegate_.data());
    list_->viewport()->update();
  }
  delete delegate_;
  delegate_ = nullptr;
  list_ = nullptr;
  control_id_ = -1;
}

// An unknown style is ignored and the current one stays.
void CCheckListBoxEx::SetCheckStyle(int style) {
  if (style == kCheckBox || style == kAutoCheckBox || style == kThreeState ||
      style == kAutoThreeState) {
    check_style_ = style;
  }
}

// The one bounds check the item methods rely on: no list, or an index outside it such as the -1 of
// "no current row", gives null, and the callers then do nothing or return their default.
QListWidgetItem* CCheckListBoxEx::Item(int index) const {
  if (list_ == nullptr || index < 0 || index >= list_->count()) return nullptr;
  return list_->item(index);
}

void CCheckListBoxEx::SetCheck(int index, int state) {
  QListWidgetItem* item = Item(index);
  if (item == nullptr) return;
  item->setData(kCheckRole, state);
  Expose(index);
  Redraw(index);
}

// Copies the state into Qt's standard check role, where code that knows nothing of kCheckRole can
// read it. The copy goes one way: GetCheck and the drawing read kCheckRole, so changing the
// standard role alone does not change the box. States other than 0 and 1 show as partially
// checked.
void CCheckListBoxEx::Expose(int index) {
  QListWidgetItem* item = Item(index);
  if (item == nullptr) return;
  const int state = GetCheck(index);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setData(Qt::CheckStateRole, state == 0   ? Qt::Unchecked
                                    : state == 1 ? Qt::Checked
                                                 : Qt::PartiallyChecked);
}

int CCheckListBoxEx::GetCheck(int index) const {
  QListWidgetItem* item = Item(index);
  if (item == nullptr) return 0;
  QVariant state = item->data(kCheckRole);
  return state.isValid() ? state.toInt() : 0;
}

// Qt's own item flags are left alone: a disabled item turns grey and refuses Toggle, but can still
// be selected and reached with the keys.
void CCheckListBoxEx::Enable(int index, bool enabled) {
  QListWidgetItem* item = Item(index);
  if (item == nullptr) return;
  item->setData(kEnabledRole, enabled);
  Redraw(index);
}

bool CCheckListBoxEx::IsEnabled(int index) const {
  QListWidgetItem* item = Item(index);
  if (item == nullptr) return true;
  QVariant enabled = item->data(kEnabledRole);
  return enabled.isValid() ? enabled.toBool() : true;
}

void CCheckListBoxEx::SetItemData(int index, std::uintptr_t data) {
  QListWidgetItem* item = Item(index);
  if (item == nullptr) return;
  item->setData(kDataRole, QVariant::fromValue<qulonglong>(data));
}

std::uintptr_t CCheckListBoxEx::GetItemData(int index) const {
  QListWidgetItem* item = Item(index);
  if (item == nullptr) return 0;
  return static_cast<std::uintptr_t>(item->data(kDataRole).toULongLong());
}

// The marker is part of the default item's width, so the items are laid out again and not merely
// repainted.
void CCheckListBoxEx::SetDefaultMarker(const QString& marker) {
  marker_ = marker;
  if (list_ != nullptr) {
    list_->doItemsLayout();
    list_->viewport()->update();
  }
}

// The comparison ignores case. The empty check keeps an item with an empty text from passing as
// the default when none is set.
bool CCheckListBoxEx::IsDefaultName(const QString& text) const {
  return !default_name_.isEmpty() && platform::AnsiEqualNoCase(ToAnsi(text), ToAnsi(default_name_));
}

int CCheckListBoxEx::FindDefault() const {
  if (list_ == nullptr || default_name_.isEmpty()) return -1;
  for (int i = 0; i < list_->count(); ++i) {
    if (IsDefaultName(list_->item(i)->text())) return i;
  }
  return -1;
}

// The old default drops to plain checked (1) and the new one gets 2. FindDefault has to run before
// default_name_ changes, or the old item could no longer be found. Choosing the same item again
// sets it to 1 and then back to 2.
void CCheckListBoxEx::SetDefault(int index) {
  QListWidgetItem* item = Item(index);
  if (item == nullptr) return;
  int previous = FindDefault();
  if (previous >= 0) SetCheck(previous, 1);
  default_name_ = item->text();
  SetCheck(index, 2);
  if (list_ != nullptr) {
    list_->doItemsLayout();
    list_->viewport()->update();
  }
}

// The bitmap boxes are used only under Qt's classic "windows" style and only if the strip loaded;
// otherwise the current style draws them.
CCheckListBoxEx::BoxDrawing CCheckListBoxEx::Drawing() const {
  QStyle* style = list_ != nullptr ? list_->style() : QApplication::style();
  bool classic = style != nullptr &&
                 style->name().compare(QStringLiteral("windows"), Qt::CaseInsensitive) == 0;
  return classic && !strip_.isNull() ? BoxDrawing::kBitmap : BoxDrawing::kStyle;
}

QSize CCheckListBoxEx::BoxSize() const {
  // The strip holds three pictures of equal width side by side, so a strip 39 wide gives boxes of
  // 13.
  if (Drawing() == BoxDrawing::kBitmap) return QSize(strip_.width() / 3, strip_.height());
  QStyle* style = list_ != nullptr ? list_->style() : QApplication::style();
  return QSize(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list_.data()),
               style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, list_.data()));
}

QImage CCheckListBoxEx::BoxImage(int state) const {
  if (strip_.isNull()) return {};
  int cell = strip_.width() / 3;
  // Out-of-range states use the nearest picture: with cells of 13, state 2 copies from x 26, and
  // so does state 5.
  int column = std::clamp(state, 0, 2);
  return strip_.copy(column * cell, 0, cell, strip_.height());
}

int CCheckListBoxEx::ItemHeight() const {
  QFontMetrics metrics(list_ != nullptr ? list_->font() : QApplication::font());
  // Leaves at least one pixel between boxes of neighbouring rows: a font height of 12 and a box of
  // 13 give 14.
  return std::max(metrics.height(), BoxSize().height() + 1);
}

// The clickable area is larger than the drawn box: it takes in the 2 pixel gap and the full item
// height, is cut to the item's width, and is mirrored as in paint.
QRect CCheckListBoxEx::BoxArea(int index) const {
  QListWidgetItem* item = Item(index);
  if (item == nullptr) return {};
  QRect rect = list_->visualItemRect(item);
  QRect area(rect.left(), rect.top(), std::min(BoxSize().width() + 2, rect.width()), rect.height());
  return QStyle::visualRect(list_->layoutDirection(), rect, area);
}

bool CCheckListBoxEx::IsAutomatic() const {
  return check_style_ == kAutoCheckBox || check_style_ == kAutoThreeState;
}

// False means nothing changed, and the event filter then leaves the event to the list. That covers
// the non-automatic styles, where the owner must set states itself, as well as missing and
// disabled items.
bool CCheckListBoxEx::Toggle(int index) {
  if (!IsAutomatic() || Item(index) == nullptr || !IsEnabled(index)) return false;
  int modulus = check_style_ == kAutoThreeState ? 3 : 2;
  int state = GetCheck(index);
  // In the two-state style a default item can hold 2. It is treated as checked: 2 becomes 1, then
  // (1 + 1) % 2 = 0, whereas 2 taken directly would give 1. With three states the cycle is 0, 1,
  // 2, 0.
  if (state == modulus) state = modulus - 1;
  SetCheck(index, (state + 1) % modulus);
  return true;
}

// Sent after a user's click or key; SetCheck called from code emits nothing.
void CCheckListBoxEx::Notify() { emit Command(control_id_, kCheckChange); }

void CCheckListBoxEx::Redraw(int index) {
  QListWidgetItem* item = Item(index);
  if (item != nullptr) list_->viewport()->update(list_->visualItemRect(item));
}

bool CCheckListBoxEx::eventFilter(QObject* watched, QEvent* event) {
  // Events sent on from below pass through this filter again. The forwarding_ flag lets them reach
  // the list instead of toggling a second time or recursing without end.
  if (list_ == nullptr || forwarding_) return false;
  if (watched == list_->viewport() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    QPoint position = mouse->position().toPoint();
    QModelIndex at = list_->indexAt(position);
    if (!at.isValid() || !BoxArea(at.row()).contains(position)) return false;
    // A click on a box that cannot toggle goes on to the list as an ordinary click and still
    // selects the item.
    if (!Toggle(at.row())) return false;
    if (event->type() == QEvent::MouseButtonPress) {
      // The click goes on to the list, which selects the item, before the parent hears of it.
      forwarding_ = true;
      // By the time Notify runs, both the new state and the new selection are in place for the
      // receiver to read.
      QCoreApplication::sendEvent(list_->viewport(), event);
      forwarding_ = false;
    }
    // A double click on the box is a second click on it, not the list's double click.
    Notify();
    return true;
  }
  if (watched == list_.data() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (IsNavigationKey(*key)) {
      // A standard list selects the item the caret lands on, also when the caret does not
      // move (the one item of a list, Home on the first): Qt's list then selects nothing.
      forwarding_ = true;
      QCoreApplication::sendEvent(list_, event);
      forwarding_ = false;
      const int row = list_->currentRow();
      if (row >= 0 && !list_->item(row)->isSelected()) {
        list_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
      }
      // The list has already had the key through sendEvent; returning false would move the caret
      // twice.
      return true;
    }
    if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier) return false;
    // With no current row the index is -1, Toggle refuses it, and the space goes to the list.
    if (!Toggle(list_->currentRow())) return false;
    Notify();
    return true;
  }
  return false;
}

}  // namespace scrivla::ui::qt
