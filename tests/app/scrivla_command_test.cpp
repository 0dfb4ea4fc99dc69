// The scrivla command run in-process against the real component, registered in a temporary
// registry: what each subcommand does, prints and returns.

#include "app/scrivla_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/checked_page_writer.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "settings/spell_options_registry.h"
#include "tests/extension/component_fixture.h"

namespace scrivla::app {
namespace {

using scrivla::testing::TestEnvironment;
using ::testing::HasSubstr;
using ::testing::Not;

// One run's result. The two streams are kept apart because the tests tell records on standard
// output from messages on standard error.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Each test builds its pages and answers files in env_, runs the command through Run and checks
// the Outcome and the files on disk. The command shares the test's process, so registry state
// carries over from one Run to the next within a test.
class ScrivlaCommandTest : public extension::testing::ComponentTest {
 protected:
  // Puts the program name in front, as main would receive it, so {"check", page} reaches the
  // command as three arguments. The input text becomes its standard input. Each call builds a new
  // command over new streams, so output of an earlier run cannot show up in a later Outcome.
  Outcome Run(std::vector<std::string> arguments, const std::string& input = {}) {
    arguments.insert(arguments.begin(), "scrivla");
    std::vector<const char*> argv;
    argv.reserve(arguments.size());
    // The pointers refer into the strings of arguments, so that vector must not change until the
    // command has returned.
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    CScrivlaCommand command(in, out, err);
    const int code = command.Run(static_cast<int>(argv.size()), argv.data());
    return {code, out.str(), err.str()};
  }
  // An answers file of its own for each call.
  std::string Answers(const std::string& text) {
    // The counter is raised before use, so the first file is answers1.txt. Where a table calls
    // this for several rows, all the files are written before the first run, and a shared name
    // would leave just the last row's text.
    return env_.WriteFile("answers" + std::to_string(++answers_files_) + ".txt", text);
  }
  int answers_files_ = 0;

  // Four unknown words, in the order the checks meet them: Recieved in the input, teh on the first
  // and wrold on the second line of the textarea, Teh in the editable div. Answers and expected
  // records below rely on this order and on the line break in the textarea.
  const std::string form_ =
      "<html><body><form><input name=\"s\" value=\"Recieved it\">"
      "<textarea name=\"m\">one teh\ntwo wrold</textarea></form>"
      "<div id=\"notes\" contenteditable=\"true\">Teh end</div></body></html>\n";
};

TEST_F(ScrivlaCommandTest, ACheckWithAnswersWritesTheCorrectedPageNextToIt) {
  const std::string page = env_.WriteFile("site/form.html", form_);
  // One answer a word, then one for the closing notice: "change #1" takes the first suggestion,
  // Received; "change the" names the replacement itself; "ignore" and "add" leave wrold and Teh as
  // they stand; "ok" closes the notice, which appears because --silent is not given.
  const Outcome outcome =
      Run({"check", "--answers", Answers("change #1\nchange the\nignore\nadd\nok\n"), page});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kDone) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out, "Wrote " + env_.root() + "/site/form.checked.html\n");
  EXPECT_EQ(TestEnvironment::ReadFile(env_.root() + "/site/form.checked.html"),
            "<html><body><form><input name=\"s\" value=\"Received it\">"
            "<textarea name=\"m\">one the\ntwo wrold</textarea></form>"
            "<div id=\"notes\" contenteditable=\"true\">Teh end</div></body></html>\n");
  EXPECT_EQ(TestEnvironment::ReadFile(page), form_) << "the original stays as it was";
}

