#include "settings/spell_options_registry.h"

#include <array>
#include <cstdio>

#include "platform/modal.h"
#include "resources/string_tokenizer.h"
#include "settings/settings_store_choice.h"

namespace scrivla::settings {
namespace {

using platform::RegKey;
using platform::RootKey;
using platform::Status;

constexpr std::uint32_t kReadAccess = platform::KEY_READ;
constexpr std::uint32_t kWriteAccess = platform::KEY_READ | platform::KEY_SET_VALUE;
// Value names are enumerated into a buffer of this many characters, the NUL included: a longer
// name ends the enumeration with an error.
constexpr std::uint32_t kNameBufferSize = 128;
constexpr std::size_t kPlacementSize = sizeof(WindowPlacement);

constexpr std::string_view kCustomDicsKey = "SOFTWARE\\Tallowmere co\\Scrivla\\CustomDics";
constexpr std::string_view kOnlineDicsKey = "SOFTWARE\\Tallowmere co\\Scrivla\\OnlineDics";
constexpr std::string_view kLanguagesKey = "SOFTWARE\\Tallowmere co\\Scrivla\\Languages";
constexpr std::string_view kResDllKey = "SOFTWARE\\Tallowmere co\\Scrivla\\ResDLL";
constexpr std::string_view kPlacementValue = "validator_wp";

// The order in which `Save` writes the checking options.
constexpr std::array<CheckingOption, 8> kSaveOrder = {
    CheckingOption::IgnoreUpperCase,
    CheckingOption::IgnoreMixedCase,
    CheckingOption::IgnoreWordsWithNumbers,
    CheckingOption::CaseSensitive,
    CheckingOption::IgnoreURLs,
    CheckingOption::IgnoreMarkups,
    CheckingOption::IgnoreUnderscore,
    CheckingOption::SuggestMode,
};

RegKey Root(RootKey root) { return RegKey::Root(root); }

// The system's own text for a registry error, in a box without an owner.
void ShowSystemError(Status status) {
  platform::MessageBox(platform::kNoWindow, platform::FormatSystemMessage(status), kMessageCaption,
                       platform::MB_OK | platform::MB_ICONERROR);
}

void ShowOwnedError(std::string_view text) {
  platform::MessageBox(platform::ActiveWindow(), text, kMessageCaption,
                       platform::MB_OK | platform::MB_ICONERROR);
}

Status OpenForReading(RootKey root, std::string_view path, RegKey& key) {
  return platform::RegOpenKey(Root(root), path, kReadAccess, key);
}

// Opens the key for reading; a key that cannot be opened is told with the system error box.
bool OpenOrTell(RootKey root, std::string_view path, RegKey& key) {
  const Status status = OpenForReading(root, path, key);
  if (status == platform::ERROR_SUCCESS) return true;
  ShowSystemError(status);
  return false;
}

// A damaged hive has been told to the user by the registry itself, once; every later refusal
// of a change to it carries this status and is not told again.
bool AlreadyTold(Status status) { return status == platform::ERROR_REGISTRY_CORRUPT; }

// The names of the key's REG_SZ values with a non-empty name, in the key's order. An error
// other than the normal end shows the system error box and ends the list there.
std::vector<std::string> StringValueNames(const RegKey& key) {
  std::vector<std::string> names;
  for (std::uint32_t index = 0;; ++index) {
    char name[kNameBufferSize];
    std::uint32_t length = kNameBufferSize;
    std::uint32_t type = platform::REG_NONE;
    const Status status =
        platform::RegEnumValue(key, index, name, &length, &type, nullptr, nullptr);
    if (status == platform::ERROR_NO_MORE_ITEMS) break;
    if (status != platform::ERROR_SUCCESS) {
      ShowSystemError(status);
      break;
    }
    if (type == platform::REG_SZ && length > 0) names.emplace_back(name, length);
  }
  return names;
}

std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> names;
  resources::CStringTokenizer tokenizer(text, ";");
  std::string name;
  while (tokenizer.NextToken(name)) names.push_back(name);
  return names;
}

// Building ".reg" text for the changes that must land in one piece. Strings go in as hex(1)
// bytes with their NUL, so that no text can break the format; the hive keeps its own canonical
// form when it writes the file.
bool StorableName(std::string_view name) {
  return name.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

std::string QuotedName(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string HexBytes(std::string_view bytes) {
  std::string out;
  char digits[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(bytes[i]));
    if (i > 0) out.push_back(',');
    out.append(digits, 2);
  }
  return out;
}

class CRegText {
 public:
  CRegText() : text_("Windows Registry Editor Version 5.00\r\n") {}

  void Key(std::string_view path) {
    text_ += "\r\n[HKEY_CURRENT_USER\\" + std::string(path) + "]\r\n";
  }
  void DeleteKey(std::string_view path) {
    text_ += "\r\n[-HKEY_CURRENT_USER\\" + std::string(path) + "]\r\n";
  }
  void Dword(std::string_view name, std::uint32_t value) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(value));
    text_ += QuotedName(name) + "=dword:" + digits + "\r\n";
  }
  // A named string; a name that the registry could not hold is left out, as a single write of
  // it would have been refused.
  void String(std::string_view name, std::string_view value) {
    if (!StorableName(name)) return;
    Data(QuotedName(name), value);
  }
  void DefaultString(std::string_view value) { Data("@", value); }

