/*
 * These tests drive the terminal's text versions of the validator dialog, the options sheet and a
 * message box with scripted key lines, then check the printed text, the result code and what
 * reached the dialog or the settings record. A Run helper feeds an input string to a terminal
 * answerer, installs it for the current scope and shows the dialog through the modal seam, with
 * output gathered in the fixture's stream. That stream keeps growing from one Run to the next, so
 * a test that checks a later run alone empties it first. The German tests repeat the checks under
 * three locales and convert the expected text to each one's bytes. The last test checks line
 * wrapping on its own, with no dialog.
 */
#include "ui/terminal/terminal_presenters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/modal.h"
#include "platform/shell.h"
#include "resources/resource_source.h"
#include "tests/settings/fake_spell_options.h"
#include "tests/support/test_environment.h"
#include "tests/ui/terminal/suggestion_cells.h"
#include "ui/terminal/terminal_layout.h"

namespace scrivla::ui::terminal {
namespace {

using scrivla::testing::SuggestionCells;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Dlg = CSpellValidatorDlg;

// The German resource library as the resource source while the object lives (a settings
// record must be alive meanwhile, as the fixtures' fake one is); the own resources after.
class ScopedGerman {
 public:
  ScopedGerman() {
    resources::ApplyResourceLibraryEntry(testing::TestEnvironment::BinFolder(),
                                         "ScrivlaDEU.so;1031");
    // A library that fails to load is recorded as a failure here and the test goes on, so the
    // German text checks after it will probably fail too; this message names the cause.
    EXPECT_FALSE(resources::CurrentResourceSourceIsOwn())
        << "the German resource library did not load";
  }
  // Runs on every way out of the test body. The tests hold the object as a local, so it goes
  // before the fixture's members and the settings record is still alive at this call.
  ~ScopedGerman() {
    resources::ApplyResourceLibraryEntry(testing::TestEnvironment::BinFolder(), "");
  }
  // A copy's destructor would put the own resources back while the first object still counted on
  // the German ones.
  ScopedGerman(const ScopedGerman&) = delete;
  ScopedGerman& operator=(const ScopedGerman&) = delete;
};

// The locales a German screen is checked under, by the character set each writes.
enum class Charset { kUtf8, kLatin1, kAscii };
// `lang` is the value given to LANG; `charset` is the encoding the test then expects in the
// output.
struct GermanLocale {
  const char* lang;
  Charset charset;
};
constexpr GermanLocale kGermanLocales[] = {
    {"de_DE.UTF-8", Charset::kUtf8},
    {"de_DE.ISO-8859-1", Charset::kLatin1},  // whether or not the machine has the locale
    {"C", Charset::kAscii},
};

// UTF-8 text (of Latin-1 characters) as the locale's bytes: Latin-1 one byte a character,
// ASCII "?" for each character past it.
std::string As(const GermanLocale& locale, std::string_view utf8) {
  if (locale.charset == Charset::kUtf8) return std::string(utf8);
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // ASCII bytes are the same in all three character sets, so key letters, brackets and line ends
    // pass unchanged.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (locale.charset == Charset::kAscii) {
      out += '?';
      // Steps over the second byte of the character, so that "ä" gives one "?" and not two.
      ++i;
    } else {
      // Joins the low five bits of the lead byte with the low six of the next. For "ä" (C3 A4)
      // that is 3 << 6 = C0, or 24, giving E4. This holds for two-byte characters up to U+00FF;
      // the expected texts must stay within that range, since longer sequences are not handled.
      // The ++i consumes the second byte.
      out += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    }
  }
  return out;
}

class TerminalValidatorTest : public ::testing::Test {
 protected:
  // The dialog borrows a pointer to options_, so the record is filled in and handed over once for
  // all the runs of a test. Clearing the recorded open requests lets a test compare the whole list
  // with what it opened itself.
  TerminalValidatorTest() {
    options_.Language = "English (US)";
    options_.online_dics = {{"Dict", "https://dict.example/?q="}};
    options_.SetOnlineDic("Dict");
    dialog_.SetSettings(&options_);
    platform::ClearShellOpenRequests();
  }

