// The terminal front end of the built command in a real pseudo-terminal: `scrivla check` runs in
// a tmux pane of a server of the test's own, keys are typed into it, and the tests read what
// the pane shows (tmux capture-pane) until the screen they wait for is there.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/checked_page_writer.h"
#include "platform/paths.h"
#include "settings/spell_options_registry.h"
#include "tests/extension/component_fixture.h"
#include "tests/ui/terminal/suggestion_cells.h"

namespace scrivla::app {
namespace {

using scrivla::testing::SuggestionCells;
using scrivla::testing::TestEnvironment;
using ::testing::HasSubstr;
using ::testing::Not;

// Makes one shell word of any text. Inside single quotes just the quote itself is special, so it
// is written as close, escaped quote, reopen: it's becomes 'it'\''s'. The result can be quoted
// again, which Start needs for a command that passes through two shells.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The columns UTF-8 text takes, a column a character.
std::size_t Width(const std::string& utf8) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted. "ü" is C3 BC: C3 counts,
  // BC does not, which gives one column.
  std::size_t width = 0;
  for (char c : utf8) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return width;
}

// Returns what the command wrote to its standard output, or an empty string if no pipe could be
// opened. pclose waits for the command to end, so a tmux request has been handed over by the time
// this returns.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t got; (got = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
      out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

// A test calls Start, then alternates Keys with WaitFor, and ends with ExitCode and often Checked.
// The command runs in another process, so nothing is known to have happened until the pane or a
// file shows it: a key sent without a wait may meet the wrong prompt.
class TerminalFrontEndTest : public extension::testing::ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    page_ = env_.WriteFile("work/page.html",
                           "<html><body><textarea name=\"m\">Good words.\nteh second "
                           "wrold</textarea></body></html>\n");
  }
  void TearDown() override {
    // The shell in the pane stays in the work folder and sleeps on after the command, so the
    // server is ended before the base cleans up. The socket name is empty if the test started
    // nothing.
    if (!socket_.empty()) Output(Tmux("kill-server") + " 2>/dev/null");
    ComponentTest::TearDown();
  }

  std::string Tmux(const std::string& arguments) const {
    // -L names a server apart from any the user runs, -f /dev/null keeps the user's tmux
    // configuration out, and -u has tmux use UTF-8 whatever the locale says.
    return "tmux -u -L " + socket_ + " -f /dev/null " + arguments;
  }

  // Starts `scrivla check page.html` in a pane of `columns` x `rows` with the environment
  // `variables` ("TERM=dumb ..."); its exit code goes to a file.
  void Start(int columns, int rows, const std::string& variables = "TERM=xterm LANG=C.UTF-8",
             const std::string& subcommand = "check page.html") {
    // A server of its own for each start: one just told to end may still hold its socket.
    if (!socket_.empty()) Output(Tmux("kill-server") + " 2>/dev/null");
    // The process id keeps tests running in parallel apart, and the counter keeps the starts
    // within one test apart.
    socket_ = "scrivla-test-" + std::to_string(getpid()) + "-" + std::to_string(++starts_);
    const std::string folder = env_.root() + "/work";
    // The display variables are removed so that the command finds no desktop to use. LC_ALL is
    // emptied because it would override the LANG and LC_MESSAGES given in variables, which stay
    // unquoted so that the shell sees separate assignments. The exit code is saved in the work
    // folder, and the sleep keeps the pane alive, so the last screen can still be read after the
    // command has ended.
    const std::string command =
        "cd " + Quoted(folder) +
        " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LC_ALL= " + variables + " " +
        Quoted(TestEnvironment::BinFolder() + "/scrivla") + " " + subcommand +
        "; echo $? > exit.txt; sleep 600";
    Output(Tmux("new-session -d -s t -x " + std::to_string(columns) + " -y " +
                std::to_string(rows) + " " + Quoted(command)));
  }
  // The text reaches send-keys unquoted and is split by the shell: "BSpace Enter" is two keys.
  // With -l in front the characters are sent literally and not looked up as key names.
  void Keys(const std::string& keys) const { Output(Tmux("send-keys -t t " + keys)); }
  std::string Screen(bool attributes = false) const {
    return Output(Tmux(std::string("capture-pane -p ") + (attributes ? "-e " : "") + "-t t"));
  }
  // Waits for the pane to show what `wanted` accepts; the last screen either way.
  std::string WaitFor(const std::function<bool(const std::string&)>& wanted,
                      bool attributes = false) const {
    std::string screen;
    // 1200 rounds of 50 ms make 60 seconds, plus the time of the captures. Running out is a
    // nonfatal failure, so the caller goes on with the last screen.
    for (int i = 0; i < 1200; ++i) {  // a minute at most, for a busy machine
      screen = Screen(attributes);
      if (wanted(screen)) return screen;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the screen never showed what was waited for:\n" << screen;
    return screen;
  }
  std::string WaitFor(const std::string& text, bool attributes = false) const {
    return WaitFor(
        [&](const std::string& screen) { return screen.find(text) != std::string::npos; },
        attributes);
  }
  int ExitCode() const {
    const std::string path = env_.root() + "/work/exit.txt";
    // The shell creates the file before echo fills it, so waiting for its existence alone could
    // read nothing. Gives -1 when no code arrived in time. A test that starts the command again
    // has to remove the file first, or the old code would be taken for the new one.
    WaitFor([&](const std::string&) {
      return platform::PathFileExists(path) && !TestEnvironment::ReadFile(path).empty();
    });
    const std::string code = TestEnvironment::ReadFile(path);
    return code.empty() ? -1 : std::atoi(code.c_str());
  }
  std::string Checked() const {
    const std::string path = CCheckedPageWriter::CheckedPath(page_);
    return platform::PathFileExists(path) ? TestEnvironment::ReadFile(path) : std::string();
  }

  std::string socket_;
  int starts_ = 0;
  std::string page_;
};

