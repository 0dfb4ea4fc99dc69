#pragma once

#include <string_view>

#include "platform/modal.h"
#include "settings/spell_options.h"

namespace scrivla::ui {

// The options sheet, as data: built anew for each run on the session's settings record, which
// it borrows (the record outlives the sheet). It is run through the modal seam with the kind
// "options" and ends with OK (platform::IDOK) or Cancel. The sheet's pages write into the record
// only when the sheet ends with OK, so after Cancel the record is as it was; the caller saves
// the record and reopens the engine after OK.
class CSpellOptionsDlg : public platform::ModalDialog {
 public:
  explicit CSpellOptionsDlg(settings::CSpellOptions& settings) : settings_(settings) {}
  CSpellOptionsDlg(const CSpellOptionsDlg&) = delete;
  CSpellOptionsDlg& operator=(const CSpellOptionsDlg&) = delete;
  ~CSpellOptionsDlg() override;

  std::string_view Kind() const override { return "options"; }

  settings::CSpellOptions& GetSettings() const { return settings_; }
  // Runs the sheet modally over `owner`; the code that ended it (IDOK for OK), or -1 when it
  // could not be run.
  int DoModal(platform::WindowHandle owner);

 private:
  settings::CSpellOptions& settings_;
};

}  // namespace scrivla::ui