  // Runs the dialog through a terminal answerer fed with `input`.
  int Run(const std::string& input, std::string word, std::vector<std::string> suggestions) {
    std::istringstream in(input);
    auto answerer = std::make_shared<platform::TerminalAnswerer>(in, out_);
    RegisterTerminalPresenters(*answerer);
    platform::ScopedModalAnswerer scoped(answerer);
    // The word and the suggestions must be set before DoModal, because the showing begins by
    // selecting the first suggestion and copying it into the replacement.
    dialog_.SetWord(std::move(word));
    dialog_.SetSuggestions(std::move(suggestions));
    return dialog_.DoModal(platform::kNoWindow);
  }

  // Members are destroyed in reverse order, so options_ must stay declared before dialog_, which
  // keeps a pointer to it.
  testing::TestEnvironment env_;
  testing::FakeSpellOptions options_;
  Dlg dialog_;
  std::ostringstream out_;
};

// Each row is one whole session: the lines typed, the button id DoModal must return and the
// replacement it must leave. A refused key keeps the dialog up, so rows that test a refusal go on
// with further keys that end it.
TEST_F(TerminalValidatorTest, KeysEndTheDialogWithTheirButtons) {
  struct Row {
    const char* input;
    bool suggestions;
    int result;
    const char* replacement;
  };
  const Row rows[] = {
      {"i\n", true, Dlg::kIgnore, ""},
      {"G\n", true, Dlg::kIgnoreAll, ""},
      {"a\n", true, Dlg::kAdd, ""},
      {"o\n", true, Dlg::kOptions, ""},
      {"n\n", true, Dlg::kCancel, ""},
      {"\n", true, Dlg::kChange, "the"},             // Enter is Change
      {"2\n", true, Dlg::kChange, "tea"},            // a number changes to it at once
      {"r tea\nh\n", true, Dlg::kChangeAll, "tea"},  // Change All to a typed text
      {"m\n1\n", true, Dlg::kChange, "the"},         // one page only: "more" comes round
      {"r thee\nc\n", true, Dlg::kChange, "thee"},   // a typed replacement
      {"r\nten\nc\n", true, Dlg::kChange, "ten"},    // typed on its own line
      {"r\n\nc\nh\n\ni\n", true, Dlg::kIgnore, ""},  // emptied: Change refused
      {"c\n\nr x\nc\n", false, Dlg::kChange, "x"},   // no suggestions: nothing to change
      {"9\n0\nzz\ni\n", true, Dlg::kIgnore, ""},     // out of range and unknown keys
      {"", true, Dlg::kCancel, ""},                  // the end of input closes it
      {"r\n", true, Dlg::kCancel, ""},
  };
  // All rows share one dialog object. Each showing starts by clearing the replacement, so "tea"
  // from one row cannot pass for the result of the next.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    const int result =
        Run(row.input, "teh",
            row.suggestions ? std::vector<std::string>{"the", "tea"} : std::vector<std::string>{});
    EXPECT_EQ(result, row.result);
    // The replacement is filled in on Change and Change All alone, which is why the rows ending
    // with another button expect an empty one even though "the" stood in the edit.
    EXPECT_EQ(dialog_.GetReplacement(), row.replacement);
  }
}

TEST_F(TerminalValidatorTest, ShowsTheWordTheNumberedSuggestionsAndTheReplacement) {
  Run("i\n", "teh", {"the", "tea"});
  const std::string shown = out_.str();
  // The star marks the selected suggestion. The showing itself selects the first one, so "the" is
  // already the replacement before any key is read.
  EXPECT_THAT(shown,
              HasSubstr("\nScrivla - English (US)\n[teh]\n*1 the   2 tea\nReplace with: the\n"));
  EXPECT_THAT(shown, HasSubstr("[l] Look up meaning"));
  EXPECT_THAT(shown, ::testing::Not(HasSubstr("\x1b"))) << "no escape codes into a stream";

  // Without this the check below that "[l]" is absent would find the one printed by the first run.
  out_.str("");
  // With no suggestions nothing is selected, and the lookup link is shown just while something is.
  Run("i\n", "qzxv", {});
  EXPECT_THAT(out_.str(), HasSubstr("Suggestions: <No Suggestions>\n"));
  EXPECT_THAT(out_.str(), ::testing::Not(HasSubstr("[l]")));
}

