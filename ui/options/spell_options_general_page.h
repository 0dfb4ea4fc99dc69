#pragma once

#include <array>
#include <cstdint>

#include <QComboBox>

#include "settings/spell_options.h"
#include "ui/options/spell_options_page.h"

namespace scrivla::ui::options {

// The General page (template 107): the seven checking flags as check boxes, and the
// suggestion mode as a drop-down list whose item positions are the mode's values.
class CSpellOptionsGeneralPage : public CSpellOptionsPage {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 107;
  static constexpr int kSuggestModeId = 280;
  // The mode list's items, in order: item i is SuggestMode i.
  static constexpr std::array<int, 4> kSuggestModeStrings = {134, 131, 132, 133};

  struct FlagBox {
    int id;
    std::int32_t settings::CSpellOptions::*field;
  };
  // The check boxes from top to bottom, with their settings.
  static constexpr std::array<FlagBox, 7> kFlagBoxes = {{
      {253, &settings::CSpellOptions::IgnoreUpperCase},
      {251, &settings::CSpellOptions::IgnoreMixedCase},
      {255, &settings::CSpellOptions::IgnoreWordsWithNumbers},
      {252, &settings::CSpellOptions::IgnoreUnderscore},
      {254, &settings::CSpellOptions::IgnoreURLs},
      {250, &settings::CSpellOptions::IgnoreMarkups},
      {223, &settings::CSpellOptions::CaseSensitive},
  }};

  explicit CSpellOptionsGeneralPage(settings::CSpellOptions& settings, QWidget* parent = nullptr);

  // SuggestMode becomes the selected item's position (-1 with none), each flag its box's state.
  void OnApply() override;

 protected:
  // Fills the mode list, selects SuggestMode's item (none for a value outside 0-3), and ticks
  // each box whose flag is set. A flag outside 0-2 shows unticked; the record is not changed
  // until OK.
  void OnInitDialog() override;

 private:
  QComboBox* suggest_mode_ = nullptr;
  settings::CSpellOptions& settings_;
};

}  // namespace scrivla::ui::options
