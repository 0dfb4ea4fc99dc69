/*
 * Adds the "browser" subcommands to a CLI11 command line and holds the entry used when a browser
 * starts this program as its native messaging host. The subcommands' callbacks run while the
 * command line is parsed; they write to out and err and hand back their result through exit_code.
 * The option values they work with sit in one shared BrowserOptions. Writing and removing
 * manifests is left to the host functions, while the code here picks folders, checks options and
 * words the messages. RunNativeHostLaunch is a separate path that serves std::cin and std::cout.
 */
#include "app/bridge_commands.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "host/browser/bridge_host.h"
#include "host/browser/browser_setup.h"
#include "host/browser/native_messaging.h"
#include "platform/error.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "ui/qt/modal_front_end.h"

namespace scrivla::app {

namespace {

// The extension beside the library in a build (<bin>/browser), or in share/scrivla/browser of
// an installation (the library in lib/scrivla).
std::string ExtensionFolder() {
  // A library folder of /usr/lib/scrivla without a "browser" folder inside gives
  // /usr/share/scrivla/browser. That second path is returned without a look at whether it exists.
  const std::string library_folder = platform::InstallFolder();
  const std::filesystem::path built = std::filesystem::path(library_folder) / "browser";
  std::error_code ignored;
  if (std::filesystem::is_directory(built, ignored)) return built.string();
  return (std::filesystem::path(library_folder) / ".." / ".." / "share" / "scrivla" / "browser")
      .lexically_normal()
      .string();
}

// CLI11 writes into these fields during the parse and the callbacks read them afterwards, so the
// object must stay at one address until then.
struct BrowserOptions {
  bool chrome = false;
  bool all = false;
  bool system = false;
  std::string root;
  std::string url;
  std::string browser;
};

// The browsers a subcommand acts on.
std::vector<host::BrowserFlavour> Flavours(const BrowserOptions& options) {
  // --all wins when --chrome is given as well. Chromium comes first, which is also the order of
  // the messages.
  if (options.all) return {host::BrowserFlavour::Chromium, host::BrowserFlavour::Chrome};
  return {options.chrome ? host::BrowserFlavour::Chrome : host::BrowserFlavour::Chromium};
}

// The folder of manifests for `flavour`: the user's, or the machine's (under the root).
std::string ManifestFolder(const BrowserOptions& options, host::BrowserFlavour flavour) {
  // The root counts for the machine's folders alone. An empty result means that no folder could be
  // named, and the callers test for it before they use it.
  return options.system ? host::SystemNativeHostFolder(flavour, options.root)
                        : host::NativeHostFolder(flavour);
}

// The root without its trailing separators ("" for "/" or none).
std::string Root(const BrowserOptions& options) {
  // Install relies on this form: root + "/" then has a single separator, and cutting root.size()
  // characters off a path leaves its leading slash. "/stage//" becomes "/stage".
  std::string root = options.root;
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root;
}

// A hint for a folder the user may not write.
std::string WhyNot(const BrowserOptions& options, const std::string& error) {
  // The first letters are left out so that the match works with a capital or a small one. Without
  // --system the hint would make no sense, so the error passes unchanged.
  if (options.system && (error.find("ermission denied") != std::string::npos ||
                         error.find("ccess is denied") != std::string::npos)) {
    return error +
           " (the machine's folders need root: run it with sudo, or leave out --system "
           "to install for yourself)";
  }
  return error;
}

// The last few lines a program wrote to its standard error, for a message.
std::string LastLines(const std::string& text, std::size_t count) {
  // Empty lines are dropped first, so count applies to lines that say something. Each line in the
  // result starts with its own line feed, so the text can follow a colon directly; it is empty
  // when there was nothing to show.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  std::string out;
  // The comparison keeps the unsigned subtraction from wrapping: with a count of 5, three lines
  // start at 0 and eight lines start at 3.
  for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
    out += "\n  " + lines[i];
  }
  return out;
}

}  // namespace

