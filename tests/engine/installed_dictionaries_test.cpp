// The dictionaries installed on the machine beside the data folder's: how the engine lists
// them, opens one that the data folder does not hold, refuses a language it cannot open, and
// reads the user's own word list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "checker/spell_result.h"
#include "engine/spell_engine_aspell.h"
#include "platform/modal.h"
#include "platform/paths.h"
#include "tests/settings/fake_spell_options.h"
#include "tests/support/test_environment.h"

namespace scrivla::engine {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using testing::FakeSpellOptions;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using testing::TestEnvironment;

class InstalledDictionariesTest : public ::testing::Test {
 protected:
  std::string DataFolder() const { return TestEnvironment::BinFolder() + "/data"; }
  // The test's stand-in for the machine's dictionary folder, empty until a test fills it.
  std::string SystemFolder() const { return env_.root() + "/aspell-system"; }
  // The machine's own dictionaries (the bootstrap installs aspell-en, -de and -fr).
  void UseTheMachinesDictionaries() { env_.SetVariable("SCRIVLA_ASPELL_DICT_DIR", std::nullopt); }

  // Walks a whole text the way the check loop does: the outer loop takes lines until a negative
  // length, the inner one takes results until kLineDone. An engine that failed to open yields an
  // empty list rather than an error, which the test of unopenable dictionaries relies on.
  std::vector<std::string> Reported(CSpellEngineASpell& engine, const std::string& text) {
    std::vector<std::string> words;
    engine.SetText(text);
    while (engine.ProcessNextLine() >= 0) {
      for (checker::CSpellResult result = engine.GetNextMisspelling();
           result.GetKind() != checker::CSpellResult::kLineDone;
           result = engine.GetNextMisspelling()) {
        // The kind is not looked at, so an automatic change would be listed here beside the
        // misspellings.
        words.push_back(result.GetWord());
      }
    }
    return words;
  }

  // Reads the master from the static Configuration, so no speller has to be opened. Without a
  // master entry the result is an empty string.
  std::string MasterOf(FakeSpellOptions& options) {
    for (const ConfigEntry& entry : CSpellEngineASpell::Configuration(options)) {
      if (entry.key == "master") return entry.value;
    }
    return {};
  }

