#pragma once

#include <memory>
#include <string>

#include <QLineEdit>
#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QPushButton>

#include "platform/modal.h"
#include "ui/options/template_dialog.h"

namespace scrivla::ui::options {

// The custom dictionary editor "Editing Custom Dictionary" (template 148): the words of one
// dictionary file, which the user adds to and deletes from, the dictionary's name, and its
// file's location. The file is read when the dialog opens and written when it is confirmed
// (at the new location, if the location changed); Cancel writes nothing.
//
// The object lives for one Edit action of the dictionary page and may be shown more than once
// (after the page refused a name): each showing shows the name and path of the last OK. The
// dialog window is made for each showing and goes when it ends.
class CEditCustomDicDlg : public QObject {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 148;
  static constexpr int kWordListId = 241;
  static constexpr int kWordEditId = 239;
  static constexpr int kNameEditId = 233;
  static constexpr int kPathEditId = 230;
  static constexpr int kAddId = 236;
  static constexpr int kDeleteId = 238;
  static constexpr int kChangeLocationId = 237;
  // The first characters of the lines of a dictionary file that are not words.
  static constexpr std::string_view kNotWordStarts = "~!@#$%^&*+?";

  CEditCustomDicDlg(std::string name, std::string path);
  ~CEditCustomDicDlg() override;

  // Shows the editor modally over `owner`'s widget; IDOK or IDCANCEL (also for Escape and the
  // close box), or -1 when the resource source has no template 148.
  int DoModal(platform::WindowHandle owner);

  // After OK, the name and path edits' texts; otherwise what they were.
  const std::string& GetName() const { return name_; }
  const std::string& GetPath() const { return path_; }
  // Set by the dictionary page before it shows the editor again after refusing its name: the
  // next showing puts the focus on the selected name and skips the read-only notice.
  void SetReopened(int reopened) { reopened_ = reopened; }
  int GetReopened() const { return reopened_; }

  // The dialog while it is shown (null otherwise), and its window handle.
  QDialog* window() const { return window_.data(); }
  platform::WindowHandle Handle() const { return handle_; }

 private:
  void OnInitDialog();
  void LoadWords();
  void UpdateButtons();
  void OnWordEdited(const QString& text);
  void OnWordChosen();
  void OnAdd();
  void OnDelete();
  void OnChangeLocation();
  void OnOK();
  // Writes the list to `path` as a new file; false when the file cannot be created or written.
  bool WriteWords(const std::string& path) const;
  int CurrentSelection() const;
  void Select(int index);

  std::string name_;
  std::string path_;
  std::string filter_;
  int reopened_ = 0;

  // The handles of one showing.
  QPointer<CTemplateDialog> window_;
  platform::WindowHandle handle_ = platform::kNoWindow;
  QListWidget* word_list_ = nullptr;
  QLineEdit* word_ = nullptr;
  QLineEdit* name_edit_ = nullptr;
  QLineEdit* path_edit_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* delete_ = nullptr;
  // Set while the editor itself changes the selection or the word edit, so that only the
  // user's own changes count as choosing an item.
  bool updating_ = false;
};

// The file filter of the dictionary page and the editor: string 127 with " (*.dic)", the
// pattern "*.dic", in the "|" form of the file dialog.
std::string DictionaryFileFilter();

}  // namespace scrivla::ui::options
