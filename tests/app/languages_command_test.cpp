// `scrivla languages` and `scrivla check --lang`, run in-process against the real component,
// registered in a temporary registry, with the real dictionaries of the data folder and of the
// machine (the bootstrap installs aspell-en, -de and -fr).

#include "app/languages_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/scrivla_command.h"
#include "platform/registry.h"
#include "tests/extension/component_fixture.h"

namespace scrivla::app {
namespace {

using scrivla::testing::TestEnvironment;
using ::testing::HasSubstr;
using ::testing::Not;

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

class LanguagesCommandTest : public extension::testing::ComponentTest {
 protected:
  Outcome Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "scrivla");
    std::vector<const char*> argv;
    argv.reserve(arguments.size());
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    CScrivlaCommand command(in, out, err);
    const int code = command.Run(static_cast<int>(argv.size()), argv.data());
    return {code, out.str(), err.str()};
  }
  void UseTheMachinesDictionaries() { env_.SetVariable("SCRIVLA_ASPELL_DICT_DIR", std::nullopt); }
  // Adds languages to the installation's, as an administrator would.
  void AddMachineLanguages(const std::string& values) {
    platform::AllowMachineWrites(true);
    const std::string text =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tallowmere co\\Scrivla\\Languages]\r\n" +
        values;
    ASSERT_EQ(platform::ImportHive(platform::RootKey::LocalMachine, text), platform::ERROR_SUCCESS);
    platform::AllowMachineWrites(false);
  }
  std::string UserHive() {
    std::string text;
    platform::ExportHive(platform::RootKey::CurrentUser, "", text);
    return text;
  }
  std::string Page(const std::string& name, const std::string& text) {
    return env_.WriteFile(name, "<html><body><textarea>" + text + "</textarea></body></html>\n");
  }

  const std::string french_ = "Je suis une maison avec un jardinn, et le chatt dort.";
};

TEST_F(LanguagesCommandTest, TheListShowsEachLanguageWithItsDictionariesAndWhereTheyLie) {
  AddMachineLanguages("\"Klingon\"=\"tlh.multi\"\r\n\"Broken\"=\"qq_QQ.multi\"\r\n");
  env_.WriteFile("aspell-system/qq_QQ.multi", "this is no dictionary\n");
  const std::string machine_hive = env_.RegistryFolder() + "/machine.reg";
  const std::string machine_before = TestEnvironment::ReadFile(machine_hive);
  Outcome bundled = Run({"languages"});
  EXPECT_EQ(bundled.code, CScrivlaCommand::kDone) << bundled.err;
  EXPECT_THAT(bundled.out, HasSubstr("* English (US)        en_US.multi  in the data folder\n"));
  EXPECT_THAT(bundled.out, HasSubstr("  Klingon             tlh.multi    missing "
                                     "(this language cannot be checked)\n"));
  // There, but the library cannot open it: not on offer either, and the reason is shown.
  EXPECT_THAT(bundled.out,
              HasSubstr("  Broken              qq_QQ.multi  in " + env_.Path("aspell-system") +
                        " (this language cannot be checked: "));
  EXPECT_THAT(bundled.out, Not(HasSubstr("en_US.multi  in the data folder (this")));
  EXPECT_THAT(bundled.out, Not(HasSubstr("Fran")));

  UseTheMachinesDictionaries();
  const Outcome machine = Run({"languages"});
  EXPECT_EQ(machine.code, CScrivlaCommand::kDone) << machine.err;
  EXPECT_THAT(machine.out, HasSubstr("  Fran\xC3\xA7"
                                     "ais (France)     fr_FR.multi  in "));
  EXPECT_THAT(machine.out, HasSubstr("  Deutsch (Schweiz)     de_CH.multi  in "));
  // Listing the machine's dictionaries writes nothing into the installation's settings.
  EXPECT_EQ(TestEnvironment::ReadFile(machine_hive), machine_before);
}

