// The one file that talks to libaspell.
#include "engine/spell_engine_aspell.h"

#include <aspell.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <utility>

#include "engine/text_file.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/modal.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "settings/spell_options.h"

namespace scrivla::engine {
namespace {

constexpr std::string_view kCaption = "Scrivla";
constexpr std::string_view kProductName = "Scrivla";
// A custom dictionary line that starts with one of these is not a word.
constexpr std::string_view kNotAWordMarks = "~!@#$%^&*+?";
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// FNV-1a over the bytes, then a separator, so that ("ab", "c") and ("a", "bc") differ.
std::uint64_t Mixed(std::uint64_t hash, std::string_view bytes) {
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  return (hash ^ 0xFFu) * 0x100000001b3ULL;
}

std::uint64_t StateOf(const std::vector<ConfigEntry>& configuration) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const ConfigEntry& entry : configuration) hash = Mixed(Mixed(hash, entry.key), entry.value);
  return hash;
}

void ShowAspellError(const char* message) {
  platform::MessageBox(platform::kNoWindow, message != nullptr ? message : "", kCaption,
                       platform::MB_OK | platform::MB_ICONERROR);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view SuggestionModeOf(std::int32_t mode) {
  switch (mode) {
    case 0: return "ultra";
    case 1: return "fast";
    case 3: return "bad-spellers";
    default: return "normal";
  }
}

// Reads the speller's configuration without touching the speller's own: libaspell's retrieve
// calls take a mutable configuration, so they run on a clone.
class CSpellerConfigCopy {
 public:
  explicit CSpellerConfigCopy(AspellSpeller* speller)
      : config_(speller != nullptr ? aspell_config_clone(aspell_speller_config(speller))
                                   : nullptr) {}
  CSpellerConfigCopy(const CSpellerConfigCopy&) = delete;
  CSpellerConfigCopy& operator=(const CSpellerConfigCopy&) = delete;
  ~CSpellerConfigCopy() {
    if (config_ != nullptr) delete_aspell_config(config_);
  }
  AspellConfig* get() const { return config_; }

 private:
  AspellConfig* config_;
};

// Opens a custom dictionary to append to it, keeping other writers out while it does. Another
// of our processes appending at the same moment holds the file for a few milliseconds only, so
// a sharing violation is retried for a while, in short steps of varying length (two processes
// refused by each other at once do not meet again in lockstep). Any other failure, or a holder
// that keeps the file longer than kAppendPatience (an editor that does not share it for
// writing), ends in a closed file.
constexpr auto kAppendPatience = std::chrono::seconds(2);

platform::File OpenForAppending(const std::string& path) {
  thread_local std::minstd_rand steps{static_cast<std::uint_fast32_t>(
      std::hash<std::thread::id>{}(std::this_thread::get_id()) ^
      static_cast<std::size_t>(std::chrono::steady_clock::now().time_since_epoch().count()))};
  std::uniform_int_distribution<int> step_ms(1, 10);
  const auto give_up = std::chrono::steady_clock::now() + kAppendPatience;
  for (;;) {
    platform::Status status = platform::ERROR_SUCCESS;
    platform::File file =
        platform::File::Open(path, platform::FileAccess::ReadWrite, platform::FileShare::Read,
                             platform::FileDisposition::OpenAlways, &status);
    if (file.IsOpen() || status != platform::ERROR_SHARING_VIOLATION ||
        std::chrono::steady_clock::now() >= give_up) {
      return file;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(step_ms(steps)));
  }
}

// A fresh configuration that reads no configuration file: what the library is built to find.
class CBareConfig {
 public:
  CBareConfig() : config_(new_aspell_config()) {
    aspell_config_replace(config_, "conf", "");
    aspell_config_replace(config_, "per-conf", "");
  }
  CBareConfig(const CBareConfig&) = delete;
  CBareConfig& operator=(const CBareConfig&) = delete;
  ~CBareConfig() { delete_aspell_config(config_); }
  AspellConfig* get() const { return config_; }

 private:
  AspellConfig* config_;
};

// The dictionaries of one folder as the library lists them, each under its plain name: the
// library lists every variant, size and alias too ("fr-40", "en_GB-ize", "francais"), and only
// the entry whose name is its code, without a jargon, is the one people mean.
void ListFolder(const std::string& folder, std::set<std::string>& seen,
                settings::InstalledDictionaries& out) {
  if (folder.empty() || !platform::PathIsDirectory(folder)) return;
  CBareConfig config;
  aspell_config_replace(config.get(), "dict-dir", folder.c_str());
  aspell_config_replace(config.get(), "data-dir", folder.c_str());
  AspellDictInfoList* list = get_aspell_dict_info_list(config.get());
  AspellDictInfoEnumeration* elements = aspell_dict_info_list_elements(list);
  while (const AspellDictInfo* info = aspell_dict_info_enumeration_next(elements)) {
    if (info->name == nullptr || info->code == nullptr) continue;
    const std::string name = info->name;
    if (name != info->code || (info->jargon != nullptr && *info->jargon != '\0')) continue;
    if (seen.count(name) > 0) continue;
    std::string file;
    for (const char* extension : {".multi", ".alias"}) {
      if (platform::PathFileExists(platform::PathJoin(folder, name + extension))) {
        file = name + extension;
        break;
      }
    }
    if (file.empty()) continue;
    seen.insert(name);
    out.dictionaries.push_back({name, std::move(file), folder});
  }
  delete_aspell_dict_info_enumeration(elements);
}

// Settings sit below the engine: they learn what is installed through this lister, installed
// once when this file is part of the program (it always is where an engine can be made).
const bool kListerInstalled =
    (settings::SetDictionaryLister(&CSpellEngineASpell::ListDictionaries), true);

}  // namespace