TEST_F(TerminalValidatorTest, TheScreenFitsItsSizeAndItsPagesShowEverySuggestion) {
  std::vector<std::string> many;
  many.reserve(23);
  // At ten to a page, 23 suggestions make pages of 10, 10 and 3, so both full pages and a short
  // last one are covered.
  for (int i = 0; i < 23; ++i) many.push_back("sugg" + std::to_string(i));
  const WordContext context{"page.html: textarea#notes: line 2",
                            "A long line before the word, then ", ", after it."};
  const struct {
    int columns, rows;
    std::vector<std::string> shown;  // on the first screen
    std::vector<std::string> not_shown;
  } rows[] = {
      {80,
       24,
       {"Scrivla - English (US)", "page.html: textarea#notes: line 2", "then [teh], after it.",
        "0 sugg9", "[1-0] change to a suggestion", "[m] more"},
       {"sugg10"}},
      {40, 10, {"line 2", "then [teh],", "0 sugg9", "n r 1-0 m l"}, {"sugg10"}},
      {20, 5, {"[teh]", "igchaonr 1-2 m l"}, {"Scrivla -", "sugg2"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.columns) + "x" + std::to_string(row.rows));
    std::string input;
    // One "m" per suggestion is enough to come back to the first page even if a page held a single
    // suggestion; the final "i" then ends the dialog.
    for (std::size_t i = 0; i < many.size(); ++i) input += "m\n";
    std::istringstream in(input + "i\n");
    std::ostringstream out;
    dialog_.SetWord("teh");
    dialog_.SetSuggestions(many);
    TerminalFacts facts;
    facts.columns = row.columns;
    facts.rows = row.rows;
    auto answerer = std::make_shared<platform::TerminalAnswerer>(in, out);
    // This presenter is set by hand, in place of the registered one, so that the test can pass its
    // own screen size and context. The lambda captures locals by reference, which works because
    // the dialog is run and finished within this turn of the loop.
    answerer->SetPresenter("validator", [&](platform::ModalDialog& shown, platform::WindowHandle) {
      return PresentValidator(dynamic_cast<Dlg&>(shown), in, out, facts, &context);
    });
    platform::ScopedModalAnswerer scoped(answerer);
    EXPECT_EQ(dialog_.DoModal(platform::kNoWindow), Dlg::kIgnore);

    // One screen per key, each ending at the prompt.
    std::vector<std::string> screens;
    const std::string all = out.str();
    // Cuts the output after each "> ". No suggestion, context or key text may contain that pair,
    // or a screen would be cut in two. Whatever follows the last prompt is dropped.
    for (std::size_t from = 0, at; (at = all.find("> ", from)) != std::string::npos;
         from = at + 2) {
      screens.push_back(all.substr(from, at + 2 - from));
    }
    // Stops the test here, since front() on an empty vector is undefined; the ASSERT on the cells
    // below has the same purpose.
    ASSERT_FALSE(screens.empty());
    for (const std::string& text : row.shown) EXPECT_THAT(screens.front(), HasSubstr(text));
    for (const std::string& text : row.not_shown)
      EXPECT_THAT(screens.front(), Not(HasSubstr(text)));

    // Page after page, "m" shows the suggestions that follow, numbered from 1, with keys that
    // name the page's numbers, until the first page comes round again.
    std::vector<std::string> seen;
    for (const std::string& screen : screens) {
      std::istringstream lines(screen);
      int count = 0;
      // size() counts bytes, which equals columns here because the word, context and suggestions
      // are all ASCII.
      for (std::string line; std::getline(lines, line); ++count)
        EXPECT_LE(line.size(), static_cast<std::size_t>(row.columns)) << line;
      EXPECT_LE(count, row.rows + 1) << screen;  // and the blank line before it
      const auto cells = SuggestionCells(screen);
      ASSERT_FALSE(cells.empty()) << screen;
      // The first page also starts with sugg0, so the test for an empty `seen` lets it through;
      // the next screen starting with sugg0 means the pages have come round.
      if (!seen.empty() && cells.front().second == many.front()) break;
      for (std::size_t i = 0; i < cells.size(); ++i) {
        // The tenth cell has the key 0, as in "0 sugg9", so the digits are looked up in a string
        // and not computed from i.
        EXPECT_EQ(cells[i].first, std::string(1, "1234567890"[i])) << screen;
        seen.push_back(cells[i].second);
      }
      // Ten cells give "1-0", two give "1-2", and a page with a single one gives "1" with no
      // range.
      const std::string keys = cells.size() == 1 ? "1" : "1-" + cells.back().first;
      // A roomy screen spells the keys out ("[1-0] change"), a small one prints the short list ("n
      // r 1-0 m l"); either form must name this page's range.
      EXPECT_THAT(screen, ::testing::AnyOf(HasSubstr(" " + keys + " m"),
                                           HasSubstr("[" + keys + "] change")))
          << screen;
    }
    // Equality with the full list shows that paging skipped, repeated and reordered nothing.
    EXPECT_EQ(seen, many);
  }
}

