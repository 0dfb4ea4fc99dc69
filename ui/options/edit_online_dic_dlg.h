#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QPushButton>

#include "platform/modal.h"
#include "settings/spell_options.h"
#include "ui/options/template_dialog.h"

namespace scrivla::ui::options {

// The online dictionary editor "Editing Online Dictionary" (template 102): the user's online
// dictionaries, each a name and a URL to which the looked-up word is appended, and for each
// whether the browser's context menu has a "Lookup on" entry for it.
//
// Two modes. Browsing: the list and Add are enabled, Edit and Delete while an item is
// selected, the fields are read-only views of the selected entry; OK and Cancel close the
// dialog. Editing (after Add or Edit): only the name, the URL and the menu box are enabled; OK
// saves the entry and Cancel abandons it, both back to browsing. The dialog is editing exactly
// while the list is disabled.
//
// Every saved or deleted entry goes to the store and the browser's menu at once, whatever
// button later closes the dialog. The list box and the store are the only state.
class CEditOnlineDicDlg : public QObject {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 102;
  static constexpr int kListId = 265;
  static constexpr int kAddId = 262;
  static constexpr int kEditId = 264;
  static constexpr int kDeleteId = 263;
  static constexpr int kNameEditId = 267;
  static constexpr int kUrlEditId = 268;
  static constexpr int kMenuBoxId = 286;
  static constexpr int kNoNameString = 145;
  static constexpr int kBadUrlString = 146;
  // A URL must start with this (compared exactly) and end with "=".
  static constexpr std::string_view kUrlStart = "http://";
  static constexpr std::string_view kUrlEnd = "=";

  explicit CEditOnlineDicDlg(settings::CSpellOptions& settings);
  ~CEditOnlineDicDlg() override;

  // IDOK or IDCANCEL (also Escape and the close box while browsing); -1 when the resource
  // source has no template 102. The caller reloads its names whatever the result.
  int DoModal(platform::WindowHandle owner);

  // Whether a URL is one the editor saves.
  static bool IsWellFormedUrl(std::string_view url);

  QDialog* window() const { return window_.data(); }
  platform::WindowHandle Handle() const { return handle_; }
  bool IsEditing() const;

 private:
  void OnInitDialog();
  void SetBrowseMode();
  void SetEditMode();
  void ShowSelectedEntry();
  void OnSelectionChanged();
  void OnAdd();
  void OnEdit();
  void OnDelete();
  void OnOK();
  void OnCancel();
  void SaveEntry();
  int CurrentSelection() const;
  void Select(int index);
  void UpdateEditAndDelete();

  settings::CSpellOptions& settings_;
  QPointer<CTemplateDialog> window_;
  platform::WindowHandle handle_ = platform::kNoWindow;
  QListWidget* list_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* url_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* edit_ = nullptr;
  QPushButton* delete_ = nullptr;
  QCheckBox* menu_ = nullptr;
  bool selecting_ = false;
};

}  // namespace scrivla::ui::options
