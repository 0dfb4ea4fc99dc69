#pragma once

#include <iosfwd>

namespace CLI {
class App;
}

namespace scrivla::app {

// The bridge's part of the `scrivla` command (to be wired by the command's main and its
// subcommand table):
//
//   scrivla chrome-extension://<id>/      the browser starting the native host (the browser
//                                          passes the caller's origin first); see
//                                          RunNativeHostLaunch
//   scrivla browser install [--chrome]     the host manifest for Chromium (or Chrome), this user
//   scrivla browser remove [--chrome]
//   scrivla browser how                    how to load the extension
//   scrivla browser open URL               a Chromium of its own (private profile, the extension
//                                          loaded, the host manifest in the profile) on URL

// True when the first argument is an extension origin: the browser started this program.
bool IsNativeHostLaunch(int argc, const char* const* argv);

// Serves the browser until it closes the connection. Only the pinned extension is served
// (another origin: exit code 1). Standard output is the channel: nothing else may be written
// there. The dialogs are Qt's when there is a display, otherwise nobody is asked (every
// question backs out); the terminal is never asked, its input being the browser's.
int RunNativeHostLaunch(int argc, const char* const* argv);

// Adds the "browser" subcommand and its four subcommands to `app`; a subcommand that runs
// sets `exit_code` (0 done, 2 failed).
void AddBrowserCommands(CLI::App& app, std::ostream& out, std::ostream& err, int& exit_code);

}  // namespace scrivla::app
