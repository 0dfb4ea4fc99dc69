#pragma once

#include <cstddef>
#include <string_view>

#include "resources/resource_source_state.h"

// The process-wide resource source: one instance per loaded system library, shared by all
// settings records. Every window of the user interface reads its templates, strings and
// bitmaps from the current source (resources/resource_loader.h); the settings record switches
// it when a language is set.

namespace scrivla::resources {

// Steps 3 and 4 of SetLanguage: apply a language's resource-library entry (the value of its
// "ResDLL" entry, possibly empty): load or reuse the library, swap the resource source, apply
// the UI language id; or fall back to the system's own resources. A library that is missing,
// cannot be loaded, has no entry point or carries a table of another version is passed over
// silently, as if the language had none.
void ApplyResourceLibraryEntry(std::string_view install_folder, std::string_view entry);

// The live count of settings records: the constructor calls Add, the destructor Release;
// the last Release frees every cached library and restores the own resources.
void AddSettingsRecord();
void ReleaseSettingsRecord();

// The current resource source, and the system's own (the library that holds this code, with
// its built-in table). A source stays valid until the last settings record is released.
const ResourceSource& CurrentResourceSource();
const ResourceSource& OwnResourceSource();
bool CurrentResourceSourceIsOwn();

int SettingsRecordCount();
// The number of resource libraries loaded and kept in the cache.
std::size_t CachedResourceLibraryCount();

// The state behind the functions above: this copy's own, or the one lent to it.
CResourceSourceState& ProcessResourceSourceState();

// Makes this copy of the library read and change `state` (another module's copy's state) in
// place of its own, until it is lent another or null (its own again); returns the state lent
// before (null: its own). For a module that holds code on behalf of the modules that load it
// (the Qt front end): its windows show the resources of the module they work for. `state`
// must outlive the loan.
CResourceSourceState* LendResourceSourceState(CResourceSourceState* state);

}  // namespace scrivla::resources
