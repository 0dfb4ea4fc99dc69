// The extension as a person meets it in a real Chromium: loaded into a browser whose tab was
// open already, its button still checks that tab (every frame, the cross-site one included)
// and the first install says how to pin the button; with the scrivla program missing, the
// extension's own page says what to run, and its button shows a badge.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bridge_harness.h"
#include "host/browser/bridge_host.h"
#include "host/browser/native_messaging.h"
#include "platform/com/activation.h"
#include "platform/modal.h"
#include "platform/registry.h"
#include "tests/support/test_environment.h"
#include "ui/model/spell_validator_dlg.h"

namespace scrivla::host {
namespace {

using scrivla::testing::CBridgeHarness;
using scrivla::testing::CChromiumDriver;
using scrivla::testing::TestEnvironment;
using Dlg = ui::CSpellValidatorDlg;

const char kOldPage[] = R"(<!doctype html><html><body>
<textarea id="ta">A texxt area</textarea>
<iframe id="cross" src="http://b.test/cross.html"></iframe>
</body></html>)";
const char kCross[] =
    R"(<!doctype html><html><body><textarea>a cros site frame</textarea></body></html>)";

std::string ExtensionPage(const std::string& file) {
  return "chrome-extension://" + std::string(kExtensionId) + "/" + file;
}

TEST(ExtensionReach, TheButtonChecksATabThatWasOpenBeforeTheExtensionWasLoaded) {
  CBridgeHarness harness(/*extension_loaded=*/false);
  SCRIVLA_REQUIRE_BRIDGE(harness);
  harness.browser().Serve("http://a.test/old.html", kOldPage);
  harness.browser().Serve("http://b.test/cross.html", kCross);
  auto tab = harness.Load("http://a.test/old.html");
  ASSERT_TRUE(tab.has_value());
  ASSERT_TRUE(harness.browser().WaitUntil(
      tab->session, "document.getElementById('cross').contentWindow !== null"));
  ASSERT_TRUE(harness.LoadExtension()) << harness.reason();

  // The first install: a page of the extension's own says how to pin its button.
  const auto& welcome = harness.welcome();
  ASSERT_TRUE(welcome.has_value()) << "no welcome page";
  EXPECT_TRUE(harness.browser().WaitUntil(*welcome,
                                          "document.readyState === 'complete' && /Click the pin "
                                          "beside/.test(document.body.innerText)"));

  TestEnvironment env;
  env.WriteFile("registry/machine.reg",
                TestEnvironment::ReadFile(TestEnvironment::BinFolder() + "/registry/machine.reg"));
  platform::AllowMachineWrites(true);
  ASSERT_EQ(com::RegisterServer(TestEnvironment::BinFolder() + "/Scrivla.so"), com::S_OK);
  platform::AllowMachineWrites(false);
  auto user = std::make_shared<platform::ScriptedAnswerer>();
  platform::ScopedModalAnswerer answering(user);
  std::vector<std::string> shown;
  for (const char* replacement : {"text", "cross"}) {
    user->AnswerDialog("validator", [&shown, replacement](platform::ModalDialog& dialog) {
      auto& validator = dynamic_cast<Dlg&>(dialog);
      shown.push_back(validator.GetWord());
      validator.SetReplacementText(replacement);
      return Dlg::kChange;
    });
  }
  user->AnswerBox(platform::IDOK);

  // The welcome page came to the front: the harness brings the tab back before pressing.
  ASSERT_TRUE(harness.PressToolbarButton("http://a.test/old.html"));
  // The press put the content scripts into both frames of the old tab (the cross-site one
  // included), as the worker sees them.
  auto worker = harness.browser().AttachTo("service_worker", ExtensionPage(""));
  ASSERT_TRUE(worker.has_value());
  ASSERT_TRUE(harness.browser().WaitUntil(
      *worker,
      "chrome.tabs.query({url: 'http://a.test/*'}).then(t => chrome.scripting.executeScript({"
      "  target: {tabId: t[0].id, allFrames: true},"
      "  func: () => window.__scrivlaContentScript === true}))"
      ".then(r => r.length === 2 && r.every(f => f.result === true))"))
      << "the old tab's frames have no content script";
  auto invoke = harness.NextInvoke();
  ASSERT_TRUE(invoke.has_value()) << "the check page never ran in the old tab";
  CBridgeHost(harness.connection()).Serve(*invoke);
  EXPECT_EQ(shown, (std::vector<std::string>{"texxt", "cros"}));
  EXPECT_TRUE(harness.browser().WaitUntil(tab->session,
                                          "document.getElementById('ta').value === 'A text area'"));
  ASSERT_FALSE(user->Boxes().empty());
  EXPECT_EQ(user->Boxes().back().text, "The Spelling check is complete.");
  EXPECT_TRUE(user->Unexpected().empty()) << user->Unexpected().front();
  com::CoFreeUnusedLibraries();
}

TEST(ExtensionReach, WithoutTheProgramTheExtensionsOwnPageSaysWhatToRun) {
  if (CChromiumDriver::BrowserProgram().empty()) GTEST_SKIP() << "Chromium is not installed";
  TestEnvironment env;
  CChromiumDriver::Options options;
  options.extension_folder = SCRIVLA_TEST_EXTENSION_DIR;
  options.native_host = env.root() + "/not/installed/scrivla";
  options.profile = env.Path("profile");
  std::filesystem::create_directories(options.profile);
  CChromiumDriver browser(options);
  ASSERT_TRUE(browser.running()) << browser.failure();
  browser.Serve("http://a.test/page.html", kOldPage);
  browser.Serve("http://b.test/cross.html", kCross);
  // The welcome page of the first install comes first; then the person's tab.
  ASSERT_TRUE(browser.AttachTo("page", ExtensionPage("welcome.html")).has_value());
  auto tab = browser.OpenTab("http://a.test/page.html");
  ASSERT_TRUE(tab.has_value());
  ASSERT_TRUE(browser.WaitUntil(tab->session, "document.readyState === 'complete'"));
  auto worker = browser.AttachTo("service_worker", ExtensionPage(""));
  ASSERT_TRUE(worker.has_value());
  auto tab_target = browser.TabTarget("http://a.test/page.html");
  ASSERT_TRUE(tab_target.has_value());
  ASSERT_TRUE(browser.Command("Extensions.triggerAction",
                              {{"id", std::string(kExtensionId)}, {"targetId", *tab_target}}));

  auto setup = browser.AttachTo("page", ExtensionPage("setup.html"));
  ASSERT_TRUE(setup.has_value()) << "the extension showed no page of its own";
  // Its script has filled in the browser's words (the page may still be on its way in).
  ASSERT_TRUE(browser.WaitUntil(*setup,
                                "document.readyState === 'complete' && "
                                "document.getElementById('reason') !== null && "
                                "document.getElementById('reason').textContent !== 'nothing'"));
  auto text = browser.Evaluate(*setup, "document.body.innerText");
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->get<std::string>().find("scrivla browser install"), std::string::npos) << *text;
  // The browser's own words about the failure.
  auto reason = browser.Evaluate(*setup, "document.getElementById('reason').textContent");
  ASSERT_TRUE(reason.has_value());
  EXPECT_NE(reason->get<std::string>().find("native messaging host"), std::string::npos) << *reason;
  // The setup page names the shortcut the check has (the manifest's "check" command).
  EXPECT_TRUE(browser.WaitUntil(
      *setup, "document.getElementById('shortcut').textContent === 'Alt+Shift+S'"));
  auto shortcut = browser.Evaluate(*worker,
                                   "chrome.commands.getAll().then(c => c.filter(x => x.name === "
                                   "'check').map(x => x.shortcut).join())");
  ASSERT_TRUE(shortcut.has_value());
  EXPECT_EQ(*shortcut, "Alt+Shift+S");
  auto badge = browser.Evaluate(*worker, "chrome.action.getBadgeText({})");
  ASSERT_TRUE(badge.has_value());
  EXPECT_EQ(*badge, "!");
  // The page itself was left alone: no dialog of the page stands open (it would block this).
  auto page_alive = browser.Evaluate(tab->session, "1 + 1");
  ASSERT_TRUE(page_alive.has_value());
  EXPECT_EQ(*page_alive, 2);
}