// Found by a new user: page.checked.html was written 0600 beside a 0644 page. A new checked
// copy takes the page's mode.
TEST_F(ScrivlaCommandTest, ACheckedCopyTakesThePagesMode) {
  // 0664 is the telling mode: under the common umask 022 a file created with it ends up as 0644,
  // so a copy whose mode came from its creation alone would not match.
  for (const unsigned mode : {0644u, 0600u, 0664u}) {
    SCOPED_TRACE(mode);
    const std::string page = env_.WriteFile("modes/form.html", form_);
    const std::string copy = env_.root() + "/modes/form.checked.html";
    // The rule is for a new copy, so the one from the round before has to go first.
    std::remove(copy.c_str());
    ASSERT_EQ(::chmod(page.c_str(), mode), 0);
    // One correction is enough to have a copy written; the cancel after it does not discard it.
    const Outcome outcome = Run({"check", "--answers", Answers("change #1\ncancel\n"), page});
    ASSERT_TRUE(platform::PathFileExists(copy)) << outcome.err;
    struct stat info {};
    ASSERT_EQ(::stat(copy.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
  }
}

TEST_F(ScrivlaCommandTest, ExitCodesTellCompleteCancelledAndError) {
  const std::string page = env_.WriteFile("form.html", form_);
  // The rows share one page, which works because none of them corrects a word. Their answers files
  // are written while the table is built, so they exist before the first command starts.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int code;
    std::string said;  // on standard output or standard error
  } rows[] = {
      {"complete and silent",
       {"check", "--silent", "--answers", Answers("ignore-all\nignore-all\nignore\nignore-all\n"),
        page},
       CScrivlaCommand::kDone,
       "No corrections were made; nothing was written."},
      {"cancelled",
       {"check", "--answers", Answers("cancel\n"), page},
       CScrivlaCommand::kNotCompleted,
       "The check did not run to its end (cancelled, or the rest declined)."},
      {"an answers file without enough answers",
       {"check", "--answers", Answers("ignore\n"), page},
       CScrivlaCommand::kNotCompleted,
       "the answers file did not cover"},
      {"a page that is not there",
       {"check", "--report", env_.root() + "/missing.html"},
       CScrivlaCommand::kError,
       "missing.html"},
      {"a wrong answers file",
       {"check", "--answers", Answers("perhaps\n"), page},
       CScrivlaCommand::kError,
       ".txt:1: unknown answer \"perhaps\""},
      {"no element with that id",
       {"check", "--report", "--element", "nowhere", page},
       CScrivlaCommand::kError,
       "no element of " + page + " matches the id \"nowhere\""},
      {"a selector of another form",
       {"check", "--report", "--select", "div > p", page},
       CScrivlaCommand::kError,
       "\">\" is not part of the selectors understood here"},
      {"both ways of choosing an element",
       {"check", "--element", "a", "--select", "b", page},
       CScrivlaCommand::kError,
       "excludes"},
      {"no subcommand", {}, CScrivlaCommand::kError, "A subcommand is required"},
      {"an unknown subcommand",
       {"bogus", page},
       CScrivlaCommand::kError,
       "\"bogus\" is not a subcommand; the subcommands are: check, options, lookup, register, "
       "unregister, hive"},
      {"a hive's own exit codes",
       {"hive", "--help"},
       CScrivlaCommand::kDone,
       "Exit codes: 0 done, 2 error."},
      {"the options' own exit codes",
       {"options", "--help"},
       CScrivlaCommand::kDone,
       "0 the sheet was shown and closed"},
      {"help",
       {"check", "--help"},
       CScrivlaCommand::kDone,
       "Exit codes: 0 the check ran to its end"},
      {"the browser's subcommands",
       {"browser", "how"},
       CScrivlaCommand::kDone,
       "scrivla browser install"},
      {"a native host started for another extension", {"chrome-extension://notours/"}, 1, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = Run(row.arguments);
    EXPECT_EQ(outcome.code, row.code) << outcome.out << outcome.err;
    EXPECT_THAT(outcome.out + outcome.err, HasSubstr(row.said));
  }
  EXPECT_FALSE(platform::PathFileExists(env_.root() + "/form.checked.html"));
}

TEST_F(ScrivlaCommandTest, WithNobodyToAskACheckReportsEachWordAndChangesNothing) {
  const std::string page = env_.WriteFile("form.html", form_);
  const Outcome outcome = Run({"check", "--report", page});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kDone) << outcome.err;
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> split;
    std::istringstream text(outcome.out);
    for (std::string line; std::getline(text, line);) split.push_back(line);
    return split;
  }();
  // Has to be an ASSERT: the checks below index 0 to 3 and would read past the end of the vector
  // if there were fewer records.
  ASSERT_EQ(lines.size(), 4u) << outcome.out;
  EXPECT_THAT(lines[0],
              ::testing::StartsWith(page + ": input[name=s]: line 1: Recieved: Received, "));
  EXPECT_THAT(lines[1], ::testing::StartsWith(page + ": textarea[name=m]: line 1: teh: the, "));
  EXPECT_THAT(lines[2], ::testing::StartsWith(page + ": textarea[name=m]: line 2: wrold: world, "));
  EXPECT_THAT(lines[3], ::testing::StartsWith(page + ": div#notes: line 1: Teh: The, "));
  EXPECT_EQ(outcome.err, "4 unknown words reported; the page was not changed (report only).\n")
      << "the summary goes to standard error, apart from the records";
  EXPECT_EQ(TestEnvironment::ReadFile(page), form_);
  EXPECT_FALSE(platform::PathFileExists(env_.root() + "/form.checked.html"));
}

