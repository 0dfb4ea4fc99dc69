/*
 * Checks how spell options are loaded from a machine-wide and a per-user source, which folders
 * they use, and which stored names, paths and numbers are accepted. Tests fill the `machine` and
 * `user` records of a fake, call Load or LoadDefaults, then compare the fields or the fake's `log`
 * of store calls. Each test creates its TestEnvironment before any options object, so the folder
 * variables are already redirected when the options are built, and the options are destroyed
 * before the temporary folder is removed.
 */
#include "settings/spell_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paths.h"
#include "resources/resource_source.h"
#include "tests/settings/fake_spell_options.h"
#include "tests/support/test_environment.h"

namespace scrivla::settings {
namespace {

using ::testing::ElementsAre;
using testing::FakeSpellOptions;
using ::testing::IsEmpty;
using ::testing::Pair;
using testing::TestEnvironment;

TEST(SpellOptionsTest, LoadWithNothingStoredGivesTheDefaults) {
  TestEnvironment env;
  FakeSpellOptions options;
  options.Load();

  EXPECT_EQ(options.SuggestMode, 2);
  EXPECT_EQ(options.IgnoreUpperCase, 0);
  EXPECT_EQ(options.IgnoreMixedCase, 0);
  EXPECT_EQ(options.IgnoreWordsWithNumbers, 0);
  EXPECT_EQ(options.IgnoreURLs, 1);
  EXPECT_EQ(options.IgnoreUnderscore, 0);
  EXPECT_EQ(options.IgnoreMarkups, 0);
  EXPECT_EQ(options.CaseSensitive, 1);
  EXPECT_EQ(options.rem_validator_wp, 1);
  EXPECT_THAT(options.selectedCustom, ElementsAre("CUSTOM"));
  // Even the built-in entry carries a full path, so this expectation depends on the redirected
  // per-user folder.
  EXPECT_THAT(options.CustomDics, ElementsAre(Pair("CUSTOM", env.PerUserFolder() + "/CUSTOM.DIC")));
  EXPECT_EQ(options.Language, "");
  EXPECT_EQ(options.GetOnlineDic(), "");
  // A zero length is the state before any dialog placement has been recorded.
  EXPECT_EQ(options.validator_wp.length, 0u);
  EXPECT_EQ(options.validator_wp.normal_bottom, 0);
}

TEST(SpellOptionsTest, FoldersAreTheInstallFolderAndTheCreatedPerUserFolder) {
  TestEnvironment env;
  {
    FakeSpellOptions options;
    EXPECT_EQ(options.GetInstallFolder(), TestEnvironment::BinFolder());
    EXPECT_EQ(options.GetUserFolder(), env.PerUserFolder());
    EXPECT_TRUE(platform::PathIsDirectory(env.PerUserFolder()));
  }
  // The inner scope has ended the first object, so the new folder is seen by an object constructed
  // after the variable was set.
  env.UseInstallFolder(env.Path("install"));
  FakeSpellOptions moved;
  EXPECT_EQ(moved.GetInstallFolder(), env.Path("install"));
}

TEST(SpellOptionsTest, PerUserFolderIsMadeWhenTheApplicationDataFolderIsMissing) {
  TestEnvironment env;
  // The path is put together by hand because env.Path() would already create "fresh"; here two
  // missing levels, "fresh" and ".config", have to be made along with "Scrivla".
  env.SetVariable("SCRIVLA_USER_DATA_DIR", env.root() + "/fresh/.config");
  FakeSpellOptions options;
  EXPECT_EQ(options.GetUserFolder(), env.root() + "/fresh/.config/Scrivla");
  EXPECT_TRUE(platform::PathIsDirectory(options.GetUserFolder()));
}

TEST(SpellOptionsTest, WithoutAnApplicationDataFolderThePerUserFolderIsTheInstallFolder) {
  TestEnvironment env;
  env.UseInstallFolder(env.Path("install"));
  // The environment's constructor sets all three of these variables, so each must be unset before
  // no per-user location is left to find.
  env.SetVariable("SCRIVLA_USER_DATA_DIR", std::nullopt);
  env.SetVariable("XDG_CONFIG_HOME", std::nullopt);
  env.SetVariable("HOME", std::nullopt);
  FakeSpellOptions options;
  EXPECT_EQ(options.GetUserFolder(), env.Path("install"));
  EXPECT_THAT(options.CustomDics, ElementsAre(Pair("CUSTOM", env.Path("install") + "/CUSTOM.DIC")));
}

TEST(SpellOptionsTest, EveryLiveRecordIsCounted) {
  TestEnvironment env;
  // The count is compared with a baseline rather than with zero, so records alive elsewhere in the
  // process do not disturb the test.
  const int before = resources::SettingsRecordCount();
  {
    FakeSpellOptions first;
    FakeSpellOptions second;
    EXPECT_EQ(resources::SettingsRecordCount(), before + 2);
  }
  EXPECT_EQ(resources::SettingsRecordCount(), before);
}

TEST(SpellOptionsTest, OneSourceIsReadInFourGroupsInOrder) {
  TestEnvironment env;
  FakeSpellOptions options;
  options.languages = {{"English (US)", {"en_US.multi"}}};
  options.online_dics = {{"Wiktionary", "https://en.wiktionary.org/wiki/"}};
  // Both stored names are among those on offer above; a name not on offer would not end up in the
  // fields checked below.
  options.machine.language = "English (US)";
  options.machine.online_dic = "Wiktionary";
  options.LoadDefaults();

  // ElementsAre matches the whole log, so an extra, missing or swapped call fails. The groups are
  // language, checking options, custom dictionaries and online dictionary. The offered languages
  // are fetched before the resource library is asked for, and the online names only after the
  // stored choice has been read.
  EXPECT_THAT(
      options.log,
      ElementsAre("ReadLanguage", "GetLanguages", "GetResourceLibrary:English (US)",
                  "IgnoreUpperCase", "IgnoreMixedCase", "IgnoreWordsWithNumbers", "CaseSensitive",
                  "IgnoreURLs", "IgnoreUnderscore", "IgnoreMarkups", "SuggestMode",
                  "ReadActiveList", "ReadCustomDics", "ReadOnlineDic", "GetOnlineDicNames"));
  EXPECT_EQ(options.Language, "English (US)");
  EXPECT_EQ(options.GetOnlineDic(), "Wiktionary");
}

TEST(SpellOptionsTest, TheStoreChoosesTheOrderOfTheLastOptions) {
  TestEnvironment env;
  FakeSpellOptions options;
  // Compared with the order in the previous test, only IgnoreMarkups and IgnoreUnderscore have
  // changed places.
  options.option_order = {CheckingOption::IgnoreUpperCase,
                          CheckingOption::IgnoreMixedCase,
                          CheckingOption::IgnoreWordsWithNumbers,
                          CheckingOption::CaseSensitive,
                          CheckingOption::IgnoreURLs,
                          CheckingOption::IgnoreMarkups,
                          CheckingOption::IgnoreUnderscore,
                          CheckingOption::SuggestMode};
  options.LoadDefaults();
  // No language is stored, so the language group logs just "ReadLanguage" at index 0 and the eight
  // options follow at 1 to 8. That puts the swapped pair at 6 and 7, and the assertion stops the
  // test before a short log is indexed out of range.
  ASSERT_GE(options.log.size(), 9u);
  EXPECT_EQ(options.log[6], "IgnoreMarkups");
  EXPECT_EQ(options.log[7], "IgnoreUnderscore");
}

TEST(SpellOptionsTest, StoredValuesLoadByTheFlagAndModeRules) {
  TestEnvironment env;
  FakeSpellOptions options;
  options.machine.options = {{CheckingOption::IgnoreUpperCase, 7},
                             {CheckingOption::CaseSensitive, 0},
                             {CheckingOption::SuggestMode, 9}};
  // The -1 shows that a flag is reduced to 0 or 1 when loaded, while the mode above keeps its 9.
  // The 0 shows that a stored zero counts as a value and overrides the machine's 7, unlike an
  // option that is absent.
  options.user.options = {{CheckingOption::IgnoreMixedCase, -1},
                          {CheckingOption::IgnoreUpperCase, 0}};
  options.Load();

  EXPECT_EQ(options.IgnoreUpperCase, 0);  // the user's value overrides
  EXPECT_EQ(options.IgnoreMixedCase, 1);
  EXPECT_EQ(options.CaseSensitive, 0);
  EXPECT_EQ(options.SuggestMode, 9);  // as stored, no range check
  EXPECT_EQ(options.IgnoreURLs, 1);   // absent everywhere: the default
}

TEST(SpellOptionsTest, OnlyALanguageOnOfferIsTaken) {
  TestEnvironment env;
  struct Row {
    const char* name;
    std::optional<std::string> machine;
    std::optional<std::string> user;
    const char* expected;
  };
  // The comparison with the offered names is exact, including case. A rejected name leaves the
  // field as it was: empty when only the machine's was tried, or the machine's "English (US)" when
  // the user's "Elvish" is refused.
  const Row rows[] = {
      {"not on offer", "Klingon", std::nullopt, ""},
      {"case differs", "english (us)", std::nullopt, ""},
      {"on offer", "English (US)", std::nullopt, "English (US)"},
      {"user's overrides", "English (US)", "Deutsch", "Deutsch"},
      {"user's not on offer keeps the machine's", "English (US)", "Elvish", "English (US)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new object for each row keeps a language accepted in one row from showing up in the next,
    // where a refusal changes nothing.
    FakeSpellOptions options;
    options.languages = {{"English (US)", {"en_US.multi"}}, {"Deutsch", {"de_DE.multi"}}};
    options.machine.language = row.machine;
    options.user.language = row.user;
    options.Load();
    EXPECT_EQ(options.Language, row.expected);
  }
}

TEST(SpellOptionsTest, CustomDictionaryPartsReplaceTheirFieldsWhole) {
  TestEnvironment env;
  const std::string user = env.PerUserFolder();
  FakeSpellOptions options;
  options.machine.active_list = {"A", "B"};
  options.machine.custom_dics = {{"A", "a.dic"}, {"B", "b.dic"}, {"C", "c.dic"}};
  options.user.custom_dics = {{"U", "u.dic"}, {"U", "second.dic"}};
  options.Load();

  // The user's empty active list leaves the machine's two names; the user's collection of
  // one replaces the machine's three; a repeated name keeps its first path.
  EXPECT_THAT(options.selectedCustom, ElementsAre("A", "B"));
  // The stored "u.dic" is a bare file name, so loading puts the per-user folder in front of it.
  EXPECT_THAT(options.CustomDics, ElementsAre(Pair("U", user + "/u.dic")));
}

TEST(SpellOptionsTest, StoredDictionaryPathsResolveAgainstThePerUserFolder) {
  TestEnvironment env;
  FakeSpellOptions options;
  const std::string& user = options.GetUserFolder();
  struct Row {
    const char* stored;
    std::string expected;
  };
  // Relative paths are joined to the folder, with backslashes turned into slashes and ".." folded
  // away: "sub\..\words.dic" loses "sub" and ends as "/words.dic". One leading backslash still
  // counts as relative. Fully qualified paths, in Windows or POSIX form, come back unchanged.
  const Row rows[] = {
      {"words.dic", user + "/words.dic"},
      {"\\words.dic", user + "/words.dic"},
      {"\\\\words.dic", "\\\\words.dic"},  // two backslashes: a share, fully qualified
      {"sub\\..\\words.dic", user + "/words.dic"},
      {"lists\\words.dic", user + "/lists/words.dic"},
      {"C:\\Dics\\words.dic", "C:\\Dics\\words.dic"},
      {"\\\\server\\share\\words.dic", "\\\\server\\share\\words.dic"},
      {"/srv/dics/words.dic", "/srv/dics/words.dic"},
      {"odd:\\x\\\\words.dic", "odd:\\x\\\\words.dic"},  // ":\" and "\\": kept as stored
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stored);
    EXPECT_EQ(options.ResolveCustomDicPath(row.stored), row.expected);
  }
  // A name of this length comes back as given, without the folder in front, although it is
  // relative like "words.dic".
  const std::string too_long(5000, 'x');
  EXPECT_EQ(options.ResolveCustomDicPath(too_long), too_long);
}

TEST(SpellOptionsTest, EmptyNamesStandForTheCurrentChoice) {
  TestEnvironment env;
  FakeSpellOptions options;
  options.languages = {{"English (US)", {"en_US.multi", "en_GB.multi"}}};
  options.online_dics = {{"Wiktionary", "https://en.wiktionary.org/wiki/"},
                         {"Other", "https://other.example/?q="}};

  // Neither a language nor an online dictionary has been chosen yet, so an empty name has nothing
  // to stand for and the result is empty.
  EXPECT_THAT(options.GetDictionaries(), IsEmpty());
  EXPECT_EQ(options.GetOnlineDicURL(), "");
  EXPECT_THAT(options.log, IsEmpty());  // an empty name never reaches the store

  // Assigning the field directly, rather than calling SetLanguage, chooses the language without
  // asking for its resource library.
  options.Language = "English (US)";
  options.SetOnlineDic("Wiktionary");
  EXPECT_THAT(options.GetDictionaries(), ElementsAre("en_US.multi", "en_GB.multi"));
  EXPECT_EQ(options.GetOnlineDicURL(), "https://en.wiktionary.org/wiki/");
  // A name that is given wins over the current choice, and an unknown one yields an empty URL
  // instead of falling back to "Wiktionary".
  EXPECT_EQ(options.GetOnlineDicURL("Other"), "https://other.example/?q=");
  EXPECT_EQ(options.GetOnlineDicURL("Missing"), "");
}

TEST(SpellOptionsTest, OnlyAnOnlineDictionaryOnOfferIsTaken) {
  TestEnvironment env;
  struct Row {
    const char* name;
    std::optional<std::string> stored;
    bool names_asked;
    const char* expected;
  };
  // Absent and empty both end with no dictionary, but by different paths: an absent value ends the
  // group at once, while an empty one is still looked up among the offered names. Only the log
  // tells them apart.
  const Row rows[] = {
      {"absent", std::nullopt, false, ""},
      {"present but empty", "", true, ""},
      {"not on offer", "Gone", true, ""},
      {"on offer", "Wiktionary", true, "Wiktionary"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeSpellOptions options;
    options.online_dics = {{"Wiktionary", "https://en.wiktionary.org/wiki/"}};
    options.machine.online_dic = row.stored;
    options.LoadDefaults();
    EXPECT_EQ(options.GetOnlineDic(), row.expected);
    const bool asked =
        std::find(options.log.begin(), options.log.end(), "GetOnlineDicNames") != options.log.end();
    EXPECT_EQ(asked, row.names_asked);
  }
}

TEST(SpellOptionsTest, SetLanguageRecordsItAndAsksForItsResourceLibrary) {
  TestEnvironment env;
  FakeSpellOptions options;
  options.resource_libraries = {{"Deutsch", "ScrivlaMissing.so;1031"}};
  // `languages` is left empty, yet the name is taken: unlike loading, this call does not check it
  // against the languages on offer, and the log shows no "GetLanguages".
  options.SetLanguage("Deutsch");
  EXPECT_EQ(options.Language, "Deutsch");
  EXPECT_THAT(options.log, ElementsAre("GetResourceLibrary:Deutsch"));
  // A library that is not there leaves the system's own resources in force.
  EXPECT_TRUE(resources::CurrentResourceSourceIsOwn());
}

}  // namespace
}  // namespace scrivla::settings
