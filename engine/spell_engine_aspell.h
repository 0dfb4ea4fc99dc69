#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_scanner.h"
#include "engine/spell_engine.h"
#include "engine/word_table.h"
#include "settings/language_catalogue.h"

// The library's handles, opaque here: only spell_engine_aspell.cpp sees <aspell.h>.
struct AspellConfig;
struct AspellSpeller;
struct AspellDocumentChecker;

namespace scrivla::engine {

// One key and value given to the spelling library's configuration.
struct ConfigEntry {
  std::string key;
  std::string value;
  bool operator==(const ConfigEntry&) const = default;
};

// The engine on Aspell: a speller and a document checker built from the settings, the line
// scanner over the current text, and the check's two word lists.
//
// States: closed (no speller, no checker: after construction, after a failed Open) and open.
// A failed Open can leave the speller without a checker; the engine then counts as closed and
// the next Open or the destructor releases it. The ignore-all set and the change-all map only
// grow, and live as long as the engine: every Open keeps them. Used on one thread.
class CSpellEngineASpell final : public CSpellEngine {
 public:
  static constexpr std::size_t kSuggestionsPerSpeller = 500;

  CSpellEngineASpell();
  ~CSpellEngineASpell() override;

  void SetText(const std::string& text) override;
  int ProcessNextLine() override;
  checker::CSpellResult GetNextMisspelling() override;
  void AddWord(std::string word) override;
  bool Open() override;

  // The user's "everywhere" decisions. Keys are composed, and lower-cased by Unicode's rules when
  // the check is not case-sensitive at the time of the call; a key that is already there keeps its
  // first value.
  void IgnoreAll(std::string word);
  void ChangeAll(std::string word, std::string replacement);

  // What Open gives the library's configuration, in order. Besides the settings' own keys it
  // fixes where the library looks for its files, so that nothing outside the install folder's
  // "data" folder and the per-user folder is read, and sets the text encoding to UTF-8, the
  // encoding of the text of a check, so that the library's offsets are byte offsets into it.
  static std::vector<ConfigEntry> Configuration(settings::CSpellOptions& settings);
  // The install folder's "data" folder, which holds the library's dictionaries.
  static std::string DataFolder(const settings::CSpellOptions& settings);
  // The folder of the dictionaries installed on the machine: SCRIVLA_ASPELL_DICT_DIR when set
  // (an empty value: none), else the library's own dictionary folder.
  static std::string SystemDictionaryFolder();
  // Every dictionary the library can open from the data folder and the machine's folder, by
  // its plain name (no variant, size or alias), the data folder's first, each code once. This
  // is the settings' lister.
  static settings::InstalledDictionaries ListDictionaries(const std::string& data_folder);
  // What the user is told when the current language names dictionaries and none of them lies
  // in any dictionary folder: the language, the folders searched, and the Debian package that
  // brings the first dictionary. Empty when one is found, or the language names none.
  static std::string MissingDictionaryMessage(settings::CSpellOptions& settings);
  // Why the library cannot make a speller of the settings' current language as Open would
  // configure it (its own message, or MissingDictionaryMessage); empty when it can. Reads no
  // custom dictionary and shows nothing.
  static std::string OpenFailure(settings::CSpellOptions& settings);
  // The user's own word list for a language ("fr", "en"): <home>/.aspell.<language>.pws.
  static std::string PersonalWordListPath(const std::string& home, const std::string& language);

  bool IsOpen() const { return speller_ != nullptr && checker_ != nullptr; }
  // The open speller's configuration as the library resolved it: one value, or the items of a
  // list key ("extra-dicts", "filter"). Empty when closed.
  std::string SpellerValue(const std::string& key) const;
  std::vector<std::string> SpellerList(const std::string& key) const;
  // The keys of the ignore-all set in ascending byte order.
  std::vector<std::string> IgnoreAllWords() const;

  // The speller's suggestions for `word`, best first; nullopt (after telling the user) when it
  // fails, and when closed. A word it fails on is not reported.
  std::optional<std::vector<std::string>> Suggest(std::string_view word);
  // Where the suggestions of a reported word come from; by default (and after an empty
  // source) Suggest, asked each time. A session sets one that remembers them for its check.
  using SuggestionSource =
      std::function<std::optional<std::vector<std::string>>(std::string_view word)>;
  void SetSuggestionSource(SuggestionSource source) { suggestion_source_ = std::move(source); }

  // What the speller's suggestions depend on: the configuration it was made from and the
  // words put into its session, in order. While it stays the same, so do the suggestions of
  // every word, also across Recycle and the next Open of the same configuration and words.
  std::uint64_t SpellerState() const { return speller_state_; }

  // Readies the engine for another check, as a new engine would start it: the ignore-all set,
  // the change-all map, the text and the settings record are dropped; the speller stays, and
  // the next Init reuses it when the configuration is the same (so that the dictionary is read
  // once for many checks), with the session's words loaded anew. Until that Init the engine
  // counts as closed for checking.
  void Recycle();

 private:
  void Close();
  void Configure(AspellConfig* config);
  bool LoadCustomDictionaries();
  // The words of the user's own word list for the speller's language, which other programs
  // on the library keep in the home folder: known, never written.
  void LoadPersonalWordList();
  // Adds one word to the speller's session word list; false when the speller refuses it.
  bool AddToSession(std::string_view word);
  // The key of both word lists: the word composed (NFC), lowered by Unicode's rules when the
  // check is not case-sensitive.
  std::string KeyOf(std::string word) const;
  // The ignore rules, in order; true when the token is not to be shown.
  bool Dropped(const WordInfo& info, const char* word, int length) const;

  // Open on the speller already there when it was made from `Configuration` as it is now:
  // the session's words (custom dictionaries, the user's word list) are loaded anew into it.
  // False when there is none or it was made otherwise, so that Open makes a new one.
  bool ReopenSameSpeller();
  // The speller that suggestions are asked of, made when needed: one of the same configuration
  // and session words as the checking speller. The library keeps what every suggestion
  // computed for a speller's life (about 2.4 KB each), so after kSuggestionsPerSpeller
  // suggestions it is made anew; it gives the same suggestions, and memory stays flat however
  // many different words a check meets. Dropped whenever the session's words change.
  AspellSpeller* Suggester();
  void DropSuggester();

  AspellSpeller* speller_ = nullptr;
  AspellDocumentChecker* checker_ = nullptr;
  // What the speller was made from.
  std::vector<ConfigEntry> speller_configuration_;
  std::uint64_t speller_state_ = 0;
  AspellSpeller* suggester_ = nullptr;
  std::size_t suggester_suggestions_ = 0;
  SuggestionSource suggestion_source_;
  // Whether the checker was given a line since it was made.
  bool checker_has_line_ = false;
  // The scanner holds the engine's one copy of the current text.
  CLineScanner scanner_;
  // The line most recently fed to the checker; the library's offsets are relative to it.
  const char* line_start_ = nullptr;
  int line_length_ = 0;
  // Looked up once per reported token; nothing walks them in order.
  CWordTable change_all_;
  CWordTable ignore_all_;
};

}  // namespace scrivla::engine