  TestEnvironment env_;
  // Must stay declared before scoped_answerer_, whose initializer uses it; members are built in
  // the order of their declaration.
  std::shared_ptr<platform::ScriptedAnswerer> answerer_ =
      std::make_shared<platform::ScriptedAnswerer>();
  platform::ScopedModalAnswerer scoped_answerer_{answerer_};
};

// A set makes the comparison independent of the listing's order, but it also hides duplicates. A
// test that cares about them has to count the dictionaries themselves.
std::set<std::string> Codes(const settings::InstalledDictionaries& installed) {
  std::set<std::string> codes;
  for (const auto& dictionary : installed.dictionaries) codes.insert(dictionary.code);
  return codes;
}

TEST_F(InstalledDictionariesTest, WithoutSystemDictionariesTheDataFolderIsListed) {
  const settings::InstalledDictionaries installed =
      CSpellEngineASpell::ListDictionaries(DataFolder());
  // The data folder comes first and the machine's folder is named even though it holds nothing.
  // The order matters, since the first folder that has a dictionary is the one that supplies it.
  EXPECT_THAT(installed.folders, ElementsAre(DataFolder(), SystemFolder()));
  EXPECT_EQ(Codes(installed), (std::set<std::string>{"de_DE", "en_CA", "en_GB", "en_US"}));
  for (const auto& dictionary : installed.dictionaries) {
    SCOPED_TRACE(dictionary.code);
    EXPECT_EQ(dictionary.file, dictionary.code + ".multi");
    EXPECT_EQ(dictionary.folder, DataFolder());
  }
}

TEST_F(InstalledDictionariesTest, TheMachinesDictionariesComeByTheirPlainNamesAfterTheBundled) {
  UseTheMachinesDictionaries();
  // Asked only after the variable has been cleared, so that it names the machine's real folder and
  // not the test's empty one.
  const std::string system = CSpellEngineASpell::SystemDictionaryFolder();
  ASSERT_FALSE(system.empty());
  const settings::InstalledDictionaries installed =
      CSpellEngineASpell::ListDictionaries(DataFolder());
  const std::set<std::string> codes = Codes(installed);
  EXPECT_THAT(codes, Contains("fr_FR")) << "scripts/bootstrap.sh installs aspell-fr";
  EXPECT_THAT(codes, Contains("de_CH"));
  // Sizes, variants and aliases of one dictionary are not dictionaries of their own.
  for (const char* other : {"fr-40", "fr_FR-80", "en_GB-ize", "en-variant_0", "francais"}) {
    EXPECT_THAT(codes, Not(Contains(other)));
  }
  // Counted by hand because Codes would fold two en_US entries into one. A count of 1 shows that
  // the machine's en_US was left out of the list, not merely placed after the bundled one.
  std::size_t en_us = 0;
  for (const auto& dictionary : installed.dictionaries) {
    if (dictionary.code == "en_US") {
      ++en_us;
      EXPECT_EQ(dictionary.folder, DataFolder()) << "the bundled copy comes first";
    }
    if (dictionary.code == "fr_FR") {
      EXPECT_EQ(dictionary.folder, system);
      EXPECT_EQ(dictionary.file, "fr_FR.multi");
    }
  }
  EXPECT_EQ(en_us, 1u);
}

TEST_F(InstalledDictionariesTest, AFolderOfThousandsOfDictionariesIsListedWhole) {
  // Writes zz_Q0.alias to zz_Q2999.alias, each referring to the bundled en_US.multi, so that a
  // long listing needs no real dictionaries.
  for (int i = 0; i < 3000; ++i) {
    env_.WriteFile("aspell-system/zz_Q" + std::to_string(i) + ".alias",
                   "add " + DataFolder() + "/en_US.multi\n");
  }
  const settings::InstalledDictionaries installed =
      CSpellEngineASpell::ListDictionaries(DataFolder());
  // The 4 are the bundled de_DE, en_CA, en_GB and en_US. The list and the set of codes both have
  // 3004 entries, so nothing was cut off and nothing was listed twice.
  EXPECT_THAT(installed.dictionaries, SizeIs(3000 + 4));
  EXPECT_THAT(Codes(installed), SizeIs(3000 + 4));
}

TEST_F(InstalledDictionariesTest, ADictionaryTheDataFolderLacksIsOpenedFromTheMachine) {
  UseTheMachinesDictionaries();
  FakeSpellOptions options;
  // The literal is split because a hexadecimal escape takes in all hexadecimal digits that follow
  // it: unsplit, the "a" of "ais" would become part of the escape. Language below must hold the
  // same bytes for the entry to be found.
  options.languages = {{"Fran\xE7"
                        "ais",
                        {"fr_FR.multi"}},
                       {"Three", {"xx_XX.multi", "de_CH.multi", "en_US.multi"}}};
  options.Language =
      "Fran\xE7"
      "ais";
  const std::string system = CSpellEngineASpell::SystemDictionaryFolder();
  // The speller's dict-dir is the data folder, so a master that lies elsewhere has to be given by
  // its full path.
  EXPECT_EQ(MasterOf(options), platform::PathJoin(system, "fr_FR.multi"));

  CSpellEngineASpell engine;
  ASSERT_TRUE(engine.Init(&options));
  EXPECT_EQ(engine.SpellerValue("lang"), "fr");
  // The accented words pass as whole French words. Had the text been split at their accents or
  // checked in English, more than "jardinn" would be reported.
  EXPECT_THAT(Reported(engine, "Je suis une maison avec un jardinn, \u00e9t\u00e9 comme hiver."),
              ElementsAre("jardinn"));

  // The bundled extra dictionary keeps its bare name; the installed master its full path.
  options.Language = "Three";
  // Only the configuration is read for this language. xx_XX is in neither folder and is passed
  // over, so de_CH becomes the master and en_US an extra. A speller is not opened with them, since
  // the library refuses dictionaries of different languages.
  std::vector<ConfigEntry> dictionaries;
  for (const ConfigEntry& entry : CSpellEngineASpell::Configuration(options)) {
    if (entry.key == "master" || entry.key == "add-extra-dicts") dictionaries.push_back(entry);
  }
  EXPECT_THAT(dictionaries,
              ElementsAre(ConfigEntry{"master", platform::PathJoin(system, "de_CH.multi")},
                          ConfigEntry{"add-extra-dicts", "en_US.multi"}));
  EXPECT_THAT(answerer_->Boxes(), IsEmpty());
}

TEST_F(InstalledDictionariesTest, ALanguageWhoseDictionaryCannotBeOpenedIsNeverCheckedInAnother) {
  // The machine's own dictionaries are not switched on in this test, so fr_FR.multi is absent even
  // where aspell-fr is installed.
  env_.WriteFile("aspell-system/qq_QQ.multi", "this is no dictionary\n");
  env_.WriteFile("aspell-system/qq_QR.multi", "add qq_missing.rws\n");
  struct Row {
    const char* dictionary;
    const char* reason;
  } rows[] = {
      // Missing everywhere: the language, the folders searched and the package, in one box.
      {"fr_FR.multi",
       "The language \"Chosen\" cannot be checked: its dictionary (fr_FR.multi) "
       "is in none of the folders searched ("},
      {"fr_FR.multi", "aspell-system). The Debian package aspell-fr provides it."},
      {"qq_QQ.multi", "qq_QQ.multi"},     // not a dictionary
      {"qq_QR.multi", "qq_missing.rws"},  // names a missing part
  };
  // fr_FR.multi has two rows because its message has the searched folders in the middle, and their
  // paths differ from run to run. The rows check the text before and after them.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dictionary);
    FakeSpellOptions options;
    options.languages = {{"Chosen", {row.dictionary}}};
    options.Language = "Chosen";
    // A fresh answerer for each row takes the place of the fixture's until the end of the
    // iteration, so exactly one box is expected however many rows ran before.
    auto answerer = std::make_shared<platform::ScriptedAnswerer>();
    platform::ScopedModalAnswerer scoped(answerer);
    CSpellEngineASpell engine;
    EXPECT_FALSE(engine.Init(&options));
    EXPECT_FALSE(engine.IsOpen());
    ASSERT_THAT(answerer->Boxes(), SizeIs(1));
    EXPECT_EQ(answerer->Boxes()[0].caption, "Scrivla");
    EXPECT_THAT(answerer->Boxes()[0].text, HasSubstr(row.reason));
    // The French text would give misspellings in an English speller. An empty list shows that no
    // other dictionary stepped in.
    EXPECT_THAT(Reported(engine, "Je suis une maison"), IsEmpty());
  }
}

