#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scrivla::settings {

// Where the validator dialog was last placed: the window system's placement record, eleven
// 32-bit fields in this order. `length` is 44 when the record is filled and 0 when no
// placement is known. The registry store keeps it byte for byte, little-endian.
struct WindowPlacement {
  std::uint32_t length = 0;
  std::uint32_t flags = 0;
  std::uint32_t show_cmd = 0;
  std::int32_t min_x = 0;
  std::int32_t min_y = 0;
  std::int32_t max_x = 0;
  std::int32_t max_y = 0;
  std::int32_t normal_left = 0;
  std::int32_t normal_top = 0;
  std::int32_t normal_right = 0;
  std::int32_t normal_bottom = 0;
};
static_assert(sizeof(WindowPlacement) == 44, "the placement record is stored as 44 bytes");

// The checking options that a store reads in its second group, named by their storage keys.
enum class CheckingOption {
  IgnoreUpperCase,
  IgnoreMixedCase,
  IgnoreWordsWithNumbers,
  CaseSensitive,
  IgnoreURLs,
  IgnoreUnderscore,
  IgnoreMarkups,
  SuggestMode,
};

// The storage key of an option ("IgnoreUpperCase", ..., "SuggestMode"); the same in both stores.
std::string_view OptionKey(CheckingOption option);

// One place that settings are read from: the machine-wide or the per-user part of a store.
// Each answer is what that place holds in a usable form; nullopt, or an empty list, when it
// holds nothing usable (absent, of the wrong type, unreadable, its key cannot be opened), so
// that the field keeps its value. The store decides what is readable and shows its own
// messages while reading.
class COptionsSource {
 public:
  virtual ~COptionsSource();

  // Group 1: the stored language name. A present name, even an empty one, makes the record
  // ask `GetLanguages`.
  virtual std::optional<std::string> ReadLanguage() = 0;
  // Group 2: one checking option. A flag's non-zero value loads as 1; `SuggestMode` loads as
  // stored.
  virtual std::optional<std::int32_t> ReadOption(CheckingOption option) = 0;
  // The order of the group-2 reads. The first five are the same for every store
  // (IgnoreUpperCase, IgnoreMixedCase, IgnoreWordsWithNumbers, CaseSensitive, IgnoreURLs);
  // the order of the rest is the store's. The default is the registry store's order.
  virtual std::span<const CheckingOption> OptionOrder() const;
  // Group 3: the stored active list, and the stored collection as name and path pairs in the
  // store's order with the paths as stored (the record resolves them; a repeated name keeps
  // its first path).
  virtual std::vector<std::string> ReadActiveList() = 0;
  virtual std::vector<std::pair<std::string, std::string>> ReadCustomDics() = 0;
  // Group 4: the stored online dictionary name. A present name, even an empty one, makes the
  // record ask `GetOnlineDicNames` (which may seed the per-user list).
  virtual std::optional<std::string> ReadOnlineDic() = 0;
};

// The settings record, and at once the abstract interface of the store that loads and saves
// it. A store object lives for one session: constructed and loaded when the session starts,
// destroyed when it ends; unsaved changes die with it. Not copyable. Strings are ANSI text in
// the process code page. Used on one thread.
//
// While any record is alive the resource libraries that `SetLanguage` loaded stay loaded; the
// last record to go releases them.
class CSpellOptions {
 public:
  CSpellOptions(const CSpellOptions&) = delete;
  CSpellOptions& operator=(const CSpellOptions&) = delete;

  // Virtual operations, in the order of their slots.
  virtual ~CSpellOptions();
  // Reads the machine-wide source over the current values.
  virtual void LoadDefaults() = 0;
  // `LoadDefaults`, then the per-user source over the result.
  virtual void Load() = 0;
  // Writes the per-user source; the machine-wide source is never written.
  virtual void Save() = 0;
 protected:
  // The store's answers behind `GetDictionaries` and `GetOnlineDicURL`; called only with a
  // non-empty name (the record has already put the current language or `OnlineDic` in place of
  // an empty one).
  virtual std::vector<std::string> ReadDictionaries(std::string language) = 0;
 public:
  // The names of the languages on offer, in the store's order.
  virtual std::vector<std::string> GetLanguages() = 0;
 protected:
  virtual std::string ReadOnlineDicURL(std::string name) = 0;
 public:
  // The online-dictionary operations work on the per-user source at once, not at `Save`.
  virtual bool DeleteOnlineDic(std::string name) = 0;
  virtual bool WriteOnlineDic(std::string name, std::string url) = 0;
  virtual std::vector<std::string> GetOnlineDicNames() = 0;
  // The resource-library entry of a language ("file[;langid]"), or empty.
  virtual std::string GetResourceLibrary(std::string language) = 0;

  // The ordered dictionary names that make up a language; an empty name stands for `Language`.
  // Empty when the name is empty after that, or the store has no entry for it.
  std::vector<std::string> GetDictionaries(std::string language = {});
  // The URL of the named online dictionary; an empty name stands for `OnlineDic`. Empty when
  // the name is empty after that, or there is no such dictionary.
  std::string GetOnlineDicURL(std::string name = {});
  // Makes the name the `Language` and switches the user interface to the language's resource
  // library (or back to the system's own resources when it has none that loads).
  void SetLanguage(std::string language);

  const std::string& GetInstallFolder() const { return install_folder_; }
  const std::string& GetUserFolder() const { return user_folder_; }
  const std::string& GetOnlineDic() const { return OnlineDic_; }
  void SetOnlineDic(std::string name) { OnlineDic_ = std::move(name); }

  // A stored custom dictionary path as the collection holds it: a path that holds both ":\"
  // and "\\" is kept as stored; any other is appended to the per-user folder by the path-append
  // rule, so a bare file name names a file there and a fully qualified path stays as it is.
  std::string ResolveCustomDicPath(std::string_view stored) const;

  // The checking rules. A flag holds 0 or 1.
  std::int32_t SuggestMode = 2;  // 0 ultra, 1 fast, 2 normal, 3 bad spellers; others act as 2
  std::int32_t IgnoreUpperCase = 0;
  std::int32_t IgnoreMixedCase = 0;
  std::int32_t IgnoreWordsWithNumbers = 0;
  std::int32_t IgnoreURLs = 1;
  std::int32_t IgnoreUnderscore = 0;
  std::int32_t IgnoreMarkups = 0;
  std::int32_t CaseSensitive = 1;
  std::int32_t rem_validator_wp = 1;
  // The active custom dictionaries, in the order they were chosen; the first is the default
  // one, to which new words are added. A name with no entry in `CustomDics` is passed over.
  std::vector<std::string> selectedCustom;
  // Every known custom dictionary: name -> file path, names compared byte by byte and walked
  // in ascending byte order.
  std::map<std::string, std::string> CustomDics;
  std::string Language;
  WindowPlacement validator_wp;

  // The field behind a checking option.
  std::int32_t& OptionField(CheckingOption option);

 protected:
  // Every field at its default, one more live record, the two folders computed (the per-user
  // folder is created when missing), and the default custom dictionary "CUSTOM" added.
  CSpellOptions();

  // Reads one source over the current values in the four groups, in order: language,
  // checking options, custom dictionaries, online dictionary. Never fails as a whole.
  void LoadSource(COptionsSource& source);

 private:
  std::string OnlineDic_;
  std::string install_folder_;
  std::string user_folder_;
};

// The name and the file name of the default custom dictionary.
inline constexpr std::string_view kDefaultCustomDicName = "CUSTOM";
inline constexpr std::string_view kDefaultCustomDicFile = "CUSTOM.DIC";

}  // namespace scrivla::settings
