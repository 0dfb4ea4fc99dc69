#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/modal.h"
#include "settings/spell_options.h"

namespace scrivla::ui {

// The options sheet, as data: built anew for each run on the session's settings record, which
// it borrows (the record outlives the sheet). It is run through the modal seam with the kind
// "options" and ends with OK (platform::IDOK) or Cancel. The sheet's pages write into the record
// only when the sheet ends with OK, so after Cancel the record is as it was; the caller saves
// the record and reopens the engine after OK.
//
// What a front end builds the sheet from is here too: the caption, the icon, and the four
// pages in tab order (each a dialog template whose caption is its tab label), the first of
// which is shown every time the sheet opens. Three things reach the disk or the registry while
// the sheet is up and stay after Cancel: the files that the dictionary page and the custom
// dictionary editor create or write, and what the online dictionary editor stores; the menu
// entries change only on OK.
class CSpellOptionsDlg : public platform::ModalDialog {
 public:
  // The pages, in tab order.
  enum Page : int { kAboutPage = 0, kGeneralPage = 1, kDictionaryPage = 2, kOthersPage = 3 };
  static constexpr int kPageCount = 4;
  static constexpr std::array<int, kPageCount> kPageTemplates = {104, 107, 106, 108};
  static constexpr int kStartPage = kGeneralPage;
  static constexpr int kIconId = 201;
  static constexpr int kCaptionStringId = 136;  // "Options"

  explicit CSpellOptionsDlg(settings::CSpellOptions& settings) : settings_(settings) {}
  CSpellOptionsDlg(const CSpellOptionsDlg&) = delete;
  CSpellOptionsDlg& operator=(const CSpellOptionsDlg&) = delete;
  ~CSpellOptionsDlg() override;

  std::string_view Kind() const override { return "options"; }

  settings::CSpellOptions& GetSettings() const { return settings_; }
  // "Scrivla - " and string 136 of the current resource source: "Scrivla - Options".
  std::string GetCaption() const;
  // Runs the sheet modally over `owner`; the code that ended it (IDOK for OK), or -1 when it
  // could not be run.
  int DoModal(platform::WindowHandle owner);

 private:
  settings::CSpellOptions& settings_;
};

}  // namespace scrivla::ui
