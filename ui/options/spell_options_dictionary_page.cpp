/*
 * Lets the user edit the custom dictionaries and the language on a working copy, which reaches the
 * settings only in OnApply. working_ maps names to paths while the list box holds the same names
 * with their ticks, so a handler that adds, renames or removes a dictionary has to change both.
 * Tick state 2 belongs to the default dictionary, 1 to another active one and 0 to an inactive
 * one. The default is stored as the first name of selectedCustom, which is how FillDictionaryList
 * finds it again. Dictionary files are outside this scheme: New and the word editor write them at
 * once.
 */
#include "ui/options/spell_options_dictionary_page.h"

#include <vector>

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "resources/resource_loader.h"
#include "ui/options/edit_custom_dic_dlg.h"
#include "ui/options/message.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/ss_file_dialog.h"

namespace scrivla::ui::options {

CSpellOptionsDictionaryPage::CSpellOptionsDictionaryPage(settings::CSpellOptions& settings,
                                                         QWidget* parent)
    : CSpellOptionsPage(kTemplateId, parent), filter_(DictionaryFileFilter()), settings_(settings) {
  auto connect_button = [this](int id, void (CSpellOptionsDictionaryPage::*handler)()) {
    if (auto* button = Control<QPushButton>(id))
      connect(button, &QPushButton::clicked, this, handler);
  };
  connect_button(kEditId, &CSpellOptionsDictionaryPage::OnEdit);
  connect_button(kMakeDefaultId, &CSpellOptionsDictionaryPage::OnMakeDefault);
  connect_button(kRemoveId, &CSpellOptionsDictionaryPage::OnRemove);
  // New and Add share one handler, which a flag tells whether to create the file or to require an
  // existing one.
  if (auto* button = Control<QPushButton>(kNewId)) {
    connect(button, &QPushButton::clicked, this, [this] { OnNewOrAdd(true); });
  }
  if (auto* button = Control<QPushButton>(kAddId)) {
    connect(button, &QPushButton::clicked, this, [this] { OnNewOrAdd(false); });
  }
}

CSpellOptionsDictionaryPage::~CSpellOptionsDictionaryPage() = default;

void CSpellOptionsDictionaryPage::OnInitDialog() {
  list_widget_ = Control<QListWidget>(kDictionaryListId);
  language_ = Control<QComboBox>(kLanguageId);
  if (list_widget_ != nullptr) {
    // The list is attached and its tick style set before it is filled, because filling sets ticks
    // and the default through list_.
    list_.Attach(list_widget_);
    list_.SetCheckStyle(qt::CCheckListBoxEx::kAutoThreeState);
    list_.SetDefaultMarker(QStringLiteral(" ") +
                           qt::FromAnsi(resources::LoadString(kDefaultMarkerString)));
    connect(&list_, &qt::CCheckListBoxEx::Command, this, [this](int, int code) {
      if (code == qt::CCheckListBoxEx::kCheckChange) OnCheckChange();
    });
    connect(list_widget_, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    FillDictionaryList();
  }
  FillLanguageList();
}

// With active names {"B", "A"} and dictionaries A, B and C, B becomes the default, A is ticked and
// C stays unticked. Names are compared exactly here.
void CSpellOptionsDictionaryPage::FillDictionaryList() {
  list_widget_->clear();
  working_ = settings_.CustomDics;
  const std::vector<std::string>& active = settings_.selectedCustom;
  bool has_default = false;
  for (const auto& [name, path] : working_) {
    const int index = qt::AddString(*list_widget_, qt::FromAnsi(name));
    if (!active.empty() && active.front() == name) {
      list_.SetDefault(index);
      has_default = true;
    } else if (std::find(active.begin(), active.end(), name) != active.end()) {
      list_.SetCheck(index, 1);
    }
  }
  // When no name is active, or the first active one is no longer among the dictionaries, the first
  // item takes the role, so a list with items starts with a default.
  if (!has_default && list_widget_->count() > 0) list_.SetDefault(0);
  Select(-1);
}

void CSpellOptionsDictionaryPage::FillLanguageList() {
  if (language_ == nullptr) return;
  const std::vector<std::string> languages = settings_.GetLanguages();
  // With no languages known, the box keeps what it holds.
  if (languages.empty()) return;
  language_->clear();
  // A language none of whose dictionaries is on the machine stays on offer, marked: choosing
  // it is the user's call, and a check in it then says which file is missing. The item keeps
  // the language's own name for OK.
  const QString missing =
      QStringLiteral(" ") + qt::FromAnsi(resources::LoadString(kMissingLanguageString));
  for (const std::string& language : languages) {
    QString shown = qt::FromAnsi(language);
    if (!settings_.CatalogueEntryOf(language).Available()) shown += missing;
    const int index = qt::AddString(*language_, shown);
    language_->setItemData(index, qt::FromAnsi(language));
  }
  // If the stored language is not on offer, the index stays -1 and the box shows no choice;
  // OnApply then stores an empty language.
  int selected = -1;
  for (int i = 0; i < language_->count() && selected < 0; ++i) {
    // Compared through LanguageAt, since the text shown may carry the missing marker.
    if (LanguageAt(i) == settings_.Language) selected = i;
  }
  language_->setCurrentIndex(selected);
}

// Prefers the plain name kept as item data; an item without data gives its visible text.
std::string CSpellOptionsDictionaryPage::LanguageAt(int index) const {
  const QVariant name = language_->itemData(index);
  return qt::ToAnsi(name.isValid() ? name.toString() : language_->itemText(index));
}

int CSpellOptionsDictionaryPage::CurrentSelection() const {
  if (list_widget_ == nullptr) return -1;
  const QList<QListWidgetItem*> selected = list_widget_->selectedItems();
  return selected.isEmpty() ? -1 : list_widget_->row(selected.constFirst());
}

void CSpellOptionsDictionaryPage::Select(int index) {
  if (index < 0) {
    list_widget_->clearSelection();
    list_widget_->setCurrentItem(nullptr);
  } else {
    list_widget_->setCurrentRow(index);
    list_widget_->scrollToItem(list_widget_->item(index));
  }
}

// An index outside the list yields an empty name.
std::string CSpellOptionsDictionaryPage::ItemName(int index) const {
  QListWidgetItem* item = list_widget_->item(index);
  return item != nullptr ? qt::ToAnsi(item->text()) : std::string();
}

int CSpellOptionsDictionaryPage::FindItem(const std::string& name) const {
  for (int i = 0; i < list_widget_->count(); ++i) {
    if (platform::AnsiEqualNoCase(ItemName(i), name)) return i;
  }
  return -1;
}

// Walks the whole map so that case is ignored whatever order the map keeps its keys in.
bool CSpellOptionsDictionaryPage::HasNameIgnoringCase(const std::string& name) const {
  for (const auto& [known, path] : working_) {
    if (platform::AnsiEqualNoCase(known, name)) return true;
  }
  return false;
}

// The default may be edited but neither removed nor made default again. For another item, Make
// Default also depends on the state of its file, which is looked up on each call.
void CSpellOptionsDictionaryPage::UpdateButtons() {
  if (list_widget_ == nullptr) return;
  auto* edit = Control<QPushButton>(kEditId);
  auto* make_default = Control<QPushButton>(kMakeDefaultId);
  auto* remove = Control<QPushButton>(kRemoveId);
  if (edit == nullptr || make_default == nullptr || remove == nullptr) return;
  const int selected = CurrentSelection();
  if (selected < 0) {
    edit->setEnabled(false);
    remove->setEnabled(false);
    make_default->setEnabled(false);
    return;
  }
  if (selected == list_.FindDefault()) {
    edit->setEnabled(true);
    make_default->setEnabled(false);
    remove->setEnabled(false);
    return;
  }
  edit->setEnabled(true);
  remove->setEnabled(true);
  auto entry = working_.find(ItemName(selected));
  if (entry != working_.end()) {
    // Words can only be added to a file that is there and may be written.
    make_default->setEnabled(platform::PathFileExists(entry->second) &&
                             !platform::PathIsReadOnly(entry->second));
  }
}

// The three-state style lets a click bring an ordinary item to 2. That state is reserved for the
// default, so such an item is put back to 0.
void CSpellOptionsDictionaryPage::OnCheckChange() {
  const int selected = CurrentSelection();
  if (selected < 0) return;
  if (selected == list_.FindDefault()) {
    // The default stays ticked as the default.
    if (list_.GetCheck(selected) != 2) list_.SetCheck(selected, 2);
  } else if (list_.GetCheck(selected) == 2) {
    // Any other item only alternates between unticked and ticked.
    list_.SetCheck(selected, 0);
  }
}

void CSpellOptionsDictionaryPage::OnMakeDefault() {
  const int selected = CurrentSelection();
  if (selected < 0) return;
  list_.SetDefault(selected);
  // The new default can be neither made default again nor removed.
  UpdateButtons();
}

void CSpellOptionsDictionaryPage::OnNewOrAdd(bool create) {
  if (list_widget_ == nullptr) return;
  const unsigned flags =
      create ? qt::CSSFileDialog::OFN_OVERWRITEPROMPT | qt::CSSFileDialog::OFN_HIDEREADONLY
             : qt::CSSFileDialog::OFN_HIDEREADONLY | qt::CSSFileDialog::OFN_FILEMUSTEXIST |
                   qt::CSSFileDialog::OFN_PATHMUSTEXIST;
  qt::CSSFileDialog files(!create, ".dic", "", flags, filter_, this);
  files.SetInitialFolder(settings_.GetUserFolder());
  files.SetTitle(resources::LoadString(create ? kNewTitleString : kAddTitleString));
  if (files.DoModal() != platform::IDOK) return;
  const std::string path = files.GetPathName();

  if (create) {
    // Created empty, replacing a file of that name (the dialog asked first). A failure shows
    // later, as a dictionary whose file cannot be made the default.
    platform::File file =
        platform::File::Open(path, platform::FileAccess::ReadWrite, platform::FileShare::Read,
                             platform::FileDisposition::CreateAlways);
  }

  // A file that is already listed is selected instead of being added under a second name. After
  // New, the file has been emptied by then, but its entry stays as it was.
  for (const auto& [name, known_path] : working_) {
    if (platform::AnsiEqualNoCase(known_path, path)) {
      Select(FindItem(name));
      UpdateButtons();
      return;
    }
  }

  std::string base = platform::PathFileName(path);
  platform::PathRemoveExtension(base);
  std::string name = base;
  // Each try starts again from the base: for "words.dic", with "Words" and "words1" both taken,
  // the name becomes "words2". Case is ignored, as in the check that OnEdit makes on a new name.
  for (int number = 1; HasNameIgnoringCase(name); ++number) {
    name = base + std::to_string(number);
  }
  const int index = qt::AddString(*list_widget_, qt::FromAnsi(name));
  working_[name] = path;
  Select(index);
  UpdateButtons();
}

// Takes the dictionary off the list and out of working_ only; its file stays on disk. The name
// must be read before the item is deleted.
void CSpellOptionsDictionaryPage::OnRemove() {
  const int selected = CurrentSelection();
  if (selected < 0 || selected == list_.FindDefault()) return;
  working_.erase(ItemName(selected));
  delete list_widget_->takeItem(selected);
  Select(-1);
  UpdateButtons();
}

// Shows the editor until its name is acceptable or the user cancels. Cancelling the first showing
// changes nothing; after a refused name, the path of the last OK still has to be taken over.
void CSpellOptionsDictionaryPage::OnEdit() {
  const int selected = CurrentSelection();
  if (selected < 0) return;
  const std::string name = ItemName(selected);
  auto entry = working_.find(name);
  if (entry == working_.end()) return;
  const std::string path = entry->second;

  CEditCustomDicDlg editor(name, path);
  if (editor.DoModal(platform::ActiveWindow()) != platform::IDOK) return;
  for (;;) {
    // These refer to the editor's own strings, so after a cancelled second showing they still hold
    // the values of the last OK.
    const std::string& new_name = editor.GetName();
    const std::string& new_path = editor.GetPath();
    // An empty name would become the nameless value, which a store keeps the active list in:
    // the dictionary keeps its name and only its file's new place is taken.
    if (new_name.empty() || platform::AnsiEqualNoCase(new_name, name)) {
      // A change of case alone is no rename: "Medical" edited to "MEDICAL" stays "Medical", and
      // only a different path is taken.
      if (!platform::AnsiEqualNoCase(new_path, path)) working_[name] = new_path;
      return;
    }
    if (FindItem(new_name) < 0) {
      // The item is held by pointer because adding the new name may shift its row. Its tick and
      // default role are read now, before anything in the list changes.
      QListWidgetItem* old_item = list_widget_->item(selected);
      const int state = list_.GetCheck(selected);
      const bool was_default = selected == list_.FindDefault();
      working_.erase(name);
      working_[new_name] = new_path;
      const int index = qt::AddString(*list_widget_, qt::FromAnsi(new_name));
      if (was_default) list_.SetDefault(index);
      // Follows SetDefault, so the new item ends with exactly the tick of the old one.
      list_.SetCheck(index, state);
      Select(index);
      // The row is asked for again, since the number in selected may be out of date after the
      // insertion.
      delete list_widget_->takeItem(list_widget_->row(old_item));
      UpdateButtons();
      return;
    }
    MessageOfString(Handle(), kNameExistsString, platform::MB_OK | platform::MB_ICONERROR);
    // The loop then tests the newly entered name in the same way, as often as needed.
    editor.SetReopened(1);
    if (editor.DoModal(platform::ActiveWindow()) != platform::IDOK) {
      // The first OK has already written the words to the file at its path (and may have
      // removed the old file): the dictionary keeps its name but follows its file.
      if (!platform::AnsiEqualNoCase(new_path, path)) working_[name] = new_path;
      return;
    }
  }
}

// Any state but 0 counts, so the default alone is enough; without a list there is nothing active.
bool CSpellOptionsDictionaryPage::AnyItemActive() const {
  if (list_widget_ == nullptr) return false;
  for (int i = 0; i < list_widget_->count(); ++i) {
    if (list_.GetCheck(i) != 0) return true;
  }
  return false;
}

// Leaving and applying share this condition. An empty list is the plain case that fails it, since
// OnRemove does not take the default away.
bool CSpellOptionsDictionaryPage::OnKillActive() {
  if (AnyItemActive()) return true;
  MessageOfString(platform::ActiveWindow(), kNoDictionaryString,
                  platform::MB_OK | platform::MB_ICONERROR);
  return false;
}

bool CSpellOptionsDictionaryPage::OnCheckApply() { return OnKillActive(); }

// The language is stored first and does not depend on the list: it is kept even when the
// dictionaries below are left unchanged.
void CSpellOptionsDictionaryPage::OnApply() {
  if (language_ != nullptr) {
    const int selected = language_->currentIndex();
    settings_.SetLanguage(selected >= 0 ? LanguageAt(selected) : std::string());
  }
  if (list_widget_ == nullptr) return;
  std::vector<std::string> active;
  const int default_index = list_.FindDefault();
  for (int i = 0; i < list_widget_->count(); ++i) {
    if (list_.GetCheck(i) == 0) continue;
    if (i == default_index) {
      // The default goes to the front and the others keep their list order: A ticked, B default, C
      // unticked and D ticked give {"B", "A", "D"}.
      active.insert(active.begin(), ItemName(i));
    } else {
      active.push_back(ItemName(i));
    }
  }
  // With nothing ticked, both the active names and the dictionary map in the settings stay as they
  // were.
  if (active.empty()) return;
  settings_.selectedCustom = std::move(active);
  // Unticked dictionaries are stored too, just not as active. working_ is copied, not moved, so
  // the page can be edited and applied again.
  settings_.CustomDics = working_;
}

}  // namespace scrivla::ui::options
