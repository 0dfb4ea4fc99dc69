/*
 * Moves the checking flags and the suggestion mode from the settings record to the page's controls
 * at initialisation, and back when the sheet applies the page. Both directions walk one table of
 * control ids and member pointers, so loading and storing pair each box with the same flag.
 */
#include "ui/options/spell_options_general_page.h"

#include <QCheckBox>

#include "resources/resource_loader.h"
#include "ui/qt/qt_text.h"

namespace scrivla::ui::options {

CSpellOptionsGeneralPage::CSpellOptionsGeneralPage(settings::CSpellOptions& settings,
                                                   QWidget* parent)
    : CSpellOptionsPage(kTemplateId, parent), settings_(settings) {}

void CSpellOptionsGeneralPage::OnInitDialog() {
  suggest_mode_ = Control<QComboBox>(kSuggestModeId);
  if (suggest_mode_ != nullptr) {
    suggest_mode_->clear();
    for (int id : kSuggestModeStrings) {
      qt::AddString(*suggest_mode_, qt::FromAnsi(resources::LoadString(id)));
    }
    const std::int32_t mode = settings_.SuggestMode;
    // A stored 3 selects the last of the four items, while 4 selects none.
    suggest_mode_->setCurrentIndex(
        mode >= 0 && mode < static_cast<std::int32_t>(kSuggestModeStrings.size()) ? mode : -1);
  }
  for (const FlagBox& flag : kFlagBoxes) {
    QCheckBox* box = Control<QCheckBox>(flag.id);
    if (box == nullptr) continue;
    // 2 is the third state, which these two-state boxes show ticked.
    const std::int32_t value = settings_.*flag.field;
    box->setChecked(value == 1 || value == 2);
  }
}

void CSpellOptionsGeneralPage::OnApply() {
  if (suggest_mode_ != nullptr) settings_.SuggestMode = suggest_mode_->currentIndex();
  for (const FlagBox& flag : kFlagBoxes) {
    if (QCheckBox* box = Control<QCheckBox>(flag.id)) {
      // A stored 2 comes back as 1, since isChecked tells only ticked from unticked.
      settings_.*flag.field = box->isChecked() ? 1 : 0;
    }
  }
}

}  // namespace scrivla::ui::options
