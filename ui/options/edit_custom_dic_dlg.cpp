/*
 * Edits one custom dictionary: its name, the path of its file and the words in it. DoModal builds
 * and runs the dialog; once the window exists, OnInitDialog finds the controls, connects them and
 * fills the list from the file. Adding and deleting change only the list on screen, and OnOK alone
 * takes over name and path and writes the words out, so Cancel leaves the file as it was. The word
 * edit and the list selection drive each other; updating_ is raised around changes made by code so
 * that their signals are not taken for the user's.
 */
#include "ui/options/edit_custom_dic_dlg.h"

#include <algorithm>
#include <set>
#include <vector>

#include <QFileInfo>

#include "engine/text_file.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "resources/resource_loader.h"
#include "ui/options/known_window.h"
#include "ui/options/message.h"
#include "ui/qt/dialog_builder.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/ss_file_dialog.h"

namespace scrivla::ui::options {
namespace {

constexpr int kDictionaryFilesString = 127;
constexpr int kReadOnlyNotice = 119;
constexpr int kCannotRemove = 120;
constexpr int kRemoveOldFile = 121;
constexpr int kLocationTitle = 118;

// Empty lines and lines beginning with a character of kNotWordStarts are passed over. The empty
// test comes first because front() needs a character.
bool IsWord(const std::string& line) {
  return !line.empty() &&
         CEditCustomDicDlg::kNotWordStarts.find(line.front()) == std::string_view::npos;
}

// Whether two paths name one file: then the file at the "old" one is the new one too.
bool SameFile(const std::string& a, const std::string& b) {
  QString left = QFileInfo(qt::FromAnsi(platform::NativePath(a))).canonicalFilePath();
  QString right = QFileInfo(qt::FromAnsi(platform::NativePath(b))).canonicalFilePath();
  // canonicalFilePath resolves links and is empty for a file that does not exist; without the
  // first test two missing files would count as one.
  return !left.isEmpty() && left == right;
}

}  // namespace

std::string DictionaryFileFilter() {
  return resources::LoadString(kDictionaryFilesString) + " (*.dic)|*.dic||";
}

CEditCustomDicDlg::CEditCustomDicDlg(std::string name, std::string path)
    : name_(std::move(name)), path_(std::move(path)), filter_(DictionaryFileFilter()) {}

CEditCustomDicDlg::~CEditCustomDicDlg() = default;

// Returns -1 when the template could not be built, IDOK for OK and IDCANCEL for any other end.
// window_ has to be set before the run, because OnInitDialog is called from within it and looks
// the controls up there.
int CEditCustomDicDlg::DoModal(platform::WindowHandle owner) {
  CTemplateDialog dialog(kTemplateId, WidgetOfWindow(owner));
  if (!dialog.IsBuilt()) return -1;
  window_ = &dialog;
  dialog.SetCancelHandler([&dialog] { dialog.done(platform::IDCANCEL); });
  int result = RunAsWindow(dialog, [this](platform::WindowHandle handle) {
    handle_ = handle;
    OnInitDialog();
  });
  // The handles of this showing go with its window.
  window_ = nullptr;
  handle_ = platform::kNoWindow;
  word_list_ = nullptr;
  word_ = nullptr;
  name_edit_ = nullptr;
  path_edit_ = nullptr;
  add_ = nullptr;
  delete_ = nullptr;
  return result == platform::IDOK ? platform::IDOK : platform::IDCANCEL;
}

void CEditCustomDicDlg::OnInitDialog() {
  QDialog& dialog = *window_;
  word_list_ = qt::Control<QListWidget>(dialog, kWordListId);
  word_ = qt::Control<QLineEdit>(dialog, kWordEditId);
  name_edit_ = qt::Control<QLineEdit>(dialog, kNameEditId);
  path_edit_ = qt::Control<QLineEdit>(dialog, kPathEditId);
  add_ = qt::Control<QPushButton>(dialog, kAddId);
  delete_ = qt::Control<QPushButton>(dialog, kDeleteId);
  if (word_list_ == nullptr || word_ == nullptr || name_edit_ == nullptr || path_edit_ == nullptr ||
      add_ == nullptr || delete_ == nullptr) {
    return;
  }

  connect(word_, &QLineEdit::textChanged, this, &CEditCustomDicDlg::OnWordEdited);
  connect(word_list_, &QListWidget::itemSelectionChanged, this, [this] {
    if (!updating_) OnWordChosen();
  });
  connect(add_, &QPushButton::clicked, this, &CEditCustomDicDlg::OnAdd);
  connect(delete_, &QPushButton::clicked, this, &CEditCustomDicDlg::OnDelete);
  if (auto* change = qt::Control<QPushButton>(dialog, kChangeLocationId)) {
    connect(change, &QPushButton::clicked, this, &CEditCustomDicDlg::OnChangeLocation);
  }
  if (auto* ok = qt::Control<QPushButton>(dialog, platform::IDOK)) {
    connect(ok, &QPushButton::clicked, this, &CEditCustomDicDlg::OnOK);
  }
  if (auto* cancel = qt::Control<QPushButton>(dialog, platform::IDCANCEL)) {
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  }

  word_list_->clear();
  LoadWords();
  {
    // Setting the texts is not the user typing.
    updating_ = true;
    name_edit_->setText(qt::FromAnsi(name_));
    path_edit_->setText(qt::FromAnsi(path_));
    updating_ = false;
  }
  UpdateButtons();

  // This way of opening puts the user straight into the name, selected for overtyping, and skips
  // the read-only notice below.
  if (reopened_ == 1) {
    name_edit_->selectAll();
    name_edit_->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (platform::PathFileExists(path_) && platform::PathIsReadOnly(path_)) {
    MessageOfString(handle_, kReadOnlyNotice, platform::MB_OK | platform::MB_ICONINFORMATION);
    word_->setEnabled(false);
    // Disabling the edit does not emit textChanged, so the buttons are brought in line here; with
    // the edit disabled both go off.
    UpdateButtons();
  }
  window_->FocusFirstControl();
}

void CEditCustomDicDlg::LoadWords() {
  platform::File file =
      platform::File::Open(path_, platform::FileAccess::Read, platform::FileShare::ReadWrite,
                           platform::FileDisposition::OpenExisting);
  // A file that cannot be opened, such as one not yet created, simply leaves the list empty.
  if (!file.IsOpen()) return;
  engine::CTextFile text(std::move(file));
  // Words in reading order, the first of each case variant only; then in the list's order. The
  // list sorts ignoring case and puts a word after those equal to it, so a stable sort gives
  // the order that adding them one by one would.
  std::vector<std::string> words;
  std::set<std::string> seen;
  std::string line;
  while (text.ReadLine(line)) {
    if (!IsWord(line)) continue;
    // The lower-cased word is the key, while the list gets the word as spelled: of "Haus" and a
    // later "haus", "Haus" stays.
    if (!seen.insert(platform::AnsiToLower(line)).second) continue;
    words.push_back(line);
  }
  text.Close();
  std::stable_sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
    return platform::AnsiCompareNoCase(a, b) < 0;
  });
  QStringList items;
  items.reserve(static_cast<qsizetype>(words.size()));
  for (const std::string& word : words) items << qt::FromAnsi(word);
  updating_ = true;
  word_list_->addItems(items);
  updating_ = false;
  Select(-1);
}