TEST_F(TerminalFrontEndTest, AtEightyByTwentyFourOneKeyAnswersAndTheScreenIsRedrawnInPlace) {
  Start(80, 24);
  std::string screen = WaitFor("page.html: textarea[name=m]: line 2");
  EXPECT_THAT(screen, HasSubstr("Scrivla - English (US)"));
  EXPECT_THAT(screen, HasSubstr("teh second wrold"));
  EXPECT_THAT(screen, HasSubstr("*1 the"));
  EXPECT_THAT(screen, HasSubstr("[c] Change (Enter)"));
  EXPECT_THAT(Screen(true), HasSubstr("\x1b[7mteh")) << "the word in reverse video";

  Keys("z");
  screen = WaitFor("press one of the keys shown");
  EXPECT_THAT(screen, HasSubstr("teh second wrold"))
      << "a key that means nothing leaves the question";

  // A typed replacement, a character taken back, then Change: a longer word than the one it
  // replaces, so that the next word's place moves.
  Keys("r");
  // The field goes from thex to the, then theee, then thee. Each step is waited for, so the keys
  // cannot run ahead of the screen.
  Keys("-l thex");
  WaitFor("Replace with: thex");
  Keys("BSpace");
  Keys("-l ee");
  WaitFor("Replace with: theee");
  Keys("BSpace Enter");
  // The newline is part of the text because "Replace with: thee" alone would also match the
  // earlier "theee".
  WaitFor("Replace with: thee\n");
  Keys("c");
  screen = WaitFor("thee second wrold");
  EXPECT_THAT(screen, HasSubstr("page.html: textarea[name=m]: line 2"));
  EXPECT_THAT(screen, HasSubstr("*1 world"));
  EXPECT_THAT(screen, Not(HasSubstr("teh"))) << "the screen was drawn anew, not scrolled";
  EXPECT_THAT(screen, Not(HasSubstr("press one of the keys")));

  Keys("i");
  WaitFor("The Spelling check is complete.");
  Keys("Enter");
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_THAT(Checked(), HasSubstr("Good words.\nthee second wrold"));
}

