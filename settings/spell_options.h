#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/language_catalogue.h"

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

  bool operator==(const WindowPlacement&) const = default;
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
  // Writes the placement into the per-user source now: `validator_wp` when `rem_validator_wp`
  // is set and a placement is known, else removes the stored one. The validator calls it at the
  // end of every showing; a store also calls it when it goes, if the placement or the flag
  // changed since it was read or written last, so that a record that only read them (another
  // record of the same process, loaded earlier) never puts back what it read over what a
  // showing wrote since.
  virtual void SavePlacement() = 0;

 protected:
  // The store's answers behind `GetDictionaries` and `GetOnlineDicURL`; called only with a
  // non-empty name (the record has already put the current language or `OnlineDic` in place of
  // an empty one).
  virtual std::vector<std::string> ReadDictionaries(std::string language) = 0;
  // The names of the store's own "Languages" entries, in the store's order (`GetLanguages`
  // adds the dictionaries installed on the machine).
  virtual std::vector<std::string> ReadLanguages() = 0;
  virtual std::string ReadOnlineDicURL(std::string name) = 0;

 public:
  // The online-dictionary operations work on the per-user source at once, not at `Save`.
  virtual bool DeleteOnlineDic(std::string name) = 0;
  virtual bool WriteOnlineDic(std::string name, std::string url) = 0;
  virtual std::vector<std::string> GetOnlineDicNames() = 0;
  // The resource-library entry of a language ("file[;langid]"), or empty.
  virtual std::string GetResourceLibrary(std::string language) = 0;

  // The languages on offer: the store's entries, then every dictionary installed on the
  // machine that no entry names, under the name people know it by ("Français (France)").
  // The installed ones are found once per record, when it loads, and are never stored.
  std::vector<std::string> GetLanguages();
  // The ordered dictionary names that make up a language; an empty name stands for `Language`.
  // Empty when the name is empty after that, or the language is neither the store's nor
  // installed.
  std::vector<std::string> GetDictionaries(std::string language = {});

  // One language of the catalogue with its dictionaries and where each one lies (empty when
  // it is nowhere to be found).
  struct CatalogueEntry {
    std::string name;
    bool stored = false;  // one of the store's entries, not only installed
    std::vector<std::pair<std::string, std::string>> dictionaries;  // name -> path or ""
    // Whether the engine can open the language: at least one of its dictionaries lies in a
    // dictionary folder.
    bool Available() const;
  };
  std::vector<CatalogueEntry> Catalogue();
  CatalogueEntry CatalogueEntryOf(const std::string& language);
  // The language of the catalogue that `text` names: its name (exactly, else in any letter
  // case), else a dictionary code ("de_DE", "fr": the first language whose first dictionary
  // has that code, else the first of that language with a country). Empty when none.
  std::string FindLanguage(std::string_view text);
  // Where a dictionary file of a language's list lies: the install folder's "data" folder
  // first, then the other folders of installed dictionaries; empty when in none.
  std::string LocateDictionary(const std::string& name);
  // What the spelling library finds on this machine (see `SetDictionaryLister`).
  const InstalledDictionaries& Installed();

  // A language for this process only, never saved: the name the environment variable
  // SCRIVLA_LANGUAGE gives, when the catalogue has it, replaces the loaded language at the end
  // of `Load`; `Save` then writes the language that was loaded, unless the user chose another.
  static constexpr std::string_view kLanguageOverrideVariable = "SCRIVLA_LANGUAGE";
  // The language a `Save` writes.
  const std::string& LanguageToSave() const;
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
  // The per-user source, read as `LoadSource` does; then, when it holds no language (a first
  // start), the language whose resource library speaks the user's locale (LC_ALL,
  // LC_MESSAGES, LANG) is chosen, if the catalogue has one (English keeps the machine's
  // choice); then the language of SCRIVLA_LANGUAGE for this process.
  void LoadUserSource(COptionsSource& source);
  // The language of SCRIVLA_LANGUAGE, for a store that cannot read its per-user source.
  void ApplyLanguageOverride();

  // The placement and its flag as the per-user source holds them, after a read or a write of
  // them; `PlacementChanged` tells whether the record's own differ from that.
  void PlacementStored() {
    stored_placement_ = validator_wp;
    stored_remember_ = rem_validator_wp;
  }
  bool PlacementChanged() const {
    return stored_placement_ != validator_wp || stored_remember_ != rem_validator_wp;
  }

 private:
  void ChooseLanguageFromLocale();
  // A stored language that names a dictionary once found on the machine and gone since
  // ("Français (France)" after aspell-fr was removed) stays the language, offered with its
  // dictionary missing: the check then says that it cannot open it, instead of checking in
  // another language. False for any other name.
  bool KeepUninstalledLanguage(const std::string& language);
  // The installed languages that no stored entry names, found at the first call; the store's
  // own names are read for it unless the caller gives them.
  const std::vector<OfferedLanguage>& Offered(
      const std::vector<std::string>* stored_names = nullptr);

  std::string OnlineDic_;
  WindowPlacement stored_placement_;
  std::int32_t stored_remember_ = 1;
  std::string install_folder_;
  std::string user_folder_;
  // Whether the source `LoadSource` read last held a language.
  bool source_had_language_ = false;
  bool installed_known_ = false;
  InstalledDictionaries installed_;
  bool offered_known_ = false;
  std::vector<OfferedLanguage> offered_;
  // Set while the language of SCRIVLA_LANGUAGE is in force: that name, and the one it
  // replaced (which `Save` keeps).
  std::string override_language_;
  std::string loaded_language_;
};

// The name and the file name of the default custom dictionary.
inline constexpr std::string_view kDefaultCustomDicName = "CUSTOM";
inline constexpr std::string_view kDefaultCustomDicFile = "CUSTOM.DIC";

}  // namespace scrivla::settings
