/*
 * Sets up the link between Chromium or Chrome and this program: it writes, finds and removes the
 * native messaging manifest that tells a browser which program to start for the extension. The
 * per-user functions work out a folder from the environment and pass it to the folder-based ones,
 * which do the file work and report what they changed. Other functions help a user load the
 * extension or prepare a trial browser with its own profile. Failures come back as false with a
 * message in the optional error string.
 */
#include "host/browser/browser_setup.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "host/browser/bridge_schema.h"
#include "host/browser/native_messaging.h"
#include "platform/error.h"
#include "platform/file.h"

namespace scrivla::host {

namespace {

// Chromium and Chrome find a host by its file name, so the name has to match the "name" entry
// inside the manifest. Both come from kNativeHostName.
std::string ManifestFile(const std::string& folder) {
  return folder + "/" + std::string(kNativeHostName) + ".json";
}

// The program an existing manifest names, or "" when it cannot be read as one.
std::string ProgramNamedIn(const std::string& file) {
  std::string text;
  if (!platform::ReadWholeFile(file, text)) return "";
  std::string ignored;
  std::optional<Json> manifest = ParseMessage(text, &ignored);
  // JSON that is valid but not an object, such as a list, has no "path" to look for and counts as
  // naming no program.
  if (!manifest || !manifest->is_object()) return "";
  auto path = manifest->find("path");
  return path != manifest->end() && path->is_string() ? path->get<std::string>() : "";
}

// A relative value is passed over, as it would depend on the directory the program was started in.
// With XDG_CONFIG_HOME unset and HOME=/home/u the result is /home/u/.config; with neither usable
// it is empty, and callers must check for that.
std::string UserConfigFolder() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    return std::string(home) + "/.config";
  }
  return "";
}

}  // namespace

std::string BrowserName(BrowserFlavour flavour) {
  return flavour == BrowserFlavour::Chromium ? "Chromium" : "Chrome";
}

