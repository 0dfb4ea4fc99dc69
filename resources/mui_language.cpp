/*
 * Keeps the process-wide interface language id, passes each setting of it to a replaceable hook,
 * and maps locale names to language ids. The id is atomic and read without a lock, while a mutex
 * guards the hook. The functions that work out the user's default touch neither; storing their
 * result is left to the caller.
 */
#include "resources/mui_language.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

namespace scrivla::resources {
namespace {

std::atomic<LangId> g_mui_language{0};

std::mutex& HookMutex() {
  static std::mutex mutex;
  return mutex;
}

MUILanguageHook& Hook() {
  static MUILanguageHook hook;
  return hook;
}

struct LocaleMapping {
  std::string_view language;   // ISO 639 code
  std::string_view territory;  // ISO 3166 code, empty for "any other"
  LangId id;
};

// Territory-specific rows come before the language's catch-all row.
constexpr LocaleMapping kLocaleMappings[] = {
    {"en", "US", 1033}, {"en", "GB", 2057}, {"en", "AU", 3081}, {"en", "CA", 4105},
    {"en", "NZ", 5129}, {"en", "IE", 6153}, {"en", "", 1033},   {"de", "", 1031},
    {"fr", "CA", 3084}, {"fr", "", 1036},   {"es", "MX", 2058}, {"es", "", 3082},
    {"it", "", 1040},   {"nl", "BE", 2067}, {"nl", "", 1043},   {"pt", "BR", 1046},
    {"pt", "", 2070},   {"sv", "", 1053},   {"da", "", 1030},   {"nb", "", 1044},
    {"no", "", 1044},   {"fi", "", 1035},   {"pl", "", 1045},   {"cs", "", 1029},
    {"hu", "", 1038},   {"ru", "", 1049},
};

constexpr LangId kEnglishUS = 1033;

}  // namespace

LangId GetMUILanguage() { return g_mui_language.load(); }

void InitMUILanguage(LangId id) {
  g_mui_language.store(id);
  MUILanguageHook hook;
  {
    std::lock_guard<std::mutex> lock(HookMutex());
    // The hook is called from a copy, after the lock is released. It may therefore call
    // SetMUILanguageHook without deadlocking, and it stays alive if another thread replaces it
    // meanwhile.
    hook = Hook();
  }
  if (hook) hook(id);
}

MUILanguageHook SetMUILanguageHook(MUILanguageHook hook) {
  std::lock_guard<std::mutex> lock(HookMutex());
  return std::exchange(Hook(), std::move(hook));
}

LangId LangIdFromLocaleName(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  const std::size_t end = locale.find_first_of(".@");
  // "de_DE.UTF-8" is cut to "de_DE", then split into "de" and "DE", which reaches the "de"
  // catch-all row and gives 1031.
  if (end != std::string_view::npos) locale = locale.substr(0, end);
  std::string_view language = locale;
  std::string_view territory;
  if (const std::size_t underscore = locale.find('_'); underscore != std::string_view::npos) {
    language = locale.substr(0, underscore);
    territory = locale.substr(underscore + 1);
  }
  for (const LocaleMapping& row : kLocaleMappings) {
    // The first match wins and case matters: "en_GB" gives 2057, while "en_ZA" passes the
    // territory rows and stops at the English catch-all, 1033.
    if (row.language == language && (row.territory.empty() || row.territory == territory)) {
      return row.id;
    }
  }
  return kEnglishUS;
}

LangId GetUserDefaultLangID() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first non-empty variable decides even if its language is unknown: LC_ALL=C gives 1033
    // although LANG may say de_DE.
    if (value != nullptr && *value != '\0') return LangIdFromLocaleName(value);
  }
  return kEnglishUS;
}

}  // namespace scrivla::resources
