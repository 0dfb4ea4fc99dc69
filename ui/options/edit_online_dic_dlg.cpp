/*
 * Drives a two-mode form over the list of online dictionaries, with the mode read from whether the
 * list box is enabled. DoModal binds the controls through OnInitDialog, and the buttons then move
 * between SetBrowseMode and SetEditMode. The list's selection carries the intent of an edit:
 * OnEdit leaves it in place and OnAdd clears it, so SaveEntry knows whether it replaces an entry
 * or adds one. Code that changes the list sets selecting_ meanwhile, which keeps
 * OnSelectionChanged from overwriting the fields.
 */
#include "ui/options/edit_online_dic_dlg.h"

#include <string>
#include <vector>

#include "lookup/browser_menu.h"
#include "platform/text.h"
#include "ui/options/known_window.h"
#include "ui/options/message.h"
#include "ui/qt/dialog_builder.h"
#include "ui/qt/qt_text.h"

namespace scrivla::ui::options {

CEditOnlineDicDlg::CEditOnlineDicDlg(settings::CSpellOptions& settings) : settings_(settings) {}

CEditOnlineDicDlg::~CEditOnlineDicDlg() = default;

bool CEditOnlineDicDlg::IsWellFormedUrl(std::string_view url) {
  return url.starts_with(kUrlStart) && url.ends_with(kUrlEnd);
}

int CEditOnlineDicDlg::DoModal(platform::WindowHandle owner) {
  CTemplateDialog dialog(kTemplateId, WidgetOfWindow(owner));
  if (!dialog.IsBuilt()) return -1;
  window_ = &dialog;
  // A cancel goes through OnCancel, which closes the dialog only while browsing; during an edit it
  // just gives the edit up.
  dialog.SetCancelHandler([this] { OnCancel(); });
  int result = RunAsWindow(dialog, [this](platform::WindowHandle handle) {
    handle_ = handle;
    OnInitDialog();
  });
  // The dialog is a local and takes its controls with it on return, so no pointer to them may
  // stay. OnOK, OnCancel and IsEditing test for these nulls.
  window_ = nullptr;
  handle_ = platform::kNoWindow;
  list_ = nullptr;
  name_ = nullptr;
  url_ = nullptr;
  add_ = nullptr;
  edit_ = nullptr;
  delete_ = nullptr;
  menu_ = nullptr;
  // Any code other than IDOK counts as a cancel, which leaves -1 to mean a missing template alone.
  return result == platform::IDOK ? platform::IDOK : platform::IDCANCEL;
}

void CEditOnlineDicDlg::OnInitDialog() {
  QDialog& dialog = *window_;
  list_ = qt::Control<QListWidget>(dialog, kListId);
  name_ = qt::Control<QLineEdit>(dialog, kNameEditId);
  url_ = qt::Control<QLineEdit>(dialog, kUrlEditId);
  add_ = qt::Control<QPushButton>(dialog, kAddId);
  edit_ = qt::Control<QPushButton>(dialog, kEditId);
  delete_ = qt::Control<QPushButton>(dialog, kDeleteId);
  menu_ = qt::Control<QCheckBox>(dialog, kMenuBoxId);
  // The handlers use these pointers mostly untested, so no signal is connected here unless all the
  // controls were found.
  if (list_ == nullptr || name_ == nullptr || url_ == nullptr || add_ == nullptr ||
      edit_ == nullptr || delete_ == nullptr || menu_ == nullptr) {
    return;
  }
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    if (!selecting_) OnSelectionChanged();
  });
  connect(add_, &QPushButton::clicked, this, &CEditOnlineDicDlg::OnAdd);
  connect(edit_, &QPushButton::clicked, this, &CEditOnlineDicDlg::OnEdit);
  connect(delete_, &QPushButton::clicked, this, &CEditOnlineDicDlg::OnDelete);
  if (auto* ok = qt::Control<QPushButton>(dialog, platform::IDOK)) {
    connect(ok, &QPushButton::clicked, this, &CEditOnlineDicDlg::OnOK);
  }
  if (auto* cancel = qt::Control<QPushButton>(dialog, platform::IDCANCEL)) {
    connect(cancel, &QPushButton::clicked, this, &CEditOnlineDicDlg::OnCancel);
  }

  const std::vector<std::string> names = settings_.GetOnlineDicNames();
  if (!names.empty()) {
    selecting_ = true;
    list_->clear();
    for (const std::string& name : names) qt::AddString(*list_, qt::FromAnsi(name));
    selecting_ = false;
    Select(-1);
  }
  // Comes after the list is filled and its selection cleared, because the state of Edit and Delete
  // is taken from the selection.
  SetBrowseMode();
  CentreOverOwner(dialog);
}

// Without a list the dialog counts as browsing, so OK and Cancel can still close it.
bool CEditOnlineDicDlg::IsEditing() const { return list_ != nullptr && !list_->isEnabled(); }

int CEditOnlineDicDlg::CurrentSelection() const {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  return selected.isEmpty() ? -1 : list_->row(selected.constFirst());
}

// Silent towards OnSelectionChanged: a caller that wants the fields to follow the new selection
// must call ShowSelectedEntry itself, as OnDelete does.
void CEditOnlineDicDlg::Select(int index) {
  selecting_ = true;
  if (index < 0) {
    list_->clearSelection();
    list_->setCurrentItem(nullptr);
  } else {
    list_->setCurrentRow(index);
    list_->scrollToItem(list_->item(index));
  }
  selecting_ = false;
}

void CEditOnlineDicDlg::UpdateEditAndDelete() {
  const bool selected = CurrentSelection() >= 0;
  edit_->setEnabled(selected);
  delete_->setEnabled(selected);
}

