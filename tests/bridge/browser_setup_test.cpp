// Putting the bridge in place: the host manifests for Chromium and Chrome, and the command line
// of a browser of its own.

#include "host/browser/browser_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "host/browser/bridge_schema.h"
#include "host/browser/native_messaging.h"
#include "tests/support/test_environment.h"

namespace scrivla::host {
namespace {

using scrivla::testing::TestEnvironment;

TEST(BrowserSetup, InstallsAndRemovesTheHostManifestForEachBrowser) {
  TestEnvironment env;
  const std::string program = env.WriteFile("bin/scrivla", "#!/bin/sh\n");
  struct Row {
    BrowserFlavour flavour;
    const char* folder;
  };
  const Row rows[] = {{BrowserFlavour::Chromium, "/home/.config/chromium/NativeMessagingHosts"},
                      {BrowserFlavour::Chrome, "/home/.config/google-chrome/NativeMessagingHosts"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.folder);
    std::string written, error;
    ASSERT_TRUE(InstallNativeHost(row.flavour, program, &written, &error)) << error;
    EXPECT_EQ(written, env.root() + row.folder + "/org.scrivla.bridge.json");
    std::optional<Json> manifest = ParseMessage(TestEnvironment::ReadFile(written), &error);
    ASSERT_TRUE(manifest.has_value()) << error;
    EXPECT_EQ((*manifest)["name"], std::string(kNativeHostName));
    EXPECT_EQ((*manifest)["path"], program);
    EXPECT_EQ((*manifest)["type"], "stdio");
    EXPECT_EQ((*manifest)["allowed_origins"],
              Json::array({"chrome-extension://" + std::string(kExtensionId) + "/"}));
    std::string removed;
    EXPECT_TRUE(RemoveNativeHost(row.flavour, &removed, &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(written));
    EXPECT_TRUE(RemoveNativeHost(row.flavour, &removed, &error)) << "removing twice is no error";
  }
}

TEST(BrowserSetup, RefusesAProgramThatIsNoAbsolutePathToAFile) {
  TestEnvironment env;
  std::string error;
  EXPECT_FALSE(InstallNativeHost(BrowserFlavour::Chromium, "scrivla", nullptr, &error));
  EXPECT_FALSE(InstallNativeHost(BrowserFlavour::Chromium, env.root() + "/missing", nullptr, &error));
  EXPECT_FALSE(std::filesystem::exists(NativeHostFolder(BrowserFlavour::Chromium)));
}

TEST(BrowserSetup, TheTrialBrowserHasAPrivateProfileAndTheAddressAfterTheOptions) {
  const auto args = TrialBrowserArguments("/usr/bin/chromium", "/opt/s/browser", "/tmp/p",
                                          "--utility-cmd-prefix=evil", true);
  ASSERT_GE(args.size(), 3u);
  EXPECT_EQ(args.front(), "/usr/bin/chromium");
  EXPECT_EQ(args[args.size() - 2], "--");
  EXPECT_EQ(args.back(), "--utility-cmd-prefix=evil");
  EXPECT_NE(std::find(args.begin(), args.end(), "--user-data-dir=/tmp/p"), args.end());
  EXPECT_NE(std::find(args.begin(), args.end(), "--load-extension=/opt/s/browser"), args.end());
  EXPECT_NE(std::find(args.begin(), args.end(), "--no-sandbox"), args.end());
  const auto plain = TrialBrowserArguments("b", "e", "p", "u", false);
  EXPECT_EQ(std::find(plain.begin(), plain.end(), "--no-sandbox"), plain.end());
}

}  // namespace
}  // namespace scrivla::host
