#pragma once

#include <cstdint>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <QListWidget>
class QAbstractItemDelegate;

namespace scrivla::ui::qt {

// A list of strings with a check box before each item: the custom dictionary list. Attaches to
// a QListWidget (the list box of a dialog template, object name = control id) and then draws
// its items and reacts to clicks and the space key on them.
//
// Each item has a record: check state (0 unticked, 1 ticked, 2 third state), enabled flag and
// the caller's item data, kept apart so that neither overwrites the other; an item without a
// record is unticked and enabled. One item may be the default: it is found by its name
// (compared ignoring case) and drawn in bold italic with the marker appended.
//
// The keyboard works as in a standard list: the arrows, Home, End and the page keys select the
// item the caret lands on, and Space toggles the caret's item.
//
// Every state change the user makes is reported to the parent as the command notification
// kCheckChange, carrying the list's control id (the Command signal), after the click has gone
// on to the list, so the item clicked is selected when the parent hears of it.
class CCheckListBoxEx : public QObject {
  Q_OBJECT

 public:
  // Check styles. The automatic ones cycle on a click on the box; the others never change by
  // themselves.
  enum CheckStyle : int {
    kCheckBox = 2,
    kAutoCheckBox = 3,
    kThreeState = 5,
    kAutoThreeState = 6,
  };
  static constexpr int kCheckChange = 40;
  // The check-box strip of the resources: three cells, unticked, ticked, third state.
  static constexpr int kCheckBoxBitmapId = 215;

  // How the boxes are drawn: by the list's style (a themed look), or from the check-box strip
  // where the style is the classic one, which draws no box of its own kind.
  enum class BoxDrawing { kStyle, kBitmap };

  explicit CCheckListBoxEx(QObject* parent = nullptr);
  ~CCheckListBoxEx() override;
  CCheckListBoxEx(const CCheckListBoxEx&) = delete;
  CCheckListBoxEx& operator=(const CCheckListBoxEx&) = delete;

  // Takes over the drawing and the clicks of `list` until this object is destroyed or another
  // list is attached. The control id is the list's object name as a number (-1 if it is none).
  void Attach(QListWidget* list);
  void Detach();
  QListWidget* list() const { return list_.data(); }
  int ControlId() const { return control_id_; }

  void SetCheckStyle(int style);
  int GetCheckStyle() const { return check_style_; }

  // Out-of-range indexes read as an item without record and are not written.
  void SetCheck(int index, int state);
  int GetCheck(int index) const;
  void Enable(int index, bool enabled = true);
  bool IsEnabled(int index) const;
  void SetItemData(int index, std::uintptr_t data);
  std::uintptr_t GetItemData(int index) const;

  // The text drawn after the default item's name: a space and string 116 "(default)" of the
  // resource source in force when the list was made, until set otherwise.
  void SetDefaultMarker(const QString& marker);
  const QString& DefaultMarker() const { return marker_; }
  // The previous default item (found by name) goes to state 1; `index` becomes the default,
  // in state 2.
  void SetDefault(int index);
  // The index of the item named like the default (exact, ignoring case); -1 when none is.
  int FindDefault() const;
  const QString& DefaultName() const { return default_name_; }

  BoxDrawing Drawing() const;
  QSize BoxSize() const;
  // The part of an item whose click toggles its box: the box width plus 2 pixels from the
  // item's leading edge (the right edge in a right-to-left list). Empty for a bad index.
  QRect BoxArea(int index) const;
  // Height of every item: the font's height or the box's height plus one, whichever is more.
  int ItemHeight() const;
  // The cell of the check-box strip for a state; null when the resources have no strip.
  QImage BoxImage(int state) const;

 signals:
  // A command notification to the parent: `code` is kCheckChange.
  void Command(int control_id, int code);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Delegate;
  friend class Delegate;

  QListWidgetItem* Item(int index) const;
  bool IsAutomatic() const;
  // Cycles the item's state by the style's rule; false when it may not toggle.
  bool Toggle(int index);
  void Notify();
  void Redraw(int index);
  bool IsDefaultName(const QString& text) const;
  // Shows the item's state to the list's users beyond the drawing (assistive technology reads
  // an item's check state): the item checkable, its check state the record's.
  void Expose(int index);

  QPointer<QListWidget> list_;
  QPointer<QAbstractItemDelegate> previous_delegate_;
  Delegate* delegate_ = nullptr;
  int control_id_ = -1;
  int check_style_ = kAutoCheckBox;
  QString marker_;
  QString default_name_;
  QImage strip_;
  bool forwarding_ = false;
  QMetaObject::Connection inserted_;
};

}  // namespace scrivla::ui::qt
