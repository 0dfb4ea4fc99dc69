/*
 * Runs the spelling options as a sheet of text: PresentOptions copies the record into Values, then
 * draws the sheet, reads one line and changes the copy, over and over. Show draws from the copy,
 * so a change is seen before it counts. Choose asks a second question below the sheet for the
 * language and the online dictionary. Only s writes the copy to the record and returns IDOK; q, n
 * or the end of the input returns IDCANCEL and writes nothing. Names stay in the ANSI code page in
 * the copy and become UTF-8 for showing.
 */
#include <algorithm>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "platform/text.h"
#include "ui/terminal/terminal_input.h"
#include "ui/terminal/terminal_layout.h"
#include "ui/terminal/terminal_presenters.h"
#include "ui/terminal/terminal_texts.h"

namespace scrivla::ui::terminal {
namespace {

using settings::CheckingOption;

// The General page's template and its check boxes: the labels are the page's own, in the
// interface language.
constexpr int kGeneralPage = 107;
// One check box of the page. Its place in kFlags gives both the number the user types, counted
// from 1, and the index of its value in Values::flags.
struct Flag {
  CheckingOption option;
  int control;
  const char* label;  // the English label, should the template lack the control
};
constexpr Flag kFlags[] = {
    {CheckingOption::IgnoreUpperCase, 253, "Ignore words in UPPERCASE"},
    {CheckingOption::IgnoreMixedCase, 251, "Ignore words in MixedCase"},
    {CheckingOption::IgnoreWordsWithNumbers, 255, "Ignore words with Numbers"},
    {CheckingOption::IgnoreUnderscore, 252, "Ignore words with Underscore"},
    {CheckingOption::IgnoreURLs, 254, "Ignore internet & email addresses"},
    {CheckingOption::IgnoreMarkups, 250, "Ignore Markup tags and escape sequences"},
    {CheckingOption::CaseSensitive, 223, "Spell check is case sensitive"},
};
// The suggestion modes' names (strings 134, 131, 132, 133), by mode.
constexpr int kModes[] = {134, 131, 132, 133};

// What the sheet changes, until OK.
struct Values {
  // In the order of kFlags; 0 is off, anything else on.
  std::int32_t flags[std::size(kFlags)] = {};
  std::int32_t mode = 2;
  std::string language;
  std::vector<std::string> active;  // the default first
  std::string online;
};

std::string Utf8(const std::string& ansi) { return platform::AnsiToUtf8(ansi); }

// A carriage return at the end goes too, which a line with CR LF would still carry. A line of
// blanks comes back empty.
std::string Trimmed(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.pop_back();
  const std::size_t first = line.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : line.substr(first);
}

// A number from 1 to `count` (0 too with `zero`), or -1.
int Number(const std::string& text, int count, bool zero = false) {
  // The limit of four digits keeps std::stoi within the range of int, so it cannot throw here:
  // "12345" gives -1 like "-1" does, while "007" is read as 7.
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  const int number = std::stoi(text);
  return (number >= 1 && number <= count) || (zero && number == 0) ? number : -1;
}

// `text`'s lines laid out for `columns`, each ending in a line feed, then `prompt`, written in
// the locale's character set.
void Write(const std::string& text, int columns, const std::string& prompt, std::ostream& out) {
  // Wrap takes one line at a time, so the text is cut at its line feeds. What follows the last
  // line feed is not written, so callers must end the text with one. The prompt is added unwrapped
  // and without a line feed, so that the answer is typed behind it.
  std::string laid_out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    for (const std::string& row : Wrap(text.substr(start, end - start), columns))
      laid_out += row + "\n";
  }
  out << platform::Utf8ToLocale(laid_out + prompt) << std::flush;
}

// The columns of the terminal the sheet is written to, read again at each showing so that a
// resized window gets rows of its new width.
int Columns(const TerminalFacts& facts) {
  int columns = facts.columns;
  int rows = facts.rows;
  if (facts.keys) platform::TerminalSize(columns, rows);
  // Never below 8 columns, however small the size reported.
  return std::max(8, columns);
}

// Builds the whole sheet as one UTF-8 string and hands it to Write. The numbers printed are index
// plus one, and PresentOptions takes the one off again, so both must go by the same order of
// kFlags and `dictionaries`.
void Show(const CSpellOptionsDlg& dialog, const Values& values,
          const std::vector<std::string>& dictionaries, const std::string& message,
          const TerminalFacts& facts, std::ostream& out) {
  settings::CSpellOptions& record = dialog.GetSettings();
  const std::string none = Text(text::kNone);
  std::string text = "\n== " + Utf8(dialog.GetCaption()) + " ==\n" + Text(text::kGeneral) + "\n";
  for (std::size_t i = 0; i < std::size(kFlags); ++i) {
    text += "  " + std::to_string(i + 1) + " [" + (values.flags[i] != 0 ? "x" : " ") + "] " +
            ControlText(kGeneralPage, kFlags[i].control, kFlags[i].label) + "\n";
  }
  text += "  8 " + Text(text::kSuggestionMode) + " " +
          (values.mode >= 0 && values.mode <= 3 ? Text(kModes[values.mode]) : none) + "\n";
  text += Text(text::kLanguageAndDictionaries) + "\n  l " + Text(text::kLanguage) + " " +
          (values.language.empty() ? none : Utf8(values.language)) + "\n";
  text += "  " + Text(text::kCustomDictionaries) + "\n";
  for (std::size_t i = 0; i < dictionaries.size(); ++i) {
    const auto active = std::find(values.active.begin(), values.active.end(), dictionaries[i]);
    // The first active name is the default, so the order of values.active matters and not just
    // what is in it.
    const bool is_default = !values.active.empty() && values.active.front() == dictionaries[i];
    const auto path = record.CustomDics.find(dictionaries[i]);
    text += "  " + std::to_string(i + 1) + " [" + (active != values.active.end() ? "*" : " ") +
            "] " + Utf8(dictionaries[i]) +
            (is_default ? " " + Text(116) /* "(default)" */ : std::string()) +
            (path != record.CustomDics.end() ? "  " + Utf8(path->second) : std::string()) + "\n";
  }
  text += Text(text::kLookUpMeaning) + "\n  u " + Text(text::kOnlineDictionary) + " " +
          (values.online.empty() ? none : Utf8(values.online)) + "\n";
  text += Text(text::kOptionsKeys) + "\n";
  if (!message.empty()) text += message + "\n";
  Write(text, Columns(facts), "> ", out);
}

// A choice among `names` by number, asked on the next line; nullopt when none was made (an
// empty line, Escape or Ctrl-C, the end of the input). Anything else but one of the numbers
// shown is answered as the sheet answers a wrong key, and the number asked again.
std::optional<std::string> Choose(const std::vector<std::string>& names, bool none,
                                  std::istream& in, std::ostream& out, const TerminalFacts& facts) {
  std::string text;
  if (none) text += "  0 " + Text(text::kNone) + "\n";
  for (std::size_t i = 0; i < names.size(); ++i)
    text += "  " + std::to_string(i + 1) + " " + Utf8(names[i]) + "\n";
  Write(text, Columns(facts), Text(text::kNumber) + " ", out);
  for (;;) {
    const std::optional<std::string> line = ReadAnswerLine(in, out, facts.keys);
    if (!line || Trimmed(*line).empty()) return std::nullopt;
    const int number = Number(Trimmed(*line), static_cast<int>(names.size()), none);
    // 0 gives an empty string, the choice of none, which is not the same as nullopt, no choice
    // made.
    if (number >= 0)
      return number == 0 ? std::string() : names[static_cast<std::size_t>(number - 1)];
    Write(Text(text::kPleaseTypeAKey) + "\n", Columns(facts), Text(text::kNumber) + " ", out);
  }
}

}  // namespace

