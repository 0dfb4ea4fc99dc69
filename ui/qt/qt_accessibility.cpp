/*
 * Tells Qt's accessibility layer what labels with links, read-only line edits and lists with check
 * lists are. The Set functions store the attached object as a dynamic property of the widget, and
 * Factory picks an interface class from that property when Qt asks. Qt caches the interface it
 * gets, so after a property changes the cached one is dropped. The interfaces hold no copies of
 * text or state: they read the widget and its attached object on each call.
 */
#include "ui/qt/qt_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

#include <map>

#include "ui/qt/check_list_box_ex.h"
#include "ui/qt/hyper_link.h"
#include "ui/qt/qt_text.h"

namespace scrivla::ui::qt {
namespace {

// The property of a label that holds its link, of a list that holds its check list.
constexpr char kLinkProperty[] = "scrivlaHyperLink";
constexpr char kCheckListProperty[] = "scrivlaCheckList";

// Null both when nothing was ever attached and after null was attached: an unset property converts
// to a null pointer, which the cast passes through. The property holds a plain pointer that does
// not notice deletion, so it must be reset before the attached object goes away.
CCheckListBoxEx* CheckListOf(const QObject* list) {
  return qobject_cast<CCheckListBoxEx*>(list->property(kCheckListProperty).value<QObject*>());
}

CHyperLink* LinkOf(const QObject* label) {
  return qobject_cast<CHyperLink*>(label->property(kLinkProperty).value<QObject*>());
}

// Looks its link up on each call, so with none attached it still answers: an empty description, no
// action taken.
class LinkAccessible : public QAccessibleWidget {
 public:
  explicit LinkAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

  QString text(QAccessible::Text kind) const override {
    const auto* label = static_cast<const QLabel*>(widget());
    switch (kind) {
      case QAccessible::Name: {
        // A name set explicitly for accessibility wins over the visible text.
        const QString name = label->accessibleName();
        return name.isEmpty() ? label->text() : name;
      }
      case QAccessible::Description:
      case QAccessible::Value:
        if (const CHyperLink* link = LinkOf(label)) return FromAnsi(link->HyperLink());
        return {};
      default: return QAccessibleWidget::text(kind);
    }
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.linked = true;
    if (const CHyperLink* link = LinkOf(widget())) state.traversed = link->IsVisited();
    return state;
  }
  // Replaces the base class's list, so setting the focus is not offered as an action; doAction
  // ignores other names to match.
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name != pressAction()) return;
    if (CHyperLink* link = LinkOf(widget())) link->Navigate();
  }
};

class ReadOnlyTextAccessible : public QAccessibleWidget {
 public:
  explicit ReadOnlyTextAccessible(QLineEdit* edit)
      : QAccessibleWidget(edit, QAccessible::EditableText) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return static_cast<const QLineEdit*>(widget())->text();
    return QAccessibleWidget::text(kind);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.editable = false;
    return state;
  }
};

class CheckListAccessible;

// One item of a check list: a check box with the item's text, its record's state and the
// list's selection and caret.
class CheckItemAccessible : public QAccessibleInterface {
 public:
  CheckItemAccessible(QListWidget* list, int row) : list_(list), row_(row) {}

  // Turns false once the list is destroyed or has shrunk to `row_` items or fewer.
  bool isValid() const override { return Item() != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    return list_ != nullptr && list_->window() != nullptr ? list_->window()->windowHandle()
                                                          : nullptr;
  }
  // Goes through Qt's cache, so the items of a list share one parent object.
  QAccessibleInterface* parent() const override {
    return list_ != nullptr ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
  }
  QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
  QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
  QString text(QAccessible::Text kind) const override {
    const QListWidgetItem* item = Item();
    if (item == nullptr || kind != QAccessible::Name) return {};
    return item->text();
  }
  void setText(QAccessible::Text /*kind*/, const QString& /*text*/) override {}
  QRect rect() const override {
    const QListWidgetItem* item = Item();
    if (item == nullptr) return {};
    // The item's rectangle is in viewport coordinates; only its corner needs mapping to the
    // screen, the size stays the same.
    const QRect area = list_->visualItemRect(item);
    return QRect(list_->viewport()->mapToGlobal(area.topLeft()), area.size());
  }
  QAccessible::Role role() const override { return QAccessible::CheckBox; }
  QAccessible::State state() const override {
    QAccessible::State state;
    const QListWidgetItem* item = Item();
    if (item == nullptr) {
      state.invalid = true;
      return state;
    }
    state.selectable = true;
    state.focusable = true;
    state.selected = item->isSelected();
    state.focused = list_->hasFocus() && list_->currentItem() == item;
    state.disabled = !list_->isEnabled();
    // An item scrolled out of the viewport counts as invisible; one partly in view does not.
    state.invisible =
        !list_->isVisible() || !list_->viewport()->rect().intersects(list_->visualItemRect(item));
    state.checkable = true;
    if (const CCheckListBoxEx* check_list = CheckListOf(list_.data())) {
      // 0 is unchecked and 1 checked; 2 sets both flags, checked and mixed. An item is disabled if
      // either the whole list or its own record is.
      const int check = check_list->GetCheck(row_);
      state.checked = check != 0;
      state.checkStateMixed = check == 2;
      state.disabled = state.disabled || !check_list->IsEnabled(row_);
    }
    return state;
  }

