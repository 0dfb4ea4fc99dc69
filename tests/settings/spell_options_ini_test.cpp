/*
 * Exercises the options store that lives in two INI files: a default file in the install folder
 * and the user's own file in the per-user folder. A test writes the file texts it needs into the
 * test environment, takes a store through Load, field changes, and Save or destruction, and then
 * compares the fields and the text on disk. Stores that write sit in an inner block, because the
 * destructor still writes the window placement and the file must be read after that.
 */
#include "settings/spell_options_ini.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/modal.h"
#include "platform/paths.h"
#include "tests/support/test_environment.h"

namespace scrivla::settings {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;
using testing::TestEnvironment;

// The spaces, the doubled separator and the trailing one in the second entry are there for the
// list reader: it must trim the names and drop empty fields, giving exactly en_GB.multi and
// en_GB-extra.multi.
constexpr char kLanguages[] =
    "[Languages]\r\n"
    "English (US)=en_US.multi\r\n"
    "English (UK)= en_GB.multi ; en_GB-extra.multi ;;\r\n";

class IniStoreTest : public ::testing::Test {
 protected:
  // Runs before a test body makes its store, so the default.ini that the store looks up is the one
  // written by Default().
  IniStoreTest() { env_.UseInstallFolder(env_.Path("install")); }

  std::string DefaultIni() const { return env_.root() + "/install/default.ini"; }
  std::string UserIni() const { return env_.PerUserFolder() + "/user.ini"; }
  void Default(const std::string& text) const { env_.WriteFile("install/default.ini", text); }
  void User(const std::string& text) const { env_.WriteFile("appdata/Scrivla/user.ini", text); }
  // Reads through a fresh CIni, so the answer comes from the file and not from a store's fields.
  // The fallback text tells a key that is missing from one stored with an empty value, as Language
  // is after a Save.
  std::string UserValue(const std::string& section, const std::string& key) const {
    return CIni(UserIni()).GetString(section, key, "<absent>");
  }
  const std::vector<platform::ScriptedAnswerer::ShownBox>& Boxes() const {
    return answerer_->Boxes();
  }