TEST_F(ScrivlaCommandTest, SeveralPagesAreCheckedInOneRunInTheOrderGiven) {
  const std::string a =
      env_.WriteFile("a.html", "<html><body><textarea>teh</textarea></body></html>");
  const std::string b =
      env_.WriteFile("-b.html", "<html><body><input value=\"wrold\"></body></html>");
  const std::string own = env_.WriteFile(
      "own.html",
      "<html><body><textarea>teh</textarea><button name=\"btnSpell\">Spell</button></body></html>");
  // The explicit length 10 keeps the NUL byte in the page. Built from the literal alone, the
  // string would end after "<p>a", at four characters.
  const std::string binary = env_.WriteFile("binary.html", std::string("<p>a\0b</p>", 10));
  const std::string empty = env_.WriteFile("empty.html", " \n");

  // b is given twice, the second time after "--", and is reported twice: pages are neither sorted
  // nor merged.
  Outcome outcome = Run({"check", "--report", b, a, "--", b});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kDone) << outcome.err;
  EXPECT_THAT(outcome.out, ::testing::MatchesRegex(b + ": input: line 1: wrold: world, [^\n]*\n" +
                                                   a + ": textarea: line 1: teh: the, [^\n]*\n" +
                                                   b + ": input: line 1: wrold: [^\n]*\n"));
  EXPECT_THAT(outcome.err, HasSubstr(a + ": 1 unknown word reported"));

  // The worst of all pages: a page that took its check over (1) and pages that cannot be read
  // (2), each told in one line, the good ones checked all the same.
  outcome = Run({"check", "--report", own, a});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kNotCompleted) << outcome.err;
  // The pages give 2, 2, 0, 2 and 1, and the largest is returned. The page with its own button
  // comes last, so a milder result after an error must not replace it.
  outcome = Run({"check", "--report", env_.root() + "/missing.html", binary, a, empty, own});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kError);
  EXPECT_THAT(outcome.out, HasSubstr(a + ": textarea: line 1: teh: "));
  EXPECT_THAT(outcome.out, HasSubstr(own + " has its own spelling button"));
  EXPECT_THAT(outcome.err, HasSubstr("scrivla: " + env_.root() + "/missing.html: cannot read"));
  EXPECT_THAT(outcome.err, HasSubstr("scrivla: " + binary + ":1: not an HTML page"));
  EXPECT_THAT(outcome.err, HasSubstr("scrivla: " + empty + " is empty: there is no page to check"));
  // One line each for the missing, the binary and the empty page, plus the summary for a, makes
  // four. The message about the page's own button went to standard output.
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 4) << outcome.err;

  // The answers go on from one page to the next; each page is written in place.
  outcome =
      Run({"check", "--silent", "--in-place", "--answers", Answers("change the\nchange\n"), a, b});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kDone) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  // Two answers serve two pages: "change the" is used up by teh in a, then the bare "change" meets
  // wrold in b and gives world. With --silent there is no closing notice, so no "ok" is needed
  // between or after them.
  EXPECT_EQ(TestEnvironment::ReadFile(a), "<html><body><textarea>the</textarea></body></html>");
  EXPECT_EQ(TestEnvironment::ReadFile(b), "<html><body><input value=\"world\"></body></html>");

  outcome = Run({"check", "--report", a, "-"}, "<p>x</p>");
  EXPECT_EQ(outcome.code, CScrivlaCommand::kError);
  EXPECT_THAT(outcome.err, HasSubstr("is checked on its own"));
}