std::string CSpellEngineASpell::SystemDictionaryFolder() {
  if (std::optional<std::string> folder =
          platform::GetEnvironmentVariable("SCRIVLA_ASPELL_DICT_DIR")) {
    return *folder;
  }
  CBareConfig config;
  const char* folder = aspell_config_retrieve(config.get(), "dict-dir");
  return folder != nullptr ? std::string(folder) : std::string();
}

settings::InstalledDictionaries CSpellEngineASpell::ListDictionaries(
    const std::string& data_folder) {
  (void)kListerInstalled;
  settings::InstalledDictionaries installed;
  installed.folders.push_back(data_folder);
  const std::string system = SystemDictionaryFolder();
  if (!system.empty() && system != data_folder) installed.folders.push_back(system);
  std::set<std::string> seen;
  for (const std::string& folder : installed.folders) ListFolder(folder, seen, installed);
  return installed;
}

CSpellEngineASpell::CSpellEngineASpell() = default;

CSpellEngineASpell::~CSpellEngineASpell() { Close(); }

std::string CSpellEngineASpell::DataFolder(const settings::CSpellOptions& settings) {
  return platform::PathJoin(settings.GetInstallFolder(), "data");
}

std::vector<ConfigEntry> CSpellEngineASpell::Configuration(settings::CSpellOptions& settings) {
  const std::string data = DataFolder(settings);
  std::vector<ConfigEntry> entries;
  auto add = [&entries](std::string_view key, std::string_view value) {
    entries.push_back({std::string(key), std::string(value)});
  };

  // Where the library looks, before anything else. Left alone, it would read
  // /etc/aspell.conf and <home-dir>/.aspell.conf at speller creation, and their values win
  // over the ones set here (an "ignore-case true" there would overrule the settings); an empty
  // name reads no file. "mode" is resolved at once against the filter path, so the filter path
  // must be set before it: the filters and modes are copied into the data folder with the
  // dictionaries.
  add("conf", "");
  add("per-conf", "");
  add("filter-path", data);

  add("dict-dir", data);
  add("data-dir", data);
  add("home-dir", settings.GetUserFolder());
  add("mode", "none");
  add("ignore-case", settings.CaseSensitive != 0 ? "false" : "true");
  if (settings.IgnoreURLs != 0) add("add-filter", "url");
  if (settings.IgnoreMarkups != 0) add("add-filter", "sgml");
  add("sug-mode", SuggestionModeOf(settings.SuggestMode));

  // The first listed dictionary whose file is there is the main one; every later one that is
  // there is an extra one. One in the data folder goes to the library by its bare name, which
  // it finds in "dict-dir"; one installed elsewhere on the machine by its full path (the
  // library then reads the language's files from that folder). When the language names
  // dictionaries and none is anywhere, the first is named all the same: the library's refusal
  // says which file is missing, where leaving the key out would let it check in whatever
  // language the locale names.
  bool have_master = false;
  const std::vector<std::string> names = settings.GetDictionaries();
  for (const std::string& name : names) {
    const std::string path = settings.LocateDictionary(name);
    if (path.empty()) continue;
    const bool bundled = path == platform::PathJoin(data, name);
    add(have_master ? "add-extra-dicts" : "master", bundled ? name : path);
    have_master = true;
  }
  if (!have_master && !names.empty()) add("master", names.front());

  // The text of a check is UTF-8 in composed form; the library's default is the locale's
  // encoding (or Latin-1). In UTF-8 it takes every letter its dictionary's language has, in
  // whatever 8-bit set the dictionary keeps, and its offsets are byte offsets into our lines.
  add("encoding", "utf-8");
  return entries;
}