// Looks through PATH for the usual command names without starting anything. A file counts by being
// a regular file, or a link to one; whether it may be executed is not tested.
bool BrowserInstalled(BrowserFlavour flavour) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  const std::vector<std::string> names =
      flavour == BrowserFlavour::Chromium
          ? std::vector<std::string>{"chromium", "chromium-browser"}
          : std::vector<std::string>{"google-chrome", "google-chrome-stable"};
  std::string_view rest(path);
  while (true) {
    // Without a further colon, find gives npos and substr takes the whole rest, so the last entry
    // is searched as well before the loop ends.
    const std::size_t colon = rest.find(':');
    const std::string folder(rest.substr(0, colon));
    for (const std::string& name : names) {
      std::error_code ignored;
      // Empty entries are skipped, so in /usr/bin::/opt only the two named folders are searched.
      // The error code makes an unreadable folder count as not found, where the other overload
      // would throw.
      if (!folder.empty() &&
          std::filesystem::is_regular_file(std::string(folder).append("/").append(name), ignored))
        return true;
    }
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

// An empty result means that no configuration folder is known. It must not be used as a path,
// since appending a file name to it would point to the root of the file system.
std::string NativeHostFolder(BrowserFlavour flavour) {
  const std::string config = UserConfigFolder();
  if (config.empty()) return "";
  return config + (flavour == BrowserFlavour::Chromium ? "/chromium" : "/google-chrome") +
         "/NativeMessagingHosts";
}

// Trailing slashes are dropped so that the parts join with exactly one: /stage/ gives
// /stage/etc/chromium/native-messaging-hosts, and / gives the plain system path.
std::string SystemNativeHostFolder(BrowserFlavour flavour, const std::string& root) {
  std::string base = root;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + (flavour == BrowserFlavour::Chromium ? "/etc/chromium/native-messaging-hosts"
                                                     : "/etc/opt/chrome/native-messaging-hosts");
}

// The manifest names program, while program_file is the file checked to exist. They differ when
// files are laid out under another root: program may be /usr/bin/scrivla while the file now lies
// at /stage/usr/bin/scrivla. On failure change is left untouched.
bool WriteNativeHostManifest(const std::string& folder, const std::string& program,
                             const std::string& program_file, NativeHostChange* change,
                             std::string* error) {
  NativeHostChange result;
  result.file = ManifestFile(folder);
  std::error_code failure;
  // Native messaging on Linux requires an absolute path in the manifest, so a relative one is
  // refused before anything is created.
  if (!std::filesystem::path(program).is_absolute() ||
      !std::filesystem::is_regular_file(program_file, failure)) {
    if (error) *error = "the program is not an absolute path to a file: " + program;
    return false;
  }
  std::filesystem::create_directories(folder, failure);
  if (failure) {
    if (error) *error = "cannot make the folder " + folder + ": " + failure.message();
    return false;
  }
  // The old program has to be read before the write below replaces the file, as the caller can
  // learn it only from here.
  result.existed = std::filesystem::exists(result.file, failure);
  if (result.existed) result.previous_program = ProgramNamedIn(result.file);
  const std::string text = NativeHostManifest(program);
  std::string current;
  // A manifest that already has exactly this text is not rewritten, and changed stays false, so
  // installing twice reports no change. One that exists but cannot be read is written anew.
  if (!result.existed || !platform::ReadWholeFile(result.file, current) || current != text) {
    platform::Status status = 0;
    if (!platform::WriteFileAtomically(result.file, text, &status)) {
      if (error)
        *error = "cannot write " + result.file + ": " + platform::FormatSystemMessage(status);
      return false;
    }
    result.changed = true;
  }
  // The browser reads it as whichever user runs it.
  std::filesystem::permissions(
      result.file,
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
          std::filesystem::perms::group_read | std::filesystem::perms::others_read,
      failure);
  if (change) *change = result;
  return true;
}

// A manifest that is not there is no failure: the result is true with existed and changed both
// false. The program it named is read first, because after the removal it is gone.
bool RemoveNativeHostManifest(const std::string& folder, NativeHostChange* change,
                              std::string* error) {
  NativeHostChange result;
  result.file = ManifestFile(folder);
  std::error_code failure;
  result.existed = std::filesystem::exists(result.file, failure);
  if (result.existed) {
    result.previous_program = ProgramNamedIn(result.file);
    std::filesystem::remove(result.file, failure);
    if (failure) {
      if (error) *error = "cannot remove " + result.file + ": " + failure.message();
      return false;
    }
    result.changed = true;
  }
  if (change) *change = result;
  return true;
}

// The text must come out the same for the same program, since WriteNativeHostManifest compares it
// with the file to decide whether to write. The origin ends in a slash because the browser expects
// that form, and it limits the host to this one extension.
std::string NativeHostManifest(std::string_view program) {
  const Json manifest = {
      {"name", std::string(kNativeHostName)},
      {"description", "Scrivla: spelling checks of live pages"},
      {"path", std::string(program)},
      {"type", "stdio"},
      {"allowed_origins", {"chrome-extension://" + std::string(kExtensionId) + "/"}}};
  return manifest.dump(2) + "\n";
}

// The program is both the path written and the file checked, so it must already be in its final
// place. The output written is set only on success.
bool InstallNativeHost(BrowserFlavour flavour, const std::string& program, std::string* written,
                       std::string* error) {
  const std::string folder = NativeHostFolder(flavour);
  if (folder.empty()) {
    if (error) *error = "neither XDG_CONFIG_HOME nor HOME names a folder";
    return false;
  }
  NativeHostChange change;
  if (!WriteNativeHostManifest(folder, program, program, &change, error)) return false;
  if (written) *written = change.file;
  return true;
}

// Removes the manifest whichever program it names. The path is reported in removed even when there
// was no file to delete.
bool RemoveNativeHost(BrowserFlavour flavour, std::string* removed, std::string* error) {
  const std::string folder = NativeHostFolder(flavour);
  if (folder.empty()) {
    if (error) *error = "neither XDG_CONFIG_HOME nor HOME names a folder";
    return false;
  }
  NativeHostChange change;
  if (!RemoveNativeHostManifest(folder, &change, error)) return false;
  if (removed) *removed = change.file;
  return true;
}

// Tries Chromium before Chrome, and in each the user's folder before the system's, and returns the
// first manifest that matches. Paths are compared as text, so a link to the same program does not
// match.
std::string ManifestNaming(const std::string& program) {
  for (BrowserFlavour flavour : {BrowserFlavour::Chromium, BrowserFlavour::Chrome}) {
    for (const std::string& folder : {NativeHostFolder(flavour), SystemNativeHostFolder(flavour)}) {
      if (folder.empty()) continue;
      std::string file = ManifestFile(folder);
      if (ProgramNamedIn(file) == program) return file;
    }
  }
  return "";
}

// Only the first step depends on host_manifest: empty means that the host still has to be
// installed, otherwise the step shows where the manifest is. ManifestNaming returns its result in
// just this form.
std::string ExtensionLoadInstructions(const std::string& extension_folder,
                                      const std::string& host_manifest) {
  const std::string first = host_manifest.empty()
                                ? "  1. Install the native host once:  scrivla browser install\n"
                                : "  1. The native host is in place (" + host_manifest + ").\n";
  return "To check pages in Chromium or Chrome:\n" + first +
         "  2. Open chrome://extensions, switch on \"Developer mode\", choose \"Load unpacked\"\n"
         "     and pick the folder\n"
         "       " +
         extension_folder +
         "\n"
         "     (its id is " +
         std::string(kExtensionId) +
         ").\n"
         "  3. Press the Scrivla button in the toolbar on a page with text fields.\n"
         "Or try it in a browser of its own, with a private profile:  scrivla browser open URL\n";
}

// Builds an argument list, not a command line, so paths with spaces need no quoting. The separate
// profile folder keeps the trial apart from the user's own browser data, and other extensions are
// switched off.
std::vector<std::string> TrialBrowserArguments(const std::string& browser,
                                               const std::string& extension_folder,
                                               const std::string& profile, const std::string& url,
                                               bool as_root) {
  std::vector<std::string> args = {browser,
                                   "--user-data-dir=" + profile,
                                   "--no-first-run",
                                   "--no-default-browser-check",
                                   "--load-extension=" + extension_folder,
                                   "--disable-extensions-except=" + extension_folder};
  // Chromium refuses to start as root with its sandbox on, so the switch is added in that case
  // only.
  if (as_root) args.push_back("--no-sandbox");
  // The address goes after "--", so that nothing in it is read as an option.
  args.push_back("--");
  args.push_back(url);
  return args;
}

// With its own user data directory the browser looks for per-user hosts inside that directory, so
// a manifest in the normal configuration folder would not be found. This has to run before the
// browser starts the host, with the same profile path as in TrialBrowserArguments.
bool PrepareTrialProfile(const std::string& profile, const std::string& program,
                         std::string* error) {
  return WriteNativeHostManifest(profile + "/NativeMessagingHosts", program, program, nullptr,
                                 error);
}

}  // namespace scrivla::host