// The typed "ï" and the "é" of the word are two bytes each and must come through unaltered in both
// directions: the word out to the screen, the replacement in from the input.
TEST_F(TerminalValidatorTest, TextCrossesAsUtf8) {
  Run("r na\xC3\xAFve\nc\n", "caf\xC3\xA9x", {});
  EXPECT_THAT(out_.str(), HasSubstr("[caf\xC3\xA9x]\n"));
  EXPECT_EQ(dialog_.GetReplacement(), "na\xC3\xAFve");
}

TEST_F(TerminalValidatorTest, LookUpOpensTheSelectedSuggestion) {
  EXPECT_EQ(Run("l\ni\n", "teh", {"the", "tea"}), Dlg::kIgnore);
  // The target is the dictionary's URL with the suggestion appended. "l" leaves the dialog up,
  // hence the "i" after it, and exactly one request must have been made.
  EXPECT_THAT(platform::ShellOpenRequests(), ElementsAre("https://dict.example/?q=the"));
}

TEST_F(TerminalValidatorTest, SpeaksTheInterfaceLanguageInTheLocalesCharacterSet) {
  // LC_CTYPE outranks LANG when the character set is chosen, so a value left in it would make the
  // loop below test the same locale three times.
  env_.SetVariable("LC_CTYPE", std::nullopt);
  const ScopedGerman german;
  for (const GermanLocale& locale : kGermanLocales) {
    SCOPED_TRACE(locale.lang);
    env_.SetVariable("LANG", locale.lang);
    out_.str("");
    // "zz" is an unknown key and "9" is past the two suggestions, so the run prints both
    // complaints that the list below looks for.
    EXPECT_EQ(Run("zz\n9\ni\n", "teh", {"the", "tea"}), Dlg::kIgnore);
    const std::string shown = out_.str();
    for (const char* part :
         {"Ersetzen durch: the\n", "[i] Ignorieren  [g] Alle ignorieren  [c] Ändern (Enter)",
          "[h] Alle ändern", "[n] Abbrechen", "[1-2] zu einem Vorschlag ändern",
          "[r] Ersetzung eingeben", "[l] Bedeutung nachschlagen",
          "> bitte eine der angezeigten Tasten drücken\n", "> es gibt keinen Vorschlag 9"}) {
      // The same German text is expected in each locale's bytes: "Ändern" keeps its two-byte
      // letter in UTF-8, has the single byte C4 in Latin-1 and becomes "?ndern" in the C locale.
      EXPECT_THAT(shown, HasSubstr(As(locale, part)));
    }
    // "Ignorieren" does not contain "Ignore", so this finds leftover English without tripping over
    // the German buttons.
    EXPECT_THAT(shown, Not(HasSubstr("Ignore"))) << shown;
    EXPECT_THAT(shown, Not(HasSubstr("Replace with")));

    out_.str("");
    Run("i\n", "qzxv", {});
    EXPECT_THAT(out_.str(), HasSubstr(As(locale, "Vorschläge: <Keine Vorschläge>\n")));

    // A message box through the same answerer: its caption and text are code-page text.
    std::istringstream in("x\n\n");
    std::ostringstream out;
    auto answerer = std::make_shared<platform::TerminalAnswerer>(in, out);
    RegisterTerminalPresenters(*answerer);
    platform::ScopedModalAnswerer scoped(answerer);
    // The literals are split after \xFC and \xE7 because a hex escape takes in every hex digit
    // that follows, and "f" and "a" are hex digits. The "x" is refused, then the empty line takes
    // the default button, Yes.
    EXPECT_EQ(platform::MessageBox(platform::kNoWindow,
                                   "Die Rechtschreibpr\xFC"
                                   "fung ist abgeschlossen.",
                                   "Scrivla - Fran\xE7"
                                   "ais",
                                   platform::MB_YESNO),
              platform::IDYES);
    EXPECT_THAT(out.str(), HasSubstr(As(locale,
                                        "== Scrivla - Français ==\nDie Rechtschreibprüfung ist "
                                        "abgeschlossen.\n[y] Ja (Enter)  [n] Nein\n> ")));
    EXPECT_THAT(out.str(), HasSubstr(As(locale, "Bitte drücken Sie eine der angezeigten Tasten.")));
  }
}

}  // namespace
}  // namespace scrivla::ui::terminal

