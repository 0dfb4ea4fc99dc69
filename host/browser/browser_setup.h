#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scrivla::host {

// Putting the bridge in place for a user: the native-messaging host manifest that lets the
// browser start the scrivla program for the pinned extension, and the way to load the
// extension or to try it in a browser of its own.

enum class BrowserFlavour { Chromium, Chrome };

// The user's folder of host manifests: $XDG_CONFIG_HOME (else $HOME/.config) +
// "/chromium/NativeMessagingHosts" or "/google-chrome/NativeMessagingHosts"; "" when neither
// variable is set.
std::string NativeHostFolder(BrowserFlavour flavour);

// The manifest's text: the name, the program (an absolute path), stdio, and the pinned
// extension as the one allowed origin.
std::string NativeHostManifest(std::string_view program);

// Writes (atomically) or removes "<folder>/org.scrivla.bridge.json". `program` must be an
// absolute path to an existing file. Removing a manifest that is not there succeeds.
bool InstallNativeHost(BrowserFlavour flavour, const std::string& program, std::string* written,
                       std::string* error);
bool RemoveNativeHost(BrowserFlavour flavour, std::string* removed, std::string* error);

// How a person loads the unpacked extension from `extension_folder`, in words.
std::string ExtensionLoadInstructions(const std::string& extension_folder);

// The command line of a browser of its own for trying the bridge: a private profile in
// `profile` (whose NativeMessagingHosts folder gets the manifest, see PrepareTrialProfile), the
// extension loaded, `url` opened. `as_root` adds --no-sandbox (the browser's sandbox refuses to
// run as root).
std::vector<std::string> TrialBrowserArguments(const std::string& browser,
                                               const std::string& extension_folder,
                                               const std::string& profile, const std::string& url,
                                               bool as_root);
// Writes the host manifest into the private profile.
bool PrepareTrialProfile(const std::string& profile, const std::string& program, std::string* error);

}  // namespace scrivla::host