void CSpellEngineASpell::Configure(AspellConfig* config) {
  // A value the library refuses is not reported here; it surfaces, if at all, as the error of
  // the speller's creation.
  for (const ConfigEntry& entry : Configuration(*settings_)) {
    aspell_config_replace(config, entry.key.c_str(), entry.value.c_str());
  }
}

void CSpellEngineASpell::Close() {
  DropSuggester();
  if (checker_ != nullptr) {
    delete_aspell_document_checker(checker_);
    checker_ = nullptr;
    checker_has_line_ = false;
  }
  if (speller_ != nullptr) {
    delete_aspell_speller(speller_);
    speller_ = nullptr;
  }
}

bool CSpellEngineASpell::Open() {
  if (settings_ != nullptr && ReopenSameSpeller()) return true;
  Close();
  if (settings_ == nullptr) return false;
  // Told in words of our own: the library would only name the first file it could not read.
  if (const std::string missing = MissingDictionaryMessage(*settings_); !missing.empty()) {
    ShowAspellError(missing.c_str());
    return false;
  }

  AspellConfig* config = new_aspell_config();
  speller_configuration_ = Configuration(*settings_);
  Configure(config);
  AspellCanHaveError* made = new_aspell_speller(config);
  delete_aspell_config(config);
  if (aspell_error(made) != nullptr) {
    ShowAspellError(aspell_error_message(made));
    delete_aspell_can_have_error(made);
    return false;
  }
  speller_ = to_aspell_speller(made);
  speller_state_ = StateOf(speller_configuration_);

  AspellCanHaveError* made_checker = new_aspell_document_checker(speller_);
  if (aspell_error(made_checker) != nullptr) {
    ShowAspellError(aspell_error_message(made_checker));
    delete_aspell_can_have_error(made_checker);
    return false;  // the speller stays until the next Close
  }
  checker_ = to_aspell_document_checker(made_checker);
  checker_has_line_ = false;

  LoadCustomDictionaries();
  LoadPersonalWordList();
  return true;
}

std::string CSpellEngineASpell::MissingDictionaryMessage(settings::CSpellOptions& settings) {
  const std::vector<std::string> names = settings.GetDictionaries();
  if (names.empty()) return {};
  for (const std::string& name : names) {
    if (!settings.LocateDictionary(name).empty()) return {};
  }
  std::string folders;
  for (const std::string& folder : settings.Installed().folders) {
    folders += (folders.empty() ? "" : ", ") + folder;
  }
  // Debian names the package after the language: aspell-pl for pl.multi, aspell-de for de_CH.
  const std::string code = settings::DictionaryCode(names.front());
  const std::string package = "aspell-" + code.substr(0, code.find_first_of("_-"));
  std::string files;
  for (const std::string& name : names) files += (files.empty() ? "" : ", ") + name;
  return "The language \"" + settings.Language + "\" cannot be checked: its dictionary (" + files +
         ") is in none of the folders searched (" + folders + "). The Debian package " + package +
         " provides it.";
}