TEST_F(TerminalFrontEndTest, AtEverySizeThePagesShowEverySuggestionAndAResizeRedraws) {
  const struct {
    int columns, rows;
    const char* shown;  // what the size shows besides
  } sizes[] = {{20, 5, "igchaonr 1-"}, {40, 10, "line 2"}, {80, 24, "[m] more"}};
  std::vector<std::string> first_size;
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    Start(size.columns, size.rows);
    std::string screen = WaitFor(size.shown);
    EXPECT_THAT(Screen(true), HasSubstr("\x1b[7mteh")) << "the word in reverse video";
    // Page after page until the first comes round: each numbered from 1, its keys naming its
    // numbers, every row within the pane.
    std::vector<std::string> seen;
    for (int page = 0; page < 30; ++page) {
      int count = 0;
      for (char c : screen) count += c == '\n' ? 1 : 0;
      EXPECT_LE(count, size.rows);
      const auto cells = SuggestionCells(screen);
      ASSERT_FALSE(cells.empty()) << screen;
      // The first suggestion turning up again means that the pages have come round. The limit of
      // 30 pages ends the loop if that never happens.
      if (!seen.empty() && cells.front().second == seen.front()) break;
      for (std::size_t i = 0; i < cells.size(); ++i) {
        // The tenth suggestion on a page has the key 0, so a full page of ten names its keys
        // "1-0".
        EXPECT_EQ(cells[i].first, std::string(1, "1234567890"[i])) << screen;
        seen.push_back(cells[i].second);
      }
      const std::string keys = cells.size() == 1 ? "1" : "1-" + cells.back().first;
      EXPECT_THAT(screen, ::testing::AnyOf(HasSubstr(keys + " m"), HasSubstr(keys + "m"),
                                           HasSubstr("[" + keys + "] change")))
          << screen;
      Keys("m");
      const std::string before = screen;
      // A capture can catch the old page or one half drawn, so the new screen must both differ and
      // show suggestions.
      screen = WaitFor(
          [&](const std::string& now) { return now != before && !SuggestionCells(now).empty(); });
    }
    // A page numbers at most ten suggestions, so more than ten prove that m really turned pages.
    EXPECT_GT(seen.size(), 10u) << "more than one page even at 80x24";
    if (first_size.empty()) {
      first_size = seen;
    } else {
      EXPECT_EQ(seen, first_size) << "the same suggestions in the same order at every size";
    }
    if (size.columns == 20) {
      Output(Tmux("resize-window -t t -x 80 -y 24"));
      screen = WaitFor("Scrivla - English (US)");
      EXPECT_THAT(screen, HasSubstr("page.html: textarea[name=m]: line 2"));
      EXPECT_THAT(screen, HasSubstr("[i] Ignore"));
    }
    Keys("C-c");
    EXPECT_EQ(ExitCode(), 1);
    std::remove((env_.root() + "/work/exit.txt").c_str());
  }
}

// A notice wider than the terminal breaks between its words, not where the terminal cuts it.
TEST_F(TerminalFrontEndTest, ANarrowTerminalBreaksTheNoticeBetweenWords) {
  Start(20, 5);
  const std::string first = WaitFor("igchaonr");
  Keys("1");
  // The row of keys looks the same for both words, so its presence alone does not tell that the
  // second question is up; the screen must also differ from the first.
  WaitFor([&first](const std::string& now) {
    return now != first && now.find("igchaonr") != std::string::npos;
  });
  Keys("i");
  EXPECT_THAT(WaitFor("is complete."), HasSubstr("The Spelling check\n  is complete."));
  Keys("Enter");
  EXPECT_EQ(ExitCode(), 0);
}

