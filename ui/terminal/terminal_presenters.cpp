/*
 * Shows message boxes and the spelling question on a terminal or over plain streams, and gives
 * back the id of the button chosen. RegisterTerminalPresenters hooks the functions into an
 * answerer; at each showing DetectTerminalFacts decides between single keys and whole lines. For
 * the spelling question, Screen fits the rows to the window, Draw writes them with a prompt, and
 * Answer turns a key into a new state or a button id. Question carries the state between them: a
 * drawing records how many suggestions it held and the next key is judged by that, so drawing
 * comes before answering.
 */
#include "ui/terminal/terminal_presenters.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/shell.h"
#include "platform/terminal.h"
#include "platform/text.h"
#include "ui/terminal/terminal_layout.h"
#include "ui/terminal/terminal_texts.h"

namespace scrivla::ui::terminal {
namespace {

using Dlg = CSpellValidatorDlg;

struct Button {
  char key;
  int id;
  const char* label;
};
// The keys are the English buttons' mnemonics, the same in every language (docs/cli.md); the
// labels are the buttons' captions in the validator's template of the interface language.
constexpr Button kButtons[] = {
    {'i', Dlg::kIgnore, "Ignore"}, {'g', Dlg::kIgnoreAll, "Ignore All"},
    {'c', Dlg::kChange, "Change"}, {'h', Dlg::kChangeAll, "Change All"},
    {'a', Dlg::kAdd, "Add"},       {'o', Dlg::kOptions, "Options..."},
    {'n', Dlg::kCancel, "Cancel"},
};
constexpr int kPageSize = 10;  // at most, for keys 1-9 and 0
// Reverse video on, and then just that attribute off again, so that the terminal's other
// attributes are left alone.
constexpr char kReverse[] = "\x1b[7m";
constexpr char kNormal[] = "\x1b[27m";

std::string Shown(const std::string& ansi) { return platform::AnsiToUtf8(ansi); }

std::string LabelOf(const Button& button) {
  return ControlText(Dlg::kTemplateId, button.id, button.label);
}

// The state of one showing.
struct Question {
  Dlg& dialog;
  const WordContext* context;
  int first = 0;        // the first suggestion of the page shown
  int shown = 0;        // how many of them the last drawing held (numbered 1-9, 0)
  std::string message;  // on the prompt row, until the next key
  std::string typing;   // the replacement being typed (UTF-8)
  bool typing_on = false;
};

// The key that picks the index-th suggestion of a page: 1-9, then 0.
char NumberKey(int index) { return index == 9 ? '0' : static_cast<char>('1' + index); }

// The keys of the `shown` suggestions of a page: "1", "1-4", "1-9", "1-0".
std::string NumberKeys(int shown) {
  return std::string("1") + (shown > 1 ? std::string("-") + NumberKey(shown - 1) : std::string());
}

// The rows of the keys, for a page of `shown` suggestions; "m" with `more`, when the page
// does not hold them all.
std::vector<std::string> KeyRows(const Question& question, int columns, bool long_form, int shown,
                                 bool more) {
  const Dlg& dialog = question.dialog;
  std::vector<std::string> items;
  if (long_form) {
    for (const Button& button : kButtons) {
      items.push_back(std::string("[") + button.key + "] " + LabelOf(button) +
                      (button.id == Dlg::kChange ? " (Enter)" : ""));
    }
    if (dialog.IsListEnabled()) {
      items.push_back("[" + NumberKeys(shown) + "] " + Text(text::kChangeToSuggestion));
      if (more) items.push_back("[m] " + Text(text::kMore));
    }
    items.push_back("[r] " + Text(text::kTypeReplacement));
    if (dialog.IsLookupLinkShown()) {
      items.push_back("[l] " +
                      ControlText(Dlg::kTemplateId, Dlg::kLookupLinkId, "Look up meaning"));
    }
  } else {
    // Spaced when it fits, else run together.
    for (const char* gap : {" ", ""}) {
      std::string keys = std::string("i") + gap + "g" + gap + "c" + gap + "h" + gap + "a" + gap +
                         "o" + gap + "n" + gap + "r";
      if (dialog.IsListEnabled()) keys += " " + NumberKeys(shown);
      if (more) keys += " m";
      if (dialog.IsLookupLinkShown()) keys += " l";
      // With nine suggestions shown, more to come and a link, the spaced keys take 23 columns and
      // the packed ones 16, so a screen of 20 columns gets the packed form. That form is taken
      // even when it is too wide, and Fit cuts it below.
      if (Width(keys) <= static_cast<std::size_t>(columns) || *gap == '\0') {
        items.push_back(keys);
        break;
      }
    }
  }
  std::vector<std::string> rows;
  std::string row;
  for (const std::string& item : items) {
    if (!row.empty() && Width(row) + 2 + Width(item) > static_cast<std::size_t>(columns)) {
      rows.push_back(row);
      row.clear();
    }
    row += (row.empty() ? "" : "  ") + item;
  }
  if (!row.empty()) rows.push_back(row);
  // An item wider than the screen has a row to itself and is cut here; otherwise the terminal
  // would wrap it and Screen's count of rows would be wrong.
  for (std::string& each : rows) each = Fit(each, columns);
  return rows;
}

// The page of suggestions that starts at the question's first in rows of cells, as many as
// `max_rows` rows hold (ten at most); `shown` is set to the number of suggestions the rows
// hold, numbered from 1 on every page.
std::vector<std::string> SuggestionRows(const Question& question, int columns, int max_rows,
                                        int& shown) {
  const Dlg& dialog = question.dialog;
  shown = 0;
  if (max_rows <= 0) return {};
  // With the list disabled, its first item is shown as text after the heading, and `shown` stays
  // 0, so Answer takes no number key. The list must hold at least that one item, since front()
  // needs it.
  if (!dialog.IsListEnabled())
    return {Fit(Text(text::kSuggestions) + " " + dialog.GetListItems().front(), columns)};
  const std::vector<std::string>& all = dialog.GetSuggestions();
  const int first = std::min(question.first, std::max(0, static_cast<int>(all.size()) - 1));
  int count = std::min<int>(kPageSize, static_cast<int>(all.size()) - first);
  std::vector<std::string> cells;
  for (int i = 0; i < count; ++i) {
    const bool selected = first + i == dialog.GetSelection();
    cells.push_back(std::string(selected ? "*" : " ") + NumberKey(i) + " " +
                    all[static_cast<std::size_t>(first) + static_cast<std::size_t>(i)]);
  }
  // Fewer suggestions make cells no wider, so the page shrinks until its rows hold it.
  int cell = columns;
  int per_row = 1;
  for (;;) {
    std::size_t widest = 0;
    for (int i = 0; i < count; ++i)
      widest = std::max(widest, Width(cells[static_cast<std::size_t>(i)]));
    cell = static_cast<int>(std::min<std::size_t>(widest + 2, static_cast<std::size_t>(columns)));
    per_row = std::max(1, columns / std::max(1, cell));
    if (per_row * max_rows >= count) break;
    // Only what the rows hold stays on the page. With 40 columns, one row and ten suggestions
    // whose widest cell is 12, a cell takes 14, two fit, and the count drops to 2; the next pass
    // measures those two alone and may give them narrower cells. The count falls at each repeat,
    // so the loop ends.
    count = per_row * max_rows;
  }
  std::vector<std::string> rows;
  for (int i = 0; i < count && static_cast<int>(rows.size()) < max_rows; i += per_row) {
    std::string row;
    for (int k = i; k < std::min(count, i + per_row); ++k) {
      std::string text = Fit(cells[static_cast<std::size_t>(k)], cell);
      if (k + 1 < std::min(count, i + per_row))
        text += std::string(static_cast<std::size_t>(cell) - Width(text), ' ');
      row += text;
      ++shown;
    }
    rows.push_back(row);
  }
  return rows;
}

// The word's line, `rows` rows of `columns`, with the word where it can be seen, marked.
std::vector<std::string> ContextRows(const Question& question, int columns, int rows,
                                     bool escapes) {
  const std::string& word = question.dialog.GetWord();
  std::vector<std::string> before;
  std::vector<std::string> after;
  if (question.context != nullptr) {
    before = CodePoints(question.context->before);
    after = CodePoints(question.context->after);
  }
  const std::vector<std::string> word_points = CodePoints(word);
  // Without escapes the word stands in brackets, and their two columns come out of the room for
  // the text around it.
  const std::size_t marks = escapes ? 0 : 2;
  const std::size_t room =
      static_cast<std::size_t>(std::max(1, columns)) * static_cast<std::size_t>(std::max(1, rows));
  const std::size_t word_width = word_points.size() + marks;
  // A third of what is left before the word, the rest after it, when the line is longer.
  std::size_t left = room > word_width ? room - word_width : 0;
  // With 75 columns left and 100 code points on each side, 25 are taken before the word and 50
  // after it. A short side passes on what it does not need: with only 10 after the word, 75 - 10 =
  // 65 are taken before it.
  std::size_t take_before =
      std::min(before.size(), std::max(left / 3, left > after.size() ? left - after.size() : 0));
  take_before = std::min(take_before, left);
  const std::size_t take_after = std::min(after.size(), left - take_before);
  struct Cell {
    std::string text;
    bool marked;
  };
  std::vector<Cell> cells;
  for (std::size_t i = before.size() - take_before; i < before.size(); ++i)
    cells.push_back({before[i], false});
  if (!escapes) cells.push_back({"[", false});
  for (const std::string& point : word_points) cells.push_back({point, true});
  if (!escapes) cells.push_back({"]", false});
  for (std::size_t i = 0; i < take_after; ++i) cells.push_back({after[i], false});
  std::vector<std::string> out;
  const std::size_t width = static_cast<std::size_t>(std::max(1, columns));
  for (std::size_t start = 0; start < cells.size() && static_cast<int>(out.size()) < rows;
       start += width) {
    std::string row;
    bool in_mark = false;
    for (std::size_t i = start; i < std::min(cells.size(), start + width); ++i) {
      // Each row opens and closes its own mark, so a word that runs over a row's end is marked on
      // both rows. The escapes take no column, as the cells are already counted into rows. Fit
      // must not be run on these rows, because CodePoints drops the ESC character.
      if (escapes && cells[i].marked != in_mark) {
        row += cells[i].marked ? kReverse : kNormal;
        in_mark = cells[i].marked;
      }
      row += cells[i].text;
    }
    if (in_mark) row += kNormal;
    out.push_back(row);
  }
  return out;
}

// The whole screen of the question, as rows.
std::vector<std::string> Screen(Question& question, const TerminalFacts& facts) {
  const Dlg& dialog = question.dialog;
  const int columns = std::max(8, facts.columns);
  const int budget = std::max(2, facts.rows - 1);  // the last row is the prompt's

  // Rows are given out by rank: the word and the short keys, a first row of suggestions, the
  // place, the other suggestions, the long keys, the replacement, the caption, and last up to two
  // more rows of context. A terminal of 4 rows has a budget of 3, which goes to the word, the keys
  // and one row of suggestions.
  int left = budget;
  const int must_context = 1;
  left -= must_context + 1;  // the word's line and the short keys
  int suggestion_rows = left > 0 ? 1 : 0;
  left -= suggestion_rows;
  const bool where = left > 0 && question.context != nullptr && !question.context->where.empty();
  left -= where ? 1 : 0;
  int shown = 0;
  // A trial run for the page at its largest: ten rows hold ten suggestions even with one to a row,
  // so all_rows is what the page needs at this width.
  const int all_rows = static_cast<int>(SuggestionRows(question, columns, kPageSize, shown).size());
  // The keys for the most the page can hold, with "m": the page drawn holds no more, so its
  // keys take no more rows.
  const int count = static_cast<int>(dialog.GetSuggestions().size());
  const std::vector<std::string> long_keys = KeyRows(question, columns, true, shown, count > 1);
  const int more_suggestions = std::min(std::max(0, left), std::max(0, all_rows - suggestion_rows));
  suggestion_rows += more_suggestions;
  left -= more_suggestions;
  // One row for the keys is already set aside, so the long form needs only its other rows from
  // what is left. A form of more than three rows is not used, however tall the window.
  const bool use_long = static_cast<int>(long_keys.size()) - 1 <= left && long_keys.size() <= 3;
  if (use_long) left -= static_cast<int>(long_keys.size()) - 1;
  const bool replacement = left > 0;
  left -= replacement ? 1 : 0;
  const bool caption = left > 0;
  left -= caption ? 1 : 0;
  const int context_rows = must_context + std::min(std::max(0, left), 2);

  std::vector<std::string> rows;
  if (caption) rows.push_back(Fit(Shown(dialog.GetCaption()), columns));
  if (where) rows.push_back(Fit(question.context->where, columns, true));
  for (std::string& row : ContextRows(question, columns, context_rows, facts.escapes))
    rows.push_back(std::move(row));
  for (std::string& row : SuggestionRows(question, columns, suggestion_rows, shown))
    rows.push_back(std::move(row));
  // Answer checks the number keys against this count, and m steps on by it.
  question.shown = shown;
  if (replacement) {
    rows.push_back(Fit(Text(text::kReplaceWith) + " " + dialog.GetReplacementText() +
                           (dialog.IsChangeEnabled() ? "" : Text(text::kChangeIsOff)),
                       columns));
  }
  for (std::string& row : KeyRows(question, columns, use_long, shown, shown < count))
    rows.push_back(std::move(row));
  return rows;
}

void Draw(Question& question, const TerminalFacts& facts, std::ostream& out) {
  // With escapes the cursor goes home and the screen is cleared; without them the drawing starts
  // on a new line below the last one. The prompt gets no line feed, so the cursor stays behind it.
  std::string text = facts.escapes ? "\x1b[H\x1b[2J" : "\n";
  for (const std::string& row : Screen(question, facts)) text += row + "\n";
  const int columns = std::max(8, facts.columns);
  if (question.typing_on) {
    text += Fit(Text(text::kReplaceWith) + " " + question.typing, columns, true);
  } else {
    text += Fit("> " + question.message, columns);
  }
  out << platform::Utf8ToLocale(text) << std::flush;
}

// The outcome of one key (or line) for the question: 0 to go on, else the button's id.
int Answer(Question& question, char key) {
  Dlg& dialog = question.dialog;
  question.message.clear();
  if (key >= '0' && key <= '9') {
    // The keys of the page shown only: a key past it names no suggestion the user has seen.
    const int on_page = key == '0' ? 9 : key - '1';
    // On a page that starts at 10, the key 3 gives on_page 2 and index 12.
    const int index = question.first + on_page;
    if (!dialog.IsListEnabled() || on_page >= question.shown ||
        index >= static_cast<int>(dialog.GetSuggestions().size())) {
      question.message = Text(text::kNoSuchSuggestion, {std::string(1, key)});
      return 0;
    }
    // A number is a whole answer: the suggestion becomes the selection, and the question ends with
    // Change.
    dialog.SelectSuggestion(index);
    return Dlg::kChange;
  }
  // Upper and lower case letters mean the same. The cast keeps a byte above 0x7F from reaching
  // std::tolower as a negative value, which is undefined.
  key = static_cast<char>(std::tolower(static_cast<unsigned char>(key)));
  if (key == 'm') {
    // The page after the one shown, from the first again after the last.
    question.first += std::max(1, question.shown);
    // The step is at least one, so m moves on even when the last drawing held no suggestion. With
    // 23 suggestions and nine to a page, first goes 0, 9, 18, and 27 turns back to 0.
    if (question.first >= static_cast<int>(dialog.GetSuggestions().size())) question.first = 0;
    return 0;
  }
  if (key == 'l') {
    if (!dialog.IsLookupLinkShown()) {
      question.message = Text(text::kPickToLookUp);
    } else if (dialog.GetLookupTarget().empty()) {
      question.message = Text(text::kNoOnlineDictionary);
    } else {
      platform::ShellOpen(dialog.GetLookupTarget());
      question.message = Text(text::kOpened, {Shown(dialog.GetLookupTarget())});
    }
    return 0;
  }
  const int id = [&] {
    if (key == '\r' || key == '\n') return Dlg::kChange;
    for (const Button& button : kButtons) {
      if (button.key == key) return button.id;
    }
    return 0;
  }();
  if (id == 0) {
    question.message = Text(text::kPressAKeyShown);
    return 0;
  }
  // Change, reached by c or Enter, and Change All are refused while the dialog has them off; the
  // other buttons pass.
  if ((id == Dlg::kChange || id == Dlg::kChangeAll) && !dialog.IsChangeEnabled()) {
    question.message = Text(text::kReplacementFirst);
    return 0;
  }
  return id;
}

std::string TrimmedLine(std::string line) {
  // A line from a terminal of the other convention still ends in CR.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool AllDigits(const std::string& text) {
  // An empty line is not a number: it has to reach Answer as Enter.
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// One line at a time from a stream that is no terminal.
int PresentByLines(Question& question, std::istream& in, std::ostream& out,
                   const TerminalFacts& facts) {
  Dlg& dialog = question.dialog;
  for (;;) {
    Draw(question, facts, out);
    std::string line;
    // The end of the input counts as Cancel; without this the loop would go on drawing with
    // nothing left to read.
    if (!std::getline(in, line)) {
      out << "\n";
      return Dlg::kCancel;
    }
    line = TrimmedLine(std::move(line));
    const std::size_t first = line.find_first_not_of(" \t");
    line.erase(0, first == std::string::npos ? line.size() : first);
    if (AllDigits(line)) {
      // A number of the whole list: the line can name any suggestion, not only the page's.
      const std::size_t count = dialog.GetSuggestions().size();
      // More than six digits count as 0, which the check below refuses. This also keeps std::stoul
      // from overflowing.
      const std::size_t number = line.size() > 6 ? 0 : std::stoul(line);
      if (!dialog.IsListEnabled() || number < 1 || number > count) {
        question.message = Text(text::kNoSuchSuggestion, {line});
        continue;
      }
      dialog.SelectSuggestion(static_cast<int>(number - 1));
      return Dlg::kChange;
    }
    // "r word" sets the replacement at once; a bare "r" asks for it on the next line. Every line
    // that starts with r is taken this way, so "rword" gives "word" too.
    if (!line.empty() && (line.front() == 'r' || line.front() == 'R')) {
      std::string text;
      const std::size_t start = line.find_first_not_of(" \t", 1);
      if (start != std::string::npos) {
        text = line.substr(start);
      } else {
        out << platform::Utf8ToLocale(Text(text::kReplaceWith) + " ") << std::flush;
        if (!std::getline(in, text)) {
          out << "\n";
          return Dlg::kCancel;
        }
        text = TrimmedLine(std::move(text));
      }
      // Only the replacement is set here: the question is drawn again, and Change or Change All
      // must still be answered to use it.
      dialog.SetTypedReplacement(platform::Utf8ToUtf16(platform::LocaleToUtf8(text)));
      question.message.clear();
      continue;
    }
    // Only the first character is looked at, so "ignore" answers like "i"; an empty line answers
    // like Enter.
    const int id = Answer(question, line.empty() ? '\n' : line.front());
    if (id != 0) return id;
  }
}

// Single keys from the terminal.
int PresentByKeys(Question& question, std::ostream& out, TerminalFacts facts) {
  platform::CTerminalKeys keys;
  Dlg& dialog = question.dialog;
  // Brings the local copy of the facts up to the window's present size and tells whether it
  // changed. When the size cannot be read, the last one stays.
  auto measure = [&facts] {
    int columns = 0;
    int rows = 0;
    if (!platform::TerminalSize(columns, rows)) return false;
    const bool changed = columns != facts.columns || rows != facts.rows;
    facts.columns = columns;
    facts.rows = rows;
    return changed;
  };
  measure();
  Draw(question, facts, out);
  for (;;) {
    // The time limit brings the loop round without a key, so that a resized window is drawn anew
    // while nothing is pressed.
    const int key = keys.Read(200);
    if (key == platform::CTerminalKeys::kTimeout) {
      if (measure()) Draw(question, facts, out);
      continue;
    }
    measure();
    if (key == platform::CTerminalKeys::kEnd) {
      out << "\n" << std::flush;
      return Dlg::kCancel;
    }
    const char c = static_cast<char>(key);
    // While a replacement is typed, letters and digits are text and not answers, so this comes
    // before the tests for commands below.
    if (question.typing_on) {
      if (c == '\r' || c == '\n') {
        dialog.SetTypedReplacement(platform::Utf8ToUtf16(platform::LocaleToUtf8(question.typing)));
        question.typing_on = false;
      } else if (c == 0x1b || c == 0x03) {
        question.typing_on = false;  // back to the question, the replacement as it was
      } else if (c == 0x7f || c == 0x08) {
        // Takes back one UTF-8 character: its continuation bytes first, then the byte that starts
        // it, so that no part of an "é" is left behind.
        while (!question.typing.empty() &&
               (static_cast<unsigned char>(question.typing.back()) & 0xC0) == 0x80) {
          question.typing.pop_back();
        }
        if (!question.typing.empty()) question.typing.pop_back();
      } else if (c == 0x04) {
        if (question.typing.empty()) question.typing_on = false;
      } else if (static_cast<unsigned char>(c) >= 0x20) {
        // Bytes from 0x80 up are taken too, so a character of several bytes is put together over
        // several passes of the loop.
        question.typing += c;
      }
      Draw(question, facts, out);
      continue;
    }
    if (c == 0x03 || c == 0x04) {
      out << "\n" << std::flush;
      return Dlg::kCancel;
    }
    if (c == 0x1b) {
      // Escape alone is Cancel; the keys that send a sequence (arrows, function keys) are
      // passed over with their sequence.
      const int next = keys.Read(50);
      if (next == platform::CTerminalKeys::kTimeout || next == platform::CTerminalKeys::kEnd) {
        out << "\n" << std::flush;
        return Dlg::kCancel;
      }
      // Reads on to the end of the sequence, a letter or "~". For an up arrow sent as ESC [ A, the
      // "[" is passed over and the A ends it; left unread, that A would be taken for Add. O is
      // passed over because it can open a sequence, as in ESC O P.
      for (int more = next;
           more != platform::CTerminalKeys::kTimeout && more != platform::CTerminalKeys::kEnd;) {
        if (more != '[' && more != 'O' &&
            ((more >= 'A' && more <= 'Z') || (more >= 'a' && more <= 'z') || more == '~'))
          break;
        more = keys.Read(50);
      }
      question.message = Text(text::kPressAKeyShown);
      Draw(question, facts, out);
      continue;
    }
    if (c == 'r' || c == 'R') {
      question.typing_on = true;
      // Typing starts from nothing, not from the present replacement, which stays in the dialog
      // until Enter.
      question.typing.clear();
      question.message.clear();  // said of the key before, not of what is typed now
      Draw(question, facts, out);
      continue;
    }
    const int id = Answer(question, c);
    if (id != 0) {
      out << (facts.escapes ? "\r\n" : "\n") << std::flush;
      return id;
    }
    Draw(question, facts, out);
  }
}

bool Dumb() {
  const char* term = std::getenv("TERM");
  // An unset or empty TERM says nothing of what the terminal can do, so it counts as dumb and no
  // escapes are written.
  return term == nullptr || *term == '\0' || std::string_view(term) == "dumb";
}

}  // namespace

TerminalFacts DetectTerminalFacts(std::istream& in, std::ostream& out) {
  TerminalFacts facts;
  // Compares addresses: only the process's own standard streams are asked whether they are a
  // terminal, and with any other pair the answers are read by lines.
  const bool standard = &in == &std::cin && &out == &std::cout;
  facts.keys =
      standard && platform::StandardInputIsTerminal() && platform::StandardOutputIsTerminal();
  // Escapes are never on without keys, so the line mode writes no control sequences.
  facts.escapes = facts.keys && !Dumb();
  if (facts.keys) platform::TerminalSize(facts.columns, facts.rows);
  return facts;
}

int PresentMessageBox(const platform::MessageBoxRequest& request, std::istream& in,
                      std::ostream& out, const TerminalFacts& facts) {
  struct Name {
    int id;
    char key;  // the same in every language
    int label;
  };
  constexpr Name kNames[] = {
      {platform::IDOK, 'o', text::kOk},        {platform::IDCANCEL, 'c', text::kCancel},
      {platform::IDYES, 'y', text::kYes},      {platform::IDNO, 'n', text::kNo},
      {platform::IDRETRY, 'r', text::kRetry},  {platform::IDABORT, 'a', text::kAbort},
      {platform::IDIGNORE, 'i', text::kIgnore}};
  std::vector<int> buttons = platform::ButtonsOf(request.type);
  // A type that yields no buttons still needs an answer to give, and front() below needs an
  // element.
  if (buttons.empty()) buttons.push_back(platform::IDOK);
  const int default_button = (request.type & platform::MB_DEFBUTTON2) != 0 && buttons.size() > 1
                                 ? buttons[1]
                                 : buttons.front();
  auto has = [&buttons](int id) {
    return std::find(buttons.begin(), buttons.end(), id) != buttons.end();
  };
  // The answer for Escape, Ctrl-C and the end of the input: Cancel if the box has it, else No,
  // else the first button. A box with Yes and No gives No, and one with OK alone gives OK.
  const int cancelling = has(platform::IDCANCEL) ? platform::IDCANCEL
                         : has(platform::IDNO)   ? platform::IDNO
                                                 : buttons.front();
  auto name_of = [&kNames](int id) -> const Name& {
    for (const Name& name : kNames) {
      if (name.id == id) return name;
    }
    return kNames[0];
  };
  // On a terminal whose width is known, lines break between words rather than where the
  // terminal would cut them.
  auto rows_of = [&facts](const std::string& lines) {
    // Without a terminal the text keeps its own lines. An empty text is caught here as well, since
    // the loop below would give no row for it.
    if (!facts.keys || lines.empty()) return lines + "\n";
    std::string rows;
    std::istringstream in_lines(lines);
    for (std::string line; std::getline(in_lines, line);) {
      for (const std::string& row : Wrap(line, facts.columns)) rows += row + "\n";
    }
    return rows;
  };
  std::string text = std::string(facts.escapes ? "\x1b[H\x1b[2J" : "\n");
  if (!request.caption.empty())
    text += rows_of("== " + platform::AnsiToUtf8(request.caption) + " ==");
  text += rows_of(platform::AnsiToUtf8(request.text));
  std::string keys_row;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const Name& name = name_of(buttons[i]);
    // Two blanks between the buttons let Wrap move a key and its name to the next row as one
    // group.
    keys_row += std::string(i == 0 ? "" : "  ") + "[" + name.key + "] " + Text(name.label) +
                (buttons[i] == default_button ? " (Enter)" : "");
  }
  text += rows_of(keys_row);
  text.pop_back();  // the prompt follows the keys' last row
  text += "\n> ";
  out << platform::Utf8ToLocale(text) << std::flush;
  auto answer = [&](int key) {
    if (key == '\r' || key == '\n') return default_button;
    key = std::tolower(key);
    for (int button : buttons) {
      if (name_of(button).key == key) return button;
    }
    return 0;
  };
  if (facts.keys) {
    platform::CTerminalKeys keys;
    // When the keys are not active, the box goes on to the line loop below.
    if (keys.active()) {
      for (;;) {
        const int key = keys.Read(-1);
        if (key == platform::CTerminalKeys::kTimeout) continue;
        if (key == platform::CTerminalKeys::kEnd || key == 0x03 || key == 0x04 || key == 0x1b) {
          out << "\n" << std::flush;
          return cancelling;
        }
        if (const int button = answer(key); button != 0) {
          out << "\n" << std::flush;
          return button;
        }
        // Said on the prompt's row, again for each wrong key rather than row after row.
        out << platform::Utf8ToLocale((facts.escapes ? "\r\x1b[K> " : "\r> ") +
                                      Text(text::kPleasePressAKey))
            << std::flush;
      }
    }
  }
  for (;;) {
    std::string line;
    if (!std::getline(in, line)) {
      out << "\n";
      return cancelling;
    }
    const std::size_t first = line.find_first_not_of(" \t\r");
    // A blank line is Enter. Otherwise the first character that is no blank decides, so "yes"
    // answers like "y".
    if (first == std::string::npos) return default_button;
    if (const int button = answer(static_cast<unsigned char>(line[first])); button != 0)
      return button;
    out << platform::Utf8ToLocale(Text(text::kPleasePressAKey) + "\n> ") << std::flush;
  }
}

int PresentValidator(Dlg& dialog, std::istream& in, std::ostream& out, const TerminalFacts& facts,
                     const WordContext* context) {
  Question question{dialog, context, 0, 0, {}, {}, false};
  return facts.keys ? PresentByKeys(question, out, facts)
                    : PresentByLines(question, in, out, facts);
}

// The functions capture the answerer by reference, so they must not be called once it is gone. The
// facts are detected at each showing, so the box, the question and the sheet start from the
// terminal as it is then.
void RegisterTerminalPresenters(platform::TerminalAnswerer& answerer) {
  answerer.SetBoxPresenter([&answerer](const platform::MessageBoxRequest& request) {
    return PresentMessageBox(request, answerer.in(), answerer.out(),
                             DetectTerminalFacts(answerer.in(), answerer.out()));
  });
  answerer.SetPresenter(
      "validator", [&answerer](platform::ModalDialog& dialog, platform::WindowHandle) {
        auto* validator = dynamic_cast<Dlg*>(&dialog);
        // A dialog of another type under this name gives -1, with nothing shown.
        if (validator == nullptr) return -1;
        // The answerer may also be a source of the text around the word. When it is not, or has
        // none for this dialog, the word is shown alone.
        auto* source = dynamic_cast<IWordContextSource*>(&answerer);
        const std::optional<WordContext> where =
            source != nullptr ? source->WordContextOf(*validator) : std::nullopt;
        const TerminalFacts facts = DetectTerminalFacts(answerer.in(), answerer.out());
        return PresentValidator(*validator, answerer.in(), answerer.out(), facts,
                                where ? &*where : nullptr);
      });
  answerer.SetPresenter(
      "options", [&answerer](platform::ModalDialog& dialog, platform::WindowHandle) {
        auto* sheet = dynamic_cast<CSpellOptionsDlg*>(&dialog);
        return sheet != nullptr ? PresentOptions(*sheet, answerer.in(), answerer.out(),
                                                 DetectTerminalFacts(answerer.in(), answerer.out()))
                                : -1;
      });
}

}  // namespace scrivla::ui::terminal
