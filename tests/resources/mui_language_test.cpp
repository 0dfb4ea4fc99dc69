/*
 * Checks how the interface language id is recorded and announced, and how it is derived from
 * locale names and environment variables. The recorded id and the hook are global, so the first
 * test saves both and puts them back.
 */
#include "resources/mui_language.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/test_environment.h"

namespace scrivla::resources {
namespace {

TEST(MUILanguage, RecordsTheIdAndCallsTheHookEveryTime) {
  const LangId before = GetMUILanguage();
  std::vector<LangId> seen;
  // The hook refers to the local vector, so it must be replaced before this test returns.
  MUILanguageHook previous = SetMUILanguageHook([&](LangId id) {
    EXPECT_EQ(GetMUILanguage(), id) << "the id is recorded before the hook runs";
    seen.push_back(id);
  });
  // Repeating the same id still calls the hook, and 0 is passed on like any other id.
  InitMUILanguage(1031);
  InitMUILanguage(1031);
  InitMUILanguage(0);
  EXPECT_EQ(seen, (std::vector<LangId>{1031, 1031, 0}));
  SetMUILanguageHook(previous);
  // Puts the old id back after the hook is gone, which also shows that the replaced hook stays
  // silent.
  InitMUILanguage(before);
  EXPECT_EQ(seen.size(), 3u) << "a removed hook is not called";
}

TEST(LangIdFromLocaleName, MapsLanguagesAndTerritories) {
  struct Row {
    const char* locale;
    LangId id;
  };
  // Encoding and modifier do not matter: de_CH.UTF-8@euro gives the same id as de. A territory
  // without an id of its own falls back to its language, as en_IN does, and an unknown language to
  // 1033.
  const Row rows[] = {
      {"en_US.UTF-8", 1033}, {"en_US", 1033}, {"en_GB.UTF-8", 2057},
      {"en_CA", 4105},       {"en", 1033},    {"en_IN", 1033},
      {"de_DE.UTF-8", 1031}, {"de_AT", 1031}, {"de_CH.UTF-8@euro", 1031},
      {"de", 1031},          {"fr_FR", 1036}, {"fr_CA", 3084},
      {"pt_BR.UTF-8", 1046}, {"C", 1033},     {"POSIX", 1033},
      {"C.UTF-8", 1033},     {"xx_YY", 1033}, {"", 1033},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.locale);
    EXPECT_EQ(LangIdFromLocaleName(row.locale), row.id);
  }
}

TEST(GetUserDefaultLangID, TakesTheFirstSetLocaleVariable) {
  scrivla::testing::TestEnvironment environment;
  // Clears what the surrounding system may have set. The variables are then added from weakest to
  // strongest, so each new value has to override the earlier ones.
  environment.SetVariable("LC_ALL", std::nullopt);
  environment.SetVariable("LC_MESSAGES", std::nullopt);
  environment.SetVariable("LANG", std::nullopt);
  EXPECT_EQ(GetUserDefaultLangID(), 1033);
  environment.SetVariable("LANG", "de_DE.UTF-8");
  EXPECT_EQ(GetUserDefaultLangID(), 1031);
  environment.SetVariable("LC_MESSAGES", "en_GB.UTF-8");
  EXPECT_EQ(GetUserDefaultLangID(), 2057);
  environment.SetVariable("LC_ALL", "");
  EXPECT_EQ(GetUserDefaultLangID(), 2057) << "an empty variable counts as unset";
  environment.SetVariable("LC_ALL", "fr_FR.UTF-8");
  EXPECT_EQ(GetUserDefaultLangID(), 1036);
}

}  // namespace
}  // namespace scrivla::resources