  const std::string& text() const { return text_; }

 private:
  void Data(const std::string& name, std::string_view value) {
    std::string bytes(value);
    bytes.push_back('\0');
    text_ += name + "=hex(1):" + HexBytes(bytes) + "\r\n";
  }
  std::string text_;
};

}  // namespace

// One root's part of the store, read for the record's four groups.
class CSpellOptionsRegistry::Source final : public COptionsSource {
 public:
  explicit Source(RootKey root) : root_(root) {}

  std::optional<std::string> ReadLanguage() override { return ReadProductString("Language"); }
  std::optional<std::int32_t> ReadOption(CheckingOption option) override {
    RegKey key;
    if (!Open(kProductKey, key)) return std::nullopt;
    const std::optional<std::uint32_t> value = QueryDword(key, OptionKey(option));
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(*value);
  }
  std::vector<std::string> ReadActiveList() override {
    RegKey key;
    if (!Open(kCustomDicsKey, key)) return {};
    const std::optional<std::string> list = QueryString(key, "");
    if (!list) return {};
    return SplitList(*list);
  }
  std::vector<std::pair<std::string, std::string>> ReadCustomDics() override {
    RegKey key;
    if (!Open(kCustomDicsKey, key)) return {};
    std::vector<std::pair<std::string, std::string>> dictionaries;
    for (std::string& name : StringValueNames(key)) {
      std::optional<std::string> path = QueryString(key, name);
      if (path) dictionaries.emplace_back(std::move(name), std::move(*path));
    }
    return dictionaries;
  }
  std::optional<std::string> ReadOnlineDic() override { return ReadProductString("OnlineDic"); }

 private:
  bool Open(std::string_view path, RegKey& key) const {
    return OpenForReading(root_, path, key) == platform::ERROR_SUCCESS;
  }
  std::optional<std::string> ReadProductString(std::string_view name) const {
    RegKey key;
    if (!Open(kProductKey, key)) return std::nullopt;
    return QueryString(key, name);
  }

  RootKey root_;
};

CSpellOptionsRegistry::CSpellOptionsRegistry() = default;

CSpellOptionsRegistry::~CSpellOptionsRegistry() {
  if (PlacementChanged()) SavePlacement();
}