void CEditOnlineDicDlg::SetBrowseMode() {
  list_->setEnabled(true);
  add_->setEnabled(true);
  UpdateEditAndDelete();
  name_->setEnabled(false);
  url_->setEnabled(false);
  menu_->setEnabled(false);
}

// Leaves the selection alone, since SaveEntry and OnCancel read it later to find the entry being
// edited.
void CEditOnlineDicDlg::SetEditMode() {
  list_->setEnabled(false);
  add_->setEnabled(false);
  edit_->setEnabled(false);
  delete_->setEnabled(false);
  name_->setEnabled(true);
  url_->setEnabled(true);
  menu_->setEnabled(true);
  // A disabled widget cannot take the focus, so this must follow the enabling of name_.
  name_->setFocus(Qt::OtherFocusReason);
}

// The URL is read from the settings and the tick from the browser's menu itself, so calling this
// again discards whatever was typed.
void CEditOnlineDicDlg::ShowSelectedEntry() {
  const int selected = CurrentSelection();
  if (selected < 0) {
    name_->clear();
    url_->clear();
    menu_->setChecked(false);
    return;
  }
  const QString text = list_->item(selected)->text();
  const std::string name = qt::ToAnsi(text);
  name_->setText(text);
  url_->setText(qt::FromAnsi(settings_.GetOnlineDicURL(name)));
  menu_->setChecked(lookup::LookupMenuExists(name));
}

void CEditOnlineDicDlg::OnSelectionChanged() {
  ShowSelectedEntry();
  UpdateEditAndDelete();
}

void CEditOnlineDicDlg::OnAdd() {
  SetEditMode();
  // With nothing selected, SaveEntry finds no old entry to replace, and OnCancel empties the
  // fields.
  Select(-1);
  name_->clear();
  url_->setText(qt::FromAnsi(kUrlStart));
}

void CEditOnlineDicDlg::OnEdit() { SetEditMode(); }

void CEditOnlineDicDlg::OnDelete() {
  const int selected = CurrentSelection();
  if (selected < 0) return;
  // The name is copied before the item is deleted, as it is the key for both the settings and the
  // menu.
  const std::string name = qt::ToAnsi(list_->item(selected)->text());
  settings_.DeleteOnlineDic(name);
  lookup::ShowLookupMenu(settings_, name, 0);
  selecting_ = true;
  // takeItem hands the item over to the caller, so it has to be deleted here.
  delete list_->takeItem(selected);
  selecting_ = false;
  Select(-1);
  ShowSelectedEntry();
  edit_->setEnabled(false);
  delete_->setEnabled(false);
}

void CEditOnlineDicDlg::OnOK() {
  if (window_ == nullptr) return;
  if (list_ == nullptr || !IsEditing()) {
    window_->done(platform::IDOK);
    return;
  }
  SaveEntry();
}

void CEditOnlineDicDlg::OnCancel() {
  if (window_ == nullptr) return;
  if (list_ == nullptr || !IsEditing()) {
    window_->done(platform::IDCANCEL);
    return;
  }
  ShowSelectedEntry();
  SetBrowseMode();
}

// Checks both fields before it changes anything; a refused entry leaves the dialog in edit mode
// with the focus on the field at fault.
void CEditOnlineDicDlg::SaveEntry() {
  const std::string name = qt::ToAnsi(name_->text());
  const std::string url = qt::ToAnsi(url_->text());
  if (name.empty()) {
    MessageOfString(handle_, kNoNameString, platform::MB_OK | platform::MB_ICONERROR);
    name_->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (!IsWellFormedUrl(url)) {
    MessageOfString(handle_, kBadUrlString, platform::MB_OK | platform::MB_ICONERROR);
    url_->setFocus(Qt::OtherFocusReason);
    return;
  }
  const int selected = CurrentSelection();
  if (selected >= 0) {
    const std::string old_name = qt::ToAnsi(list_->item(selected)->text());
    // The comparison is exact, so changing "foo" to "Foo" also deletes the old entry and writes it
    // anew. Renaming "A" to "B" removes "A" from the settings and the menu before "B" is written.
    if (old_name != name) {
      settings_.DeleteOnlineDic(old_name);
      lookup::ShowLookupMenu(settings_, old_name, 0);
    }
  }
  settings_.WriteOnlineDic(name, url);
  lookup::ShowLookupMenu(settings_, name, menu_->isChecked() ? lookup::kShowMenu : 0);

  // Removing the selected item changes the selection. Were that handled, ShowSelectedEntry would
  // overwrite name_, whose text is still needed for the new item.
  selecting_ = true;
  if (selected >= 0) delete list_->takeItem(selected);
  // The stores compare names ignoring case, so an entry saved under the name of another one
  // (in any case) has replaced it: its item goes too, and the name is listed once.
  for (int i = list_->count() - 1; i >= 0; --i) {
    if (platform::AnsiEqualNoCase(qt::ToAnsi(list_->item(i)->text()), name)) {
      delete list_->takeItem(i);
    }
  }
  qt::AddString(*list_, name_->text());
  selecting_ = false;
  // The list's own search from the top: the first item that begins with the name.
  int found = -1;
  for (int i = 0; i < list_->count() && found < 0; ++i) {
    const std::string item = qt::ToAnsi(list_->item(i)->text());
    if (item.size() >= name.size() &&
        platform::AnsiEqualNoCase(std::string_view(item).substr(0, name.size()), name)) {
      found = i;
    }
  }
  Select(found);
  // Follows Select, so that Edit and Delete are enabled for the entry just saved.
  SetBrowseMode();
}

}  // namespace scrivla::ui::options
