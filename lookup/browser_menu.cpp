#include "lookup/browser_menu.h"

#include <utility>

#include "engine/text_file.h"
#include "platform/file.h"
#include "platform/modal.h"
#include "platform/registry.h"
#include "resources/resource_loader.h"
#include "settings/spell_options.h"

namespace scrivla::lookup {
namespace {

constexpr std::string_view kCaption = "Scrivla";
constexpr std::string_view kPageExtension = ".HTM";
constexpr std::string_view kCheckSpellingPage = "SPELLCHECK.HTM";
constexpr std::string_view kOptionsPage = "SPELLOPTION.HTM";

// The path of an entry's key below the current user's root.
std::string EntryKeyPath(std::string_view entry) {
  std::string path(kMenuExtKey);
  path.push_back('\\');
  path.append(entry);
  return path;
}

std::string LookupEntry(std::string_view name) {
  return std::string(kLookupMenuPrefix) + std::string(name);
}

// A name with the registry's separator would name a key below another one.
bool NamesOneKey(std::string_view name) { return name.find('\\') == std::string_view::npos; }

void ShowFailure() {
  platform::MessageBox(platform::ActiveWindow(), kMenuFailureMessage, kCaption,
                       platform::MB_OK | platform::MB_ICONERROR);
}

bool EntryExists(std::string_view entry) {
  platform::RegKey key;
  return platform::RegOpenKey(platform::RegKey::Root(platform::RootKey::CurrentUser),
                              EntryKeyPath(entry), platform::KEY_READ,
                              key) == platform::ERROR_SUCCESS;
}

// Creates or opens the entry's key for setting values; shows the failure when it cannot.
bool CreateEntryKey(std::string_view entry, platform::RegKey& key) {
  const platform::Status status = platform::RegCreateKey(
      platform::RegKey::Root(platform::RootKey::CurrentUser), EntryKeyPath(entry),
      platform::KEY_READ | platform::KEY_SET_VALUE, key);
  if (status != platform::ERROR_SUCCESS) {
    ShowFailure();
    return false;
  }
  return true;
}

platform::Status SetDefaultValue(const platform::RegKey& key, std::string_view text) {
  std::string data(text);
  data.push_back('\0');  // a REG_SZ is stored with its terminating NUL
  return platform::RegSetValue(key, "", platform::REG_SZ, data.data(),
                               static_cast<std::uint32_t>(data.size()));
}

platform::Status SetDword(const platform::RegKey& key, std::string_view name, std::uint32_t value) {
  const unsigned char data[4] = {static_cast<unsigned char>(value & 0xFFu),
                                 static_cast<unsigned char>((value >> 8) & 0xFFu),
                                 static_cast<unsigned char>((value >> 16) & 0xFFu),
                                 static_cast<unsigned char>((value >> 24) & 0xFFu)};
  return platform::RegSetValue(key, name, platform::REG_DWORD, data, sizeof(data));
}

// Deletes the entry's key with everything below it, when the menu key opens. Silent.
void RemoveEntry(std::string_view entry) {
  platform::RegKey menu;
  if (platform::RegOpenKey(platform::RegKey::Root(platform::RootKey::CurrentUser), kMenuExtKey,
                           platform::KEY_READ, menu) != platform::ERROR_SUCCESS) {
    return;
  }
  platform::RegDeleteTree(menu, entry);
}

// The entry of one of the component's own pages.
void ShowComponentPageMenu(const settings::CSpellOptions& options, std::string_view entry,
                           std::string_view page, std::optional<std::uint32_t> contexts, int show) {
  if (show != kShowMenu) {
    RemoveEntry(entry);
    return;
  }
  platform::RegKey key;
  if (!CreateEntryKey(entry, key)) return;
  platform::Status status =
      SetDefaultValue(key, ComponentPageURL(options.GetInstallFolder(), page));
  if (status == platform::ERROR_SUCCESS && contexts) status = SetDword(key, "Contexts", *contexts);
  if (status != platform::ERROR_SUCCESS) ShowFailure();
}

// Writes the page file from the lookup template, replacing what was there. Silent: a file
// that cannot be created is simply missing, and the entry points to it all the same.
void WriteLookupPage(const std::string& path) {
  platform::File file =
      platform::File::Open(path, platform::FileAccess::ReadWrite, platform::FileShare::None,
                           platform::FileDisposition::CreateAlways);
  if (!file.IsOpen()) return;
  engine::CTextFile text(std::move(file));
  text.Write(resources::LoadLookupTemplate());
  text.Close();
}

}  // namespace

std::string ComponentPageURL(std::string_view install_folder, std::string_view page) {
  std::string url = "res://";
  url.append(install_folder);
  if (url.back() != '/') url.push_back('/');
  url.append(kComponentFileName);
  url.push_back('/');
  url.append(page);
  return url;
}

std::optional<std::string> LookupPagePath(std::string_view install_folder, std::string_view name) {
  if (install_folder.empty()) return std::nullopt;
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
    return std::nullopt;
  }
  // Joined by hand: the path-append rule would take a name such as "C:x" for a full path.
  std::string path(install_folder);
  if (path.back() != '/') path.push_back('/');
  path.append(name);
  path.append(kPageExtension);
  return path;
}

bool CheckSpellingMenuExists() { return EntryExists(kCheckSpellingMenu); }

bool OptionsMenuExists() { return EntryExists(kOptionsMenu); }

bool LookupMenuExists(std::string_view name) {
  return NamesOneKey(name) && EntryExists(LookupEntry(name));
}

void ShowCheckSpellingMenu(const settings::CSpellOptions& options, int show) {
  ShowComponentPageMenu(options, kCheckSpellingMenu, kCheckSpellingPage, kCheckSpellingContexts,
                        show);
}

void ShowOptionsMenu(const settings::CSpellOptions& options, int show) {
  ShowComponentPageMenu(options, kOptionsMenu, kOptionsPage, std::nullopt, show);
}

void ShowLookupMenu(const settings::CSpellOptions& options, std::string_view name, int show) {
  const std::optional<std::string> path = LookupPagePath(options.GetInstallFolder(), name);
  if (show != kShowMenu) {
    if (!NamesOneKey(name)) return;
    RemoveEntry(LookupEntry(name));
    if (path) platform::DeleteFile(*path);
    return;
  }
  if (!NamesOneKey(name)) {
    ShowFailure();
    return;
  }
  platform::RegKey key;
  if (!CreateEntryKey(LookupEntry(name), key)) return;
  if (!path) return;
  WriteLookupPage(*path);
  if (SetDefaultValue(key, "file://" + *path) != platform::ERROR_SUCCESS) ShowFailure();
}

}  // namespace scrivla::lookup
