/*
 * Decides whether questions are put in Qt windows, at the terminal or to a prepared script, and
 * puts the matching answerer in force. Environment variables and the standard streams give the
 * facts, a choice without side effects turns them into one front end, and the installer builds
 * that answerer, registers its presenters and only then hands it to the platform. Passing the
 * facts in makes the choice independent of the environment.
 */
#include "ui/qt/modal_front_end.h"

#include <cstdlib>
#include <iostream>

#include <QApplication>

#include "ui/model/spell_validator_dlg.h"
#include "ui/terminal/terminal_presenters.h"
#include "ui/qt/dialogs_above.h"
#include "ui/qt/qt_modal_answerer.h"
#include "ui/qt/spell_validator_view.h"

namespace scrivla::ui::qt {
namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to an empty string counts as unset, so an empty DISPLAY alone does not select
  // Qt.
  return value != nullptr && *value != '\0';
}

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

std::string_view ModalFrontEndName(ModalFrontEnd front_end) {
  switch (front_end) {
    case ModalFrontEnd::kQt: return "qt";
    case ModalFrontEnd::kTerminal: return "terminal";
    case ModalFrontEnd::kScripted: return "scripted";
  }
  return "scripted";
}

ModalFrontEndFacts DetectModalFrontEndFacts() {
  ModalFrontEndFacts facts;
  facts.display = IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
  facts.terminal = platform::StandardStreamsAreTerminal();
  return facts;
}

ModalFrontEnd ChooseModalFrontEnd(bool scripted, const ModalFrontEndFacts& facts) {
  // The order of the tests is the priority: with display and terminal both true Qt is chosen, and
  // a scripted run ignores both.
  if (scripted) return ModalFrontEnd::kScripted;
  if (facts.display) return ModalFrontEnd::kQt;
  if (facts.terminal) return ModalFrontEnd::kTerminal;
  return ModalFrontEnd::kScripted;
}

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
      // This has to come first, since no widget may be made before the application exists.
      EnsureApplication();
      if (options.keep_dialogs_above) KeepDialogsAbove();
      auto answerer = std::make_shared<CQtModalAnswerer>();
      RegisterQtPresenters(*answerer);
      if (options.register_qt_presenters) options.register_qt_presenters(*answerer);
      platform::SetModalAnswerer(std::move(answerer));
      break;
    }
    case ModalFrontEnd::kTerminal: {
      auto answerer = std::make_shared<platform::TerminalAnswerer>(
          options.in != nullptr ? *options.in : std::cin,
          options.out != nullptr ? *options.out : std::cout);
      terminal::RegisterTerminalPresenters(*answerer);
      if (options.register_terminal_presenters) options.register_terminal_presenters(*answerer);
      platform::SetModalAnswerer(std::move(answerer));
      break;
    }
    case ModalFrontEnd::kScripted:
      platform::SetModalAnswerer(options.script ? options.script
                                                : std::make_shared<platform::ScriptedAnswerer>());
      break;
  }
  return chosen;
}

}  // namespace scrivla::ui::qt
