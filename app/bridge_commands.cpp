#include "app/bridge_commands.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "host/browser/bridge_host.h"
#include "host/browser/browser_setup.h"
#include "host/browser/native_messaging.h"
#include "platform/module.h"
#include "platform/shell.h"
#include "ui/qt/modal_front_end.h"

namespace scrivla::app {

namespace {

std::string ProgramFolder() {
  return std::filesystem::path(platform::ExecutablePath()).parent_path().string();
}

std::string ExtensionFolder() { return ProgramFolder() + "/browser"; }

struct BrowserOptions {
  bool chrome = false;
  std::string url;
};

}  // namespace

bool IsNativeHostLaunch(int argc, const char* const* argv) {
  return argc >= 2 && std::string_view(argv[1]).rfind("chrome-extension://", 0) == 0;
}

int RunNativeHostLaunch(int argc, const char* const* argv) {
  if (argc < 2 || !host::IsPinnedExtensionOrigin(argv[1])) return 1;  // nothing is read
  ui::qt::ModalFrontEndFacts facts = ui::qt::DetectModalFrontEndFacts();
  facts.terminal = false;
  // The dialogs' owner is the browser's window, another program's: keep them above it.
  ui::qt::ModalFrontEndOptions options;
  options.keep_dialogs_above = true;
  ui::qt::InstallModalFrontEnd(options, facts);
  std::ios::sync_with_stdio(false);
  return host::RunNativeMessagingHost(argv[1], std::cin, std::cout);
}

void AddBrowserCommands(CLI::App& app, std::ostream& out, std::ostream& err, int& exit_code) {
  auto options = std::make_shared<BrowserOptions>();
  CLI::App* browser = app.add_subcommand("browser", "Check live pages in Chromium or Chrome.");
  browser->require_subcommand(1);
  const auto flavour = [options] {
    return options->chrome ? host::BrowserFlavour::Chrome : host::BrowserFlavour::Chromium;
  };

  CLI::App* install = browser->add_subcommand("install", "Let the browser start scrivla for the extension (this user).");
  install->add_flag("--chrome", options->chrome, "Chrome instead of Chromium");
  install->callback([&, options, flavour] {
    std::string written, error;
    if (host::InstallNativeHost(flavour(), platform::ExecutablePath(), &written, &error)) {
      out << "Wrote " << written << "\n" << host::ExtensionLoadInstructions(ExtensionFolder());
      exit_code = 0;
    } else {
      err << "scrivla browser install: " << error << "\n";
      exit_code = 2;
    }
  });

  CLI::App* remove = browser->add_subcommand("remove", "Remove what install wrote.");
  remove->add_flag("--chrome", options->chrome, "Chrome instead of Chromium");
  remove->callback([&, options, flavour] {
    std::string removed, error;
    if (host::RemoveNativeHost(flavour(), &removed, &error)) {
      out << "Removed " << removed << "\n";
      exit_code = 0;
    } else {
      err << "scrivla browser remove: " << error << "\n";
      exit_code = 2;
    }
  });

  CLI::App* how = browser->add_subcommand("how", "Tell how to load the extension.");
  how->callback([&] {
    out << host::ExtensionLoadInstructions(ExtensionFolder());
    exit_code = 0;
  });

  CLI::App* open = browser->add_subcommand("open", "Open a page in a Chromium of its own with the extension loaded.");
  open->add_option("URL", options->url, "the page")->required();
  open->callback([&, options] {
    std::error_code failure;
    const std::filesystem::path profile =
        std::filesystem::temp_directory_path(failure) /
        ("scrivla-chromium-" + std::to_string(std::random_device{}()));
    std::string error;
    if (failure || !host::PrepareTrialProfile(profile.string(), platform::ExecutablePath(), &error)) {
      err << "scrivla browser open: " << (error.empty() ? failure.message() : error) << "\n";
      exit_code = 2;
      return;
    }
    const auto arguments = host::TrialBrowserArguments("chromium", ExtensionFolder(), profile.string(),
                                                       options->url, platform::RunningAsRoot());
    platform::Status status = 0;
    if (!platform::StartProgram(arguments, &status)) {
      err << "scrivla browser open: cannot start chromium (error " << status << ")\n";
      exit_code = 2;
      return;
    }
    out << "Started Chromium with a private profile in " << profile.string() << "\n";
    exit_code = 0;
  });
}

}  // namespace scrivla::app
