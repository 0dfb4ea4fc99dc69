#include "settings/spell_options_ini.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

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

constexpr std::string_view kRememberKey = "rem_validator_wp";
constexpr std::string_view kPlacementKey = "validator_wp";

// The placement as the file keeps it: its eleven fields in decimal, in order, separated by
// commas.
std::string PlacementText(const WindowPlacement& placement) {
  const std::int64_t fields[] = {
      placement.length,     placement.flags,        placement.show_cmd,     placement.min_x,
      placement.min_y,      placement.max_x,        placement.max_y,        placement.normal_left,
      placement.normal_top, placement.normal_right, placement.normal_bottom};
  std::string text;
  for (std::int64_t field : fields) {
    if (!text.empty()) text += ',';
    text += std::to_string(field);
  }
  return text;
}

// Only a whole record of the stored form counts (a length of 44 and eleven numbers, blanks
// allowed around them); anything else is no placement.
std::optional<WindowPlacement> PlacementFromText(std::string_view text) {
  std::int64_t fields[11] = {};
  std::size_t count = 0;
  while (true) {
    std::size_t comma = text.find(',');
    std::string_view part = text.substr(0, comma);
    while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
    while (!part.empty() && (part.back() == ' ' || part.back() == '\t')) part.remove_suffix(1);
    if (count == 11 || part.empty()) return std::nullopt;
    const char* end = part.data() + part.size();
    auto [at, error] = std::from_chars(part.data(), end, fields[count]);
    if (error != std::errc() || at != end) return std::nullopt;
    ++count;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (count != 11 || fields[0] != sizeof(WindowPlacement)) return std::nullopt;
  for (std::size_t i = 1; i < 3; ++i) {
    if (fields[i] < 0 || fields[i] > UINT32_MAX) return std::nullopt;
  }
  for (std::size_t i = 3; i < 11; ++i) {
    if (fields[i] < INT32_MIN || fields[i] > INT32_MAX) return std::nullopt;
  }
  WindowPlacement placement;
  placement.length = static_cast<std::uint32_t>(fields[0]);
  placement.flags = static_cast<std::uint32_t>(fields[1]);
  placement.show_cmd = static_cast<std::uint32_t>(fields[2]);
  std::int32_t* points[] = {&placement.min_x,        &placement.min_y,        &placement.max_x,
                            &placement.max_y,        &placement.normal_left,  &placement.normal_top,
                            &placement.normal_right, &placement.normal_bottom};
  for (std::size_t i = 0; i < 8; ++i) *points[i] = static_cast<std::int32_t>(fields[i + 3]);
  return placement;
}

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

CSpellOptionsINI::~CSpellOptionsINI() {
  if (PlacementChanged()) SavePlacement();
}

void CSpellOptionsINI::LoadDefaults() {
  platform::ProfileSnapshot snapshot;  // the file is read once for all the values asked for
  Source machine(*this, default_ini_);
  LoadSource(machine);
  validator_wp = WindowPlacement{};
  PlacementStored();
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
  rem_validator_wp = user_ini_.GetBool(kOptionsSection, kRememberKey, rem_validator_wp);
  if (rem_validator_wp != 0) {
    validator_wp = PlacementFromText(user_ini_.GetString(kOptionsSection, kPlacementKey))
                       .value_or(WindowPlacement{});
  }
  PlacementStored();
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
    file.WriteBool(kOptionsSection, kRememberKey, rem_validator_wp);
    file.DeleteSection(kCustomDicsSection);
    file.WriteArray(kOptionsSection, "selectedCustom", selectedCustom, ';');
    for (const auto& [name, path] : CustomDics) file.WriteString(kCustomDicsSection, name, path);
  });
}

void CSpellOptionsINI::SavePlacement() {
  const bool write = rem_validator_wp != 0 && validator_wp.length > 0;
  const bool done = WriteUserFileAtomically([this, write](const CIni& file) {
    if (write) {
      file.WriteString(kOptionsSection, kPlacementKey, PlacementText(validator_wp));
    } else {
      file.DeleteKey(kOptionsSection, kPlacementKey);
    }
  });
  if (done) PlacementStored();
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