TEST_F(TerminalFrontEndTest, CtrlCAndCtrlDCancelAndKeepTheCorrectionsMade) {
  const struct {
    const char* key;
    bool at_notice;  // at "The Spelling check is complete." rather than at a word
  } rows[] = {{"C-c", false}, {"C-d", false}, {"C-c", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.key) + (row.at_notice ? " at the notice" : " at a word"));
    Start(80, 24);
    WaitFor("teh second wrold");
    Keys("1");
    WaitFor("the second wrold");
    if (row.at_notice) {
      Keys("i");
      WaitFor("The Spelling check is complete.");
    }
    Keys(row.key);
    // At the notice the words are all answered, so the key merely closes a finished check and the
    // code is 0. At a word it cancels, which gives 1.
    EXPECT_EQ(ExitCode(), row.at_notice ? 0 : 1);
    EXPECT_THAT(WaitFor("Wrote "), HasSubstr(row.at_notice ? "Wrote " : "did not run to its end"));
    EXPECT_THAT(Checked(), HasSubstr("the second wrold"));
    std::remove((env_.root() + "/work/exit.txt").c_str());
    // Without this, the copy from one round could satisfy the check on corrections in the next.
    std::remove(CCheckedPageWriter::CheckedPath(page_).c_str());
  }
}

TEST_F(TerminalFrontEndTest, ADumbTerminalGetsNoEscapeCodesAndALocaleItsCharacterSet) {
  Start(80, 24, "TERM=dumb LANG=C.UTF-8");
  // Without reverse video the word is marked by brackets instead.
  std::string screen = WaitFor("[teh] second wrold");
  EXPECT_THAT(Screen(true), Not(HasSubstr("\x1b[7m")));
  Keys("n");
  EXPECT_EQ(ExitCode(), 1);

  env_.WriteFile("work/page.html",
                 "<html><body><textarea name=\"m\">Grüße teh</textarea></body></html>\n");
  std::remove((env_.root() + "/work/exit.txt").c_str());
  Start(80, 24, "TERM=xterm LANG=C");
  screen = WaitFor("line 1");
  EXPECT_THAT(screen, Not(HasSubstr("ü")));
  EXPECT_THAT(screen, HasSubstr("Gr"));
  Keys("C-c");
  EXPECT_EQ(ExitCode(), 1);
}

TEST_F(TerminalFrontEndTest, AGermanLocaleGetsTheGermanScreenInItsCharacterSet) {
  env_.WriteFile(
      "work/page.html",
      "<html><body><textarea name=\"m\">Das Haus.\nteh zweite Zeile</textarea></body></html>\n");
  const struct {
    const char* variables;
    const char* a_umlaut;  // "ä" as the pane shows it
  } rows[] = {
      {"TERM=xterm LANG=de_DE.UTF-8", "\xC3\xA4"},
      {"TERM=xterm LANG=C LC_MESSAGES=de_DE.UTF-8", "?"},  // German, in ASCII
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.variables);
    // The row tells how the pane shows an umlaut, and the other two follow from it. In the second
    // row LC_MESSAGES picks German while LANG=C leaves the character set at ASCII, so each umlaut
    // turns into a question mark.
    const std::string a = row.a_umlaut;
    const std::string big_a = a == "?" ? "?" : "\xC3\x84";
    const std::string u = a == "?" ? "?" : "\xC3\xBC";
    Start(80, 24, row.variables);
    std::string screen = WaitFor("page.html: textarea[name=m]: Zeile 2");
    EXPECT_THAT(screen, HasSubstr("Scrivla - Deutsch"));
    EXPECT_THAT(screen, HasSubstr("teh zweite Zeile"));
    EXPECT_THAT(screen, HasSubstr("Ersetzen durch: "));
    EXPECT_THAT(screen,
                HasSubstr("[i] Ignorieren  [g] Alle ignorieren  [c] " + big_a + "ndern (Enter)"));
    EXPECT_THAT(screen, HasSubstr("[a] Hinzuf" + u + "gen"));
    EXPECT_THAT(screen, HasSubstr("zu einem Vorschlag " + a + "ndern"));
    // "Ignorieren" does not contain "Ignore", so this finds leftover English labels without
    // tripping over the German ones.
    EXPECT_THAT(screen, Not(HasSubstr("Ignore"))) << screen;

    Keys("z");
    WaitFor("> bitte eine der angezeigten Tasten dr" + u + "cken");
    Keys("i");
    screen = WaitFor("Die Rechtschreibpr" + u + "fung ist abgeschlossen.");
    EXPECT_THAT(screen, HasSubstr("[o] OK (Enter)"));
    Keys("Enter");
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_THAT(WaitFor("Es wurden keine Korrekturen vorgenommen"),
                HasSubstr("nichts wurde geschrieben."));
    std::remove((env_.root() + "/work/exit.txt").c_str());
  }
}