std::string CSpellEngineASpell::OpenFailure(settings::CSpellOptions& settings) {
  if (std::string missing = MissingDictionaryMessage(settings); !missing.empty()) return missing;
  AspellConfig* config = new_aspell_config();
  for (const ConfigEntry& entry : Configuration(settings)) {
    aspell_config_replace(config, entry.key.c_str(), entry.value.c_str());
  }
  AspellCanHaveError* made = new_aspell_speller(config);
  delete_aspell_config(config);
  std::string failure;
  if (aspell_error(made) != nullptr) {
    const char* message = aspell_error_message(made);
    failure = message != nullptr && *message != '\0' ? message : "the speller cannot be made";
    delete_aspell_can_have_error(made);
  } else {
    delete_aspell_speller(to_aspell_speller(made));
  }
  return failure;
}

bool CSpellEngineASpell::ReopenSameSpeller() {
  if (speller_ == nullptr || Configuration(*settings_) != speller_configuration_) return false;
  if (checker_ != nullptr) delete_aspell_document_checker(checker_);
  checker_ = nullptr;
  checker_has_line_ = false;
  aspell_speller_clear_session(speller_);
  speller_state_ = StateOf(speller_configuration_);
  DropSuggester();
  AspellCanHaveError* made_checker = new_aspell_document_checker(speller_);
  if (aspell_error(made_checker) != nullptr) {
    delete_aspell_can_have_error(made_checker);
    return false;  // a new speller is made, and tells the user what fails
  }
  checker_ = to_aspell_document_checker(made_checker);
  LoadCustomDictionaries();
  LoadPersonalWordList();
  return true;
}

void CSpellEngineASpell::Recycle() {
  if (checker_ != nullptr) delete_aspell_document_checker(checker_);
  checker_ = nullptr;
  checker_has_line_ = false;
  change_all_ = CWordTable();
  ignore_all_ = CWordTable();
  scanner_.SetText(std::string());
  line_start_ = nullptr;
  line_length_ = 0;
  suggestion_source_ = nullptr;
  settings_ = nullptr;
}

void CSpellEngineASpell::LoadPersonalWordList() {
  const std::string home = platform::GetEnvironmentVariable("HOME").value_or(std::string());
  const std::string language = SpellerValue("lang");
  if (home.empty() || home.front() != '/' || language.empty()) return;
  std::string contents;
  if (!platform::ReadWholeFile(PersonalWordListPath(home, language), contents)) return;
  // The first line is the library's header: "personal_ws-1.1 <lang> <count> [<encoding>]".
  std::size_t start = contents.find('\n');
  if (contents.rfind("personal_ws-", 0) != 0 || start == std::string::npos) return;
  const std::string header = contents.substr(0, start);
  const bool latin1 = header.find("iso-8859-1") != std::string::npos ||
                      header.find("iso8859-1") != std::string::npos;
  while (start < contents.size()) {
    const std::size_t end = std::min(contents.find('\n', start + 1), contents.size());
    std::string word = contents.substr(start + 1, end - start - 1);
    start = end;
    if (!word.empty() && word.back() == '\r') word.pop_back();
    if (word.empty()) continue;
    const std::string utf8 = platform::Utf8ToNfc(
        latin1 ? platform::Utf16ToUtf8(std::u16string(word.begin(), word.end())) : word);
    if (!AddToSession(utf8)) IgnoreAll(utf8);
  }
}

