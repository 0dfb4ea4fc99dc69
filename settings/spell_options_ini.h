#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini.h"
#include "settings/spell_options.h"

namespace scrivla::settings {

inline constexpr std::string_view kDefaultIniFile = "default.ini";
inline constexpr std::string_view kUserIniFile = "user.ini";

// The settings store over two INI files: the machine-wide file (by default "default.ini" in the
// install folder), only read, and the per-user file (by default "user.ini" in the per-user
// folder), read and written. Sections:
//   Spell_Check_Options  the checking options ("1"/"0"; SuggestMode in decimal), Language,
//                        OnlineDic, rem_validator_wp ("1"/"0"), selectedCustom (the active
//                        list joined by ";"), validator_wp (the placement: its eleven fields
//                        in decimal, separated by ",")
//   CustomDics           name = path, rewritten whole by `Save`
//   OnlineDics           name = URL, written at once by the online-dictionary operations
//   Languages, ResDLL    machine-wide only: name = dictionary names (";"), name = entry
// The store shows one message only: a per-user file that exists but cannot be read is told
// once at `Load`, and nothing is written to it afterwards, so the user's settings are never
// replaced by defaults. Every other failure passes silently, reads giving their defaults.
class CSpellOptionsINI final : public CSpellOptions {
 public:
  CSpellOptionsINI();
  // `SavePlacement` when the placement or its flag changed since they were read or written
  // last; nothing else.
  ~CSpellOptionsINI() override;

  // The two files; the store choice replaces their paths before `Load`.
  CIni& GetDefaultIni() { return default_ini_; }
  CIni& GetUserIni() { return user_ini_; }

  void LoadDefaults() override;
  void Load() override;
  // "Spell_Check_Options" and a rewritten "CustomDics" of the per-user file, in one atomic
  // replacement of the file.
  void Save() override;
  // "validator_wp" of "Spell_Check_Options" when the placement is to be remembered and known,
  // else its removal; in one atomic replacement of the file.
  void SavePlacement() override;
  bool DeleteOnlineDic(std::string name) override;
  bool WriteOnlineDic(std::string name, std::string url) override;
  // The per-user names; when there are none, the machine-wide entries are copied into the
  // per-user file (in one atomic replacement) and their names returned.
  std::vector<std::string> GetOnlineDicNames() override;
  std::string GetResourceLibrary(std::string language) override;

 protected:
  std::vector<std::string> ReadDictionaries(std::string language) override;
  std::vector<std::string> ReadLanguages() override;
  std::string ReadOnlineDicURL(std::string name) override;

 private:
  class Source;

  // Runs `writes` on a copy of the per-user file and puts the result in place with one atomic
  // replacement, all under the file's lock; false when the file could not be read or written
  // (it then stays as it was).
  bool WriteUserFileAtomically(const std::function<void(const CIni& file)>& writes);

  CIni default_ini_;
  CIni user_ini_;
  // True once `Load` found the per-user file unreadable: nothing is written to it afterwards.
  bool user_unreadable_ = false;
};

}  // namespace scrivla::settings
