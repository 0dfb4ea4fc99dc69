#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scrivla::settings {
class CSpellOptions;
}

namespace scrivla::lookup {

// The browser's context-menu entries: subkeys of the current user's kMenuExtKey in the
// registry stand-in. A subkey's name is the menu text, its default value (REG_SZ) the address
// of the page the browser runs, and an optional "Contexts" (REG_DWORD) the kinds of page
// element it is shown for. Three kinds are kept here:
//   "Check &Spelling"    res://<install folder>/Scrivla.so/SPELLCHECK.HTM, "Contexts" 4
//   "&Scrivla Options"   res://<install folder>/Scrivla.so/SPELLOPTION.HTM, no "Contexts"
//   "Lookup on <name>"   file://<install folder>/<name>.HTM, a page file written from the
//                        lookup template (resource HTML 216), no "Contexts"
// Whether an entry exists is always asked of the registry; nothing else remembers it. The
// browser reads the entries when it builds a menu, so changes show after its restart.
//
// Failures are shown, caption "Scrivla", error icon, OK, owned by the active window:
// "Failed to save settings. (failed to create reg key)" when an entry's key cannot be created
// or its values cannot be set. Removing shows nothing, whatever fails.
//
// A show flag of exactly kShowMenu creates an entry; any other value removes it.
inline constexpr int kShowMenu = 1;

inline constexpr std::string_view kMenuExtKey = "Software\\Microsoft\\Internet Explorer\\MenuExt";
inline constexpr std::string_view kCheckSpellingMenu = "Check &Spelling";
inline constexpr std::string_view kOptionsMenu = "&Scrivla Options";
inline constexpr std::string_view kLookupMenuPrefix = "Lookup on ";
// The mask of page elements "Check &Spelling" is shown for: form controls.
inline constexpr std::uint32_t kCheckSpellingContexts = 4;
// The component's file name in the install folder, which res:// addresses name.
inline constexpr std::string_view kComponentFileName = "Scrivla.so";
inline constexpr std::string_view kMenuFailureMessage =
    "Failed to save settings. (failed to create reg key)";

// "res://", the install folder, "/", kComponentFileName, "/", the page.
std::string ComponentPageURL(std::string_view install_folder, std::string_view page);

// The page file of the lookup entry for `name`: the install folder, "/", the name, ".HTM".
// Its name is exactly the dictionary's, because the page takes the dictionary from its own
// address. nullopt when the name could put the file anywhere but directly in the install
// folder (it holds "/" or "\") or holds a NUL, and when the install folder is empty; such a
// name gets its menu key but never a page file.
std::optional<std::string> LookupPagePath(std::string_view install_folder, std::string_view name);

// True exactly when the entry's key opens for reading.
bool CheckSpellingMenuExists();
bool OptionsMenuExists();
// False without asking for a name that holds "\": no key can be named after it.
bool LookupMenuExists(std::string_view name);

// Creates "Check &Spelling" (default value and "Contexts" 4) or removes it with everything
// below it. The install folder is the settings record's.
void ShowCheckSpellingMenu(const settings::CSpellOptions& options, int show);
// The same for "&Scrivla Options", without a "Contexts" value.
void ShowOptionsMenu(const settings::CSpellOptions& options, int show);

// Creating the entry of the online dictionary `name`:
//   1. create or open the key "Lookup on " + name (on failure the message above, and nothing
//      else happens);
//   2. write the page file, replacing any file of that name, with exactly the bytes of the
//      lookup template (an empty file when the template is missing);
//   3. whether or not the file could be written, set the key's default value to "file://"
//      and the file's path.
// A name that LookupPagePath refuses gets the key alone: no file and no address. A name that
// holds "\" would name a key below another entry's (the registry's separator), so it is
// refused like a key that cannot be created.
// Removing deletes the key with everything below it and then the page file; a missing key or
// file is no error, and a refused name deletes no file.
void ShowLookupMenu(const settings::CSpellOptions& options, std::string_view name, int show);

}  // namespace scrivla::lookup