namespace scrivla::ui::terminal {
namespace {

// The options sheet in text form over a fake settings record.
class TerminalOptionsTest : public ::testing::Test {
 protected:
  // The starting values differ from what the change script below leads to, so an applied change
  // can be told from an untouched record. English stands before Deutsch here on purpose: the sheet
  // offers them sorted, which makes Deutsch number 1.
  TerminalOptionsTest() {
    options_.languages = {{"English (US)", {"en_US"}}, {"Deutsch", {"de_DE"}}};
    options_.Language = "English (US)";
    options_.online_dics = {{"Dict", "https://dict.example/?q="},
                            {"Other", "https://other.example/?w="}};
    options_.SetOnlineDic("Dict");
    options_.CustomDics = {{"CUSTOM", "/d/CUSTOM.DIC"}, {"work", "/d/work.dic"}};
    options_.selectedCustom = {"CUSTOM"};
    options_.IgnoreUpperCase = 0;
    options_.CaseSensitive = 1;
    options_.SuggestMode = 2;
  }
  // Builds a new sheet over the same options_ each time, so what an OK wrote is the starting point
  // of the next Run in that test.
  int Run(const std::string& input) {
    std::istringstream in(input);
    auto answerer = std::make_shared<platform::TerminalAnswerer>(in, out_);
    RegisterTerminalPresenters(*answerer);
    platform::ScopedModalAnswerer scoped(answerer);
    CSpellOptionsDlg sheet(options_);
    return sheet.DoModal(platform::kNoWindow);
  }

  testing::TestEnvironment env_;
  testing::FakeSpellOptions options_;
  std::ostringstream out_;
};

TEST_F(TerminalOptionsTest, ShowsEveryPartOfTheSheetInText) {
  EXPECT_EQ(Run("q\n"), platform::IDCANCEL);
  const std::string shown = out_.str();
  for (const char* part :
       {"== Scrivla - Options ==", "  1 [ ] Ignore words in UPPERCASE",
        "  7 [x] Spell check is case sensitive", "  8 Suggestion Mode: Normal speed and accuracy",
        "  l Language: English (US)", "  1 [*] CUSTOM (default)  /d/CUSTOM.DIC",
        "  2 [ ] work  /d/work.dic", "  u Online dictionary: Dict", "[s] OK  [q] Cancel"}) {
    EXPECT_THAT(shown, HasSubstr(part));
  }
}

// Plays one script of changes with three endings: Cancel, end of input, and OK. The order matters,
// as the first two must leave the record untouched for the third to start from the same values.
TEST_F(TerminalOptionsTest, OkAppliesTheChangesAndCancelNone) {
  // In turn: switch IgnoreUpperCase on, CaseSensitive off, SuggestMode from 2 to 3, choose the
  // first language, turn on dictionary 2, make it the default, choose no online dictionary, and
  // type one unknown key.
  const std::string changes = "1\n7\n8\nl\n1\nd 2\nD 2\nu\n0\nzz\n";
  EXPECT_EQ(Run(changes + "q\n"), platform::IDCANCEL);
  EXPECT_EQ(options_.IgnoreUpperCase, 0);
  EXPECT_EQ(options_.CaseSensitive, 1);
  EXPECT_EQ(options_.SuggestMode, 2);
  EXPECT_EQ(options_.Language, "English (US)");
  EXPECT_THAT(options_.selectedCustom, ElementsAre("CUSTOM"));
  EXPECT_EQ(options_.GetOnlineDic(), "Dict");
  EXPECT_THAT(out_.str(), HasSubstr("Please type one of the keys shown."));

  EXPECT_EQ(Run(changes), platform::IDCANCEL) << "the end of the input is Cancel";
  EXPECT_EQ(options_.IgnoreUpperCase, 0);

  EXPECT_EQ(Run(changes + "s\n"), platform::IDOK);
  EXPECT_EQ(options_.IgnoreUpperCase, 1);
  EXPECT_EQ(options_.CaseSensitive, 0);
  EXPECT_EQ(options_.SuggestMode, 3);
  EXPECT_EQ(options_.Language, "Deutsch") << "the languages are offered sorted";
  // The default dictionary comes first in the list: "D 2" puts "work" ahead of "CUSTOM", which
  // stays selected.
  EXPECT_THAT(options_.selectedCustom, ElementsAre("work", "CUSTOM"));
  EXPECT_EQ(options_.GetOnlineDic(), "");
}

TEST_F(TerminalOptionsTest, TheSheetSpeaksTheInterfaceLanguage) {
  env_.SetVariable("LC_CTYPE", std::nullopt);
  const ScopedGerman german;
  for (const GermanLocale& locale : kGermanLocales) {
    SCOPED_TRACE(locale.lang);
    env_.SetVariable("LANG", locale.lang);
    out_.str("");
    // "zz" and "d 1" are there to bring out the two complaints expected at the end of the list;
    // "q" leaves the record as it was for the next locale.
    EXPECT_EQ(Run("zz\nd 1\nq\n"), platform::IDCANCEL);
    const std::string shown = out_.str();
    for (const char* part :
         {"\nAllgemein\n", "  1 [ ] Wörter in GROSSBUCHSTABEN ignorieren\n",
          "-/Kleinschreibung beachten\n", "  8 Vorschlagsmodus: Normal schnell und genau\n",
          "\nSprache und Wörterbücher\n", "  l Sprache: English (US)\n",
          "  1 [*] CUSTOM (Standard)  /d/CUSTOM.DIC", "  u Online-Wörterbuch: Dict\n",
          "[s] OK  [q] Abbrechen\n", "Bitte geben Sie eine der angezeigten Tasten ein.",
          "Das Standardwörterbuch bleibt eingeschaltet"}) {
      EXPECT_THAT(shown, HasSubstr(As(locale, part)));
    }
    EXPECT_THAT(shown, Not(HasSubstr("Ignore words"))) << shown;
  }
}

// Turning off the default dictionary and naming one that does not exist are both answered with a
// message, and the sheet stays usable: OK still ends it with the selection unchanged.
TEST_F(TerminalOptionsTest, TheDefaultDictionaryStaysOn) {
  EXPECT_EQ(Run("d 1\nd 9\ns\n"), platform::IDOK);
  EXPECT_THAT(out_.str(), HasSubstr("The default dictionary stays on"));
  EXPECT_THAT(out_.str(), HasSubstr("There is no dictionary 9."));
  EXPECT_THAT(options_.selectedCustom, ElementsAre("CUSTOM"));
}

}  // namespace
}  // namespace scrivla::ui::terminal

