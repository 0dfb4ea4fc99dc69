#include "host/browser/browser_setup.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "host/browser/bridge_schema.h"
#include "host/browser/native_messaging.h"
#include "platform/file.h"

namespace scrivla::host {

namespace {

std::string ManifestFile(const std::string& folder) {
  return folder + "/" + std::string(kNativeHostName) + ".json";
}

bool WriteManifest(const std::string& folder, const std::string& program, std::string* written,
                   std::string* error) {
  std::error_code failure;
  const std::filesystem::path path(program);
  if (!path.is_absolute() || !std::filesystem::is_regular_file(path, failure)) {
    if (error) *error = "the program is not an absolute path to a file: " + program;
    return false;
  }
  std::filesystem::create_directories(folder, failure);
  if (failure) {
    if (error) *error = "cannot make " + folder + ": " + failure.message();
    return false;
  }
  const std::string file = ManifestFile(folder);
  if (!platform::WriteFileAtomically(file, NativeHostManifest(program))) {
    if (error) *error = "cannot write " + file;
    return false;
  }
  if (written) *written = file;
  return true;
}

}  // namespace

std::string NativeHostFolder(BrowserFlavour flavour) {
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    config = std::string(home) + "/.config";
  } else {
    return "";
  }
  return config + (flavour == BrowserFlavour::Chromium ? "/chromium" : "/google-chrome") +
         "/NativeMessagingHosts";
}

std::string NativeHostManifest(std::string_view program) {
  const Json manifest = {
      {"name", std::string(kNativeHostName)},
      {"description", "Scrivla: spelling checks of live pages"},
      {"path", std::string(program)},
      {"type", "stdio"},
      {"allowed_origins", {"chrome-extension://" + std::string(kExtensionId) + "/"}}};
  return manifest.dump(2) + "\n";
}

bool InstallNativeHost(BrowserFlavour flavour, const std::string& program, std::string* written,
                       std::string* error) {
  const std::string folder = NativeHostFolder(flavour);
  if (folder.empty()) {
    if (error) *error = "neither XDG_CONFIG_HOME nor HOME names a folder";
    return false;
  }
  return WriteManifest(folder, program, written, error);
}

bool RemoveNativeHost(BrowserFlavour flavour, std::string* removed, std::string* error) {
  const std::string folder = NativeHostFolder(flavour);
  if (folder.empty()) {
    if (error) *error = "neither XDG_CONFIG_HOME nor HOME names a folder";
    return false;
  }
  const std::string file = ManifestFile(folder);
  std::error_code failure;
  std::filesystem::remove(file, failure);
  if (failure) {
    if (error) *error = "cannot remove " + file + ": " + failure.message();
    return false;
  }
  if (removed) *removed = file;
  return true;
}

std::string ExtensionLoadInstructions(const std::string& extension_folder) {
  return "To check pages in Chromium or Chrome:\n"
         "  1. Install the native host once:  scrivla browser install\n"
         "  2. Open chrome://extensions, switch on \"Developer mode\", choose \"Load unpacked\"\n"
         "     and pick the folder\n"
         "       " + extension_folder + "\n"
         "     (its id is " + std::string(kExtensionId) + ").\n"
         "  3. Press the Scrivla button in the toolbar on a page with text fields.\n"
         "Or try it in a browser of its own, with a private profile:  scrivla browser open URL\n";
}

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
  if (as_root) args.push_back("--no-sandbox");
  // The address goes after "--", so that nothing in it is read as an option.
  args.push_back("--");
  args.push_back(url);
  return args;
}

bool PrepareTrialProfile(const std::string& profile, const std::string& program, std::string* error) {
  return WriteManifest(profile + "/NativeMessagingHosts", program, nullptr, error);
}

}  // namespace scrivla::host