TEST_F(InstalledDictionariesTest, TheUsersOwnWordListIsKnownAndNeverWritten) {
  // The header line gives the format, the language, the number of words and their encoding; the 3
  // matches the three words below it.
  const std::string list = "personal_ws-1.1 en 3 utf-8\nzorglub\nfrobnicatz\ncaf\xC3\xA9zz\n";
  const std::string path = env_.WriteFile("home/.aspell.en.pws", list);
  EXPECT_EQ(CSpellEngineASpell::PersonalWordListPath(env_.root() + "/home", "en"), path);
  FakeSpellOptions options;
  options.languages = {{"English (US)", {"en_US.multi"}}};
  options.Language = "English (US)";
  CSpellEngineASpell engine;
  ASSERT_TRUE(engine.Init(&options));
  EXPECT_THAT(Reported(engine, "zorglub frobnicatz caf\u00e9zz glarbx"), ElementsAre("glarbx"));
  // The added word goes to CUSTOM.DIC alone. The personal list is compared byte for byte, header
  // count included, so even a rewrite with the same words in another form would fail.
  engine.AddWord("glarbx");
  EXPECT_EQ(TestEnvironment::ReadFile(path), list);
  EXPECT_EQ(TestEnvironment::ReadFile(env_.PerUserFolder() + "/CUSTOM.DIC"), "glarbx\r\n");

  // Another language's list is not this one's.
  options.languages = {{"Deutsch", {"de_DE.multi"}}};
  options.Language = "Deutsch";
  // Open without a new Init is enough, because the engine goes on reading the options object it
  // was given. The file name carries the language code "en", so the German speller does not load
  // it and "zorglub" is unknown again.
  ASSERT_TRUE(engine.Open());
  EXPECT_THAT(Reported(engine, "zorglub"), ElementsAre("zorglub"));
}

}  // namespace
}  // namespace scrivla::engine
