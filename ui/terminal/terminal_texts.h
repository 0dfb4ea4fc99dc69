#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The texts the terminal front end and the command show, from the current resource source
// (resources/en-US/ui.rsrc, strings 1000-1099, and its translations), so that they speak the
// interface language the settings chose. All in UTF-8; the caller converts for the terminal
// (platform::Utf8ToLocale).

namespace scrivla::ui::terminal {

namespace text {
inline constexpr int kChangeToSuggestion = 1000;  // "change to a suggestion"
inline constexpr int kMore = 1001;                // "more"
inline constexpr int kTypeReplacement = 1002;     // "type a replacement"
inline constexpr int kSuggestions = 1003;         // "Suggestions:"
inline constexpr int kReplaceWith = 1004;         // "Replace with:"
inline constexpr int kChangeIsOff = 1005;         // "(empty: Change and Change All are off)"
inline constexpr int kNoSuchSuggestion = 1006;    // "there is no suggestion %s"
inline constexpr int kPickToLookUp = 1007;        // "pick a suggestion to look up first"
inline constexpr int kNoOnlineDictionary = 1008;  // "no online dictionary is chosen in the options"
inline constexpr int kOpened = 1009;              // "opened %s"
inline constexpr int kPressAKeyShown = 1010;      // "press one of the keys shown"
inline constexpr int kReplacementFirst =
    1011;                           // "type a replacement (r) or pick a suggestion first"
inline constexpr int kLine = 1012;  // "line %s"
inline constexpr int kOk = 1020;    // message box buttons: "OK" ... "Ignore"
inline constexpr int kCancel = 1021;
inline constexpr int kYes = 1022;
inline constexpr int kNo = 1023;
inline constexpr int kRetry = 1024;
inline constexpr int kAbort = 1025;
inline constexpr int kIgnore = 1026;
inline constexpr int kPleasePressAKey = 1027;     // "Please press one of the keys shown."
inline constexpr int kSuggestionMode = 1030;      // "Suggestion Mode:"
inline constexpr int kLanguage = 1031;            // "Language:"
inline constexpr int kCustomDictionaries = 1032;  // "Custom dictionaries ([*] active; ...):"
inline constexpr int kLookUpMeaning = 1033;       // "Look up Meaning"
inline constexpr int kOnlineDictionary = 1034;    // "Online dictionary:"
inline constexpr int kNone = 1035;                // "(none)"
inline constexpr int kOptionsKeys = 1036;         // "[1-8] change  [l] language ... [q] Cancel"
inline constexpr int kNumber = 1037;              // "Number:"
inline constexpr int kNoSuchDictionary = 1038;    // "There is no dictionary %s."
inline constexpr int kDefaultStaysOn = 1039;      // "The default dictionary stays on: ..."
inline constexpr int kPleaseTypeAKey = 1040;      // "Please type one of the keys shown."
inline constexpr int kLanguageAndDictionaries = 1041;  // "Language and Dictionaries"
inline constexpr int kGeneral = 1042;                  // "General"
inline constexpr int kReportedOne =
    1050;  // "%s unknown word reported; the page was not changed (%s)."
inline constexpr int kReportedMany = 1051;  // "%s unknown words reported; ..."
inline constexpr int kReportOnly = 1052;    // "report only"
inline constexpr int kNobodyToAsk = 1053;  // "nobody to ask: no display, no terminal, no --answers"
inline constexpr int kNotToItsEnd = 1054;  // "The check did not run to its end (...)."
inline constexpr int kNoCorrections = 1055;  // "No corrections were made; nothing was written."
inline constexpr int kWrote = 1056;          // "Wrote %s"
}  // namespace text

// String `id` of the current resource source (UTF-8); "" when no table has it.
std::string Text(int id);
// `pattern` with each "%s" replaced by the next of `values`, in order ("%%" is "%").
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> values);
// Text(id) formatted with `values`.
std::string Text(int id, std::initializer_list<std::string_view> values);
// The text of control `control` of dialog template `dialog`, as a label shows it: the access
// key's "&" dropped and "&&" as "&"; `fallback`, as it is, when the template or control is
// missing.
std::string ControlText(int dialog, int control, std::string_view fallback);

}  // namespace scrivla::ui::terminal
