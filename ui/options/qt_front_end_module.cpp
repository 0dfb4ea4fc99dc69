// The exported entry of the module of the Qt front end (ScrivlaQt.so): the Qt answerer and the
// presenters of the validator and the options sheet, for the command and the component that
// load it. Every other symbol of the module is hidden (qt_front_end_module.map).
//
// The module links its own copy of the resource functions. Its windows must show the resources
// of the module they work for, as a copy linked into that module would: the loader's resource
// source is lent to this copy when the front end is installed, and the component's for the
// time one of the component's presenters runs.

#include <memory>
#include <utility>

#include "platform/modal.h"
#include "resources/resource_source.h"
#include "ui/model/spell_options_dlg.h"
#include "ui/model/spell_validator_dlg.h"
#include "ui/options/spell_options_sheet.h"
#include "ui/qt/modal_front_end.h"
#include "ui/qt/qt_front_end_entry.h"
#include "ui/qt/qt_modal_answerer.h"
#include "ui/qt/spell_validator_view.h"

namespace scrivla::ui::qt {
namespace {

// Lends `state` for the life of the object, and puts back what was lent before.
class CScopedResourceLoan {
 public:
  explicit CScopedResourceLoan(resources::CResourceSourceState& state)
      : previous_(resources::LendResourceSourceState(&state)) {}
  ~CScopedResourceLoan() { resources::LendResourceSourceState(previous_); }
  CScopedResourceLoan(const CScopedResourceLoan&) = delete;
  CScopedResourceLoan& operator=(const CScopedResourceLoan&) = delete;

 private:
  resources::CResourceSourceState* previous_;
};

void Install(const ModalFrontEndOptions& options, resources::CResourceSourceState& state) {
  resources::LendResourceSourceState(&state);
  ModalFrontEndOptions own = options;
  own.scripted = false;
  own.register_qt_presenters = &options::RegisterQtPresenters;
  ModalFrontEndFacts facts;
  facts.display = true;
  InstallModalFrontEnd(own, facts);
}

bool RegisterPresenters(platform::ModalAnswerer& answerer, resources::CResourceSourceState& state) {
  CQtModalAnswerer* qt = AsQtModalAnswerer(&answerer);
  if (qt == nullptr) return false;
  // The answerer owns its presenters, so the pointer they keep lives as long as they do; the
  // state is the component's, which is never unmapped.
  qt->SetPresenter("validator",
                   [qt, &state](platform::ModalDialog& dialog, platform::WindowHandle owner) {
                     auto* validator = dynamic_cast<CSpellValidatorDlg*>(&dialog);
                     if (validator == nullptr) return -1;
                     const CScopedResourceLoan loan(state);
                     return PresentValidator(*qt, *validator, owner);
                   });
  qt->SetPresenter("options",
                   [qt, &state](platform::ModalDialog& dialog, platform::WindowHandle owner) {
                     auto* sheet = dynamic_cast<CSpellOptionsDlg*>(&dialog);
                     if (sheet == nullptr) return -1;
                     const CScopedResourceLoan loan(state);
                     return options::PresentOptions(*qt, *sheet, owner);
                   });
  return true;
}

constexpr QtFrontEndEntry kEntry{sizeof(ModalFrontEndOptions), &Install, &RegisterPresenters};

}  // namespace
}  // namespace scrivla::ui::qt

extern "C" __attribute__((visibility("default"))) const scrivla::ui::qt::QtFrontEndEntry*
ScrivlaQtFrontEnd() {
  return &scrivla::ui::qt::kEntry;
}