int PresentOptions(CSpellOptionsDlg& dialog, std::istream& in, std::ostream& out,
                   const TerminalFacts& facts) {
  settings::CSpellOptions& record = dialog.GetSettings();
  Values values;
  for (std::size_t i = 0; i < std::size(kFlags); ++i)
    values.flags[i] = record.OptionField(kFlags[i].option);
  values.mode = record.SuggestMode;
  values.language = record.Language;
  // Names without an entry in CustomDics and repeats are left out, and the order is kept, so the
  // default stays first if it is still known. After s the record holds the list without them.
  for (const std::string& name : record.selectedCustom) {
    if (record.CustomDics.count(name) != 0 &&
        std::find(values.active.begin(), values.active.end(), name) == values.active.end()) {
      values.active.push_back(name);
    }
  }
  values.online = record.GetOnlineDic();
  // Fixed for the whole showing, so a number keeps naming the same dictionary however the sheet
  // changes.
  std::vector<std::string> dictionaries;
  for (const auto& [name, path] : record.CustomDics) dictionaries.push_back(name);

  std::string message;
  for (;;) {
    Show(dialog, values, dictionaries, message, facts, out);
    // A message is shown once: the next drawing has one only if this answer sets it.
    message.clear();
    const std::optional<std::string> typed = ReadAnswerLine(in, out, facts.keys);
    if (!typed) {
      out << "\n";
      return platform::IDCANCEL;
    }
    const std::string line = Trimmed(platform::LocaleToUtf8(*typed));
    // A line that is just a number from 1 to 8 means a check box or the mode; "9" goes on to the
    // switch and gets its default message.
    if (const int flag = Number(line, 8); flag > 0) {
      if (flag == 8) {
        // Steps through 0, 1, 2, 3 and back to 0; a mode outside that range goes to 0 as well.
        values.mode = values.mode >= 0 && values.mode < 3 ? values.mode + 1 : 0;
      } else {
        std::int32_t& value = values.flags[flag - 1];
        value = value != 0 ? 0 : 1;
      }
      continue;
    }
    const char key = line.empty() ? '\0' : line.front();
    // "D2" and "D 2" both leave "2" here.
    const std::string rest = Trimmed(line.size() > 1 ? line.substr(1) : std::string());
    if ((key == 'd' || key == 'D') && !rest.empty()) {
      const int number = Number(rest, static_cast<int>(dictionaries.size()));
      if (number < 0) {
        message = Text(text::kNoSuchDictionary, {rest});
        continue;
      }
      const std::string& name = dictionaries[static_cast<std::size_t>(number - 1)];
      const auto found = std::find(values.active.begin(), values.active.end(), name);
      // D makes a dictionary the default by putting it first, whether or not it was active: with A
      // and B active, D on B gives B, A. The old entry is erased first so that the name is not
      // listed twice.
      if (key == 'D') {
        if (found != values.active.end()) values.active.erase(found);
        values.active.insert(values.active.begin(), name);
      } else if (found == values.active.begin()) {
        message = Text(text::kDefaultStaysOn);
      } else if (found != values.active.end()) {
        values.active.erase(found);
      } else {
        values.active.push_back(name);
      }
      continue;
    }
    switch (key) {
      case 'l':
      case 'L': {
        std::vector<std::string> languages = record.GetLanguages();
        std::sort(languages.begin(), languages.end());
        // When no choice is made, the language in the copy stays as it was.
        if (auto chosen = Choose(languages, false, in, out, facts)) values.language = *chosen;
        continue;
      }
      case 'u':
      case 'U':
        if (auto chosen = Choose(record.GetOnlineDicNames(), true, in, out, facts))
          values.online = *chosen;
        continue;
      case 's':
      case 'S':
        // OK is refused while no dictionary is active; the sheet stays open with its changes kept.
        if (values.active.empty()) {
          message = Text(143);  // "Please select at least one custom dictionary!"
          continue;
        }
        // The one place where the sheet writes to the record. SetLanguage is called only when the
        // language chosen differs from the record's.
        for (std::size_t i = 0; i < std::size(kFlags); ++i)
          record.OptionField(kFlags[i].option) = values.flags[i];
        record.SuggestMode = values.mode;
        record.selectedCustom = values.active;
        record.SetOnlineDic(values.online);
        if (values.language != record.Language) record.SetLanguage(values.language);
        out << "\n";
        return platform::IDOK;
      case 'q':
      case 'Q':
      case 'n':
      case 'N': out << "\n"; return platform::IDCANCEL;
      default: message = Text(text::kPleaseTypeAKey);
    }
  }
}

}  // namespace scrivla::ui::terminal