void CSpellOptionsRegistry::SavePlacement() {
  if (user_unreadable_) return;
  const bool write = rem_validator_wp != 0 && validator_wp.length > 0;
  RegKey key;
  Status status;
  if (write) {
    status = platform::RegCreateKey(Root(RootKey::CurrentUser), kProductKey, kWriteAccess, key);
  } else {
    // Nothing to write: a user without a key of their own gets none made just to delete a
    // value from it.
    status = platform::RegOpenKey(Root(RootKey::CurrentUser), kProductKey, kWriteAccess, key);
    if (status == platform::ERROR_FILE_NOT_FOUND) {
      PlacementStored();
      return;
    }
  }
  if (status != platform::ERROR_SUCCESS) {
    if (!AlreadyTold(status)) ShowOwnedError(kSavePlacementFailed);
    return;
  }
  if (write) {
    const std::string bytes = EncodePlacement(validator_wp);
    status = platform::RegSetValue(key, kPlacementValue, platform::REG_BINARY, bytes.data(),
                                   static_cast<std::uint32_t>(bytes.size()));
  } else {
    status = platform::RegDeleteValue(key, kPlacementValue);
    if (status == platform::ERROR_FILE_NOT_FOUND) status = platform::ERROR_SUCCESS;
  }
  if (status == platform::ERROR_SUCCESS) PlacementStored();
}

void CSpellOptionsRegistry::LoadDefaults() {
  platform::RegistrySnapshot snapshot;  // the hive is looked at once for all the values
  Source machine(RootKey::LocalMachine);
  LoadSource(machine);
  validator_wp = WindowPlacement{};
  PlacementStored();
}

void CSpellOptionsRegistry::Load() {
  // Each hive is looked at once for the whole load, and the load sees one version of each; a
  // change made by another process meanwhile is seen by the next load.
  platform::RegistrySnapshot snapshot;
  LoadDefaults();

  const std::string hive = platform::HivePath(RootKey::CurrentUser);
  RegKey key;
  const Status status = OpenForReading(RootKey::CurrentUser, kProductKey, key);
  if (status != platform::ERROR_SUCCESS && status != platform::ERROR_FILE_NOT_FOUND) {
    // The hive itself cannot be read: keep what the machine gave, and leave the user's file
    // alone, so that their settings are not replaced by these.
    user_unreadable_ = true;
    ReportUnreadableUserSettings(hive, status);
    ApplyLanguageOverride();
    return;
  }
  user_unreadable_ = false;
  ForgetUnreadableUserSettings(hive);

  Source user(RootKey::CurrentUser);
  LoadUserSource(user);

  if (OpenForReading(RootKey::CurrentUser, kProductKey, key) != platform::ERROR_SUCCESS) {
    PlacementStored();
    return;  // the placement stays zero
  }
  if (const std::optional<std::uint32_t> remember = QueryDword(key, "rem_validator_wp")) {
    rem_validator_wp = *remember != 0 ? 1 : 0;
  }
  if (rem_validator_wp != 0) {
    char bytes[kPlacementSize];
    std::uint32_t type = platform::REG_NONE;
    std::uint32_t size = kPlacementSize;
    const Status read = platform::RegQueryValue(key, kPlacementValue, &type, bytes, &size);
    // Only a whole record is a placement: a shorter value would put the dialog at whatever
    // its missing fields happened to hold.
    if (read == platform::ERROR_SUCCESS && type == platform::REG_BINARY && size == kPlacementSize) {
      validator_wp = DecodePlacement(std::string_view(bytes, kPlacementSize));
    } else {
      validator_wp = WindowPlacement{};
    }
  }
  PlacementStored();
}

