/*
 * Chooses who answers the modal dialogs and puts that answerer in force, keeping Qt behind a
 * module loaded at run time. The choice is a plain function of the request and the process's
 * facts; a Qt result goes to the function table fetched from the module, a terminal or scripted
 * one to an answerer made here. Both functions that need the module share one load and its
 * outcome. When that load fails, the choice is made again without the display.
 */
#include "ui/qt/modal_front_end.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "platform/module.h"
#include "platform/paths.h"
#include "resources/resource_source.h"
#include "ui/qt/qt_front_end_entry.h"
#include "ui/terminal/terminal_presenters.h"

namespace scrivla::ui::qt {
namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Holds one outcome or the other: a null entry goes with a problem text, a non-null entry with an
// empty one.
struct LoadedEntry {
  const QtFrontEndEntry* entry = nullptr;
  std::string problem;
};

// The module's table, loaded once for the process (the module is never freed: its windows,
// its application object and the presenters it registered live until the process ends).
const LoadedEntry& QtFrontEnd() {
  // The initializer runs once even when threads arrive together, and its result stays: a failed
  // load is not tried again, later callers get the same problem text.
  static const LoadedEntry loaded = [] {
    LoadedEntry result;
    // Beside the platform library, whatever folder the resources are read from: the module is
    // a part of the build, not of the installation's data.
    std::string folder = platform::GetModuleFileName(
        platform::ModuleOf(reinterpret_cast<const void*>(&platform::LoadLibrary)));
    platform::PathRemoveFileSpec(folder);
    const std::string path = platform::PathJoin(folder, kQtFrontEndModule);
    platform::ModuleHandle module = platform::LoadLibrary(path);
    if (module == nullptr) {
      result.problem = "the Qt front end cannot be loaded: " + platform::LastModuleError();
      return result;
    }
    auto entry_point = reinterpret_cast<QtFrontEndEntryPoint>(
        platform::GetProcAddress(module, kQtFrontEndEntrySymbol));
    const QtFrontEndEntry* entry = entry_point != nullptr ? entry_point() : nullptr;
    // The options cross the module boundary as a C++ object, so both sides must agree on its
    // layout; a module that reports another size is refused before install can read it.
    if (entry == nullptr || entry->options_size != sizeof(ModalFrontEndOptions)) {
      result.problem = path + " is not the Qt front end of this build";
      return result;
    }
    result.entry = entry;
    return result;
  }();
  return loaded;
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
  if (scripted) return ModalFrontEnd::kScripted;
  if (facts.display) return ModalFrontEnd::kQt;
  if (facts.terminal) return ModalFrontEnd::kTerminal;
  return ModalFrontEnd::kScripted;
}

void InstallTerminalOrScriptedFrontEnd(ModalFrontEnd chosen, const ModalFrontEndOptions& options) {
  if (chosen == ModalFrontEnd::kTerminal) {
    auto answerer = std::make_shared<platform::TerminalAnswerer>(
        options.in != nullptr ? *options.in : std::cin,
        options.out != nullptr ? *options.out : std::cout);
    // Registration needs the answerer through this pointer, so it comes before the move below
    // empties it.
    terminal::RegisterTerminalPresenters(*answerer);
    if (options.register_terminal_presenters) options.register_terminal_presenters(*answerer);
    platform::SetModalAnswerer(std::move(answerer));
    return;
  }
  platform::SetModalAnswerer(options.script ? options.script
                                            : std::make_shared<platform::ScriptedAnswerer>());
}

ModalFrontEnd InstallModalFrontEndFromModule(const ModalFrontEndOptions& options,
                                             const ModalFrontEndFacts& facts,
                                             std::string* problem) {
  ModalFrontEnd chosen = ChooseModalFrontEnd(options.scripted, facts);
  if (chosen == ModalFrontEnd::kQt) {
    const LoadedEntry& qt = QtFrontEnd();
    if (qt.entry != nullptr) {
      qt.entry->install(options, resources::ProcessResourceSourceState());
      return chosen;
    }
    if (problem != nullptr) *problem = qt.problem;
    // Only an unscripted request can have chosen Qt, hence the false. With a terminal the second
    // choice is kTerminal, without one kScripted; it cannot be kQt again.
    ModalFrontEndFacts without_display = facts;
    without_display.display = false;
    chosen = ChooseModalFrontEnd(false, without_display);
  }
  InstallTerminalOrScriptedFrontEnd(chosen, options);
  return chosen;
}

bool RegisterQtPresentersFromModule(platform::ModalAnswerer& answerer) {
  // These casts come before QtFrontEnd(), so a terminal answerer, or one that presents nothing,
  // does not cause the module to load.
  if (dynamic_cast<platform::PresentingAnswerer*>(&answerer) == nullptr ||
      dynamic_cast<platform::TerminalAnswerer*>(&answerer) != nullptr) {
    return false;
  }
  const LoadedEntry& qt = QtFrontEnd();
  return qt.entry != nullptr &&
         qt.entry->register_presenters(answerer, resources::ProcessResourceSourceState());
}

}  // namespace scrivla::ui::qt
