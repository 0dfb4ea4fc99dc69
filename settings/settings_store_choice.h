#pragma once

#include <memory>
#include <string_view>

#include "platform/error.h"
#include "settings/spell_options.h"

namespace scrivla::settings {

// Steps 1 to 7 of the session's start: chooses the store from the machine-wide values
// "useINI", "defaultINI" and "userINI" (and the current user's "userINI") and constructs it,
// not yet loaded. Never null.
//
// The INI store is chosen only when the machine-wide product key holds "useINI" as a REG_DWORD
// of 4 bytes that is not 0; anything else (no key, no value, another type or size, 0) gives
// the registry store, silently. For the INI store, "defaultINI" and "userINI" (REG_SZ or
// REG_EXPAND_SZ, taken as stored) replace the store's own paths only when they name an
// existing file; the current user's "userINI" wins over the machine's when its file exists.
std::unique_ptr<CSpellOptions> CreateSettingsStore();

// Shared by the two stores: tells the user, once per process for each path until the file
// reads again, that the per-user settings file cannot be read. The store that calls it keeps
// its defaults and writes nothing to that file for the rest of its life, so the user's own
// settings are never replaced by defaults. `ForgetUnreadableUserSettings` is called when the
// file reads again, so that a later failure is told anew.
void ReportUnreadableUserSettings(std::string_view path, platform::Status status);
void ForgetUnreadableUserSettings(std::string_view path);

}  // namespace scrivla::settings