void CSpellOptionsRegistry::Save() {
  if (user_unreadable_) return;  // told at Load; the user's file is not replaced by defaults
  RegKey key;
  const Status status =
      platform::RegCreateKey(Root(RootKey::CurrentUser), kProductKey, kWriteAccess, key);
  if (status != platform::ERROR_SUCCESS) {
    if (!AlreadyTold(status)) ShowOwnedError(kSaveSettingsFailed);
    return;
  }
  key.Close();

  // Values and custom dictionaries go in as one change of the hive: a crash or a full disk
  // leaves either the old settings whole or the new ones, never a key without its
  // dictionaries.
  CRegText text;
  text.Key(kProductKey);
  for (CheckingOption option : kSaveOrder) {
    std::int32_t value = OptionField(option);
    if (option != CheckingOption::SuggestMode) value = value != 0 ? 1 : 0;
    text.Dword(OptionKey(option), static_cast<std::uint32_t>(value));
  }
  text.String("Language", LanguageToSave());
  text.String("OnlineDic", GetOnlineDic());
  text.Dword("rem_validator_wp", rem_validator_wp != 0 ? 1 : 0);

  text.DeleteKey(kCustomDicsKey);
  text.Key(kCustomDicsKey);
  std::string active;
  for (const std::string& name : selectedCustom) active += name + ";";
  text.DefaultString(active);
  for (const auto& [name, path] : CustomDics) {
    if (!name.empty()) text.String(name, path);
  }

  const Status imported = platform::ImportHive(RootKey::CurrentUser, text.text());
  if (imported != platform::ERROR_SUCCESS && !AlreadyTold(imported)) ShowSystemError(imported);
}

std::vector<std::string> CSpellOptionsRegistry::ReadDictionaries(std::string language) {
  if (language.empty()) return {};
  RegKey key;
  if (!OpenOrTell(RootKey::LocalMachine, kLanguagesKey, key)) return {};
  const std::optional<std::string> list = QueryString(key, language);
  if (!list) return {};
  return SplitList(*list);
}

std::vector<std::string> CSpellOptionsRegistry::ReadLanguages() {
  RegKey key;
  if (!OpenOrTell(RootKey::LocalMachine, kLanguagesKey, key)) return {};
  return StringValueNames(key);
}

std::string CSpellOptionsRegistry::ReadOnlineDicURL(std::string name) {
  if (name.empty()) return {};
  RegKey key;
  if (!OpenOrTell(RootKey::CurrentUser, kOnlineDicsKey, key)) return {};
  return QueryString(key, name).value_or(std::string());
}

bool CSpellOptionsRegistry::DeleteOnlineDic(std::string name) {
  // The empty name would be the key's default value, which is no dictionary.
  if (name.empty() || user_unreadable_) return false;
  RegKey key;
  if (platform::RegOpenKey(Root(RootKey::CurrentUser), kOnlineDicsKey, kWriteAccess, key) !=
      platform::ERROR_SUCCESS) {
    return false;
  }
  return platform::RegDeleteValue(key, name) == platform::ERROR_SUCCESS;
}

bool CSpellOptionsRegistry::WriteOnlineDic(std::string name, std::string url) {
  if (name.empty() || user_unreadable_) return false;
  RegKey key;
  if (platform::RegCreateKey(Root(RootKey::CurrentUser), kOnlineDicsKey, kWriteAccess, key) !=
      platform::ERROR_SUCCESS) {
    return false;
  }
  url.push_back('\0');
  return platform::RegSetValue(key, name, platform::REG_SZ, url.data(),
                               static_cast<std::uint32_t>(url.size())) == platform::ERROR_SUCCESS;
}

std::vector<std::string> CSpellOptionsRegistry::GetOnlineDicNames() {
  RegKey user;
  if (OpenForReading(RootKey::CurrentUser, kOnlineDicsKey, user) == platform::ERROR_SUCCESS) {
    std::vector<std::string> names = StringValueNames(user);
    if (!names.empty()) return names;
  }

  RegKey machine;
  if (OpenForReading(RootKey::LocalMachine, kOnlineDicsKey, machine) != platform::ERROR_SUCCESS) {
    return {};
  }
  std::vector<std::string> names = StringValueNames(machine);
  if (names.empty() || user_unreadable_) return names;

  // The seed lands in one change, so that an interrupted copy never leaves a partial list
  // that would stop the rest from ever being copied.
  CRegText text;
  text.Key(kOnlineDicsKey);
  for (const std::string& name : names) {
    text.String(name, QueryString(machine, name).value_or(std::string()));
  }
  platform::ImportHive(RootKey::CurrentUser, text.text());  // no message either way
  return names;
}

