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

// Each round installs, reads back and removes the manifest for one browser. The folders are
// expected under the test's own root, so the real home folder is not touched.
TEST(BrowserSetup, InstallsAndRemovesTheHostManifestForEachBrowser) {
  TestEnvironment env;
  // The program has to exist as a file, because installing refuses a path with nothing behind it.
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
    // The list must hold this one origin and nothing more, with the slash at its end: the browser
    // compares origins exactly and takes no wildcards.
    EXPECT_EQ((*manifest)["allowed_origins"],
              Json::array({"chrome-extension://" + std::string(kExtensionId) + "/"}));
    std::string removed;
    EXPECT_TRUE(RemoveNativeHost(row.flavour, &removed, &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(written));
    EXPECT_TRUE(RemoveNativeHost(row.flavour, &removed, &error)) << "removing twice is no error";
  }
}

// The first path is relative and the second absolute with no file behind it. The browser starts
// the host from the path in the manifest, and on Linux that has to be absolute.
TEST(BrowserSetup, RefusesAProgramThatIsNoAbsolutePathToAFile) {
  TestEnvironment env;
  std::string error;
  EXPECT_FALSE(InstallNativeHost(BrowserFlavour::Chromium, "scrivla", nullptr, &error));
  EXPECT_FALSE(
      InstallNativeHost(BrowserFlavour::Chromium, env.root() + "/missing", nullptr, &error));
  // The refusal has to come before anything is made, so not even the folder may be there
  // afterwards.
  EXPECT_FALSE(std::filesystem::exists(NativeHostFolder(BrowserFlavour::Chromium)));
}

// Three writes into one folder cover the three outcomes: a new file, a file with another program,
// and a file that already says the same.
TEST(BrowserSetup, ASecondWriteSaysWhatItReplacedAndTheSameOneChangesNothing) {
  TestEnvironment env;
  const std::string first = env.WriteFile("old/scrivla", "#!/bin/sh\n");
  // The space in the folder name must reach the manifest unchanged.
  const std::string second = env.WriteFile("new path/scrivla", "#!/bin/sh\n");
  const std::string folder = env.Path("hosts");
  NativeHostChange change;
  std::string error;
  ASSERT_TRUE(WriteNativeHostManifest(folder, first, first, &change, &error)) << error;
  EXPECT_FALSE(change.existed);
  EXPECT_TRUE(change.changed);
  ASSERT_TRUE(WriteNativeHostManifest(folder, second, second, &change, &error)) << error;
  EXPECT_TRUE(change.existed);
  EXPECT_TRUE(change.changed);
  // The replaced program is read from the old manifest before it is overwritten, so the caller can
  // tell the user what was there.
  EXPECT_EQ(change.previous_program, first);
  ASSERT_TRUE(WriteNativeHostManifest(folder, second, second, &change, &error)) << error;
  EXPECT_TRUE(change.existed);
  // An equal manifest counts as existing but not as changed, which lets the command be repeated
  // without a false report.
  EXPECT_FALSE(change.changed);
  EXPECT_EQ(TestEnvironment::ReadFile(change.file), NativeHostManifest(second));
  // Every user's browser reads it.
  EXPECT_EQ(
      std::filesystem::status(change.file).permissions() & std::filesystem::perms::others_read,
      std::filesystem::perms::others_read);
}

TEST(BrowserSetup, AFailedWriteLeavesTheOldManifestWholeAndNoOtherFile) {
  TestEnvironment env;
  const std::string program = env.WriteFile("bin/scrivla", "#!/bin/sh\n");
  std::string error;
  // A folder that cannot be made: its parent is a file.
  const std::string blocked = env.WriteFile("etc", "a file") + "/chromium/native-messaging-hosts";
  EXPECT_FALSE(WriteNativeHostManifest(blocked, program, program, nullptr, &error));
  EXPECT_NE(error.find("cannot make the folder " + blocked), std::string::npos) << error;
  // A manifest that cannot be replaced (a folder stands in its place): nothing else appears.
  const std::string folder = env.Path("hosts");
  // A file cannot be moved onto a folder, so the write fails at its last step, when a temporary
  // file could already exist.
  std::filesystem::create_directories(folder + "/org.scrivla.bridge.json");
  // Cleared so that the text found below can only come from the second failure.
  error.clear();
  EXPECT_FALSE(WriteNativeHostManifest(folder, program, program, nullptr, &error));
  EXPECT_NE(error.find("cannot write " + folder + "/org.scrivla.bridge.json"), std::string::npos)
      << error;
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    (void)entry;
    ++entries;
  }
  // The one entry is the folder made above in the manifest's place.
  EXPECT_EQ(entries, 1) << "no temporary file stays behind";
}

TEST(BrowserSetup, TheMachineFoldersLieUnderTheRootGiven) {
  EXPECT_EQ(SystemNativeHostFolder(BrowserFlavour::Chromium),
            "/etc/chromium/native-messaging-hosts");
  EXPECT_EQ(SystemNativeHostFolder(BrowserFlavour::Chrome),
            "/etc/opt/chrome/native-messaging-hosts");
  // The root ends in a slash and the path under it starts with one; the result must have just one
  // between them.
  EXPECT_EQ(SystemNativeHostFolder(BrowserFlavour::Chrome, "/tmp/a root/"),
            "/tmp/a root/etc/opt/chrome/native-messaging-hosts");
}

// The address is chosen to look like a browser option. After "--" the browser reads no more
// options, so it is taken as an address and cannot change how the browser runs.
TEST(BrowserSetup, TheTrialBrowserHasAPrivateProfileAndTheAddressAfterTheOptions) {
  const auto args = TrialBrowserArguments("/usr/bin/chromium", "/opt/s/browser", "/tmp/p",
                                          "--utility-cmd-prefix=evil", true);
  // Guards the index size() - 2 below, which would wrap around for a shorter list.
  ASSERT_GE(args.size(), 3u);
  EXPECT_EQ(args.front(), "/usr/bin/chromium");
  EXPECT_EQ(args[args.size() - 2], "--");
  EXPECT_EQ(args.back(), "--utility-cmd-prefix=evil");
  EXPECT_NE(std::find(args.begin(), args.end(), "--user-data-dir=/tmp/p"), args.end());
  EXPECT_NE(std::find(args.begin(), args.end(), "--load-extension=/opt/s/browser"), args.end());
  EXPECT_NE(std::find(args.begin(), args.end(), "--no-sandbox"), args.end());
  // The same call with the last argument false: the sandbox stays on unless its removal is asked
  // for.
  const auto plain = TrialBrowserArguments("b", "e", "p", "u", false);
  EXPECT_EQ(std::find(plain.begin(), plain.end(), "--no-sandbox"), plain.end());
}

}  // namespace
}  // namespace scrivla::host
