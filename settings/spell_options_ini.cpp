#include "settings/spell_options_ini.h"

#include <array>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "settings/settings_store_choice.h"

namespace scrivla::settings {
namespace {

constexpr std::string_view kOptionsSection = "Spell_Check_Options";
constexpr std::string_view kCustomDicsSection = "CustomDics";
constexpr std::string_view kOnlineDicsSection = "OnlineDics";
constexpr std::string_view kLanguagesSection = "Languages";
constexpr std::string_view kResDllSection = "ResDLL";
// Beside the per-user file while a change of several entries is put together.
constexpr std::string_view kStagingSuffix = ".saving";

// The order in which this store reads and writes the checking options.
constexpr std::array<CheckingOption, 8> kIniOptionOrder = {
    CheckingOption::IgnoreUpperCase,
    CheckingOption::IgnoreMixedCase,
    CheckingOption::IgnoreWordsWithNumbers,
    CheckingOption::CaseSensitive,
    CheckingOption::IgnoreURLs,
    CheckingOption::IgnoreMarkups,
    CheckingOption::IgnoreUnderscore,
    CheckingOption::SuggestMode,
};

bool Missing(platform::Status status) {
  return status == platform::ERROR_FILE_NOT_FOUND || status == platform::ERROR_PATH_NOT_FOUND;
}

}  // namespace

// One file's part of the store, read for the record's four groups.
class CSpellOptionsINI::Source final : public COptionsSource {
 public:
  Source(CSpellOptionsINI& store, const CIni& file) : store_(store), file_(file) {}

  std::optional<std::string> ReadLanguage() override { return NonEmpty("Language"); }
  std::optional<std::int32_t> ReadOption(CheckingOption option) override {
    // The field's current value is the default, so an absent or empty key leaves it as it is.
    if (option == CheckingOption::SuggestMode) {
      return file_.GetInt(kOptionsSection, OptionKey(option), store_.SuggestMode, 10);
    }
    return file_.GetBool(kOptionsSection, OptionKey(option), store_.OptionField(option));
  }
  std::span<const CheckingOption> OptionOrder() const override { return kIniOptionOrder; }
  std::vector<std::string> ReadActiveList() override {
    return file_.GetArray(kOptionsSection, "selectedCustom", ';', true);
  }
  std::vector<std::pair<std::string, std::string>> ReadCustomDics() override {
    std::vector<std::pair<std::string, std::string>> dictionaries;
    for (std::string& name : file_.GetKeyNames(kCustomDicsSection)) {
      std::string path = file_.GetString(kCustomDicsSection, name);
      dictionaries.emplace_back(std::move(name), std::move(path));
    }
    return dictionaries;
  }
  std::optional<std::string> ReadOnlineDic() override { return NonEmpty("OnlineDic"); }

 private:
  std::optional<std::string> NonEmpty(std::string_view key) const {
    std::string value = file_.GetString(kOptionsSection, key);
    if (value.empty()) return std::nullopt;
    return value;
  }