std::string CSpellOptionsRegistry::GetResourceLibrary(std::string language) {
  RegKey key;
  if (OpenForReading(RootKey::LocalMachine, kResDllKey, key) != platform::ERROR_SUCCESS) return {};
  return QueryString(key, language).value_or(std::string());
}

std::optional<std::uint32_t> CSpellOptionsRegistry::QueryDword(const RegKey& key,
                                                               std::string_view name) {
  unsigned char bytes[4];
  std::uint32_t type = platform::REG_NONE;
  std::uint32_t size = sizeof bytes;
  const Status status = platform::RegQueryValue(key, name, &type, bytes, &size);
  if (status != platform::ERROR_SUCCESS || type != platform::REG_DWORD || size != 4) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::optional<std::string> CSpellOptionsRegistry::QueryString(const RegKey& key,
                                                              std::string_view name) {
  const auto is_string = [](std::uint32_t type) {
    return type == platform::REG_SZ || type == platform::REG_EXPAND_SZ;
  };
  // The size first, then the data; a value that grew in between is asked for again.
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::uint32_t type = platform::REG_NONE;
    std::uint32_t size = 0;
    if (platform::RegQueryValue(key, name, &type, nullptr, &size) != platform::ERROR_SUCCESS ||
        !is_string(type)) {
      return std::nullopt;
    }
    if (size == 0) return std::string();
    std::string data(size, '\0');
    const Status status = platform::RegQueryValue(key, name, &type, data.data(), &size);
    if (status == platform::ERROR_MORE_DATA) continue;
    if (status != platform::ERROR_SUCCESS || !is_string(type)) return std::nullopt;
    data.resize(size);
    if (data.empty()) return std::string();
    if (data.back() != '\0') return std::nullopt;
    data.resize(data.find('\0'));
    return data;
  }
  return std::nullopt;
}

std::string CSpellOptionsRegistry::EncodePlacement(const WindowPlacement& placement) {
  const std::uint32_t fields[11] = {
      placement.length,
      placement.flags,
      placement.show_cmd,
      static_cast<std::uint32_t>(placement.min_x),
      static_cast<std::uint32_t>(placement.min_y),
      static_cast<std::uint32_t>(placement.max_x),
      static_cast<std::uint32_t>(placement.max_y),
      static_cast<std::uint32_t>(placement.normal_left),
      static_cast<std::uint32_t>(placement.normal_top),
      static_cast<std::uint32_t>(placement.normal_right),
      static_cast<std::uint32_t>(placement.normal_bottom),
  };
  std::string bytes;
  bytes.reserve(kPlacementSize);
  for (std::uint32_t field : fields) {
    for (int shift = 0; shift < 32; shift += 8) {
      bytes.push_back(static_cast<char>((field >> shift) & 0xFF));
    }
  }
  return bytes;
}

WindowPlacement CSpellOptionsRegistry::DecodePlacement(std::string_view bytes) {
  WindowPlacement placement;
  if (bytes.size() < kPlacementSize) return placement;
  const auto field = [&bytes](int index) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
      value = value << 8 | static_cast<unsigned char>(bytes[index * 4 + i]);
    }
    return value;
  };
  const auto signed_field = [&field](int index) { return static_cast<std::int32_t>(field(index)); };
  placement.length = field(0);
  placement.flags = field(1);
  placement.show_cmd = field(2);
  placement.min_x = signed_field(3);
  placement.min_y = signed_field(4);
  placement.max_x = signed_field(5);
  placement.max_y = signed_field(6);
  placement.normal_left = signed_field(7);
  placement.normal_top = signed_field(8);
  placement.normal_right = signed_field(9);
  placement.normal_bottom = signed_field(10);
  return placement;
}

}  // namespace scrivla::settings
