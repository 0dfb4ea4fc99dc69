/*
 * Picks the settings store from registry values, and remembers for the whole process which
 * unreadable settings files the user has been told about. For the INI store, paths are applied in
 * layers, machine values first and the current user's last, so the later one wins. The two
 * reporting functions share one mutex-guarded set of paths, which the choice of store doesn't
 * touch.
 */
#include "settings/settings_store_choice.h"

#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/modal.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "settings/spell_options_ini.h"
#include "settings/spell_options_registry.h"

namespace scrivla::settings {
namespace {

using platform::RegKey;
using platform::RootKey;

// A path value counts when it names an existing file (a folder is no INI file).
std::optional<std::string> ExistingFile(const RegKey& key, std::string_view name) {
  std::optional<std::string> path = CSpellOptionsRegistry::QueryString(key, name);
  // Absent, empty, missing on disk and folder all end as nullopt, so the caller has one test and
  // otherwise leaves the path alone.
  if (!path || path->empty()) return std::nullopt;
  if (!platform::PathFileExists(*path) || platform::PathIsDirectory(*path)) return std::nullopt;
  return path;
}

struct ToldPaths {
  std::mutex mutex;
  // The transparent comparator lets `find` take a string_view without building a string.
  std::set<std::string, std::less<>> paths;
};

ToldPaths& Told() {
  static ToldPaths told;
  return told;
}

}  // namespace

std::unique_ptr<CSpellOptions> CreateSettingsStore() {
  platform::RegistrySnapshot snapshot;  // one version of each hive for the whole choice
  RegKey machine;
  if (platform::RegOpenKey(RegKey::Root(RootKey::LocalMachine), kProductKey, platform::KEY_READ,
                           machine) == platform::ERROR_SUCCESS) {
    const std::optional<std::uint32_t> use_ini =
        CSpellOptionsRegistry::QueryDword(machine, "useINI");
    if (use_ini && *use_ini != 0) {
      auto store = std::make_unique<CSpellOptionsINI>();
      if (std::optional<std::string> path = ExistingFile(machine, "defaultINI")) {
        store->GetDefaultIni().SetPathName(*path);
      }
      if (std::optional<std::string> path = ExistingFile(machine, "userINI")) {
        store->GetUserIni().SetPathName(*path);
      }
      RegKey user;
      if (platform::RegOpenKey(RegKey::Root(RootKey::CurrentUser), kProductKey, platform::KEY_READ,
                               user) == platform::ERROR_SUCCESS) {
        // Runs after the machine's value: if that names an existing a.ini and the user's names a
        // missing b.ini, a.ini stays.
        if (std::optional<std::string> path = ExistingFile(user, "userINI")) {
          store->GetUserIni().SetPathName(*path);
        }
      }
      return store;
    }
  }
  return std::make_unique<CSpellOptionsRegistry>();
}

void ReportUnreadableUserSettings(std::string_view path, platform::Status status) {
  {
    // The block ends the lock before the modal box opens; otherwise other callers would wait until
    // the user closes it. The path is already recorded by then, so a repeated call meanwhile
    // returns silently.
    ToldPaths& told = Told();
    std::lock_guard<std::mutex> guard(told.mutex);
    if (!told.paths.emplace(path).second) return;
  }
  std::string text = "The settings file \"" + std::string(path) +
                     "\" cannot be read: " + platform::FormatSystemMessage(status) +
                     "\nThe built-in and machine-wide settings are used, and nothing is saved "
                     "to the file until it can be read again.";
  platform::MessageBox(platform::ActiveWindow(), text, kMessageCaption,
                       platform::MB_OK | platform::MB_ICONERROR);
}

void ForgetUnreadableUserSettings(std::string_view path) {
  ToldPaths& told = Told();
  std::lock_guard<std::mutex> guard(told.mutex);
  // Paths match byte by byte, so pass the spelling that was reported; an unknown path changes
  // nothing.
  const auto found = told.paths.find(path);
  if (found != told.paths.end()) told.paths.erase(found);
}

}  // namespace scrivla::settings