TEST_F(ScrivlaCommandTest, AFailureIsNeverReportedAsSuccess) {
  const std::string page = env_.WriteFile("form.html", form_);
  {
    // A full disk under standard output.
    std::ofstream full("/dev/full");
    // /dev/full opens like a normal file and fails writes with ENOSPC. The stream buffers, so the
    // failure may surface only at the flush, and the command has to look at the stream after that.
    // Run is bypassed because it supplies a string stream for the output.
    ASSERT_TRUE(full.is_open());
    std::istringstream in;
    std::ostringstream err;
    const char* argv[] = {"scrivla", "check", "--report", page.c_str()};
    EXPECT_EQ(CScrivlaCommand(in, full, err).Run(4, argv), CScrivlaCommand::kError);
    EXPECT_THAT(err.str(),
                HasSubstr("scrivla: cannot write to standard output: No space left on device"));
  }
  // A corrected copy that cannot be written (its name is taken by a folder).
  ASSERT_TRUE(std::filesystem::create_directory(env_.root() + "/form.checked.html"));
  // Five answers carry the check through four words and the closing notice, so it is the write
  // that fails, and the corrections to the first two words make that write necessary.
  Outcome outcome =
      Run({"check", "--answers", Answers("change #1\nchange\nignore\nignore\nok\n"), page});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kError);
  EXPECT_THAT(outcome.err, HasSubstr("scrivla: " + env_.root() + "/form.checked.html: "));

  // A suggestion the word does not have: named with its line and the count, the check backs out.
  outcome = Run({"check", "--answers", Answers("# first\nchange #400\n"), page});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kNotCompleted);
  EXPECT_THAT(outcome.err,
              ::testing::MatchesRegex(".*answers[0-9]+\\.txt:2: \"#400\" is beyond the "
                                      "suggestions for \"Recieved\" \\(it has [0-9]+\\); "
                                      "the check was cancelled there\n.*"));
  EXPECT_EQ(TestEnvironment::ReadFile(page), form_);
}

TEST_F(ScrivlaCommandTest, ADamagedSettingsFileIsNamedOnceWhenACheckOrTheOptionsReadIt) {
  const std::string page = env_.WriteFile("form.html", form_);
  const std::string hive = platform::HivePath(platform::RootKey::CurrentUser);
  // A hive the user's settings have been saved into, damaged before each command. The registry
  // tells it once per process (as long as it stays damaged): each row is a run of its own.
  const std::string good =
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software]\n";
  // Writes a good file, reads it through the registry, then spoils it. The read in between lets
  // the registry see a healthy file again, so the damage after it is told anew. Without that,
  // later rows could stay silent, since they all run in one process.
  auto damage = [&] {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the registry reads it.
    std::ofstream(hive, std::ios::trunc) << good;
    platform::RegKey key;
    ASSERT_EQ(platform::RegOpenKey(platform::RegKey::Root(platform::RootKey::CurrentUser),
                                   "Software", platform::KEY_READ, key),
              platform::ERROR_SUCCESS);
    std::ofstream(hive, std::ios::trunc) << good << "garbage [[[\n";
  };
  const std::string named = "Scrivla: The registry file \"" + hive + "\" is damaged at line ";
  // The first row gives the page twice: two pages are checked in one run, and the damage must
  // still be named once.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"check", "--report", page, page},
        std::vector<std::string>{"check", "--answers", Answers("cancel\n"), page},
        std::vector<std::string>{"options", "--answers", Answers("sheet cancel\n")}}) {
    SCOPED_TRACE(arguments[1]);
    damage();
    const Outcome outcome = Run(arguments);
    const std::size_t first = outcome.err.find(named);
    EXPECT_NE(first, std::string::npos) << outcome.err;
    // Looks for a second mention after the first. If the first search failed, first is npos and
    // first + 1 wraps to 0, so this repeats the whole search and adds no second failure.
    EXPECT_EQ(outcome.err.find(named, first + 1), std::string::npos) << outcome.err;
  }
}