// Asks for the selected item, not the current row, since Qt tracks the two separately. -1 means
// that nothing is selected.
int CEditCustomDicDlg::CurrentSelection() const {
  const QList<QListWidgetItem*> selected = word_list_->selectedItems();
  return selected.isEmpty() ? -1 : word_list_->row(selected.constFirst());
}

// Moves the selection without running OnWordChosen, so the word edit keeps its text; callers
// refresh the buttons themselves. A negative index selects nothing.
void CEditCustomDicDlg::Select(int index) {
  updating_ = true;
  if (index < 0) {
    word_list_->clearSelection();
    word_list_->setCurrentItem(nullptr);
  } else {
    word_list_->setCurrentRow(index);
    word_list_->scrollToItem(word_list_->item(index));
  }
  updating_ = false;
}

// With text in an enabled edit exactly one button is on: Delete when the selected item equals the
// text ignoring case, otherwise Add. If "Haus" is selected, "haus" gives Delete and "Hau" gives
// Add.
void CEditCustomDicDlg::UpdateButtons() {
  if (word_ == nullptr) return;
  const QString text = word_->text();
  if (text.isEmpty() || !word_->isEnabled()) {
    add_->setEnabled(false);
    delete_->setEnabled(false);
    return;
  }
  const int selected = CurrentSelection();
  const bool same =
      selected >= 0 &&
      platform::AnsiEqualNoCase(qt::ToAnsi(word_list_->item(selected)->text()), qt::ToAnsi(text));
  add_->setEnabled(!same);
  delete_->setEnabled(same);
}

