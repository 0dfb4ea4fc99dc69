/*
 * Names dictionary codes for display and works out which installed dictionaries can be offered
 * beside the language entries already stored. LanguageDisplayName looks a code up in two constant
 * tables, whole codes first and then the bare language, and converts the name found to the process
 * code page. CodeOfDisplayName goes the other way by building the name of each table row again, so
 * both directions agree while the code page stays the same. OfferedLanguages uses these names and
 * the codes to filter the installed list. The only changeable state is the registered lister,
 * which is null until SetDictionaryLister is called.
 */
#include "settings/language_catalogue.h"

#include <set>
#include <string_view>

#include "platform/text.h"

namespace scrivla::settings {
namespace {

// The static sits inside a function so that it is initialised before its first use, even when that
// comes from another file's static initialisation. Returning a reference lets the setter and the
// getter share one variable.
DictionaryLister& Lister() {
  static DictionaryLister lister = nullptr;
  return lister;
}

// Names are written in UTF-8 here and converted to the code page when asked for.
struct LanguageName {
  // The part of a dictionary code before the underscore, matched exactly and with case.
  std::string_view code;
  std::string_view native;
  // Used when the code page cannot hold the native name. These are plain ASCII, so the conversion
  // has nothing to lose; a new row should keep to that.
  std::string_view english;
};

// The languages Debian ships Aspell dictionaries for, by their own names.
constexpr LanguageName kLanguages[] = {
    {"af", "Afrikaans", "Afrikaans"},
    {"am", "አማርኛ", "Amharic"},
    {"ar", "العربية", "Arabic"},
    {"ast", "Asturianu", "Asturian"},
    {"az", "Azərbaycan", "Azerbaijani"},
    {"be", "Беларуская", "Belarusian"},
    {"bg", "Български", "Bulgarian"},
    {"bn", "বাংলা", "Bengali"},
    {"br", "Brezhoneg", "Breton"},
    {"ca", "Català", "Catalan"},
    {"cs", "Čeština", "Czech"},
    {"csb", "Kaszëbsczi", "Kashubian"},
    {"cy", "Cymraeg", "Welsh"},
    {"da", "Dansk", "Danish"},
    {"de", "Deutsch", "German"},
    {"el", "Ελληνικά", "Greek"},
    {"en", "English", "English"},
    {"eo", "Esperanto", "Esperanto"},
    {"es", "Español", "Spanish"},
    {"et", "Eesti", "Estonian"},
    {"eu", "Euskara", "Basque"},
    {"fa", "فارسی", "Persian"},
    {"fi", "Suomi", "Finnish"},
    {"fo", "Føroyskt", "Faroese"},
    {"fr", "Français", "French"},
    {"fy", "Frysk", "Frisian"},
    {"ga", "Gaeilge", "Irish"},
    {"gd", "Gàidhlig", "Scottish Gaelic"},
    {"gl", "Galego", "Galician"},
    {"gu", "ગુજરાતી", "Gujarati"},
    {"gv", "Gaelg", "Manx"},
    {"he", "עברית", "Hebrew"},
    {"hi", "हिन्दी", "Hindi"},
    {"hr", "Hrvatski", "Croatian"},
    {"hsb", "Hornjoserbsce", "Upper Sorbian"},
    {"hu", "Magyar", "Hungarian"},
    {"hy", "Հայերեն", "Armenian"},
    {"ia", "Interlingua", "Interlingua"},
    {"id", "Bahasa Indonesia", "Indonesian"},
    {"is", "Íslenska", "Icelandic"},
    {"it", "Italiano", "Italian"},
    {"kk", "Қазақ", "Kazakh"},
    {"kn", "ಕನ್ನಡ", "Kannada"},
    {"ku", "Kurdî", "Kurdish"},
    {"ky", "Кыргызча", "Kyrgyz"},
    {"la", "Latina", "Latin"},
    {"lt", "Lietuvių", "Lithuanian"},
    {"lv", "Latviešu", "Latvian"},
    {"mg", "Malagasy", "Malagasy"},
    {"mi", "Māori", "Maori"},
    {"mk", "Македонски", "Macedonian"},
    {"ml", "മലയാളം", "Malayalam"},
    {"mn", "Монгол", "Mongolian"},
    {"mr", "मराठी", "Marathi"},
    {"ms", "Bahasa Melayu", "Malay"},
    {"mt", "Malti", "Maltese"},
    {"nb", "Norsk bokmål", "Norwegian Bokmal"},
    {"nds", "Plattdüütsch", "Low German"},
    {"nl", "Nederlands", "Dutch"},
    {"nn", "Norsk nynorsk", "Norwegian Nynorsk"},
    {"no", "Norsk", "Norwegian"},
    {"oc", "Occitan", "Occitan"},
    {"or", "ଓଡ଼ିଆ", "Oriya"},
    {"pa", "ਪੰਜਾਬੀ", "Punjabi"},
    {"pl", "Polski", "Polish"},
    {"pt", "Português", "Portuguese"},
    {"qu", "Runasimi", "Quechua"},
    {"ro", "Română", "Romanian"},
    {"ru", "Русский", "Russian"},
    {"rw", "Kinyarwanda", "Kinyarwanda"},
    {"sc", "Sardu", "Sardinian"},
    {"sk", "Slovenčina", "Slovak"},
    {"sl", "Slovenščina", "Slovenian"},
    {"sr", "Српски", "Serbian"},
    {"sv", "Svenska", "Swedish"},
    {"sw", "Kiswahili", "Swahili"},
    {"ta", "தமிழ்", "Tamil"},
    {"te", "తెలుగు", "Telugu"},
    {"tet", "Tetun", "Tetum"},
    {"tk", "Türkmen", "Turkmen"},
    {"tl", "Tagalog", "Tagalog"},
    {"tn", "Setswana", "Tswana"},
    {"tr", "Türkçe", "Turkish"},
    {"uk", "Українська", "Ukrainian"},
    {"uz", "Oʻzbek", "Uzbek"},
    {"vi", "Tiếng Việt", "Vietnamese"},
    {"wa", "Walon", "Walloon"},
    {"yi", "ייִדיש", "Yiddish"},
    {"zu", "isiZulu", "Zulu"},
};

// Dictionaries of a language with a country, named as their speakers name the country. The
// English ones follow the names the installation's own entries use.
struct CountryName {
  // The complete code, compared as a whole: "en_GB" matches here, while a longer code such as
  // "en_GB-ise" does not and gets a composed name.
  std::string_view code;
  std::string_view native;
  std::string_view english;
};

// A row here takes precedence over the composed form, so "en_GB" shows as "English (UK)" and not
// as "English (GB)". A country without a row still gets a usable name.
constexpr CountryName kCountries[] = {
    {"en_US", "English (US)", "English (US)"},
    {"en_GB", "English (UK)", "English (UK)"},
    {"en_CA", "English (Canadian)", "English (Canadian)"},
    {"en_AU", "English (Australian)", "English (Australian)"},
    {"en_NZ", "English (New Zealand)", "English (New Zealand)"},
    {"en_ZA", "English (South Africa)", "English (South Africa)"},
    {"en_IE", "English (Ireland)", "English (Ireland)"},
    {"en_IN", "English (India)", "English (India)"},
    {"de_DE", "Deutsch (Deutschland)", "German (Germany)"},
    {"de_AT", "Deutsch (Österreich)", "German (Austria)"},
    {"de_CH", "Deutsch (Schweiz)", "German (Switzerland)"},
    {"fr_FR", "Français (France)", "French (France)"},
    {"fr_CH", "Français (Suisse)", "French (Switzerland)"},
    {"fr_BE", "Français (Belgique)", "French (Belgium)"},
    {"fr_CA", "Français (Canada)", "French (Canada)"},
    {"fr_LU", "Français (Luxembourg)", "French (Luxembourg)"},
    {"it_IT", "Italiano (Italia)", "Italian (Italy)"},
    {"it_CH", "Italiano (Svizzera)", "Italian (Switzerland)"},
    {"es_ES", "Español (España)", "Spanish (Spain)"},
    {"es_MX", "Español (México)", "Spanish (Mexico)"},
    {"es_AR", "Español (Argentina)", "Spanish (Argentina)"},
    {"pt_PT", "Português (Portugal)", "Portuguese (Portugal)"},
    {"pt_BR", "Português (Brasil)", "Portuguese (Brazil)"},
    {"nl_NL", "Nederlands (Nederland)", "Dutch (Netherlands)"},
    {"nl_BE", "Nederlands (België)", "Dutch (Belgium)"},
    {"sv_SE", "Svenska (Sverige)", "Swedish (Sweden)"},
    {"sv_FI", "Svenska (Finland)", "Swedish (Finland)"},
    {"ca_ES", "Català (Espanya)", "Catalan (Spain)"},
};

// The text in the code page, or nothing when the code page cannot hold every character.
std::string InCodePage(std::string_view utf8, bool* held) {
  // The converted text is returned in either case, and *held tells whether it is complete. The
  // test relies on the conversion putting '?' in place of a character it cannot represent.
  // Question marks already in the source are counted first, so they do not pass for losses: if one
  // letter of "Čeština" is replaced, the counts are 0 before and 1 after, and the name is not
  // held.
  std::string ansi = platform::Utf8ToAnsi(utf8);
  std::size_t marks_before = 0;
  for (char c : utf8) marks_before += c == '?' ? 1 : 0;
  std::size_t marks_after = 0;
  for (char c : ansi) marks_after += c == '?' ? 1 : 0;
  *held = marks_after == marks_before;
  return ansi;
}

// The native name when the code page holds it, else the English one.
std::string Pick(std::string_view native, std::string_view english) {
  bool held = false;
  std::string name = InCodePage(native, &held);
  if (held) return name;
  // There is no further fallback, so the English name is returned whatever `held` says now.
  return InCodePage(english, &held);
}

}  // namespace

void SetDictionaryLister(DictionaryLister lister) { Lister() = lister; }

DictionaryLister GetDictionaryLister() { return Lister(); }

// Removes at most one known extension: "en_US.multi" gives "en_US". A name with another ending
// comes back unchanged, and so does one that is nothing but an extension, since the result would
// be empty.
std::string DictionaryCode(std::string_view file) {
  for (std::string_view extension : {".multi", ".alias", ".rws"}) {
    if (file.size() > extension.size() &&
        file.substr(file.size() - extension.size()) == extension) {
      return std::string(file.substr(0, file.size() - extension.size()));
    }
  }
  return std::string(file);
}

std::string LanguageDisplayName(std::string_view code) {
  for (const CountryName& row : kCountries) {
    if (row.code == code) return Pick(row.native, row.english);
  }
  const std::size_t underscore = code.find('_');
  // Without an underscore the position is npos and the substring is the whole code.
  const std::string_view language = code.substr(0, underscore);
  std::string name;
  for (const LanguageName& row : kLanguages) {
    if (row.code == language) {
      name = Pick(row.native, row.english);
      break;
    }
  }
  // A language missing from the table is shown by its own code, so "xx_YY" becomes "xx (YY)".
  if (name.empty()) name = platform::Utf8ToAnsi(language);
  // Everything after the first underscore goes into the brackets as it stands: "pl_PL" gives
  // "Polski (PL)" when the code page holds the native name.
  if (underscore != std::string_view::npos) {
    name += " (" + platform::Utf8ToAnsi(code.substr(underscore + 1)) + ")";
  }
  return name;
}

// Names depend on the code page, so they are computed for each row instead of being compared with
// the table text. Only names that belong to a row are found; a composed one such as "Polski (PL)"
// gives an empty result, as does an unknown name.
std::string CodeOfDisplayName(std::string_view name) {
  if (name.empty()) return {};
  for (const CountryName& row : kCountries) {
    if (LanguageDisplayName(row.code) == name) return std::string(row.code);
  }
  for (const LanguageName& row : kLanguages) {
    if (LanguageDisplayName(row.code) == name) return std::string(row.code);
  }
  return {};
}

std::vector<OfferedLanguage> OfferedLanguages(
    const InstalledDictionaries& installed,
    const std::vector<std::pair<std::string, std::vector<std::string>>>& stored) {
  std::set<std::string, std::less<>> named_codes;
  std::set<std::string, std::less<>> taken_names;
  std::set<std::string, std::less<>> languages_with_country;
  // Records the bare language of a code that has a country: "de_AT" adds "de", and a code without
  // an underscore adds nothing.
  auto note_country = [&languages_with_country](std::string_view code) {
    const std::size_t underscore = code.find('_');
    if (underscore != std::string_view::npos) {
      languages_with_country.emplace(code.substr(0, underscore));
    }
  };
  // Stored entries are gathered first because they block offers in two ways, by their name and by
  // the code of each dictionary they list.
  for (const auto& [name, dictionaries] : stored) {
    taken_names.insert(name);
    for (const std::string& file : dictionaries) {
      named_codes.insert(DictionaryCode(file));
      note_country(DictionaryCode(file));
    }
  }
  // This needs a pass of its own before any choice is made: a plain "de" may come earlier in the
  // list than the "de_AT" that rules it out.
  for (const InstalledDictionary& dictionary : installed.dictionaries) {
    note_country(dictionary.code);
  }

  std::vector<OfferedLanguage> offered;
  std::set<std::string, std::less<>> seen_codes;
  for (const InstalledDictionary& dictionary : installed.dictionaries) {
    const std::string& code = dictionary.code;
    // The insertion stands last, so a code is marked as seen only after passing the other tests.
    // When several installed dictionaries share a code, the first one is offered.
    if (code.empty() || named_codes.count(code) > 0 || !seen_codes.insert(code).second) continue;
    // A plain language gives way to its country variants, whether these are installed or only
    // named by a stored entry.
    if (code.find('_') == std::string::npos && languages_with_country.count(code) > 0) continue;
    std::string name = LanguageDisplayName(code);
    // Names must be unique among stored and offered entries alike. A stored entry called "Deutsch
    // (Schweiz)" keeps "de_CH" out even if it lists a different dictionary.
    if (!taken_names.insert(name).second) continue;
    // The set above holds its own copy of the name, so moving it here is fine. Each offer starts
    // with a single dictionary file, and offers keep the order of the installed list.
    offered.push_back({std::move(name), code, {dictionary.file}});
  }
  return offered;
}

}  // namespace scrivla::settings
