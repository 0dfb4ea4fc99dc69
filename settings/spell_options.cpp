#include "settings/spell_options.h"

#include <algorithm>
#include <array>

#include "platform/environment.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "resources/mui_language.h"
#include "resources/resource_library_entry.h"
#include "resources/resource_source.h"

namespace scrivla::settings {
namespace {

// The address that names this library's file: the install folder is the folder of the
// binary that holds the settings code (the component, or the program it is linked into).
void InstallFolderAnchor() {}

constexpr std::array<CheckingOption, 8> kRegistryOptionOrder = {
    CheckingOption::IgnoreUpperCase,
    CheckingOption::IgnoreMixedCase,
    CheckingOption::IgnoreWordsWithNumbers,
    CheckingOption::CaseSensitive,
    CheckingOption::IgnoreURLs,
    CheckingOption::IgnoreUnderscore,
    CheckingOption::IgnoreMarkups,
    CheckingOption::SuggestMode,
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

std::span<const CheckingOption> COptionsSource::OptionOrder() const { return kRegistryOptionOrder; }

CSpellOptions::CSpellOptions() {
  resources::AddSettingsRecord();

  install_folder_ = platform::InstallFolderOf(reinterpret_cast<const void*>(&InstallFolderAnchor));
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
  // An installed language's name is never one of the store's, which need not be asked.
  for (const OfferedLanguage& offered : Offered()) {
    if (offered.name == language) return offered.dictionaries;
  }
  return ReadDictionaries(std::move(language));
}

std::vector<std::string> CSpellOptions::GetLanguages() {
  std::vector<std::string> names = ReadLanguages();
  const std::vector<OfferedLanguage>& offered = Offered(&names);
  for (const OfferedLanguage& language : offered) names.push_back(language.name);
  return names;
}

const InstalledDictionaries& CSpellOptions::Installed() {
  if (!installed_known_) {
    installed_known_ = true;
    const std::string data = platform::PathJoin(install_folder_, "data");
    if (DictionaryLister lister = GetDictionaryLister()) installed_ = lister(data);
    if (installed_.folders.empty() || installed_.folders.front() != data) {
      installed_.folders.insert(installed_.folders.begin(), data);
    }
  }
  return installed_;
}

const std::vector<OfferedLanguage>& CSpellOptions::Offered(
    const std::vector<std::string>* stored_names) {
  if (!offered_known_) {
    offered_known_ = true;
    // Without a lister nothing is installed beyond the store's own entries, and the store is
    // not asked for anything more. The store's names are read once here (or taken from the
    // caller that just read them), so that a store that cannot read them tells it once.
    if (GetDictionaryLister() != nullptr && !Installed().dictionaries.empty()) {
      std::vector<std::pair<std::string, std::vector<std::string>>> stored;
      for (std::string name : stored_names != nullptr ? *stored_names : ReadLanguages()) {
        std::vector<std::string> dictionaries = ReadDictionaries(name);
        stored.emplace_back(std::move(name), std::move(dictionaries));
      }
      offered_ = OfferedLanguages(Installed(), stored);
    }
  }
  return offered_;
}

std::string CSpellOptions::LocateDictionary(const std::string& name) {
  if (name.empty()) return {};
  for (const std::string& folder : Installed().folders) {
    std::string path = platform::PathJoin(folder, name);
    if (platform::PathFileExists(path) && !platform::PathIsDirectory(path)) return path;
  }
  return {};
}

bool CSpellOptions::CatalogueEntry::Available() const {
  return std::any_of(dictionaries.begin(), dictionaries.end(),
                     [](const auto& dictionary) { return !dictionary.second.empty(); });
}

CSpellOptions::CatalogueEntry CSpellOptions::CatalogueEntryOf(const std::string& language) {
  CatalogueEntry entry;
  entry.name = language;
  const std::vector<OfferedLanguage>& offered = Offered();
  entry.stored = std::none_of(offered.begin(), offered.end(),
                              [&language](const auto& other) { return other.name == language; });
  for (std::string& name : GetDictionaries(language)) {
    std::string path = LocateDictionary(name);
    entry.dictionaries.emplace_back(std::move(name), std::move(path));
  }
  return entry;
}

std::vector<CSpellOptions::CatalogueEntry> CSpellOptions::Catalogue() {
  std::vector<CatalogueEntry> entries;
  for (const std::string& language : GetLanguages()) entries.push_back(CatalogueEntryOf(language));
  return entries;
}

std::string CSpellOptions::FindLanguage(std::string_view text) {
  if (text.empty()) return {};
  const std::vector<std::string> languages = GetLanguages();
  for (const std::string& language : languages) {
    if (language == text) return language;
  }
  for (const std::string& language : languages) {
    if (platform::AnsiEqualNoCase(language, text)) return language;
  }
  // By code: the language whose first dictionary is that code, else, for a bare language
  // ("fr"), the one of its own country (fr_FR), else the first of that language with a
  // country.
  std::string home_country;
  std::string by_language;
  for (const std::string& language : languages) {
    const std::vector<std::string> dictionaries = GetDictionaries(language);
    if (dictionaries.empty()) continue;
    const std::string code = DictionaryCode(dictionaries.front());
    if (platform::AnsiEqualNoCase(code, text)) return language;
    const std::size_t underscore = code.find('_');
    if (underscore == std::string::npos ||
        !platform::AnsiEqualNoCase(std::string_view(code).substr(0, underscore), text)) {
      continue;
    }
    if (home_country.empty() &&
        platform::AnsiEqualNoCase(std::string_view(code).substr(underscore + 1), text)) {
      home_country = language;
    }
    if (by_language.empty()) by_language = language;
  }
  return !home_country.empty() ? home_country : by_language;
}

bool CSpellOptions::KeepUninstalledLanguage(const std::string& language) {
  // Only a name this catalogue gives an installed dictionary, and only where one can be
  // listed at all: anything else is a stored language no longer on offer, passed over.
  if (GetDictionaryLister() == nullptr) return false;
  const std::string code = CodeOfDisplayName(language);
  if (code.empty()) return false;
  Offered();
  offered_.push_back({language, code, {code + ".multi"}});
  return true;
}

const std::string& CSpellOptions::LanguageToSave() const {
  if (!override_language_.empty() && Language == override_language_) return loaded_language_;
  return Language;
}

void CSpellOptions::ChooseLanguageFromLocale() {
  const resources::LangId wanted = resources::GetUserDefaultLangID();
  constexpr resources::LangId kPrimaryMask = 0x3FF;
  constexpr resources::LangId kEnglish = 0x09;
  if ((wanted & kPrimaryMask) == kEnglish) return;  // the system's own resources are English
  std::string same_language;
  for (const std::string& language : GetLanguages()) {
    const std::optional<resources::ResourceLibraryEntry> entry =
        resources::ParseResourceLibraryEntry(GetResourceLibrary(language));
    if (!entry || entry->language_id == 0) continue;
    if (entry->language_id == wanted) {
      SetLanguage(language);
      return;
    }
    if (same_language.empty() && (entry->language_id & kPrimaryMask) == (wanted & kPrimaryMask)) {
      same_language = language;
    }
  }
  if (!same_language.empty()) SetLanguage(same_language);
}

void CSpellOptions::LoadUserSource(COptionsSource& source) {
  LoadSource(source);
  if (!source_had_language_) ChooseLanguageFromLocale();
  ApplyLanguageOverride();
}

void CSpellOptions::ApplyLanguageOverride() {
  const std::optional<std::string> wanted =
      platform::GetEnvironmentVariable(kLanguageOverrideVariable);
  if (!wanted || wanted->empty()) return;
  const std::string language = FindLanguage(platform::Utf8ToAnsi(*wanted));
  if (language.empty()) return;
  loaded_language_ = Language;
  override_language_ = language;
  SetLanguage(language);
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
  // 1. Language: only a name on offer is taken. No language is ever named by the empty string
  // (what `Save` writes for a user who has none), so that one is not looked for: asking for the
  // catalogue would tell a machine without languages as an error at every session after the
  // first `Save`, and at none before it.
  std::optional<std::string> language = source.ReadLanguage();
  source_had_language_ = language.has_value();
  if (language && !language->empty()) {
    if (Contains(GetLanguages(), *language) || KeepUninstalledLanguage(*language)) {
      SetLanguage(std::move(*language));
    }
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