void CEditCustomDicDlg::OnWordEdited(const QString& text) {
  // Empty text is left out because it is a prefix of every item and would select the first. When
  // no item matches, the earlier selection stays, and UpdateButtons then offers Add because the
  // text differs from it.
  if (!updating_ && !text.isEmpty()) {
    // The first item that begins with the text, as the list's own search from the top finds it.
    const std::string prefix = qt::ToAnsi(text);
    for (int i = 0; i < word_list_->count(); ++i) {
      const std::string item = qt::ToAnsi(word_list_->item(i)->text());
      if (item.size() >= prefix.size() &&
          platform::AnsiEqualNoCase(std::string_view(item).substr(0, prefix.size()), prefix)) {
        Select(i);
        break;
      }
    }
  }
  UpdateButtons();
}

void CEditCustomDicDlg::OnWordChosen() {
  const int selected = CurrentSelection();
  if (selected >= 0) {
    // As typing it would: the text selects the first item that begins with it.
    word_->setText(word_list_->item(selected)->text());
  }
  // Needed even after setText, which emits no signal when the edit already held that text.
  UpdateButtons();
}

void CEditCustomDicDlg::OnAdd() {
  const QString text = word_->text();
  if (text.isEmpty()) return;
  updating_ = true;
  const int index = qt::AddString(*word_list_, text);
  updating_ = false;
  Select(index);
  UpdateButtons();
}

// takeItem hands the item over to the caller, hence the delete. updating_ stays raised meanwhile,
// because the list may select a neighbour of the removed item, and OnWordChosen would copy that
// word into the edit.
void CEditCustomDicDlg::OnDelete() {
  const int selected = CurrentSelection();
  if (selected < 0) return;
  updating_ = true;
  delete word_list_->takeItem(selected);
  word_->clear();
  updating_ = false;
  word_->setFocus(Qt::OtherFocusReason);
  Select(-1);
  UpdateButtons();
}

void CEditCustomDicDlg::OnChangeLocation() {
  qt::CSSFileDialog files(
      false, ".dic", "",
      qt::CSSFileDialog::OFN_OVERWRITEPROMPT | qt::CSSFileDialog::OFN_HIDEREADONLY, filter_,
      window_.data());
  files.SetInitialFolder(qt::ToAnsi(path_edit_->text()));
  files.SetTitle(resources::LoadString(kLocationTitle));
  // Only the path edit changes here; the words reach the new place when OnOK runs.
  if (files.DoModal() == platform::IDOK) path_edit_->setText(qt::FromAnsi(files.GetPathName()));
}

void CEditCustomDicDlg::OnOK() {
  if (window_ == nullptr) return;
  if (word_list_ == nullptr) {
    window_->done(platform::IDOK);
    return;
  }
  const std::string new_path = qt::ToAnsi(path_edit_->text());
  // Kept as a copy because path_ is overwritten before the old file is dealt with.
  const std::string old_path = path_;
  bool remove_old = false;
  // Paths differing only in case raise no question, and the old file is then never removed.
  if (!platform::AnsiEqualNoCase(new_path, old_path)) {
    remove_old = MessageOfString(handle_, kRemoveOldFile,
                                 platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES;
  }
  name_ = qt::ToAnsi(name_edit_->text());
  path_ = new_path;
  // The words go to the new file before the old one is removed, so that they are never in
  // neither; a new file that cannot be written keeps the old one.
  const bool written = WriteWords(path_);
  // SameFile comes after the write because it can only match files that exist. If the new path is
  // a link to the old file, the texts differ, yet deleting the old one would lose the words just
  // written.
  if (remove_old && written && !SameFile(old_path, new_path)) {
    platform::Status status = platform::ERROR_SUCCESS;
    if (!platform::DeleteFile(old_path, &status)) {
      Message(handle_,
              FormatString(resources::LoadString(kCannotRemove), old_path) +
                  platform::FormatSystemMessage(status),
              platform::MB_OK | platform::MB_ICONERROR);
    }
  }
  window_->done(platform::IDOK);
}

// CreateAlways empties an existing file, so the words are written from the list alone, one per
// line in list order. False means that the file could not be opened, and OnOK then keeps the old
// one.
bool CEditCustomDicDlg::WriteWords(const std::string& path) const {
  platform::File file =
      platform::File::Open(path, platform::FileAccess::ReadWrite, platform::FileShare::None,
                           platform::FileDisposition::CreateAlways);
  if (!file.IsOpen()) return false;
  engine::CTextFile text(std::move(file));
  for (int i = 0; i < word_list_->count(); ++i) {
    text.WriteLine(qt::ToAnsi(word_list_->item(i)->text()));
  }
  text.Close();
  return true;
}

}  // namespace scrivla::ui::options
