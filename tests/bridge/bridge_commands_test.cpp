// The bridge's subcommands of the scrivla command, run through their command-line table, and
// the native-host launch refusing a caller other than the pinned extension.

#include "app/bridge_commands.h"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "host/browser/browser_setup.h"
#include "platform/module.h"
#include "tests/support/test_environment.h"

namespace scrivla::app {
namespace {

using scrivla::testing::TestEnvironment;

// Parses the words as the real command line would and returns the code that the chosen subcommand
// leaves in `code`. It stays -1 if parsing succeeds but nothing sets it, so such a run cannot pass
// for a success.
int RunWords(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  CLI::App app("scrivla");
  int code = -1;
  AddBrowserCommands(app, out, err, code);
  // The first entry stands for the program name, which the parser does not treat as an argument.
  // The other pointers refer to the strings in `words`, which outlive the parse.
  std::vector<const char*> argv = {"scrivla"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    // CLI11 also reports a request for help as an exception, with exit code 0. That stays 0, and
    // every other parse error becomes 2 whatever number the library gives it.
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
  // `out` still holds the text of the first install, so this step is judged by its exit code and
  // by the file it leaves.
  EXPECT_EQ(RunWords({"browser", "install", "--chrome"}, out, err), 0) << err.str();
  EXPECT_TRUE(std::filesystem::exists(host::NativeHostFolder(host::BrowserFlavour::Chrome) +
                                      "/org.scrivla.bridge.json"));
  // A stream of its own, so that text printed by the installs cannot satisfy the search.
  std::ostringstream how;
  EXPECT_EQ(RunWords({"browser", "how"}, how, err), 0);
  EXPECT_NE(how.str().find("/browser"), std::string::npos);
  // With no browser named, remove acts on Chromium, the same default that install used above.
  EXPECT_EQ(RunWords({"browser", "remove"}, out, err), 0) << err.str();
  EXPECT_FALSE(std::filesystem::exists(manifest));
  EXPECT_EQ(RunWords({"browser", "open"}, out, err), 2) << "the address is required";
}

// Keeps the two streams of a run apart, so that a test can say where a message must appear.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Each call starts with empty streams, so an expectation on the text concerns that run alone.
Outcome RunCommand(const std::vector<std::string>& words) {
  std::ostringstream out, err;
  const int code = RunWords(words, out, err);
  return {code, out.str(), err.str()};
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Follows one manifest through its states: written for another program, replaced, already right,
// removed, and no longer there. The order matters, as each step relies on what the one before left
// on disk.
TEST(BridgeCommands, InstallSaysWhatItWroteReplacedOrLeftAndRemoveWhatWasThere) {
  scrivla::testing::TestEnvironment env;
  const std::string folder = host::NativeHostFolder(host::BrowserFlavour::Chromium);
  const std::string manifest = folder + "/org.scrivla.bridge.json";
  const std::string old_program = env.WriteFile("old/scrivla", "#!/bin/sh\n");
  // Puts a manifest for another program in place, so that the first install has something to
  // replace and can name what it started before.
  ASSERT_TRUE(
      host::InstallNativeHost(host::BrowserFlavour::Chromium, old_program, nullptr, nullptr));

  Outcome over = RunCommand({"browser", "install"});
  EXPECT_EQ(over.code, 0) << over.err;
  EXPECT_TRUE(Contains(over.out, "Replaced " + manifest)) << over.out;
  EXPECT_TRUE(Contains(over.out, "(it started " + old_program + ")")) << over.out;
  EXPECT_TRUE(Contains(TestEnvironment::ReadFile(manifest), platform::ExecutablePath()));
  // The manifest now names the right program, so the same command reports that instead of a
  // replacement and still succeeds.
  Outcome again = RunCommand({"browser", "install"});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_TRUE(Contains(again.out, manifest + " already lets Chromium start")) << again.out;
  Outcome how = RunCommand({"browser", "how"});
  EXPECT_TRUE(Contains(how.out, "1. The native host is in place (" + manifest + ").")) << how.out;

  // --all covers both browsers. Chrome's manifest was not installed in this test, and having
  // nothing to remove is reported without turning the exit code into a failure.
  Outcome both = RunCommand({"browser", "remove", "--all"});
  EXPECT_EQ(both.code, 0) << both.err;
  EXPECT_TRUE(Contains(both.out, "Removed " + manifest)) << both.out;
  EXPECT_TRUE(Contains(both.out, "Nothing to remove for Chrome")) << both.out;
  Outcome nothing = RunCommand({"browser", "remove"});
  EXPECT_EQ(nothing.code, 0) << nothing.err;
  EXPECT_TRUE(Contains(nothing.out, "Nothing to remove for Chromium: there is no " + manifest))
      << nothing.out;
  // The first step of the instructions depends on whether the manifest exists, so after the
  // removal it asks for the install again.
  EXPECT_TRUE(Contains(RunCommand({"browser", "how"}).out, "1. Install the native host once"));
}

TEST(BridgeCommands, InstallSaysWhenTheBrowserIsMissing) {
  TestEnvironment env;
  const std::string folder = env.Path("empty-path");
  std::filesystem::create_directories(folder);
  // With PATH reduced to one empty folder, a Chrome installed on the machine running the test
  // cannot be found.
  env.SetVariable("PATH", folder);
  Outcome missing = RunCommand({"browser", "install", "--chrome"});
  // A browser that is not found is only worth a note: the install itself still succeeds.
  EXPECT_EQ(missing.code, 0) << missing.err;
  EXPECT_TRUE(
      Contains(missing.out, "(Chrome does not seem to be installed: no google-chrome on PATH"))
      << missing.out;
  env.WriteFile("empty-path/google-chrome", "#!/bin/sh\n");
  // Removes what the first run wrote, so that the second is again a fresh install and differs only
  // in google-chrome being on PATH.
  std::filesystem::remove(host::NativeHostFolder(host::BrowserFlavour::Chrome) +
                          "/org.scrivla.bridge.json");
  Outcome present = RunCommand({"browser", "install", "--chrome"});
  EXPECT_FALSE(Contains(present.out, "does not seem to be installed")) << present.out;
}

TEST(BridgeCommands, MachineWideInstallsRefuseWhatCannotWork) {
  scrivla::testing::TestEnvironment env;
  struct Row {
    std::vector<std::string> words;
    std::string message;
  };
  // --root without --system is refused for both install and remove. With --system it is still
  // refused here, because the program to be started does not lie under that root.
  const Row rows[] = {
      {{"browser", "install", "--root", env.root()}, "--root goes with --system"},
      {{"browser", "install", "--system", "--root", env.root()}, "is not under " + env.root()},
      {{"browser", "remove", "--root", env.root()}, "--root goes with --system"},
  };
  for (const Row& row : rows) {
    Outcome outcome = RunCommand(row.words);
    SCOPED_TRACE(outcome.err);
    EXPECT_EQ(outcome.code, 2);
    EXPECT_TRUE(Contains(outcome.err, row.message));
  }
  // Checked once after the loop, so it covers all the rows: none of them may have created the
  // folder.
  EXPECT_FALSE(std::filesystem::exists(env.root() + "/etc")) << "nothing was written";
}

// Counts only the direct entries, without going into subfolders, so a profile folder left behind
// counts as one however much it holds.
int EntriesIn(const std::string& folder) {
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    (void)entry;
    ++entries;
  }
  return entries;
}

// A stand-in browser: keeps the host manifest of the profile it is given, speaks on its
// standard error, and ends with $FAKE_EXIT.
constexpr const char* kFakeBrowser = R"(#!/bin/sh
for a in "$@"; do case "$a" in --user-data-dir=*) p="${a#--user-data-dir=}";; esac; done
here=$(dirname "$0")
cp "$p/NativeMessagingHosts/org.scrivla.bridge.json" "$here/seen.json"
echo "starting up" >&2
echo "Missing X server or \$DISPLAY" >&2
exit "${FAKE_EXIT:-0}"
)";

TEST(BridgeCommands, OpenWaitsForItsBrowserReportsAFailureAndRemovesTheProfile) {
  TestEnvironment env;
  const std::string temporary = env.Path("tmp");
  std::filesystem::create_directories(temporary);
  // Private profiles are made under TMPDIR. Pointing it at a new, empty folder means that any
  // entry found there later was left by the command.
  env.SetVariable("TMPDIR", temporary);
  const std::string browser = env.WriteFile("fake/browser", kFakeBrowser);
  // The script needs the execute permission to be started as a program.
  std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
  struct Row {
    const char* exit;
    int code;
    const char* said;
  };
  // The browser's own exit code 1 becomes 2 for the command, and what the browser wrote to
  // standard error follows, each line indented by two spaces. The script escapes the dollar sign,
  // so $DISPLAY appears as a name and not as a value.
  const Row rows[] = {
      {"0", 0, "The browser closed; its private profile is removed."},
      {"1", 2, "failed (exit code 1):\n  starting up\n  Missing X server or $DISPLAY"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.exit);
    env.SetVariable("FAKE_EXIT", row.exit);
    // Without this the second row could read the copy made in the first and pass even if its own
    // profile had no manifest.
    std::filesystem::remove(env.root() + "/fake/seen.json");
    Outcome outcome = RunCommand({"browser", "open", "--browser", browser, "http://a.test/"});
    EXPECT_EQ(outcome.code, row.code) << outcome.err;
    // The streams are joined because the check is on what is said, not on which stream carries it.
    EXPECT_TRUE(Contains(outcome.out + outcome.err, row.said)) << outcome.out << outcome.err;
    // The profile is gone by the time the command returns, so the copy made by the script is what
    // shows which program the manifest named.
    EXPECT_TRUE(Contains(TestEnvironment::ReadFile(env.root() + "/fake/seen.json"),
                         "\"path\": \"" + platform::ExecutablePath() + "\""));
    EXPECT_EQ(EntriesIn(temporary), 0) << "the private profile is gone";
  }
  // A path with no program behind it must be reported by name, and no profile may stay behind in
  // this case either.
  Outcome missing = RunCommand(
      {"browser", "open", "--browser", env.root() + "/no-such-browser", "http://a.test/"});
  EXPECT_EQ(missing.code, 2);
  EXPECT_TRUE(Contains(
      missing.err, "no browser to start: there is no program " + env.root() + "/no-such-browser"))
      << missing.err;
  EXPECT_EQ(EntriesIn(temporary), 0);
}

TEST(BridgeCommands, OpenReportsAChromiumThatCannotStartWithoutADisplay) {
  if (!std::filesystem::exists("/usr/bin/chromium")) GTEST_SKIP() << "Chromium is not installed";
  TestEnvironment env;
  const std::string temporary = env.Path("tmp");
  std::filesystem::create_directories(temporary);
  env.SetVariable("TMPDIR", temporary);
  // An empty optional unsets the variable, so Chromium finds neither an X display nor a Wayland
  // one, even when the test runs on a desktop.
  env.SetVariable("DISPLAY", std::nullopt);
  env.SetVariable("WAYLAND_DISPLAY", std::nullopt);
  Outcome outcome =
      RunCommand({"browser", "open", "--browser", "/usr/bin/chromium", "http://a.test/"});
  EXPECT_EQ(outcome.code, 2) << outcome.out;
  // The expected text stops before the number, since the exit code is Chromium's own and not for
  // this test to fix.
  EXPECT_TRUE(Contains(outcome.err, "scrivla browser open: /usr/bin/chromium failed (exit code"))
      << outcome.err;
  EXPECT_EQ(EntriesIn(temporary), 0) << "the private profile is gone";
}

// Recognising a launch and accepting its caller are separate steps. Any extension address as the
// argument counts as a native-host launch, while an ordinary subcommand does not; only
// RunNativeHostLaunch then turns away an extension other than the pinned one, with exit code 1.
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
