#include "ui/qt/modal_front_end.h"

#include <QApplication>

#include "ui/model/spell_validator_dlg.h"
#include "ui/qt/dialogs_above.h"
#include "ui/qt/qt_modal_answerer.h"
#include "ui/qt/spell_validator_view.h"

namespace scrivla::ui::qt {
namespace {

// The application object of a process that had none: made once and kept until the process
// ends, since Qt's widgets must not outlive it and the answerer in force may be used until
// then.
void EnsureApplication() {
  // Qt allows one application object per process, so one the host has already made is kept.
  if (QCoreApplication::instance() != nullptr) return;
  // QApplication keeps references to argc and argv, so both must outlive this call; hence the
  // statics.
  static int argc = 1;
  static char name[] = "scrivla";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  (void)application;
}

}  // namespace

void RegisterQtPresenters(CQtModalAnswerer& answerer) {
  // The answerer owns its presenters, so the reference they keep lives as long as they do.
  answerer.SetPresenter(
      "validator", [&answerer](platform::ModalDialog& dialog, platform::WindowHandle owner) {
        // Presenters receive the base type; a dialog of another class under this name gives -1 and
        // is not shown.
        auto* validator = dynamic_cast<CSpellValidatorDlg*>(&dialog);
        return validator != nullptr ? PresentValidator(answerer, *validator, owner) : -1;
      });
}

CQtModalAnswerer* AsQtModalAnswerer(platform::ModalAnswerer* answerer) {
  return dynamic_cast<CQtModalAnswerer*>(answerer);
}

ModalFrontEnd InstallModalFrontEnd(const ModalFrontEndOptions& options) {
  return InstallModalFrontEnd(options, DetectModalFrontEndFacts());
}

ModalFrontEnd InstallModalFrontEnd(const ModalFrontEndOptions& options,
                                   const ModalFrontEndFacts& facts) {
  ModalFrontEnd chosen = ChooseModalFrontEnd(options.scripted, facts);
  switch (chosen) {
    case ModalFrontEnd::kQt: {
      EnsureApplication();
      if (options.keep_dialogs_above) KeepDialogsAbove();
      auto answerer = std::make_shared<CQtModalAnswerer>();
      RegisterQtPresenters(*answerer);
      if (options.register_qt_presenters) options.register_qt_presenters(*answerer);
      platform::SetModalAnswerer(std::move(answerer));
      break;
    }
    case ModalFrontEnd::kTerminal:
    case ModalFrontEnd::kScripted: InstallTerminalOrScriptedFrontEnd(chosen, options); break;
  }
  return chosen;
}

}  // namespace scrivla::ui::qt