TEST_F(ScrivlaCommandTest, OneElementIsCheckedByIdOrSelector) {
  const std::string page = env_.WriteFile("form.html", form_);
  for (const std::vector<std::string>& choice :
       {std::vector<std::string>{"--element", "notes"},
        std::vector<std::string>{"--select", "div[contenteditable=true]"}}) {
    SCOPED_TRACE(choice[0]);
    std::vector<std::string> arguments{"check", "--report"};
    arguments.insert(arguments.end(), choice.begin(), choice.end());
    arguments.push_back(page);
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.code, CScrivlaCommand::kDone) << outcome.err;
    EXPECT_THAT(outcome.out, HasSubstr(": Teh: "));
    EXPECT_THAT(outcome.out, Not(HasSubstr("wrold")));
    EXPECT_THAT(outcome.err, HasSubstr("1 unknown word reported"));
  }
}

TEST_F(ScrivlaCommandTest, FramesInFilesOfTheirOwnAreWrittenNextToThemOrInPlace) {
  const std::string frame = "<html><body><textarea>a teh b</textarea></body></html>\n";
  const std::string top =
      "<html><body><iframe src=\"frame.html\"></iframe><p>Page</p></body></html>\n";
  const std::string page = env_.WriteFile("site/page.html", top);
  env_.WriteFile("site/frame.html", frame);

  // The correction falls in the frame, so the frame gets a checked copy and the page around it
  // gets none. frame.html keeps its teh in this run, which is why the same single answer fits the
  // --in-place run below.
  Outcome outcome = Run({"check", "--silent", "--answers", Answers("change the\n"), page});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kDone) << outcome.err;
  EXPECT_EQ(outcome.out, "Wrote " + env_.root() + "/site/frame.checked.html\n");
  EXPECT_EQ(TestEnvironment::ReadFile(env_.root() + "/site/frame.checked.html"),
            "<html><body><textarea>a the b</textarea></body></html>\n");
  EXPECT_EQ(TestEnvironment::ReadFile(env_.root() + "/site/frame.html"), frame);
  EXPECT_FALSE(platform::PathFileExists(env_.root() + "/site/page.checked.html"))
      << "the page did not change";

  outcome = Run({"check", "--silent", "--in-place", "--answers", Answers("change the\n"), page});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kDone) << outcome.err;
  EXPECT_EQ(TestEnvironment::ReadFile(env_.root() + "/site/frame.html"),
            "<html><body><textarea>a the b</textarea></body></html>\n");
  EXPECT_EQ(TestEnvironment::ReadFile(page), top);
}

TEST_F(ScrivlaCommandTest, APagesOwnSpellButtonTakesTheCheckOver) {
  const std::string page = env_.WriteFile(
      "own.html",
      "<html><body><textarea>teh</textarea><button name=\"btnSpell\">Spell</button></body></html>");
  // kNotCompleted rather than kError, and told on standard output: the page could be read, but its
  // button takes the check over, so teh is not reported.
  const Outcome outcome = Run({"check", "--report", page});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kNotCompleted);
  EXPECT_THAT(outcome.out, HasSubstr("has its own spelling button (\"btnSpell\")"));
  EXPECT_THAT(outcome.out, HasSubstr("Nothing was checked."));
}

TEST_F(ScrivlaCommandTest, RegistrationAndHivesRoundTrip) {
  const std::string exported = env_.Path("classes.reg");
  // The order of the steps matters. The classes are exported while the fixture's registration is
  // still in place, then unregistered, so that the check fails with a hint, then imported from the
  // exported file. The last register follows a failed one and has to succeed all the same.
  Outcome outcome = Run({"hive", "export", "HKCR", "Scrivla.ScrivlaExtension", "-o", exported});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kDone) << outcome.err;
  EXPECT_THAT(TestEnvironment::ReadFile(exported),
              HasSubstr("[HKEY_CLASSES_ROOT\\Scrivla.ScrivlaExtension\\CurVer]"));

  outcome = Run({"unregister", extension::testing::ComponentPath()});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kDone) << outcome.err;
  EXPECT_EQ(outcome.out, "Unregistered " + extension::testing::ComponentPath() + "\n");
  outcome = Run({"check", "--report", env_.WriteFile("p.html", form_)});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kError);
  EXPECT_THAT(outcome.err, HasSubstr("\"scrivla register\" registers it"));

  outcome = Run({"hive", "import", "HKCR", exported});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kDone) << outcome.err;
  outcome = Run({"hive", "import", "HKXX", exported});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kError);
  EXPECT_THAT(outcome.err, HasSubstr("\"HKXX\" is no root"));
  outcome = Run({"register", env_.root() + "/NoSuch.so"});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kError);
  EXPECT_THAT(outcome.err, HasSubstr("cannot register " + env_.root() + "/NoSuch.so"));
  outcome = Run({"register", extension::testing::ComponentPath()});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kDone) << outcome.err;
}