  TestEnvironment env_;
  std::shared_ptr<platform::ScriptedAnswerer> answerer_ =
      std::make_shared<platform::ScriptedAnswerer>();
  // Must stay below answerer_: members are built in the order of declaration, and this one takes
  // the pointer.
  platform::ScopedModalAnswerer scoped_answerer_{answerer_};
};

TEST_F(IniStoreTest, ItsFilesAreDefaultIniInTheInstallFolderAndUserIniInThePerUserFolder) {
  CSpellOptionsINI store;
  EXPECT_EQ(store.GetDefaultIni().GetPathName(), DefaultIni());
  EXPECT_EQ(store.GetUserIni().GetPathName(), UserIni());
}

TEST_F(IniStoreTest, SaveWritesTheOptionsSectionAndRewritesCustomDics) {
  Default("[CustomDics]\r\nmachine=machine.dic\r\n");
  // The words yes and false must load as 1 and 0, and the selection must come out as b, a in file
  // order, without blanks or empty fields. The name b stands twice and one line has no equals
  // sign, to show what the rewrite of the section drops.
  User(
      "; the user's own notes\r\n"
      "[Spell_Check_Options]\r\n"
      "IgnoreUpperCase=yes\r\n"
      "CaseSensitive=false\r\n"
      "selectedCustom= b ;; a\t;\r\n"
      "[CustomDics]\r\n"
      "b=b.dic\r\n"
      "a=\\a.dic\r\n"
      "b=second.dic\r\n"
      "stale entry without equals\r\n"
      "[Other]\r\n"
      "kept=1\r\n");
  {
    CSpellOptionsINI store;
    store.Load();
    EXPECT_EQ(store.IgnoreUpperCase, 1);
    EXPECT_EQ(store.CaseSensitive, 0);
    EXPECT_THAT(store.selectedCustom, ElementsAre("b", "a"));
    // The user's collection replaces the machine's; a repeated name keeps its first path.
    EXPECT_THAT(store.CustomDics, ElementsAre(Pair("a", env_.PerUserFolder() + "/a.dic"),
                                              Pair("b", env_.PerUserFolder() + "/b.dic")));
    // The selection still names b after this, and Save writes it as "b;a" all the same:
    // selectedCustom is not checked against CustomDics.
    store.CustomDics.erase("b");
    // Added last but written first: 'C' is 0x43 and 'a' is 0x61.
    store.CustomDics.emplace("C", "/c.dic");
    store.Save();
  }
  EXPECT_EQ(UserValue("Spell_Check_Options", "IgnoreUpperCase"), "1");
  EXPECT_EQ(UserValue("Spell_Check_Options", "CaseSensitive"), "0");
  // Neither file mentions SuggestMode, so Save also writes fields that still hold their defaults.
  EXPECT_EQ(UserValue("Spell_Check_Options", "SuggestMode"), "2");
  EXPECT_EQ(UserValue("Spell_Check_Options", "selectedCustom"), "b;a");
  EXPECT_EQ(UserValue("Spell_Check_Options", "Language"), "");
  EXPECT_EQ(UserValue("Other", "kept"), "1");
  // Exactly the collection, in ascending byte order, nothing stale.
  EXPECT_THAT(CIni(UserIni()).GetKeyNames("CustomDics"), ElementsAre("C", "a"));
  const std::string text = TestEnvironment::ReadFile(UserIni());
  // The user's file said \a.dic; Load made it a full path, and the full path is what Save stores.
  EXPECT_THAT(text,
              HasSubstr("[CustomDics]\r\nC=/c.dic\r\na=" + env_.PerUserFolder() + "/a.dic\r\n"));
  EXPECT_THAT(text, ::testing::Not(HasSubstr("stale")));
  EXPECT_THAT(text, HasSubstr("; the user's own notes\r\n"));
  EXPECT_FALSE(std::filesystem::exists(UserIni() + ".saving"));
}

// The INI file's own forms: an empty value, a word for a flag, a list of empty names.
TEST_F(IniStoreTest, EmptyValuesAndWordsInTheUserFileReadByTheIniRules) {
  // IgnoreURLs is 1 when no file sets it, so the 0 expected below can come from nowhere but this
  // file.
  Default(std::string(kLanguages) +
          "[Spell_Check_Options]\r\n"
          "Language=English (US)\r\n"
          "IgnoreURLs=0\r\n"
          "IgnoreMixedCase=1\r\n"
          "selectedCustom=one;two\r\n");
  User(
      "[Spell_Check_Options]\r\n"
      "Language=english (uk)\r\n"  // not on offer: the machine's stays
      "IgnoreURLs=\r\n"            // empty: the field stays
      "IgnoreMixedCase=no\r\n"
      "selectedCustom= ; \r\n");  // no name in it: the machine's list stays
  CSpellOptionsINI store;
  store.Load();
  EXPECT_EQ(store.Language, "English (US)");
  EXPECT_EQ(store.IgnoreURLs, 0);
  EXPECT_EQ(store.IgnoreMixedCase, 0);
  EXPECT_THAT(store.selectedCustom, ElementsAre("one", "two"));
}

TEST_F(IniStoreTest, LanguagesAndResourceLibrariesComeFromTheDefaultFile) {
  Default(std::string(kLanguages) + "[ResDLL]\r\nEnglish (UK)=none.so;2057\r\n");
  User("[Languages]\r\nUser language=x.multi\r\n[ResDLL]\r\nEnglish (US)=user.so\r\n");
  CSpellOptionsINI store;
  // These answers come without a Load. The user file's own Languages and ResDLL entries neither
  // add to the default file's nor override them.
  EXPECT_THAT(store.GetLanguages(), ElementsAre("English (US)", "English (UK)"));
  EXPECT_THAT(store.GetDictionaries("English (UK)"),
              ElementsAre("en_GB.multi", "en_GB-extra.multi"));
  EXPECT_THAT(store.GetDictionaries("User language"), IsEmpty());
  EXPECT_THAT(store.GetDictionaries(), IsEmpty());  // no language yet
  EXPECT_EQ(store.GetResourceLibrary("English (UK)"), "none.so;2057");
  EXPECT_EQ(store.GetResourceLibrary("English (US)"), "");
}

TEST_F(IniStoreTest, AMissingDefaultFileReadsAsEmpty) {
  CSpellOptionsINI store;
  store.Load();
  EXPECT_THAT(store.GetLanguages(), IsEmpty());
  EXPECT_THAT(store.GetDictionaries("English (US)"), IsEmpty());
  EXPECT_THAT(store.GetOnlineDicNames(), IsEmpty());
  EXPECT_EQ(store.SuggestMode, 2);
  EXPECT_EQ(store.IgnoreURLs, 1);
  // The registry store shows a box when its Languages key is missing; this one stays silent, and
  // loading does not create user.ini.
  EXPECT_THAT(Boxes(), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(UserIni()));
}

TEST_F(IniStoreTest, ALoadedStoreDestroyedWithoutSaveChangesNothingButThePlacement) {
  Default(std::string(kLanguages) + "[OnlineDics]\r\nLexicon=http://lexicon.example/?q=\r\n");
  // This text uses bare line feeds, and the line the destructor adds must follow suit.
  User(
      "[Spell_Check_Options]\nIgnoreUpperCase=1\nOnlineDic=Lexicon\n"
      "[OnlineDics]\nLexicon=http://lexicon.example/?q=\n");
  const std::string default_before = TestEnvironment::ReadFile(DefaultIni());
  const std::string user_before = TestEnvironment::ReadFile(UserIni());
  {
    CSpellOptionsINI store;
    store.Load();
    EXPECT_EQ(store.GetOnlineDic(), "Lexicon");
    store.IgnoreUpperCase = 0;
    store.rem_validator_wp = 1;
    // Stored as eleven decimals with commas between them, in the order of the fields, with the
    // length 44 first. IgnoreUpperCase was changed as well but stays 1 on disk, because that takes
    // a Save.
    store.validator_wp = WindowPlacement{44, 0, 1, -1, -1, -1, -1, 10, -20, 471, 198};
  }
  EXPECT_EQ(TestEnvironment::ReadFile(DefaultIni()), default_before);
  EXPECT_EQ(TestEnvironment::ReadFile(UserIni()),
            "[Spell_Check_Options]\nIgnoreUpperCase=1\nOnlineDic=Lexicon\n"
            "validator_wp=44,0,1,-1,-1,-1,-1,10,-20,471,198\n"
            "[OnlineDics]\nLexicon=http://lexicon.example/?q=\n");
}

TEST_F(IniStoreTest, ASaveThatChangesNothingLeavesTheFileAsItWas) {
  {
    // The first run creates the file in the store's own form; after that a second run has nothing
    // to change.
    CSpellOptionsINI store;
    store.Load();
    store.Save();
  }
  const std::string before = TestEnvironment::ReadFile(UserIni());
  const auto written = std::filesystem::last_write_time(UserIni());
  // Set back by an hour, so that a rewrite shows in the time even if both runs fall within one
  // tick of the file system's clock.
  std::filesystem::last_write_time(UserIni(), written - std::chrono::hours(1));
  {
    CSpellOptionsINI store;
    store.Load();
    store.Save();
  }
  EXPECT_EQ(TestEnvironment::ReadFile(UserIni()), before);
  EXPECT_EQ(std::filesystem::last_write_time(UserIni()), written - std::chrono::hours(1));
}

}  // namespace
}  // namespace scrivla::settings
