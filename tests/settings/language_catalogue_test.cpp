// The catalogue of languages: the store's entries and the dictionaries installed on the
// machine, the names people know them by, finding a language by name or code, the language
// of the locale on a first start and the language of one process.
#include "settings/language_catalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/modal.h"
#include "platform/text.h"
#include "resources/resource_source.h"
#include "settings/spell_options.h"
#include "settings/spell_options_ini.h"
#include "settings/spell_options_registry.h"
#include "tests/settings/fake_spell_options.h"
#include "tests/support/test_environment.h"

namespace scrivla::settings {
namespace {

using ::testing::ElementsAre;
using testing::FakeSpellOptions;
using ::testing::IsEmpty;
using testing::TestEnvironment;

// What the machine has, for the lister below.
InstalledDictionaries g_installed;

InstalledDictionaries FakeLister(const std::string& data_folder) {
  InstalledDictionaries installed = g_installed;
  installed.folders.insert(installed.folders.begin(), data_folder);
  return installed;
}

class LanguageCatalogueTest : public ::testing::Test {
 protected:
  LanguageCatalogueTest() {
    system_ = env_.root() + "/system";
    g_installed = {};
    g_installed.folders = {system_};
    for (const char* code : {"en_US", "fr", "fr_CH", "fr_FR", "de", "de_CH", "en_AU", "xx_YY"}) {
      const std::string file = std::string(code) + ".multi";
      g_installed.dictionaries.push_back({code, file, system_});
      env_.WriteFile("system/" + file, "add nothing.rws\n");
    }
    SetDictionaryLister(&FakeLister);
    options_.languages = {{"English (US)", {"en_US.multi"}},
                          {"English (UK)", {"en_GB.multi"}},
                          {"Deutsch", {"de_DE.multi"}}};
    options_.resource_libraries = {{"Deutsch", "ScrivlaDEU.so;1031"}};
    options_.machine.language = "English (US)";
  }
  ~LanguageCatalogueTest() override { SetDictionaryLister(nullptr); }