TEST_F(LanguagesCommandTest, LangChecksInThatLanguageForOneRunOnly) {
  UseTheMachinesDictionaries();
  const std::string french = Page("fr.html", french_);
  const std::string english = Page("en.html", "The colour of my favourite color");
  const std::string german = Page("de.html", "Das Haus mit dem Gartenn");
  struct Row {
    const char* lang;
    std::string page;
    std::vector<std::string> words;
    const char* summary;  // in the language's interface language
  } rows[] = {
      {"fr", french, {"jardinn", "chatt"}, "2 unknown words reported"},
      {"fr_FR", french, {"jardinn", "chatt"}, "2 unknown words reported"},
      {"Fran\xC3\xA7"
       "ais (Suisse)",
       french,
       {"jardinn", "chatt"},
       "2 unknown words reported"},
      {"English (UK)", english, {"color"}, "1 unknown word reported"},
      {"en_US", english, {"colour", "favourite"}, "2 unknown words reported"},
      {"de_DE", german, {"Gartenn"}, "1 unbekanntes Wort gemeldet"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lang);
    const Outcome outcome = Run({"check", "--report", "--lang", row.lang, row.page});
    EXPECT_EQ(outcome.code, CScrivlaCommand::kDone) << outcome.err;
    EXPECT_THAT(outcome.err, ::testing::StartsWith(row.summary));
    for (const std::string& word : row.words) {
      EXPECT_THAT(outcome.out, HasSubstr(": " + word + ": "));
    }
  }
  // Nothing of it was saved: the next run checks in the installation's language again.
  EXPECT_THAT(UserHive(), Not(HasSubstr("Fran")));
  const Outcome after = Run({"check", "--report", english});
  EXPECT_THAT(after.out, HasSubstr(": colour: "));
}

TEST_F(LanguagesCommandTest, LangNamingNothingKnownSaysWhatThereIs) {
  const std::string page = Page("fr.html", french_);
  const Outcome outcome = Run({"check", "--report", "--lang", "Klingon", page});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kError);
  EXPECT_THAT(outcome.err, HasSubstr("no language is called \"Klingon\""));
  EXPECT_THAT(outcome.err, HasSubstr("English (US), English (UK), English (Canadian), Deutsch"));
  EXPECT_THAT(outcome.out, Not(HasSubstr("unknown word")));

  // A dictionary code that nothing installed has: the package that would bring it.
  const Outcome code = Run({"check", "--report", "--lang", "pl", page});
  EXPECT_EQ(code.code, CScrivlaCommand::kError);
  EXPECT_THAT(code.err, HasSubstr("no language is called \"pl\""));
  EXPECT_THAT(code.err, HasSubstr("; Aspell's dictionaries of \"pl\" come with the Debian package "
                                  "aspell-pl, where Debian has one\n"));
  EXPECT_THAT(outcome.err, Not(HasSubstr("aspell-")));
}

TEST_F(LanguagesCommandTest, ALanguageWhoseDictionaryIsMissingStopsTheCheck) {
  AddMachineLanguages("\"Klingon\"=\"tlh.multi\"\r\n");
  const std::string page = Page("fr.html", french_);
  const Outcome outcome = Run({"check", "--report", "--lang", "Klingon", page});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kError);
  // One message: the language, the folders searched, the package.
  EXPECT_EQ(outcome.err,
            "scrivla: The language \"Klingon\" cannot be checked: its dictionary "
            "(tlh.multi) is in none of the folders searched (" +
                TestEnvironment::BinFolder() + "/data, " + env_.Path("aspell-system") +
                "). The Debian package aspell-tlh provides it.\n");
  EXPECT_THAT(outcome.out, Not(HasSubstr("unknown word")));

  // The user's own choice of a dictionary of the machine that has been removed since.
  ASSERT_EQ(platform::ImportHive(platform::RootKey::CurrentUser,
                                 "Windows Registry Editor Version 5.00\r\n\r\n"
                                 "[HKEY_CURRENT_USER\\SOFTWARE\\Tallowmere co\\Scrivla]\r\n"
                                 "\"Language\"=\"Fran\xC3\xA7"
                                 "ais (France)\"\r\n"),
            platform::ERROR_SUCCESS);
  const Outcome removed = Run({"check", "--report", page});
  EXPECT_EQ(removed.code, CScrivlaCommand::kError);
  EXPECT_THAT(removed.err, HasSubstr("The Debian package aspell-fr provides it.\n"));
  EXPECT_THAT(removed.err, Not(HasSubstr("Failed to initialize engine!")));
  EXPECT_THAT(removed.out, Not(HasSubstr("unknown word")));
  EXPECT_THAT(Run({"languages"}).out, HasSubstr("* Fran\xC3\xA7"
                                                "ais (France)   fr_FR.multi  missing"));
}

TEST_F(LanguagesCommandTest, AFreshUserWithAGermanLocaleGetsTheGermanInterface) {
  env_.SetVariable("LC_ALL", std::nullopt);
  env_.SetVariable("LC_MESSAGES", std::nullopt);
  env_.SetVariable("LANG", "de_DE.UTF-8");
  const std::string page = Page("de.html", "Das Haus mit dem Gartenn");
  // The final notice is left unanswered, so that the command tells its text.
  const std::string answers = env_.WriteFile("answers.txt", "ignore\n");
  const Outcome outcome = Run({"check", "--answers", answers, page});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kDone) << outcome.err;
  EXPECT_THAT(outcome.err, HasSubstr("Die Rechtschreibpr\xC3\xBC"
                                     "fung ist abgeschlossen."));
}

}  // namespace
}  // namespace scrivla::app
