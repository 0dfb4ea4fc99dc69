#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string_view>

#include "platform/modal.h"

namespace scrivla::ui::qt {

class CQtModalAnswerer;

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
  // presenters of dialogs defined elsewhere.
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

}  // namespace scrivla::ui::qt