std::string CSpellEngineASpell::PersonalWordListPath(const std::string& home,
                                                     const std::string& language) {
  return platform::PathJoin(home, ".aspell." + language + ".pws");
}

bool CSpellEngineASpell::AddToSession(std::string_view word) {
  if (speller_ == nullptr) return false;
  DropSuggester();
  if (aspell_speller_add_to_session(speller_, word.data(), static_cast<int>(word.size())) == 0)
    return false;
  speller_state_ = Mixed(speller_state_, word);
  return true;
}

bool CSpellEngineASpell::LoadCustomDictionaries() {
  for (const std::string& name : settings_->selectedCustom) {
    const auto entry = settings_->CustomDics.find(name);
    if (entry == settings_->CustomDics.end()) continue;
    // Shared for reading and writing: the dictionary editor may hold the file open.
    platform::File file = platform::File::Open(entry->second, platform::FileAccess::Read,
                                               platform::FileShare::ReadWrite,
                                               platform::FileDisposition::OpenExisting);
    if (!file.IsOpen()) continue;
    CTextFile text(std::move(file));
    std::string line;
    while (text.ReadLine(line)) {
      if (line.empty() || kNotAWordMarks.find(line.front()) != std::string_view::npos) continue;
      // The file is in the code page, as its readers (this one and the dictionary editor)
      // expect; the check's words are UTF-8.
      const std::string word = platform::Utf8ToNfc(platform::AnsiToUtf8(line));
      // A word the speller refuses (characters foreign to the language) is still never shown.
      if (!AddToSession(word)) IgnoreAll(word);
    }
    text.Close();
  }
  AddToSession(kProductName);
  return true;
}

void CSpellEngineASpell::AddWord(std::string word) {
  const std::size_t first = word.find_first_not_of(kWhiteSpace);
  if (first == std::string::npos) return;  // nothing but white space: no word to add
  word = platform::Utf8ToNfc(word.substr(first, word.find_last_not_of(kWhiteSpace) - first + 1));

  if (settings_ != nullptr && !settings_->selectedCustom.empty()) {
    const auto entry = settings_->CustomDics.find(settings_->selectedCustom.front());
    // The file holds its words in the code page; a word that the code page cannot hold
    // whole would come back as another word, so it counts for the running check only.
    const std::string stored = platform::Utf8ToAnsi(word);
    if (entry != settings_->CustomDics.end() && platform::AnsiToUtf8(stored) != word) {
      platform::MessageBox(platform::kNoWindow,
                           "The word \"" + stored + "\" cannot be written to <" + entry->second +
                               ">: the code page " + std::to_string(platform::CodePage()) +
                               " (SCRIVLA_CODEPAGE) lacks some of its letters. It counts for "
                               "this check only.",
                           kCaption, platform::MB_OK | platform::MB_ICONWARNING);
    } else if (entry != settings_->CustomDics.end()) {
      // Read-only, locked or in a missing folder: the word is kept for this check only.
      platform::File file = OpenForAppending(entry->second);
      if (file.IsOpen()) {
        CTextFile text(std::move(file));
        // On a file shorter than 2 bytes the move fails and the pointer stays at the start, so
        // the read sees the whole file.
        text.Seek(-2, platform::SeekOrigin::End);
        std::string last;
        std::string line;
        if (text.Read(2, last) && last != "\r\n") line = "\r\n";
        line += stored;
        line += "\r\n";
        // In one piece: a line cut short (a full disk) would become a word of its own.
        platform::Status status = platform::ERROR_SUCCESS;
        const bool appended = text.AppendWhole(line, &status);
        text.Close();
        if (!appended) {
          platform::MessageBox(platform::kNoWindow,
                               "The file <" + entry->second + "> cannot be written!\n" +
                                   platform::FormatSystemMessage(status),
                               kCaption, platform::MB_OK | platform::MB_ICONERROR);
        }
      }
    }
  }
  if (!AddToSession(word)) IgnoreAll(word);
}