bool IsNativeHostLaunch(int argc, const char* const* argv) {
  // rfind with position 0 can match at the very start alone, so this is a prefix test. It looks at
  // the scheme and not at which extension calls; RunNativeHostLaunch decides that.
  return argc >= 2 && std::string_view(argv[1]).rfind("chrome-extension://", 0) == 0;
}

int RunNativeHostLaunch(int argc, const char* const* argv) {
  // The origin is checked before a front end is installed or input is taken, so a launch by
  // another extension ends here.
  if (argc < 2 || !host::IsPinnedExtensionOrigin(argv[1])) return 1;  // nothing is read
  ui::qt::ModalFrontEndFacts facts = ui::qt::DetectModalFrontEndFacts();
  // Must be set before the facts are handed to InstallModalFrontEndFromModule, since it overrides
  // what was detected.
  facts.terminal = false;
  // The dialogs' owner is the browser's window, another program's: keep them above it.
  ui::qt::ModalFrontEndOptions options;
  options.keep_dialogs_above = true;
  std::string problem;
  ui::qt::InstallModalFrontEndFromModule(options, facts, &problem);
  // Goes to standard error because standard output carries the messages to the browser. A problem
  // here does not end the run; the host still serves.
  if (!problem.empty()) std::cerr << "scrivla: " << problem << "\n";
  // From here on C stdio and the C++ streams no longer share their buffering. Do not mix printf
  // with std::cout: bytes in the wrong order would break the length-prefixed messages.
  std::ios::sync_with_stdio(false);
  return host::RunNativeMessagingHost(argv[1], std::cin, std::cout);
}