 private:
  // Finds the item by row each time instead of keeping a pointer, which would dangle once the item
  // is deleted. The interface therefore stands for a position: after an insertion at the top, row
  // 0 describes the new item. In a list of three, row 3 gives null.
  const QListWidgetItem* Item() const {
    if (list_ == nullptr || row_ < 0 || row_ >= list_->count()) return nullptr;
    return list_->item(row_);
  }

  QPointer<QListWidget> list_;
  int row_;
};

// A check list: a list whose children are its items as check boxes.
class CheckListAccessible : public QAccessibleWidget {
 public:
  explicit CheckListAccessible(QListWidget* list) : QAccessibleWidget(list, QAccessible::List) {}
  ~CheckListAccessible() override {
    // Qt's registry owns the registered items and nothing else here frees them, so they go with
    // their list's interface.
    for (const auto& [row, id] : items_) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return List()->count(); }
  // Makes item interfaces on first request and returns the same one for a row from then on. The
  // range check comes first, so rows cached before the list shrank are not handed out, yet serve
  // again if it grows.
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= List()->count()) return nullptr;
    auto found = items_.find(index);
    if (found == items_.end()) {
      const QAccessible::Id id =
          QAccessible::registerAccessibleInterface(new CheckItemAccessible(List(), index));
      found = items_.emplace(index, id).first;
    }
    return QAccessible::accessibleInterface(found->second);
  }
  // Searches only the items made so far, which suffices because child() is where they are made.
  int indexOfChild(const QAccessibleInterface* item) const override {
    for (const auto& [row, id] : items_) {
      if (QAccessible::accessibleInterface(id) == item) return row;
    }
    return -1;
  }
  QAccessibleInterface* focusChild() const override {
    return List()->hasFocus() && List()->currentRow() >= 0 ? child(List()->currentRow()) : nullptr;
  }

 private:
  QListWidget* List() const { return static_cast<QListWidget*>(widget()); }

  // Row to registry id, filled by the const child(), hence mutable.
  mutable std::map<int, QAccessible::Id> items_;
};

// Returning null passes the question on, so plain lists, plain labels and editable line edits keep
// Qt's standard interfaces. The read-only flag counts at the moment of asking.
QAccessibleInterface* Factory(const QString& /*class_name*/, QObject* object) {
  if (auto* list = qobject_cast<QListWidget*>(object)) {
    if (CheckListOf(list) != nullptr) return new CheckListAccessible(list);
    return nullptr;
  }
  if (auto* label = qobject_cast<QLabel*>(object)) {
    if (LinkOf(label) != nullptr) return new LinkAccessible(label);
    return nullptr;
  }
  if (auto* edit = qobject_cast<QLineEdit*>(object)) {
    if (edit->isReadOnly()) return new ReadOnlyTextAccessible(edit);
  }
  return nullptr;
}

// Drops the accessible object made for `object` so far, if any: the next question makes one
// by what the object is now.
void Forget(QObject& object) {
  // The query makes an interface when none is cached, and that one is deleted too. Callers must
  // set the property before this, or a query in between could cache an interface chosen by the old
  // value.
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&object)) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  }
}

}  // namespace

void InstallAccessibleInterfaces() {
  // A static local is initialised once, so repeated calls do not install the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(&Factory);
    return true;
  }();
  (void)installed;
}

void SetAccessibleCheckList(QListWidget& list, CCheckListBoxEx* check_list) {
  InstallAccessibleInterfaces();
  // Stored as QObject* because CheckListOf reads that exact type back before casting down.
  list.setProperty(kCheckListProperty, QVariant::fromValue<QObject*>(check_list));
  Forget(list);
}

void SetAccessibleLink(QLabel& label, CHyperLink* link) {
  InstallAccessibleInterfaces();
  label.setProperty(kLinkProperty, QVariant::fromValue<QObject*>(link));
  Forget(label);
}

}  // namespace scrivla::ui::qt