std::string CSpellEngineASpell::KeyOf(std::string word) const {
  word = platform::Utf8ToNfc(word);
  if (settings_ != nullptr && settings_->CaseSensitive == 0) return platform::Utf8ToLower(word);
  return word;
}

void CSpellEngineASpell::IgnoreAll(std::string word) { ignore_all_.Insert(KeyOf(std::move(word))); }

std::vector<std::string> CSpellEngineASpell::IgnoreAllWords() const {
  return ignore_all_.SortedWords();
}

void CSpellEngineASpell::ChangeAll(std::string word, std::string replacement) {
  change_all_.Insert(KeyOf(std::move(word)), std::move(replacement));
}

void CSpellEngineASpell::SetText(const std::string& text) {
  scanner_.SetText(text);
  line_start_ = nullptr;
  line_length_ = 0;
}

int CSpellEngineASpell::ProcessNextLine() {
  const int start = scanner_.cursor();
  const int end = scanner_.NextLineEnd();
  if (end < 0) return -1;
  const int length = end - start;
  line_start_ = scanner_.text().data() + start;
  line_length_ = length;
  if (checker_ != nullptr) {
    // Without the CR of the line's CR LF: followed by a CR, a blank-free chunk that ends with
    // a period ("config.guess.") reads to the library's URL filter as an address, and a word
    // in it would go unasked on every line but the last.
    const int fed = length > 0 && line_start_[length - 1] == '\r' ? length - 1 : length;
    aspell_document_checker_process(checker_, line_start_, fed);
    checker_has_line_ = true;
  }
  return length;
}

bool CSpellEngineASpell::Dropped(const WordInfo& info, const char* word, int length) const {
  const settings::CSpellOptions& rules = *settings_;
  const std::uint32_t flags = info.flags;
  const std::string& text = scanner_.text();
  const char* text_end = text.data() + text.size();
  const bool has_before = word > line_start_;
  const bool has_after = word + length < text_end;

  // 1. No letter at all, whatever the settings say.
  if ((flags &
       (CLineScanner::kLowerCase | CLineScanner::kUpperFirst | CLineScanner::kUpperLater)) == 0) {
    return true;
  }
  // 2. Upper case: no lower-case letter (NASA, a lone A).
  if (rules.IgnoreUpperCase != 0 && (flags & CLineScanner::kLowerCase) == 0) return true;
  // 3. Mixed case: a lower-case letter and a capital after the first character (iPod).
  if (rules.IgnoreMixedCase != 0 && (flags & CLineScanner::kLowerCase) != 0 &&
      (flags & CLineScanner::kUpperLater) != 0) {
    return true;
  }
  // 4. Numbers. The library's tokenizer splits words at digits ("teh2" comes as "teh", "1stt"
  // as "stt"), so a token seldom holds one: a digit right before or after the token counts as
  // part of the word.
  if (rules.IgnoreWordsWithNumbers != 0 &&
      ((flags & CLineScanner::kOtherWordChar) != 0 || (has_before && IsDigit(word[-1])) ||
       (has_after && IsDigit(word[length])))) {
    return true;
  }
  // 5. Underscore: the token is joined to a neighbour by "_" (abcd_efgh).
  if (rules.IgnoreUnderscore != 0 &&
      ((has_before && word[-1] == '_') || (has_after && word[length] == '_'))) {
    return true;
  }
  return false;
}

