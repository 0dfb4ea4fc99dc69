#pragma once

#include <QComboBox>
#include <QPushButton>

#include "settings/spell_options.h"
#include "ui/options/spell_options_page.h"

namespace scrivla::ui::options {

// The Others page (template 108): the browser's two context-menu entries as one check box,
// whether the validator's placement is remembered, and the online dictionary that Look up
// Meaning uses, with the button that opens the online dictionary editor.
class CSpellOptionsOthersPage : public CSpellOptionsPage {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 108;
  static constexpr int kMenuEntriesId = 273;
  static constexpr int kRememberPlacementId = 271;
  static constexpr int kEditListId = 244;
  static constexpr int kLookupMeaningId = 266;
  static constexpr int kRestartStringId = 135;

  explicit CSpellOptionsOthersPage(settings::CSpellOptions& settings, QWidget* parent = nullptr);

  // In order: OnlineDic becomes the selected name ("" with none); when box 273 differs from
  // what the page found, both menu entries are created or removed ("Check &Spelling" first)
  // and the restart notice is shown, owned by the page; then the page's flag follows the box
  // and rem_validator_wp box 271.
  void OnApply() override;

  // 1 when both menu entries existed when the page was initialised (updated at each OK).
  int MenuEntriesFlag() const { return menu_entries_; }

 protected:
  void OnInitDialog() override;

 private:
  // The online dictionary names into list 266, selecting OnlineDic's (exact); an empty list of
  // names leaves the control as it is.
  void FillLookupMeaningList();
  void OnEditList();

  QComboBox* lookup_meaning_ = nullptr;
  int menu_entries_ = 0;
  settings::CSpellOptions& settings_;
};

}  // namespace scrivla::ui::options
