#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace scrivla::resources {

// The user-interface language of the toolkit's own texts (standard buttons, file dialogs),
// kept process-wide as the common controls keep theirs. A language id is a 16-bit LANGID
// (1033 English (US), 1031 German, ...); 0 means "the user's default".
using LangId = std::uint16_t;

// The id given to the last InitMUILanguage; 0 before the first call.
LangId GetMUILanguage();
// Records `id` and hands it to the hook, if one is set (every call, also with an unchanged id).
void InitMUILanguage(LangId id);

// The toolkit front end sets this to load its own translations for an id (0: the user's
// default); an empty function removes it. The hook runs on the caller's thread, after the
// id is recorded. Returns the hook it replaces.
using MUILanguageHook = std::function<void(LangId)>;
MUILanguageHook SetMUILanguageHook(MUILanguageHook hook);

// The user's default language, from the locale environment: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty (docs/resources.md has the mapping).
// "C", "POSIX", an unset locale and unknown languages give 1033.
LangId GetUserDefaultLangID();
// The mapping itself: a locale name such as "de_DE.UTF-8", "en_GB" or "fr".
LangId LangIdFromLocaleName(std::string_view locale);

}  // namespace scrivla::resources
