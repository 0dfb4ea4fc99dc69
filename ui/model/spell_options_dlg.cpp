#include "ui/model/spell_options_dlg.h"

namespace scrivla::ui {

CSpellOptionsDlg::~CSpellOptionsDlg() = default;

int CSpellOptionsDlg::DoModal(platform::WindowHandle owner) {
  return platform::RunModalDialog(*this, owner);
}

}  // namespace scrivla::ui
