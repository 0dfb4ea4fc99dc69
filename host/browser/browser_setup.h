#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scrivla::host {

// Putting the bridge in place: the native-messaging host manifest that lets the browser start
// the scrivla program for the pinned extension (for one user, or for the whole machine), the
// way to load the extension, and a browser of its own to try it in.

enum class BrowserFlavour { Chromium, Chrome };

// "Chromium" or "Chrome".
std::string BrowserName(BrowserFlavour flavour);

// Whether the browser's program is on PATH (chromium or chromium-browser; google-chrome or
// google-chrome-stable).
bool BrowserInstalled(BrowserFlavour flavour);

// The user's folder of host manifests: $XDG_CONFIG_HOME (else $HOME/.config) +
// "/chromium/NativeMessagingHosts" or "/google-chrome/NativeMessagingHosts"; "" when neither
// variable is set.
std::string NativeHostFolder(BrowserFlavour flavour);
// The machine's folder of host manifests, under `root` ("" for the running system):
// /etc/chromium/native-messaging-hosts or /etc/opt/chrome/native-messaging-hosts.
std::string SystemNativeHostFolder(BrowserFlavour flavour, const std::string& root = "");

// The manifest's text: the name, the program (an absolute path), stdio, and the pinned
// extension as the one allowed origin.
std::string NativeHostManifest(std::string_view program);

// What a write or a removal found and did.
struct NativeHostChange {
  std::string file;              // the manifest's path
  bool existed = false;          // a manifest was there before
  std::string previous_program;  // the program it named ("" when none or unreadable)
  bool changed = false;          // the file was written or removed
};

// Writes "<folder>/org.scrivla.bridge.json" naming `program`, atomically (the old manifest
// stays whole until the new one replaces it), readable by every user; a manifest that already
// says the same is left as it is. `program` must be an absolute path; `program_file` (where
// the program is now: `program` itself, or it under the root a package is unpacked into) must
// be an existing file. False, with the reason in `error`, when the folder cannot be made or
// the file cannot be written.
bool WriteNativeHostManifest(const std::string& folder, const std::string& program,
                             const std::string& program_file, NativeHostChange* change,
                             std::string* error);
// Removes "<folder>/org.scrivla.bridge.json"; one that is not there is no error (`change`
// says so).
bool RemoveNativeHostManifest(const std::string& folder, NativeHostChange* change,
                              std::string* error);

// The same for the user's folder of `flavour`.
bool InstallNativeHost(BrowserFlavour flavour, const std::string& program, std::string* written,
                       std::string* error);
bool RemoveNativeHost(BrowserFlavour flavour, std::string* removed, std::string* error);

// How a person loads the unpacked extension from `extension_folder`, in words. With
// `host_manifest` (a manifest already in place for this program) the first step says so
// instead of asking for "scrivla browser install".
std::string ExtensionLoadInstructions(const std::string& extension_folder,
                                      const std::string& host_manifest = "");
// The first manifest of this user's or the machine's folders (Chromium, then Chrome) that
// names `program`; "" when none does.
std::string ManifestNaming(const std::string& program);

// The command line of a browser of its own for trying the bridge: a private profile in
// `profile` (whose NativeMessagingHosts folder gets the manifest, see PrepareTrialProfile), the
// extension loaded, `url` opened. `as_root` adds --no-sandbox (the browser's sandbox refuses to
// run as root).
std::vector<std::string> TrialBrowserArguments(const std::string& browser,
                                               const std::string& extension_folder,
                                               const std::string& profile, const std::string& url,
                                               bool as_root);
// Writes the host manifest into the private profile.
bool PrepareTrialProfile(const std::string& profile, const std::string& program,
                         std::string* error);

}  // namespace scrivla::host