checker::CSpellResult CSpellEngineASpell::GetNextMisspelling() {
  checker::CSpellResult result;
  // libaspell's document checker crashes when asked for a misspelling before it was given any
  // text (right after Open): a checker that holds no line has nothing to report.
  if (checker_ == nullptr || !checker_has_line_ || line_start_ == nullptr || settings_ == nullptr) {
    return result;
  }

  for (;;) {
    const AspellToken token = aspell_document_checker_next_misspelling(checker_);
    if (token.len == 0) return result;
    const int offset = static_cast<int>(token.offset);
    const int length = static_cast<int>(token.len);
    if (offset < 0 || length < 0 || offset + length > line_length_) continue;  // never expected
    const char* word = line_start_ + offset;

    WordInfo info = scanner_.Classify(word, length);
    if (Dropped(info, word, length)) continue;

    // The key is the word composed, and lowered when the check ignores case.
    const std::string key = KeyOf(info.word);
    if (ignore_all_.Contains(key)) continue;
    if (const std::string* replacement = change_all_.Find(key)) {
      result.SetAutoChange(std::move(info.word), offset, *replacement);
      return result;
    }

    // The token from the line, not the key, is what the speller is asked about.
    std::optional<std::vector<std::string>> suggestions =
        suggestion_source_ ? suggestion_source_(std::string_view(word, length))
                           : Suggest(std::string_view(word, length));
    if (!suggestions) continue;
    result.SetMisspelled(std::move(info.word), offset, std::move(*suggestions));
    return result;
  }
}

AspellSpeller* CSpellEngineASpell::Suggester() {
  if (speller_ == nullptr) return nullptr;
  if (suggester_ != nullptr && suggester_suggestions_ < kSuggestionsPerSpeller) return suggester_;
  DropSuggester();
  // Made while the checking speller lives, the library shares its dictionary: cheap.
  AspellConfig* config = aspell_config_clone(aspell_speller_config(speller_));
  AspellCanHaveError* made = new_aspell_speller(config);
  delete_aspell_config(config);
  if (aspell_error(made) != nullptr) {
    // Suggestions then come from the checking speller itself.
    delete_aspell_can_have_error(made);
    return speller_;
  }
  suggester_ = to_aspell_speller(made);
  const AspellWordList* session = aspell_speller_session_word_list(speller_);
  AspellStringEnumeration* words = session ? aspell_word_list_elements(session) : nullptr;
  while (const char* word = words ? aspell_string_enumeration_next(words) : nullptr) {
    aspell_speller_add_to_session(suggester_, word, -1);
  }
  if (words != nullptr) delete_aspell_string_enumeration(words);
  return suggester_;
}

void CSpellEngineASpell::DropSuggester() {
  if (suggester_ != nullptr) delete_aspell_speller(suggester_);
  suggester_ = nullptr;
  suggester_suggestions_ = 0;
}

std::optional<std::vector<std::string>> CSpellEngineASpell::Suggest(std::string_view word) {
  AspellSpeller* speller = Suggester();
  if (speller == nullptr) return std::nullopt;
  ++suggester_suggestions_;
  const AspellWordList* list =
      aspell_speller_suggest(speller, word.data(), static_cast<int>(word.size()));
  if (list == nullptr) {
    ShowAspellError(aspell_speller_error_message(speller));
    return std::nullopt;
  }
  std::vector<std::string> suggestions;
  AspellStringEnumeration* elements = aspell_word_list_elements(list);
  while (const char* suggestion = aspell_string_enumeration_next(elements)) {
    if (*suggestion == '\0') break;
    suggestions.emplace_back(suggestion);
  }
  delete_aspell_string_enumeration(elements);
  return suggestions;
}

std::string CSpellEngineASpell::SpellerValue(const std::string& key) const {
  CSpellerConfigCopy config(speller_);
  if (config.get() == nullptr) return {};
  const char* value = aspell_config_retrieve(config.get(), key.c_str());
  return value != nullptr ? std::string(value) : std::string();
}

std::vector<std::string> CSpellEngineASpell::SpellerList(const std::string& key) const {
  std::vector<std::string> items;
  CSpellerConfigCopy config(speller_);
  if (config.get() == nullptr) return items;
  AspellStringList* list = new_aspell_string_list();
  aspell_config_retrieve_list(config.get(), key.c_str(),
                              aspell_string_list_to_mutable_container(list));
  AspellStringEnumeration* elements = aspell_string_list_elements(list);
  while (const char* item = aspell_string_enumeration_next(elements)) items.emplace_back(item);
  delete_aspell_string_enumeration(elements);
  delete_aspell_string_list(list);
  return items;
}

}  // namespace scrivla::engine