TEST_F(ScrivlaCommandTest, LookupsOpenTheDictionarysAddress) {
  {
    // The block ends before the first lookup, so the settings are saved and this object is gone
    // when a command loads them for itself.
    settings::CSpellOptionsRegistry options;
    options.Load();
    ASSERT_TRUE(
        options.WriteOnlineDic("Merriam Webster", "http://www.merriam-webster.com/dictionary?va="));
    options.SetOnlineDic("Merriam Webster");
    options.Save();
  }
  const std::string answers = Answers("ok\nok\n");
  // The first row names no dictionary and falls back on the one chosen above with SetOnlineDic.
  // The space inside "tele phone" becomes %20, while the spaces around " word " are dropped. With
  // --no-open the address is still printed, and that line is what the rows compare.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int code;
    const char* said;
  } rows[] = {
      {"look up meaning",
       {"lookup", "--no-open", "--answers", answers, "tele phone"},
       CScrivlaCommand::kDone,
       "Lookup address: http://www.merriam-webster.com/dictionary?va=tele%20phone\n"},
      {"a named dictionary",
       {"lookup", "--no-open", "--dictionary", "Merriam Webster", "--answers", answers, " word "},
       CScrivlaCommand::kDone,
       "Lookup address: http://www.merriam-webster.com/dictionary?va=word\n"},
      {"a dictionary without an address",
       {"lookup", "--no-open", "--dictionary", "Nowhere", "--answers", answers, "word"},
       CScrivlaCommand::kError,
       "Online Dic URL not found!"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = Run(row.arguments);
    EXPECT_EQ(outcome.code, row.code) << outcome.out << outcome.err;
    EXPECT_THAT(row.code == CScrivlaCommand::kError ? outcome.err : outcome.out,
                HasSubstr(row.said));
    if (row.code == CScrivlaCommand::kError) {
      EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1)
          << "one clear line: " << outcome.err;
      EXPECT_THAT(outcome.err, HasSubstr("\"Nowhere\""));
    }
  }
}

TEST_F(ScrivlaCommandTest, TheOptionsRunThroughTheRegisteredEntry) {
  Outcome outcome = Run({"options", "--answers", Answers("sheet cancel\n")});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kDone) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  // user_ belongs to the fixture. No dialog reached it, so the answer came from the file on the
  // command line.
  EXPECT_EQ(user_->DialogsRun().size(), 0u) << "the command's own answers were used";

  // Machine writes are allowed just for the unregistering and closed again, so that the command
  // below runs under the same rule as the one above.
  platform::AllowMachineWrites(true);
  ASSERT_EQ(com::UnregisterServer(extension::testing::ComponentPath()), com::S_OK);
  platform::AllowMachineWrites(false);
  outcome = Run({"options", "--answers", Answers("sheet cancel\n")});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kError);
  EXPECT_THAT(outcome.err, HasSubstr("the options entry is not registered"));
}

TEST(CheckedPageWriter, NamesTheCopyBesideTheOriginal) {
  // ".checked" goes in front of the last extension of the file name, or at the end when there is
  // none. The dot in the folder b.c is no extension, the last dot of notes.txt.htm is the one that
  // counts, and the leading dot of .hidden belongs to the name.
  EXPECT_EQ(CCheckedPageWriter::CheckedPath("/a/page.html"), "/a/page.checked.html");
  EXPECT_EQ(CCheckedPageWriter::CheckedPath("/a/b.c/page"), "/a/b.c/page.checked");
  EXPECT_EQ(CCheckedPageWriter::CheckedPath("notes.txt.htm"), "notes.txt.checked.htm");
  EXPECT_EQ(CCheckedPageWriter::CheckedPath("/a/.hidden"), "/a/.hidden.checked");
}

}  // namespace
}  // namespace scrivla::app