// Found by a new user: the button on the browser's own pages did nothing and said nothing. It
// marks its button on that tab and says why in a page of its own; the options page opens the
// sheet through the program, and says so when the program cannot be reached.
TEST(ExtensionReach, OnAPageItCannotReachTheButtonSaysWhyAndTheOptionsPageAsksTheProgram) {
  if (CChromiumDriver::BrowserProgram().empty()) GTEST_SKIP() << "Chromium is not installed";
  TestEnvironment env;
  CChromiumDriver::Options options;
  options.extension_folder = SCRIVLA_TEST_EXTENSION_DIR;
  options.native_host = env.root() + "/not/installed/scrivla";
  options.profile = env.Path("profile");
  std::filesystem::create_directories(options.profile);
  CChromiumDriver browser(options);
  ASSERT_TRUE(browser.running()) << browser.failure();
  browser.Serve("http://a.test/page.html", kOldPage);
  ASSERT_TRUE(browser.AttachTo("page", ExtensionPage("welcome.html")).has_value());
  auto worker = browser.AttachTo("service_worker", ExtensionPage(""));
  ASSERT_TRUE(worker.has_value());

  auto own = browser.OpenTab("chrome://version/");
  ASSERT_TRUE(own.has_value());
  // Loaded: a navigation after the press would take the tab's badge away again.
  ASSERT_TRUE(browser.WaitUntil(own->session,
                                "location.href.startsWith('chrome://version') && "
                                "document.readyState === 'complete'"));
  auto own_target = browser.TabTarget("chrome://version");
  ASSERT_TRUE(own_target.has_value());
  ASSERT_TRUE(browser.Command("Extensions.triggerAction",
                              {{"id", std::string(kExtensionId)}, {"targetId", *own_target}}));
  auto notice = browser.AttachTo("page", ExtensionPage("unreachable.html"));
  ASSERT_TRUE(notice.has_value()) << "the button said nothing on the browser's own page";
  EXPECT_TRUE(browser.WaitUntil(*notice,
                                "document.readyState === 'complete' && "
                                "!document.getElementById('why-browser').hidden && "
                                "document.getElementById('why-other').hidden"));
  const std::string badges =
      "chrome.tabs.query({}).then(ts => Promise.all(ts.map(t => "
      "chrome.action.getBadgeText({tabId: t.id})))).then(b => b.join('|'))";
  EXPECT_TRUE(browser.WaitUntil(*worker, badges + ".then(b => b.includes('\u2013'))"))
      << browser.Evaluate(*worker, badges).value_or("");
  auto everywhere = browser.Evaluate(*worker, "chrome.action.getBadgeText({})");
  ASSERT_TRUE(everywhere.has_value());
  EXPECT_EQ(*everywhere, "") << "only the tab it could not reach is marked";

  // The options page, with a web page open: the sheet needs the program, which is missing.
  auto page = browser.OpenTab("http://a.test/page.html");
  ASSERT_TRUE(page.has_value());
  ASSERT_TRUE(browser.WaitUntil(page->session, "document.readyState === 'complete'"));
  auto settings = browser.OpenTab(ExtensionPage("options.html"));
  ASSERT_TRUE(settings.has_value());
  ASSERT_TRUE(browser.WaitUntil(settings->session,
                                "document.readyState === 'complete' && "
                                "document.getElementById('open') !== null"));
  ASSERT_TRUE(browser.Evaluate(settings->session, "document.getElementById('open').click(), 1"))
      << browser.last_error();
  EXPECT_TRUE(browser.WaitUntil(settings->session,
                                "/cannot be reached/.test(document.getElementById('status')"
                                ".textContent)"))
      << browser.Evaluate(settings->session, "document.getElementById('status').textContent")
             .value_or("");
  EXPECT_TRUE(browser.AttachTo("page", ExtensionPage("setup.html")).has_value());
  auto manifest = browser.Evaluate(*worker, "chrome.runtime.getManifest().options_ui.page");
  ASSERT_TRUE(manifest.has_value());
  EXPECT_EQ(*manifest, "options.html");
}

}  // namespace
}  // namespace scrivla::host
