#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scrivla::settings {

// One dictionary that the spelling library can open, as the engine lists it.
struct InstalledDictionary {
  std::string code;    // "fr_FR": the language, and the country when there is one
  std::string file;    // "fr_FR.multi": the file's name in `folder`
  std::string folder;  // the folder that holds it
  bool operator==(const InstalledDictionary&) const = default;
};

// What the spelling library finds on this machine: the folders that hold dictionaries, the
// install folder's "data" folder first, and the dictionaries in them, the data folder's first,
// each code once.
struct InstalledDictionaries {
  std::vector<std::string> folders;
  std::vector<InstalledDictionary> dictionaries;
};

// Lists what the library finds, given the install folder's "data" folder. The engine installs
// the one lister (settings sit below the engine and cannot call it); without one, nothing but
// the data folder is known and only the store's own entries are offered.
using DictionaryLister = InstalledDictionaries (*)(const std::string& data_folder);
void SetDictionaryLister(DictionaryLister lister);
DictionaryLister GetDictionaryLister();

// The name people know a dictionary by, in the process code page: "Français (France)",
// "English (US)", "Deutsch (Schweiz)". A language or country missing from the tables keeps its
// code ("xx", "Deutsch (LI)"); a name the code page cannot hold is given in English.
std::string LanguageDisplayName(std::string_view code);

// A language offered beside the store's entries: a dictionary found on the machine.
struct OfferedLanguage {
  std::string name;                       // the display name
  std::string code;                       // the dictionary's code
  std::vector<std::string> dictionaries;  // its one file name
};

// The installed dictionaries that no stored entry names, as languages, in the order of
// `installed` (the data folder's first). `stored` holds each stored language with its
// dictionary names. Left out: a dictionary one of the entries names (by file name, or by code
// with ".multi"), a bare language ("fr") when a dictionary of that language with a country is
// stored or offered, and a name that is already taken.
std::vector<OfferedLanguage> OfferedLanguages(
    const InstalledDictionaries& installed,
    const std::vector<std::pair<std::string, std::vector<std::string>>>& stored);

// The dictionary code whose display name `name` is, for the codes of the tables above (the
// other way round from LanguageDisplayName); empty for any other name.
std::string CodeOfDisplayName(std::string_view name);

// The dictionary code a file name stands for: "fr_FR.multi" -> "fr_FR".
std::string DictionaryCode(std::string_view file);

}  // namespace scrivla::settings