TEST_F(TerminalFrontEndTest, ALanguageChosenInTheOptionsSwitchesTheWholeScreen) {
  const struct {
    const char* variables;
    const char* options;   // the sheet's caption in the first language
    const char* language;  // the one chosen
    const char* line;
    const char* ignore;
    const char* complete;
    const char* closing;
  } rows[] = {
      {"TERM=xterm LANG=de_DE.UTF-8", "== Scrivla - Optionen ==", "English (US)",
       "textarea[name=m]: line 1", "[i] Ignore", "The Spelling check is complete.",
       "No corrections were made; nothing was written."},
      {"TERM=xterm LANG=C.UTF-8", "== Scrivla - Options ==", "Deutsch", "textarea[name=m]: Zeile 1",
       "[i] Ignorieren",
       "Die Rechtschreibpr\xC3\xBC"
       "fung ist abgeschlossen.",
       "Es wurden keine Korrekturen vorgenommen"},
  };
  // One word that neither language knows.
  env_.WriteFile("work/page.html",
                 "<html><body><textarea name=\"m\">teh</textarea></body></html>\n");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.variables);
    Start(80, 24, row.variables);
    WaitFor("textarea[name=m]: ");
    Keys("o");
    WaitFor(row.options);
    Keys("l Enter");
    // The languages by number: the one wanted is picked by its own.
    const std::string list = WaitFor(std::string(" ") + row.language + "\n");
    // The number is read off the screen, so the test does not depend on the order of the list.
    // From the language's name it goes back to the newline before it, and atoi reads the number at
    // the start of that row.
    const std::size_t name = list.find(std::string(" ") + row.language + "\n");
    const std::size_t line = list.rfind('\n', name);
    const std::string number = std::to_string(std::atoi(list.c_str() + line + 1));
    Keys("-l " + number);
    Keys("Enter");
    Keys("s Enter");
    std::string screen = WaitFor(row.line);
    EXPECT_THAT(screen, HasSubstr(row.ignore));
    Keys("i");
    WaitFor(row.complete);
    Keys("Enter");
    EXPECT_EQ(ExitCode(), 0);
    WaitFor(row.closing);
    std::remove((env_.root() + "/work/exit.txt").c_str());
  }
}

TEST_F(TerminalFrontEndTest, TheOptionsInTextFormSaveOnOkAndChangeNothingOnCancel) {
  auto upper_case = [] {
    settings::CSpellOptionsRegistry options;
    options.Load();
    return options.IgnoreUpperCase;
  };
  const std::int32_t before = upper_case();
  // "s" comes last because it saves the changed value; a round after it would start from a setting
  // that no longer equals before.
  for (const char* end : {"q Enter", "C-c", "s Enter"}) {
    SCOPED_TRACE(end);
    Start(80, 24, "TERM=xterm LANG=C.UTF-8", "options");
    WaitFor("== Scrivla - Options ==");
    WaitFor("1 [" + std::string(before != 0 ? "x" : " ") + "] Ignore words in UPPERCASE");
    Keys("1 Enter");
    WaitFor("1 [" + std::string(before != 0 ? " " : "x") + "] Ignore words in UPPERCASE");
    Keys(end);
    EXPECT_EQ(ExitCode(), 0);
    // Saving turns 0 into 1 and 1 into 0; the two ways of cancelling keep the old value. It is
    // read from the registry anew, as another process wrote it.
    EXPECT_EQ(upper_case(), *end == 's' ? 1 - before : before);
    std::remove((env_.root() + "/work/exit.txt").c_str());
  }
}

