// The bridge's subcommands of the scrivla command, run through their command-line table, and
// the native-host launch refusing a caller other than the pinned extension.

#include "app/bridge_commands.h"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "host/browser/browser_setup.h"
#include "tests/support/test_environment.h"

namespace scrivla::app {
namespace {

int RunWords(std::vector<std::string> words, std::ostream& out, std::ostream& err) {
  CLI::App app("scrivla");
  int code = -1;
  AddBrowserCommands(app, out, err, code);
  std::vector<const char*> argv = {"scrivla"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    return app.exit(e, out, err) == 0 ? 0 : 2;
  }
  return code;
}

TEST(BridgeCommands, InstallHowAndRemove) {
  scrivla::testing::TestEnvironment env;
  std::ostringstream out, err;
  EXPECT_EQ(RunWords({"browser", "install"}, out, err), 0) << err.str();
  const std::string manifest =
      host::NativeHostFolder(host::BrowserFlavour::Chromium) + "/org.scrivla.bridge.json";
  EXPECT_TRUE(std::filesystem::exists(manifest));
  EXPECT_NE(out.str().find("Load unpacked"), std::string::npos) << out.str();
  EXPECT_EQ(RunWords({"browser", "install", "--chrome"}, out, err), 0) << err.str();
  EXPECT_TRUE(std::filesystem::exists(host::NativeHostFolder(host::BrowserFlavour::Chrome) +
                                      "/org.scrivla.bridge.json"));
  std::ostringstream how;
  EXPECT_EQ(RunWords({"browser", "how"}, how, err), 0);
  EXPECT_NE(how.str().find("/browser"), std::string::npos);
  EXPECT_EQ(RunWords({"browser", "remove"}, out, err), 0) << err.str();
  EXPECT_FALSE(std::filesystem::exists(manifest));
  EXPECT_EQ(RunWords({"browser", "open"}, out, err), 2) << "the address is required";
}

TEST(BridgeCommands, TheNativeHostServesOnlyThePinnedExtension) {
  const char* pinned[] = {"scrivla", "chrome-extension://pomfifdiknipofganejjdlbiggodgdpd/"};
  const char* other[] = {"scrivla", "chrome-extension://abcdefghijklmnopabcdefghijklmnop/"};
  const char* command[] = {"scrivla", "browser"};
  EXPECT_TRUE(IsNativeHostLaunch(2, pinned));
  EXPECT_TRUE(IsNativeHostLaunch(2, other));
  EXPECT_FALSE(IsNativeHostLaunch(2, command));
  EXPECT_EQ(RunNativeHostLaunch(2, other), 1);
}

}  // namespace
}  // namespace scrivla::app