  CSpellOptionsINI& store_;
  const CIni& file_;
};

CSpellOptionsINI::CSpellOptionsINI()
    : default_ini_(platform::PathJoin(GetInstallFolder(), kDefaultIniFile)),
      user_ini_(platform::PathJoin(GetUserFolder(), kUserIniFile)) {}

CSpellOptionsINI::~CSpellOptionsINI() = default;

void CSpellOptionsINI::LoadDefaults() {
  platform::ProfileSnapshot snapshot;  // the file is read once for all the values asked for
  Source machine(*this, default_ini_);
  LoadSource(machine);
}

void CSpellOptionsINI::Load() {
  // Both files are read and parsed once each for the whole load, and the load sees one
  // version of each; a change made by another process meanwhile is seen by the next load.
  platform::ProfileSnapshot snapshot;
  LoadDefaults();

  const std::string& path = user_ini_.GetPathName();
  if (!path.empty()) {
    const platform::Status status = snapshot.Take(path);
    if (status != platform::ERROR_SUCCESS && !Missing(status)) {
      // It is there but cannot be read: the machine's values stay, and the user's file is
      // left alone so that their settings are not replaced by these.
      user_unreadable_ = true;
      ReportUnreadableUserSettings(path, status);
      ApplyLanguageOverride();
      return;
    }
    ForgetUnreadableUserSettings(path);
  }
  user_unreadable_ = false;
  Source user(*this, user_ini_);
  LoadUserSource(user);
}

void CSpellOptionsINI::Save() {
  WriteUserFileAtomically([this](const CIni& file) {
    for (CheckingOption option : kIniOptionOrder) {
      if (option == CheckingOption::SuggestMode) {
        file.WriteInt(kOptionsSection, OptionKey(option), SuggestMode, 10);
      } else {
        file.WriteBool(kOptionsSection, OptionKey(option), OptionField(option));
      }
    }
    file.WriteString(kOptionsSection, "Language", LanguageToSave());
    file.WriteString(kOptionsSection, "OnlineDic", GetOnlineDic());
    file.DeleteSection(kCustomDicsSection);
    file.WriteArray(kOptionsSection, "selectedCustom", selectedCustom, ';');
    for (const auto& [name, path] : CustomDics) file.WriteString(kCustomDicsSection, name, path);
  });
}

std::vector<std::string> CSpellOptionsINI::ReadDictionaries(std::string language) {
  if (language.empty()) return {};
  return default_ini_.GetArray(kLanguagesSection, language, ';', true);
}

std::vector<std::string> CSpellOptionsINI::ReadLanguages() {
  return default_ini_.GetKeyNames(kLanguagesSection);
}

std::string CSpellOptionsINI::ReadOnlineDicURL(std::string name) {
  if (name.empty()) return {};
  return user_ini_.GetString(kOnlineDicsSection, name);
}

bool CSpellOptionsINI::DeleteOnlineDic(std::string name) {
  if (user_unreadable_) return false;
  return user_ini_.DeleteKey(kOnlineDicsSection, name);
}

bool CSpellOptionsINI::WriteOnlineDic(std::string name, std::string url) {
  if (user_unreadable_) return false;
  return user_ini_.WriteString(kOnlineDicsSection, name, url);
}

std::vector<std::string> CSpellOptionsINI::GetOnlineDicNames() {
  std::vector<std::string> names = user_ini_.GetKeyNames(kOnlineDicsSection);
  if (!names.empty()) return names;
  names = default_ini_.GetKeyNames(kOnlineDicsSection);
  if (names.empty()) return names;
  // The seed lands in one piece, so that an interrupted copy never leaves a partial list that
  // would stop the rest from ever being copied.
  WriteUserFileAtomically([this, &names](const CIni& file) {
    for (const std::string& name : names) {
      file.WriteString(kOnlineDicsSection, name, default_ini_.GetString(kOnlineDicsSection, name));
    }
  });
  return names;
}

std::string CSpellOptionsINI::GetResourceLibrary(std::string language) {
  return default_ini_.GetString(kResDllSection, language);
}

bool CSpellOptionsINI::WriteUserFileAtomically(
    const std::function<void(const CIni& file)>& writes) {
  if (user_unreadable_ || user_ini_.GetPathName().empty()) return false;
  const std::string path = platform::NativePath(user_ini_.GetPathName());
  // Held across the copy, the writes and the replacement: another process's change to the
  // file waits, and is neither lost nor overwritten.
  platform::FileLock lock(path);
  if (!lock.Held()) return false;

  std::string before;
  platform::Status status = platform::ERROR_SUCCESS;
  const bool existed = platform::ReadWholeFile(path, before, &status);
  if (!existed && status != platform::ERROR_FILE_NOT_FOUND) return false;

  const std::string staging = path + std::string(kStagingSuffix);
  platform::DeleteFile(staging);  // left by an earlier run that stopped halfway, if any
  bool done = true;
  if (existed && !platform::WriteFileAtomically(staging, before)) {
    done = false;
  } else {
    writes(CIni(staging));
    std::string after;
    if (platform::ReadWholeFile(staging, after) && (!existed || after != before)) {
      done = platform::WriteFileAtomically(path, after, nullptr,
                                           platform::AtomicLinks::FollowOwnLinks);
    }
  }
  platform::ProfileSnapshot::Replaced(path);  // a load in progress reads what is there now
  platform::DeleteFile(staging);
  platform::DeleteFile(staging + ".lock");
  return done;
}

}  // namespace scrivla::settings
