#pragma once

#include <map>
#include <string>

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include "settings/spell_options.h"
#include "ui/options/spell_options_page.h"
#include "ui/qt/check_list_box_ex.h"

namespace scrivla::ui::options {

// The Language and Dictionaries page (template 106): the checking language, and the custom
// dictionaries as a three-state check list (unticked: known but inactive; ticked: active;
// third state: the default, to which new words are added, drawn bold italic with the marker
// " (default)"). The page edits a private copy of the collection of custom dictionaries and
// hands it, the active list and the language to the settings record on OK only.
//
// Two actions reach the disk at once and stay after Cancel: New creates the chosen file
// (empty), and the custom dictionary editor started by Edit writes its file itself.
class CSpellOptionsDictionaryPage : public CSpellOptionsPage {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 106;
  static constexpr int kLanguageId = 256;
  static constexpr int kDictionaryListId = 242;
  static constexpr int kEditId = 229;
  static constexpr int kMakeDefaultId = 232;
  static constexpr int kNewId = 234;
  static constexpr int kAddId = 228;
  static constexpr int kRemoveId = 235;
  static constexpr int kDefaultMarkerString = 116;  // "(default)"
  static constexpr int kNameExistsString = 128;
  static constexpr int kNoDictionaryString = 143;
  static constexpr int kAddTitleString = 113;
  static constexpr int kNewTitleString = 142;
  static constexpr int kMissingLanguageString = 154;  // "(not installed)"

  explicit CSpellOptionsDictionaryPage(settings::CSpellOptions& settings,
                                       QWidget* parent = nullptr);
  ~CSpellOptionsDictionaryPage() override;

  // Refused (string 143, owned by the active window) while no dictionary is ticked.
  bool OnKillActive() override;
  // Refused the same way when the new active list would be empty.
  bool OnCheckApply() override;
  // SetLanguage with the selected language ("" with none); the active list becomes the
  // default and then every other ticked item in list order; the collection becomes the page's.
  void OnApply() override;

  qt::CCheckListBoxEx& DictionaryList() { return list_; }
  const std::map<std::string, std::string>& WorkingCollection() const { return working_; }

 protected:
  void OnInitDialog() override;

 private:
  void FillDictionaryList();
  // The languages on offer, sorted; one whose dictionaries are nowhere on the machine is
  // shown with the marker " (not installed)".
  void FillLanguageList();
  // The language of an item of the combo box: its own name, without the marker.
  std::string LanguageAt(int index) const;
  void UpdateButtons();
  void OnCheckChange();
  void OnMakeDefault();
  void OnNewOrAdd(bool create);
  void OnRemove();
  void OnEdit();
  int CurrentSelection() const;
  void Select(int index);
  // The index of the item named `name`, compared ignoring case; -1 when none is.
  int FindItem(const std::string& name) const;
  std::string ItemName(int index) const;
  bool AnyItemActive() const;
  // Whether the collection has `name` in any letter case: the stores compare the names of the
  // dictionaries ignoring case, so two that differ in case only would be one after saving.
  bool HasNameIgnoringCase(const std::string& name) const;

  qt::CCheckListBoxEx list_;
  QListWidget* list_widget_ = nullptr;
  QComboBox* language_ = nullptr;
  std::string filter_;
  std::map<std::string, std::string> working_;
  settings::CSpellOptions& settings_;
};

}  // namespace scrivla::ui::options
