#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "platform/modal.h"

namespace scrivla::ui::qt {

class CQtModalAnswerer;

// The seam between the front ends and the command and the component. Two targets hold it:
// scrivla::ui_front_end (no Qt) the choice, the terminal and scripted front ends, and the Qt
// front end reached through the module kQtFrontEndModule; scrivla::ui_qt, which that module
// links, the Qt front end itself, for the module and for programs that link it in (tests).

// Which front end answers the modal seam for a run of the command or the component.
enum class ModalFrontEnd { kQt, kTerminal, kScripted };
std::string_view ModalFrontEndName(ModalFrontEnd front_end);  // "qt", "terminal", "scripted"

// What the process has to show windows and ask questions with.
struct ModalFrontEndFacts {
  // A window system: QT_QPA_PLATFORM, DISPLAY or WAYLAND_DISPLAY set and not empty.
  bool display = false;
  // A person at the standard input and output.
  bool terminal = false;
};
ModalFrontEndFacts DetectModalFrontEndFacts();

// The scripted answerer when asked for; else Qt when there is a display; else the terminal at
// a tty; else the scripted answerer, so that nothing waits for a person who is not there.
ModalFrontEnd ChooseModalFrontEnd(bool scripted, const ModalFrontEndFacts& facts);

struct ModalFrontEndOptions {
  // Use the scripted answerer whatever the facts say (tests, batch runs).
  bool scripted = false;
  // Its answers; a fresh answerer with an empty queue (every box backs out) when null.
  std::shared_ptr<platform::ScriptedAnswerer> script;
  // The terminal front end's streams (standard input and output when null), and the
  // registration of presenters of dialogs defined elsewhere (those of ui/terminal are
  // registered anyway).
  std::istream* in = nullptr;
  std::ostream* out = nullptr;
  std::function<void(platform::TerminalAnswerer&)> register_terminal_presenters;
  // Called with the Qt answerer once this target's presenters are registered on it, for the
  // presenters of dialogs defined elsewhere. Not for the module, which registers its own
  // (the validator's and the options sheet's) and ignores this.
  std::function<void(CQtModalAnswerer&)> register_qt_presenters;
  // The owner window is another program's (the browser that started the native host): the
  // Qt front end keeps its dialogs above other windows (dialogs_above.h).
  bool keep_dialogs_above = false;
};

// The Qt presenters of the dialogs this target shows: "validator".
void RegisterQtPresenters(CQtModalAnswerer& answerer);

// `answerer` as the Qt answerer, or null when it is another kind (or null), for code that may
// not include the toolkit's headers.
CQtModalAnswerer* AsQtModalAnswerer(platform::ModalAnswerer* answerer);

// Chooses with the facts of this process, makes the front end's answerer (the Qt one creates
// the QApplication when there is none yet; it then stays for the life of the process) and puts
// it in force with platform::SetModalAnswerer. Returns the front end chosen.
ModalFrontEnd InstallModalFrontEnd(const ModalFrontEndOptions& options);
// The same with the facts given.
ModalFrontEnd InstallModalFrontEnd(const ModalFrontEndOptions& options,
                                   const ModalFrontEndFacts& facts);

// scrivla::ui_front_end.

// Puts the terminal front end (with the presenters of ui/terminal and the options' own) or the
// scripted answerer in force; `chosen` is kTerminal or kScripted.
void InstallTerminalOrScriptedFrontEnd(ModalFrontEnd chosen, const ModalFrontEndOptions& options);

// The Qt front end with the options sheet, in its own module beside the platform library, so
// that a run that asks nobody through Qt maps none of the toolkit. Loaded the first time a
// person is to be asked through Qt and kept for the life of the process.
inline constexpr char kQtFrontEndModule[] = "ScrivlaQt.so";

// InstallModalFrontEnd for the command: the Qt front end from the module. When the module
// cannot be loaded, `problem` gets the reason and the front end is the one the facts give
// without a display (the terminal at a tty, else nobody).
ModalFrontEnd InstallModalFrontEndFromModule(const ModalFrontEndOptions& options,
                                             const ModalFrontEndFacts& facts,
                                             std::string* problem = nullptr);

// For the component: when `answerer` is the Qt one, registers the module's presenters of the
// validator and the options sheet on it, in place of the host's, so that while they run they
// show the resources of the calling module's resource source (the one its settings chose).
// Loads the module only for an answerer that presents dialogs and is not the terminal's.
// False when the answerer is not the Qt one or the module cannot be loaded.
bool RegisterQtPresentersFromModule(platform::ModalAnswerer& answerer);

}  // namespace scrivla::ui::qt