  TestEnvironment env_;
  std::string system_;
  FakeSpellOptions options_;
};

TEST_F(LanguageCatalogueTest, InstalledDictionariesFollowTheStoresEntriesUnderTheirNames) {
  options_.Load();
  // en_US is an entry's; "fr" and "de" have dictionaries with a country; "Deutsch" is taken.
  EXPECT_THAT(options_.GetLanguages(),
              ElementsAre("English (US)", "English (UK)", "Deutsch",
                          "Fran\xE7"
                          "ais (Suisse)",
                          "Fran\xE7"
                          "ais (France)",
                          "Deutsch (Schweiz)", "English (Australian)", "xx (YY)"));
  EXPECT_THAT(options_.GetDictionaries("Fran\xE7"
                                       "ais (France)"),
              ElementsAre("fr_FR.multi"));
  EXPECT_THAT(options_.GetDictionaries("Deutsch"), ElementsAre("de_DE.multi"));
  EXPECT_THAT(options_.GetDictionaries("Klingon"), IsEmpty());

  // Chosen and saved, an installed language is stored by its name and found again.
  options_.SetLanguage("Deutsch (Schweiz)");
  options_.Save();
  FakeSpellOptions next;
  next.languages = options_.languages;
  next.user = options_.user;
  next.Load();
  EXPECT_EQ(next.Language, "Deutsch (Schweiz)");
  // The catalogue itself is never written into the store.
  EXPECT_EQ(next.languages, options_.languages);
}

TEST_F(LanguageCatalogueTest, AChosenDictionaryThatIsGoneStaysTheLanguageMissing) {
  struct Row {
    const char* stored;
    const char* language;
  } rows[] = {
      // Chosen when Italian was installed, removed since: kept, and cannot be opened.
      {"Italiano (Italia)", "Italiano (Italia)"},
      {"Espa\xF1ol", "Espa\xF1ol"},
      // A name that never stood for a dictionary here is not on offer: passed over.
      {"Klingon", "English (US)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stored);
    FakeSpellOptions options;
    options.languages = options_.languages;
    options.machine.language = "English (US)";
    options.user.language = row.stored;
    options.Load();
    EXPECT_EQ(options.Language, row.language);
    if (options.Language == row.stored) {
      EXPECT_THAT(options.GetLanguages(), ::testing::Contains(row.stored));
      const CSpellOptions::CatalogueEntry entry = options.CatalogueEntryOf(row.stored);
      EXPECT_FALSE(entry.Available());
      ASSERT_EQ(entry.dictionaries.size(), 1u);
      EXPECT_EQ(entry.dictionaries[0].first, CodeOfDisplayName(row.stored) + ".multi");
    }
  }
  EXPECT_EQ(CodeOfDisplayName("Italiano (Italia)"), "it_IT");
  EXPECT_EQ(CodeOfDisplayName("Espa\xF1ol"), "es");
  EXPECT_EQ(CodeOfDisplayName("Klingon"), "");
}

TEST_F(LanguageCatalogueTest, WithoutAListerOnlyTheStoresEntriesAreOffered) {
  SetDictionaryLister(nullptr);
  options_.Load();
  EXPECT_THAT(options_.GetLanguages(), ElementsAre("English (US)", "English (UK)", "Deutsch"));
  EXPECT_THAT(options_.Installed().folders, ElementsAre(options_.GetInstallFolder() + "/data"));
}

TEST_F(LanguageCatalogueTest, AStoreWithoutLanguagesOffersTheInstalledOnesAndTellsItOnce) {
  // No machine hive at all: the registry store cannot open its "Languages" key.
  auto answerer = std::make_shared<platform::ScriptedAnswerer>();
  platform::ScopedModalAnswerer scoped(answerer);
  CSpellOptionsRegistry store;
  const std::vector<std::string> languages = store.GetLanguages();
  ASSERT_FALSE(languages.empty());
  EXPECT_EQ(languages.front(), "English (US)");
  EXPECT_EQ(answerer->Boxes().size(), 1u) << "the store's failure is told once";
  for (const std::string& language : languages) store.CatalogueEntryOf(language);
  EXPECT_EQ(answerer->Boxes().size(), 1u);
}

TEST_F(LanguageCatalogueTest, TheCatalogueTellsWhereEachDictionaryLies) {
  options_.languages.push_back({"Gone", {"zz_ZZ.multi", "fr_CH.multi"}});
  options_.languages.push_back({"Nowhere", {"zz_ZZ.multi"}});
  options_.Load();
  const std::string data = options_.GetInstallFolder() + "/data";
  const CSpellOptions::CatalogueEntry bundled = options_.CatalogueEntryOf("English (US)");
  EXPECT_TRUE(bundled.stored);
  EXPECT_TRUE(bundled.Available());
  EXPECT_THAT(bundled.dictionaries, ElementsAre(std::pair<std::string, std::string>(
                                        "en_US.multi", data + "/en_US.multi")));
  const CSpellOptions::CatalogueEntry gone = options_.CatalogueEntryOf("Gone");
  EXPECT_TRUE(gone.Available());
  EXPECT_THAT(gone.dictionaries, ElementsAre(std::pair<std::string, std::string>("zz_ZZ.multi", ""),
                                             std::pair<std::string, std::string>(
                                                 "fr_CH.multi", system_ + "/fr_CH.multi")));
  EXPECT_FALSE(options_.CatalogueEntryOf("Nowhere").Available());
  const CSpellOptions::CatalogueEntry installed = options_.CatalogueEntryOf("xx (YY)");
  EXPECT_FALSE(installed.stored);
  EXPECT_TRUE(installed.Available());
  EXPECT_EQ(options_.Catalogue().size(), options_.GetLanguages().size());
}

TEST_F(LanguageCatalogueTest, ALanguageIsFoundByNameOrByDictionaryCode) {
  options_.Load();
  struct Row {
    const char* text;
    const char* found;
  } rows[] = {
      {"English (UK)", "English (UK)"},
      {"english (uk)", "English (UK)"},
      {"de_DE", "Deutsch"},
      {"de", "Deutsch"},
      {"fr",
       "Fran\xE7"
       "ais (France)"},        // its own country's, though Swiss French comes first
      {"en", "English (US)"},  // no en_EN: the first
      {"fr_CH",
       "Fran\xE7"
       "ais (Suisse)"},
      {"FR_ch",
       "Fran\xE7"
       "ais (Suisse)"},
      {"en_GB", "English (UK)"},
      {"Klingon", ""},
      {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(options_.FindLanguage(row.text), row.found);
  }
}

TEST_F(LanguageCatalogueTest, NamesAreThoseOfTheirSpeakersWhereTheCodePageHoldsThem) {
  const int code_page = platform::CodePage();
  struct Row {
    int code_page;
    const char* code;
    const char* name;
  } rows[] = {
      {1252, "fr_FR",
       "Fran\xE7"
       "ais (France)"},
      {1252, "de_AT", "Deutsch (\xD6sterreich)"},
      {1252, "en_GB", "English (UK)"},
      {1252, "es", "Espa\xF1ol"},
      {1252, "ru", "Russian"},  // Cyrillic is not in Windows-1252
      {1251, "ru", "\xD0\xF3\xF1\xF1\xEA\xE8\xE9"},
      {1252, "cs", "Czech"},  // nor is the "C" with a caron
      {1250, "cs",
       "\xC8"
       "e\x9Atina"},
      {1252, "pt_BR", "Portugu\xEAs (Brasil)"},
      {1252, "de_LI", "Deutsch (LI)"},  // a country without a name here keeps its code
      {1252, "qqq", "qqq"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.code) + " in " + std::to_string(row.code_page));
    ASSERT_TRUE(platform::SetCodePage(row.code_page));
    EXPECT_EQ(LanguageDisplayName(row.code), row.name);
  }
  platform::SetCodePage(code_page);
}

TEST_F(LanguageCatalogueTest, AFirstStartTakesTheLanguageOfTheLocale) {
  struct Row {
    const char* lc_all;
    const char* lang;
    std::optional<std::string> stored;
    const char* language;
  } rows[] = {
      {"", "de_DE.UTF-8", std::nullopt, "Deutsch"},
      {"", "de_AT.UTF-8", std::nullopt, "Deutsch"},       // the same language, another country
      {"de_CH", "en_US.UTF-8", std::nullopt, "Deutsch"},  // LC_ALL wins
      {"", "fr_FR.UTF-8", std::nullopt, "English (US)"},  // no library speaks it
      {"", "C", std::nullopt, "English (US)"},
      {"", "de_DE.UTF-8", "English (UK)", "English (UK)"},  // not a first start
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.lc_all) + "/" + row.lang);
    env_.SetVariable("LC_ALL", std::string(row.lc_all));
    env_.SetVariable("LC_MESSAGES", std::nullopt);
    env_.SetVariable("LANG", std::string(row.lang));
    FakeSpellOptions options;
    options.languages = options_.languages;
    options.resource_libraries = options_.resource_libraries;
    options.machine.language = "English (US)";
    options.user.language = row.stored;
    options.Load();
    EXPECT_EQ(options.Language, row.language);
    EXPECT_EQ(resources::CurrentResourceSourceIsOwn(), std::string(row.language) != "Deutsch");
  }
}

TEST_F(LanguageCatalogueTest, TheLanguageOfOneProcessIsNeverSaved) {
  options_.user.language = "English (UK)";
  env_.SetVariable(std::string(CSpellOptions::kLanguageOverrideVariable), "fr");
  options_.Load();
  EXPECT_EQ(options_.Language,
            "Fran\xE7"
            "ais (France)");
  EXPECT_THAT(options_.GetDictionaries(), ElementsAre("fr_FR.multi"));
  options_.Save();
  EXPECT_EQ(options_.user.language, "English (UK)");

  // A language the user chooses while it is in force is theirs, and saved.
  options_.SetLanguage("Deutsch");
  options_.Save();
  EXPECT_EQ(options_.user.language, "Deutsch");

  // A name the catalogue does not have changes nothing.
  env_.SetVariable(std::string(CSpellOptions::kLanguageOverrideVariable), "Klingon");
  FakeSpellOptions other;
  other.languages = options_.languages;
  other.user.language = "English (UK)";
  other.Load();
  EXPECT_EQ(other.Language, "English (UK)");
}

TEST_F(LanguageCatalogueTest, NeitherStoreSavesTheLanguageOfOneProcess) {
  // The installation's own machine-wide data: its hive (the INI store reads default.ini in the
  // install folder).
  env_.WriteFile("registry/machine.reg",
                 TestEnvironment::ReadFile(TestEnvironment::BinFolder() + "/registry/machine.reg"));
  for (const bool ini : {false, true}) {
    SCOPED_TRACE(ini ? "INI store" : "registry store");
    auto make = [ini]() -> std::unique_ptr<CSpellOptions> {
      if (ini) return std::make_unique<CSpellOptionsINI>();
      return std::make_unique<CSpellOptionsRegistry>();
    };
    {
      platform::ScopedEnvironmentVariable once(
          std::string(CSpellOptions::kLanguageOverrideVariable),
          "Fran\xC3\xA7"
          "ais (France)");
      auto store = make();
      store->Load();
      EXPECT_EQ(store->Language,
                "Fran\xE7"
                "ais (France)");
      store->Save();
    }
    auto next = make();
    next->Load();
    EXPECT_EQ(next->Language, "English (US)");
  }
}

}  // namespace
}  // namespace scrivla::settings
