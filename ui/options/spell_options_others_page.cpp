/*
 * Moves three settings between the record and the page's controls: the online dictionary for
 * lookups, the browser's menu entries and the remembered validator placement. OnInitDialog reads
 * them in and OnApply writes them back, while the list editor stores its own changes at once and
 * the page then refills its combo box. menu_entries_ links the two ends: it holds the menu state
 * last read or applied, so OnApply can tell whether the box was changed.
 */
#include "ui/options/spell_options_others_page.h"

#include <QCheckBox>

#include "lookup/browser_menu.h"
#include "ui/options/edit_online_dic_dlg.h"
#include "ui/options/message.h"
#include "ui/qt/qt_text.h"

namespace scrivla::ui::options {

CSpellOptionsOthersPage::CSpellOptionsOthersPage(settings::CSpellOptions& settings, QWidget* parent)
    : CSpellOptionsPage(kTemplateId, parent), settings_(settings) {
  if (auto* edit_list = Control<QPushButton>(kEditListId)) {
    connect(edit_list, &QPushButton::clicked, this, [this] { OnEditList(); });
  }
}

void CSpellOptionsOthersPage::OnInitDialog() {
  lookup_meaning_ = Control<QComboBox>(kLookupMeaningId);
  FillLookupMeaningList();
  // One box stands for two menus, so it is ticked only when both exist. With just one present the
  // value is 0, and ticking the box then asks for both.
  menu_entries_ = lookup::CheckSpellingMenuExists() && lookup::OptionsMenuExists() ? 1 : 0;
  if (auto* menu = Control<QCheckBox>(kMenuEntriesId)) menu->setChecked(menu_entries_ == 1);
  if (auto* remember = Control<QCheckBox>(kRememberPlacementId)) {
    remember->setChecked(settings_.rem_validator_wp != 0);
  }
}

void CSpellOptionsOthersPage::FillLookupMeaningList() {
  if (lookup_meaning_ == nullptr) return;
  const std::vector<std::string> names = settings_.GetOnlineDicNames();
  if (names.empty()) return;
  lookup_meaning_->clear();
  for (const std::string& name : names) qt::AddString(*lookup_meaning_, qt::FromAnsi(name));
  // The first item equal to the stored name is selected; if none matches, -1 leaves the combo box
  // without a selection.
  int selected = -1;
  for (int i = 0; i < lookup_meaning_->count() && selected < 0; ++i) {
    if (qt::ToAnsi(lookup_meaning_->itemText(i)) == settings_.GetOnlineDic()) selected = i;
  }
  lookup_meaning_->setCurrentIndex(selected);
}

void CSpellOptionsOthersPage::OnEditList() {
  CEditOnlineDicDlg editor(settings_);
  // Whatever the editor's result: it has stored what it changed already.
  editor.DoModal(platform::ActiveWindow());
  FillLookupMeaningList();
}

void CSpellOptionsOthersPage::OnApply() {
  if (lookup_meaning_ != nullptr) {
    const int selected = lookup_meaning_->currentIndex();
    settings_.SetOnlineDic(selected >= 0 ? qt::ToAnsi(lookup_meaning_->itemText(selected))
                                         : std::string());
  }
  const auto* menu = Control<QCheckBox>(kMenuEntriesId);
  const int wanted = menu != nullptr && menu->isChecked() ? 1 : 0;
  if (wanted != menu_entries_) {
    // A failure to create an entry is told by the menu code itself. The browser's extension
    // asks for the entries again once the sheet has closed: nobody needs to restart anything.
    const int show = wanted == 1 ? lookup::kShowMenu : 0;
    lookup::ShowCheckSpellingMenu(settings_, show);
    lookup::ShowOptionsMenu(settings_, show);
  }
  // Becomes the new baseline, so applying again with the box unchanged leaves the browser's menus
  // alone.
  menu_entries_ = wanted;
  if (const auto* remember = Control<QCheckBox>(kRememberPlacementId)) {
    settings_.rem_validator_wp = remember->isChecked() ? 1 : 0;
  }
}

}  // namespace scrivla::ui::options
