#pragma once

#include <cstddef>

#include "platform/modal.h"
#include "resources/resource_source_state.h"
#include "ui/qt/modal_front_end.h"

// What the module of the Qt front end (kQtFrontEndModule) hands its loaders: its one exported
// symbol returns this table. The module and its loaders are built together; the size of the
// options record guards against a module of another build.

namespace scrivla::ui::qt {

struct QtFrontEndEntry {
  std::size_t options_size;  // sizeof(ModalFrontEndOptions) in the module's build
  // Makes the Qt answerer with the module's presenters and puts it in force; its windows read
  // `resources` (the loader's resource source) from then on.
  void (*install)(const ModalFrontEndOptions& options, resources::CResourceSourceState& resources);
  // RegisterQtPresentersFromModule: false when `answerer` is not the Qt one.
  bool (*register_presenters)(platform::ModalAnswerer& answerer,
                              resources::CResourceSourceState& resources);
};

inline constexpr char kQtFrontEndEntrySymbol[] = "ScrivlaQtFrontEnd";
using QtFrontEndEntryPoint = const QtFrontEndEntry* (*)();

}  // namespace scrivla::ui::qt
