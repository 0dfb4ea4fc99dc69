#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/registry.h"
#include "settings/spell_options.h"

namespace scrivla::settings {

// The product's key, the same path under the local machine (machine-wide source, only read)
// and under the current user (per-user source, read and written).
inline constexpr std::string_view kProductKey = "SOFTWARE\\Tallowmere co\\Scrivla";
inline constexpr std::string_view kMessageCaption = "Scrivla";

// The settings store over the registry. Layout below the product's key:
//   values   IgnoreUpperCase ... IgnoreUnderscore, SuggestMode, rem_validator_wp (REG_DWORD),
//            Language, OnlineDic (REG_SZ), validator_wp (REG_BINARY, 44 bytes, per user only),
//            useINI, defaultINI, userINI (read by the store choice only, never written);
//   subkeys  CustomDics (default value: the active list, each name followed by ";"; one REG_SZ
//            per dictionary: name = path), OnlineDics (name = URL), and, machine-wide only,
//            Languages (name = dictionary names separated by ";") and ResDLL (name = entry).
// Failures are told as the store's messages (caption "Scrivla", error icon): the two fixed
// texts below, owned by the active window, and the system's own text for a registry error code
// without an owner. A damaged per-user hive is told by the registry itself, once; the store
// adds nothing to that. A per-user hive that cannot be read at all is told once at `Load`, and
// the store then writes nothing to it (not `Save`, not the placement).
class CSpellOptionsRegistry final : public CSpellOptions {
 public:
  CSpellOptionsRegistry();
  // `SavePlacement` when the placement or its flag changed since they were read or written
  // last, whether or not `Save` ran; nothing else.
  ~CSpellOptionsRegistry() override;

  void LoadDefaults() override;
  void Load() override;
  // The per-user key's values and its "CustomDics" subkey, in one atomic change of the hive.
  void Save() override;
  // The placement ("validator_wp") when it is to be remembered and known, else deletes it.
  void SavePlacement() override;
  bool DeleteOnlineDic(std::string name) override;
  bool WriteOnlineDic(std::string name, std::string url) override;
  // The per-user names; when there are none, the machine-wide entries are copied into the
  // per-user key (in one atomic change) and their names returned.
  std::vector<std::string> GetOnlineDicNames() override;
  std::string GetResourceLibrary(std::string language) override;

  // The read rules of the layout, also used by the store choice. A REG_DWORD counts only with
  // type REG_DWORD and 4 bytes. A string counts only with type REG_SZ or REG_EXPAND_SZ (taken
  // literally, nothing expanded) and data that end with a NUL or are empty; it reads up to its
  // first NUL. Anything else is nullopt, as is a value that cannot be read.
  static std::optional<std::uint32_t> QueryDword(const platform::RegKey& key,
                                                 std::string_view name);
  static std::optional<std::string> QueryString(const platform::RegKey& key, std::string_view name);

  // The placement record as stored: its eleven fields, each 4 bytes little-endian, in order.
  static std::string EncodePlacement(const WindowPlacement& placement);
  static WindowPlacement DecodePlacement(std::string_view bytes);  // needs 44 bytes

 protected:
  std::vector<std::string> ReadDictionaries(std::string language) override;
  std::vector<std::string> ReadLanguages() override;
  std::string ReadOnlineDicURL(std::string name) override;

 private:
  class Source;

  // True once `Load` found the per-user hive unreadable: nothing is written to it afterwards.
  bool user_unreadable_ = false;
};

// The store's two fixed messages.
inline constexpr std::string_view kSaveSettingsFailed =
    "Failed to save settings. (failed to create reg key)";
inline constexpr std::string_view kSavePlacementFailed =
    "Failed to save window placement. (failed to create reg key)";

}  // namespace scrivla::settings