void AddBrowserCommands(CLI::App& app, std::ostream& out, std::ostream& err, int& exit_code) {
  // The callbacks run after this function has returned, so they share ownership of the options.
  // They capture out, err and exit_code by reference, and the caller has to keep those alive
  // through the parse. A local variable of this function used in such a callback would dangle.
  auto options = std::make_shared<BrowserOptions>();
  CLI::App* browser = app.add_subcommand("browser", "Check live pages in Chromium or Chrome.");
  browser->require_subcommand(1);
  // Install and remove bind their flags to the same fields. They don't clash, because "browser"
  // takes exactly one subcommand.
  const auto add_place_options = [options](CLI::App* command) {
    command->add_flag("--chrome", options->chrome, "Chrome instead of Chromium");
    command->add_flag("--all", options->all, "Both Chromium and Chrome");
    command->add_flag("--system", options->system,
                      "The machine's folders (/etc/chromium/native-messaging-hosts, "
                      "/etc/opt/chrome/native-messaging-hosts) instead of this user's");
    command->add_option("--root", options->root,
                        "With --system: the folder a package was unpacked into (the manifest "
                        "names the command as it will be seen from there)");
  };

  CLI::App* install = browser->add_subcommand(
      "install", "Let the browser start this scrivla for the Scrivla extension (this user).");
  add_place_options(install);
  install->footer("Exit codes: 0 done, 2 error.");
  install->callback([&, options] {
    const std::string program_file = platform::ExecutablePath();
    const std::string root = Root(*options);
    // Looks at the option as given and not at the stripped root, so "--root /" without --system is
    // refused too.
    if (!options->root.empty() && !options->system) {
      err << "scrivla browser install: --root goes with --system\n";
      exit_code = 2;
      return;
    }
    std::string program = program_file;
    // With the root /stage, a program at /stage/usr/bin/scrivla is named /usr/bin/scrivla in the
    // manifest. The added "/" in the test keeps /stage2/scrivla from passing as a path under
    // /stage.
    if (!root.empty()) {
      if (program_file.rfind(root + "/", 0) != 0) {
        err << "scrivla browser install: this command (" << program_file << ") is not under "
            << root << "\n";
        exit_code = 2;
        return;
      }
      program = program_file.substr(root.size());
    }
    exit_code = 0;
    // The first failure returns at once. With --all, a manifest already written for Chromium stays
    // when Chrome's fails.
    for (host::BrowserFlavour flavour : Flavours(*options)) {
      const std::string folder = ManifestFolder(*options, flavour);
      if (folder.empty()) {
        err << "scrivla browser install: neither XDG_CONFIG_HOME nor HOME names a folder\n";
        exit_code = 2;
        return;
      }
      host::NativeHostChange change;
      std::string error;
      // program is the path the browser will start, program_file the place of this command now;
      // the two differ only when a root was cut off.
      if (!host::WriteNativeHostManifest(folder, program, program_file, &change, &error)) {
        err << "scrivla browser install: " << WhyNot(*options, error) << "\n";
        exit_code = 2;
        return;
      }
      // changed is tested before existed, as a manifest that is already right exists as well and
      // would otherwise be told as replaced.
      if (!change.changed) {
        out << change.file << " already lets " << host::BrowserName(flavour) << " start " << program
            << "\n";
      } else if (change.existed) {
        out << "Replaced " << change.file << ": " << host::BrowserName(flavour) << " starts "
            << program << " (it started "
            << (change.previous_program.empty() ? "an unreadable entry" : change.previous_program)
            << ")\n";
      } else {
        out << "Wrote " << change.file << ": " << host::BrowserName(flavour) << " starts "
            << program << " for the Scrivla extension\n";
      }
      // This is a remark and no failure: the manifest is written and exit_code stays 0.
      if (!options->system && !host::BrowserInstalled(flavour)) {
        out << "  (" << host::BrowserName(flavour) << " does not seem to be installed: no "
            << (flavour == host::BrowserFlavour::Chromium ? "chromium" : "google-chrome")
            << " on PATH; the manifest is ready for when it is)\n";
      }
    }
    // Told once after the loop, however many browsers were set up.
    if (!options->system) {
      out << "\n"
          << host::ExtensionLoadInstructions(ExtensionFolder(), host::ManifestNaming(program));
    }
  });

  CLI::App* remove = browser->add_subcommand("remove", "Remove what install wrote.");
  add_place_options(remove);
  remove->footer("Exit codes: 0 done (also when there was nothing to remove), 2 error.");
  // Works from the folder alone, so unlike install it does not ask whether this command lies under
  // the root.
  remove->callback([&, options] {
    if (!options->root.empty() && !options->system) {
      err << "scrivla browser remove: --root goes with --system\n";
      exit_code = 2;
      return;
    }
    exit_code = 0;
    for (host::BrowserFlavour flavour : Flavours(*options)) {
      const std::string folder = ManifestFolder(*options, flavour);
      if (folder.empty()) {
        err << "scrivla browser remove: neither XDG_CONFIG_HOME nor HOME names a folder\n";
        exit_code = 2;
        return;
      }
      host::NativeHostChange change;
      std::string error;
      if (!host::RemoveNativeHostManifest(folder, &change, &error)) {
        err << "scrivla browser remove: " << WhyNot(*options, error) << "\n";
        exit_code = 2;
        return;
      }
      // A manifest that was not there counts as success, so remove can be run twice and gives 0
      // both times.
      if (change.existed) {
        out << "Removed " << change.file << "\n";
      } else {
        out << "Nothing to remove for " << host::BrowserName(flavour) << ": there is no "
            << change.file << "\n";
      }
    }
  });

  CLI::App* how = browser->add_subcommand("how", "Tell how to load the extension.");
  how->callback([&] {
    out << host::ExtensionLoadInstructions(ExtensionFolder(),
                                           host::ManifestNaming(platform::ExecutablePath()));
    exit_code = 0;
  });

  CLI::App* open = browser->add_subcommand(
      "open",
      "Open a page in a Chromium of its own (a private profile, the extension loaded); "
      "waits until that browser closes, then removes the profile.");
  open->add_option("URL", options->url, "the page")->required();
  open->add_option("--browser", options->browser,
                   "The browser program (default: chromium, else google-chrome)");
  open->footer("Exit codes: 0 the browser ran and closed, 2 it could not start or failed.");
  // The order matters: make and prepare the profile, run the browser to its end, delete the
  // profile, and only then judge the outcome. The error returns after the run come behind the
  // clean-up, so a failed start does not skip it.
  open->callback([&, options] {
    std::error_code failure;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(failure);
    std::filesystem::path profile;
    // create_directory gives false without an error when a folder of that name exists, and another
    // random name is tried, up to ten times. A real error sets failure and ends the loop. profile
    // is set only for a folder made here, so the later remove_all does not hit a folder that was
    // there before.
    for (int attempt = 0; !failure && attempt < 10 && profile.empty(); ++attempt) {
      std::filesystem::path candidate =
          temporary / ("scrivla-chromium-" + std::to_string(std::random_device{}()));
      if (std::filesystem::create_directory(candidate, failure)) profile = candidate;
    }
    std::string error;
    // The empty test comes first, so no profile is prepared without a folder. error is then still
    // empty, and the message falls back on the file system's reason.
    if (profile.empty() ||
        !host::PrepareTrialProfile(profile.string(), platform::ExecutablePath(), &error)) {
      err << "scrivla browser open: cannot make a private profile: "
          << (error.empty() ? failure.message() : error) << "\n";
      if (!profile.empty()) std::filesystem::remove_all(profile, failure);
      exit_code = 2;
      return;
    }
    // A browser named by the user is the sole candidate; the two defaults are not tried after it.
    std::vector<std::string> programs = {options->browser};
    if (options->browser.empty()) programs = {"chromium", "google-chrome"};
    bool started = false;
    int code = 0;
    std::string errors;
    platform::Status status = 0;
    std::string program;
    for (const std::string& candidate : programs) {
      program = candidate;
      const auto arguments = host::TrialBrowserArguments(
          candidate, ExtensionFolder(), profile.string(), options->url, platform::RunningAsRoot());
      out << "Starting " << candidate << " with a private profile in " << profile.string()
          << " (removed when the browser closes)\n"
          << std::flush;
      started = platform::RunProgram(arguments, &code, &errors, &status);
      // Only a missing program leads on to the next candidate. A chromium that is found but cannot
      // be started ends the search, and program keeps its name for the message.
      if (started || status != platform::ERROR_FILE_NOT_FOUND) break;
    }
    // The browser's helper processes may still be leaving files in it.
    for (int attempt = 0; attempt < 5 && std::filesystem::exists(profile, failure); ++attempt) {
      // A file that turns up during the deletion can make remove_all stop with an error, which
      // lands in failure instead of being thrown. The folder then still exists and another pass
      // follows, five at most.
      std::filesystem::remove_all(profile, failure);
    }
    if (!started) {
      // This status after the loop means that no candidate was found, since another one would have
      // ended the search earlier.
      if (status == platform::ERROR_FILE_NOT_FOUND) {
        err << "scrivla browser open: no browser to start: "
            << (options->browser.empty() ? "neither chromium nor google-chrome is installed"
                                         : "there is no program " + options->browser)
            << " (scripts/bootstrap.sh installs chromium)\n";
      } else {
        err << "scrivla browser open: cannot start " << program << ": "
            << platform::FormatSystemMessage(status) << "\n";
      }
      exit_code = 2;
      return;
    }
    // code and errors are used only here, after started has shown that a browser really ran.
    if (code != 0) {
      err << "scrivla browser open: " << program << " failed (exit code " << code << ")"
          << (LastLines(errors, 5).empty() ? std::string(" and said nothing")
                                           : std::string(":") + LastLines(errors, 5))
          << "\n";
      exit_code = 2;
      return;
    }
    out << "The browser closed; its private profile is removed.\n";
    exit_code = 0;
  });
}

}  // namespace scrivla::app
