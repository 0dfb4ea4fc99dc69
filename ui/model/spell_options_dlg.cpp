/*
 * Composes the options sheet's caption from a fixed prefix and a resource string, and runs the
 * sheet through the modal seam.
 */
#include "ui/model/spell_options_dlg.h"

#include "resources/resource_loader.h"

namespace scrivla::ui {

CSpellOptionsDlg::~CSpellOptionsDlg() = default;

std::string CSpellOptionsDlg::GetCaption() const {
  return "Scrivla - " + resources::LoadString(kCaptionStringId);
}

int CSpellOptionsDlg::DoModal(platform::WindowHandle owner) {
  return platform::RunModalDialog(*this, owner);
}

}  // namespace scrivla::ui