TEST_F(TerminalFrontEndTest, TheOptionsAreLaidOutForTheTerminalsWidth) {
  const struct {
    int columns, rows;
    bool whole_words;  // every word fits a row
  } sizes[] = {{20, 5, false}, {40, 10, true}, {80, 24, true}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    Start(size.columns, size.rows, "TERM=xterm LANG=C.UTF-8", "options");
    WaitFor("Cancel\n>");
    // Everything written, its rows as written: a row the pane had to wrap comes back whole.
    const std::string sheet = Output(Tmux("capture-pane -p -J -S - -t t"));
    std::istringstream lines(sheet);
    for (std::string line; std::getline(lines, line);) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      EXPECT_LE(Width(line), static_cast<std::size_t>(size.columns)) << line;
    }
    if (size.whole_words) {
      for (const char* part : {"== Scrivla - Options ==", " Ignore words in UPPERCASE", "(default)",
                               "[s] OK", "[q] Cancel", " dictionaries", "[u] online dictionary"}) {
        EXPECT_THAT(sheet, HasSubstr(part)) << sheet;
      }
    }
    Keys("q Enter");
    EXPECT_EQ(ExitCode(), 0);
    std::remove((env_.root() + "/work/exit.txt").c_str());
  }
}

TEST_F(TerminalFrontEndTest, EveryPromptAnswersAWrongKeyAndNoNoticeOutstaysItsKey) {
  Start(80, 24);
  WaitFor("teh second wrold");
  // A notice goes with the key it answered: typing a replacement, or backing out of it, is
  // the next key.
  for (const char* end : {"Escape", "Enter"}) {
    SCOPED_TRACE(end);
    Keys("z");
    WaitFor("> press one of the keys shown");
    Keys("r");
    // The line starting with ">" is gone while a replacement is being typed, so its absence shows
    // that r took effect, and its return below shows that the key ended the typing.
    WaitFor([](const std::string& screen) { return screen.find("\n>") == std::string::npos; });
    Keys(end);
    const std::string screen = WaitFor("\n>");
    EXPECT_THAT(screen, Not(HasSubstr("press one of the keys shown"))) << screen;
  }
  // The closing box by single keys.
  Keys("i");
  WaitFor("*1 world");
  Keys("i");
  WaitFor("The Spelling check is complete.");
  Keys("x");
  WaitFor("> Please press one of the keys shown.");
  Keys("Enter");
  EXPECT_EQ(ExitCode(), 0);
  // The second start writes the same file, and ExitCode would otherwise return the 0 of the check
  // before the options have closed.
  std::remove((env_.root() + "/work/exit.txt").c_str());

  // The options' number prompt: a wrong number is answered, and the number asked again.
  Start(80, 24, "TERM=xterm LANG=C.UTF-8", "options");
  WaitFor("== Scrivla - Options ==");
  Keys("u Enter");
  WaitFor("Number:");
  Keys("x Enter");
  WaitFor("Please type one of the keys shown.\nNumber:");
  Keys("0 Enter");
  WaitFor("u Online dictionary: (none)");
  Keys("q Enter");
  EXPECT_EQ(ExitCode(), 0);
}

TEST_F(TerminalFrontEndTest, OptionsDuringAQuestionComeBackToIt) {
  Start(80, 24);
  WaitFor("teh second wrold");
  Keys("o");
  WaitFor("== Scrivla - Options ==");
  Keys("q Enter");
  const std::string screen = WaitFor("page.html: textarea[name=m]: line 2");
  EXPECT_THAT(screen, HasSubstr("teh second wrold"));
  EXPECT_THAT(screen, Not(HasSubstr("Options ==")));
  // Declines the rest with no correction made, hence the exit code 1 for a check that did not run
  // to its end.
  Keys("n");
  EXPECT_EQ(ExitCode(), 1);
}

}  // namespace
}  // namespace scrivla::app
