#include "settings/spell_options.h"

#include <algorithm>
#include <array>

#include "platform/paths.h"
#include "resources/resource_source.h"

namespace scrivla::settings {
namespace {

// The address that names this library's file: the install folder is the folder of the
// binary that holds the settings code (the component, or the program it is linked into).
void InstallFolderAnchor() {}

constexpr std::array<CheckingOption, 8> kRegistryOptionOrder = {
    CheckingOption::IgnoreUpperCase,  CheckingOption::IgnoreMixedCase,
    CheckingOption::IgnoreWordsWithNumbers, CheckingOption::CaseSensitive,
    CheckingOption::IgnoreURLs,       CheckingOption::IgnoreUnderscore,
    CheckingOption::IgnoreMarkups,    CheckingOption::SuggestMode,
};

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::string_view OptionKey(CheckingOption option) {
  switch (option) {
    case CheckingOption::IgnoreUpperCase: return "IgnoreUpperCase";
    case CheckingOption::IgnoreMixedCase: return "IgnoreMixedCase";
    case CheckingOption::IgnoreWordsWithNumbers: return "IgnoreWordsWithNumbers";
    case CheckingOption::CaseSensitive: return "CaseSensitive";
    case CheckingOption::IgnoreURLs: return "IgnoreURLs";
    case CheckingOption::IgnoreUnderscore: return "IgnoreUnderscore";
    case CheckingOption::IgnoreMarkups: return "IgnoreMarkups";
    case CheckingOption::SuggestMode: return "SuggestMode";
  }
  return {};
}

COptionsSource::~COptionsSource() = default;

std::span<const CheckingOption> COptionsSource::OptionOrder() const {
  return kRegistryOptionOrder;
}

CSpellOptions::CSpellOptions() {
  resources::AddSettingsRecord();

  install_folder_ =
      platform::InstallFolderOf(reinterpret_cast<const void*>(&InstallFolderAnchor));
  const std::string app_data = platform::UserApplicationDataFolder();
  if (app_data.empty()) {
    user_folder_ = install_folder_;
  } else {
    user_folder_ = platform::PathJoin(app_data, "Scrivla");
  }
  // An existing folder is the normal case. The application-data folder itself may be missing
  // on a fresh account (it is not created by the system here), so every missing level is made:
  // otherwise the default custom dictionary could never be written.
  platform::CreateDirectories(user_folder_);

  selectedCustom.emplace_back(kDefaultCustomDicName);
  std::string path = user_folder_;
  if (path.empty() || path.back() != '/') path += '/';
  path += kDefaultCustomDicFile;
  CustomDics.emplace(std::string(kDefaultCustomDicName), std::move(path));
}

CSpellOptions::~CSpellOptions() { resources::ReleaseSettingsRecord(); }

std::vector<std::string> CSpellOptions::GetDictionaries(std::string language) {
  if (language.empty()) language = Language;
  if (language.empty()) return {};
  return ReadDictionaries(std::move(language));
}

std::string CSpellOptions::GetOnlineDicURL(std::string name) {
  if (name.empty()) name = OnlineDic_;
  if (name.empty()) return {};
  return ReadOnlineDicURL(std::move(name));
}

void CSpellOptions::SetLanguage(std::string language) {
  Language = std::move(language);
  const std::string entry = GetResourceLibrary(Language);
  resources::ApplyResourceLibraryEntry(install_folder_, entry);
}

std::string CSpellOptions::ResolveCustomDicPath(std::string_view stored) const {
  if (stored.find(":\\") != std::string_view::npos &&
      stored.find("\\\\") != std::string_view::npos) {
    return std::string(stored);
  }
  std::string path = user_folder_;
  if (!platform::PathAppend(path, stored)) {
    // Too long to join: keep what was stored rather than the bare per-user folder, so that a
    // later Save writes the user's path back unchanged.
    return std::string(stored);
  }
  return path;
}

std::int32_t& CSpellOptions::OptionField(CheckingOption option) {
  switch (option) {
    case CheckingOption::IgnoreUpperCase: return IgnoreUpperCase;
    case CheckingOption::IgnoreMixedCase: return IgnoreMixedCase;
    case CheckingOption::IgnoreWordsWithNumbers: return IgnoreWordsWithNumbers;
    case CheckingOption::CaseSensitive: return CaseSensitive;
    case CheckingOption::IgnoreURLs: return IgnoreURLs;
    case CheckingOption::IgnoreUnderscore: return IgnoreUnderscore;
    case CheckingOption::IgnoreMarkups: return IgnoreMarkups;
    case CheckingOption::SuggestMode: break;
  }
  return SuggestMode;
}

void CSpellOptions::LoadSource(COptionsSource& source) {
  // 1. Language: only a name on offer is taken.
  if (std::optional<std::string> language = source.ReadLanguage()) {
    if (Contains(GetLanguages(), *language)) SetLanguage(std::move(*language));
  }

  // 2. Checking options, each present value replacing its field.
  for (CheckingOption option : source.OptionOrder()) {
    const std::optional<std::int32_t> value = source.ReadOption(option);
    if (!value) continue;
    if (option == CheckingOption::SuggestMode) {
      SuggestMode = *value;  // no range check: an unknown mode acts as normal in the engine
    } else {
      OptionField(option) = *value != 0 ? 1 : 0;
    }
  }

  // 3. Custom dictionaries: each stored part replaces its field whole, when it is not empty.
  std::vector<std::string> active = source.ReadActiveList();
  std::map<std::string, std::string> collection;
  for (auto& [name, path] : source.ReadCustomDics()) {
    collection.emplace(std::move(name), ResolveCustomDicPath(path));
  }
  if (!active.empty()) selectedCustom = std::move(active);
  if (!collection.empty()) CustomDics = std::move(collection);

  // 4. Online dictionary: only a name on offer is taken.
  if (std::optional<std::string> online = source.ReadOnlineDic()) {
    const std::vector<std::string> names = GetOnlineDicNames();
    if (!online->empty() && Contains(names, *online)) OnlineDic_ = std::move(*online);
  }
}

}  // namespace scrivla::settings