namespace scrivla::ui::terminal {
namespace {

// Continuation rows are indented two columns deeper than the line itself. A key and its label move
// together: at 40 columns "[d N]" alone would fit after the first 26, but its whole item needs 24
// more plus two spaces, so it goes to the next row. A path too long for a row breaks after a
// slash, and a word with no break point is cut at the width, as "Abcdefgh" and "  ijkl" at 8. An
// empty line still gives one empty row.
TEST(TerminalLayoutTest, WrapBreaksBetweenWordsAndKeepsTheKeysWhole) {
  const std::string keys =
      "[1-8] change  [l] language  [d N] [D N] dictionaries  [u] online dictionary  [s] OK  [q] "
      "Cancel";
  const struct {
    std::string line;
    int columns;
    std::vector<std::string> rows;
  } rows[] = {
      {keys,
       80,
       {"[1-8] change  [l] language  [d N] [D N] dictionaries  [u] online dictionary",
        "  [s] OK  [q] Cancel"}},
      {keys,
       40,
       {"[1-8] change  [l] language", "  [d N] [D N] dictionaries",
        "  [u] online dictionary  [s] OK", "  [q] Cancel"}},
      {"  1 [*] CUSTOM (default)  /tmp/a/appdata/Scrivla/CUSTOM.DIC",
       40,
       {"  1 [*] CUSTOM (default)", "    /tmp/a/appdata/Scrivla/CUSTOM.DIC"}},
      {"  1 [*] CUSTOM  /tmp/scrivla-test-abcdef/appdata/Scrivla/CUSTOM.DIC",
       40,
       {"  1 [*] CUSTOM", "    /tmp/scrivla-test-abcdef/appdata/", "    Scrivla/CUSTOM.DIC"}},
      {"  Benutzerwörterbücher ([*] aktiv; d N schaltet eines ein oder aus)",
       40,
       {"  Benutzerwörterbücher ([*] aktiv; d N", "    schaltet eines ein oder aus)"}},
      {"", 40, {""}},
      {"Abcdefghijkl", 8, {"Abcdefgh", "  ijkl"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line + " at " + std::to_string(row.columns));
    EXPECT_EQ(Wrap(row.line, row.columns), row.rows);
  }
}

}  // namespace
}  // namespace scrivla::ui::terminal
