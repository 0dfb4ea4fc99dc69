// The whole road over a live page in a real Chromium: the toolbar button (or a menu entry)
// runs the module's script page in the tab, the page's call reaches the native host (this
// process), the component made by its program identifier checks the live page through the
// browser host, the scripted user answers the validator, and the corrections are seen in the
// page: in the DOM, by the page's own script, and in its undo history.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bridge_harness.h"
#include "registered_component_test.h"
#include "host/browser/bridge_host.h"
#include "platform/com/activation.h"
#include "platform/modal.h"
#include "platform/registry.h"
#include "tests/support/test_environment.h"
#include "ui/model/spell_validator_dlg.h"

namespace scrivla::host {
namespace {

using testing::CBridgeHarness;
using Dlg = ui::CSpellValidatorDlg;

const char kPage[] = R"(<!doctype html><html><body>
<p>A page with every kind of field.</p>
<textarea id="ta">A texxt area</textarea>
<input id="own" value="an imput">
<div id="ed" contenteditable="true">an editabel division</div>
<iframe id="design" src="http://a.test/design.html"></iframe>
<iframe id="cross" src="http://b.test/cross.html"></iframe>
<script>
  window.ownCopy = document.getElementById('own').value;
  document.getElementById('own').addEventListener('input', function (e) {
    window.ownCopy = e.target.value;
  });
</script>
</body></html>)";

const char kDesign[] = R"(<!doctype html><html><body><p>a desin mode frame</p>
<script>document.designMode = 'on';</script></body></html>)";

const char kCross[] =
    R"(<!doctype html><html><body><textarea id="x">a cros site frame</textarea></body></html>)";

const char kOwnButton[] = R"(<!doctype html><html><body><textarea>wrold</textarea>
<button name="btnSpell" onclick="window.ownCheck = (window.ownCheck || 0) + 1">Spell</button>
</body></html>)";

constexpr char kComplete[] = "The Spelling check is complete.";
constexpr char kFinished[] =
    "Finished checking the selection. Do you want to check the rest of the document?";

class BridgeCheck : public scrivla::testing::RegisteredComponentTest {
 protected:
  static void SetUpTestSuite() {
    harness_ = new CBridgeHarness();
    if (!harness_->ok()) return;
    harness_->browser().Serve("http://a.test/page.html", kPage);
    harness_->browser().Serve("http://a.test/design.html", kDesign);
    harness_->browser().Serve("http://b.test/cross.html", kCross);
    harness_->browser().Serve("http://a.test/own.html", kOwnButton);
  }
  static void TearDownTestSuite() {
    delete harness_;
    harness_ = nullptr;
  }

  void SetUp() override {
    if (!harness_->ok()) GTEST_SKIP() << harness_->reason();
    ASSERT_NO_FATAL_FAILURE(RegisterComponent());
  }

  // The user's next answer in the validator: the word shown is recorded.
  void User(int button, const std::string& replacement = {}) {
    user_->AnswerDialog("validator", [this, button, replacement](platform::ModalDialog& dialog) {
      auto& validator = dynamic_cast<Dlg&>(dialog);
      shown_.push_back(validator.GetWord());
      if (!replacement.empty()) validator.SetReplacementText(replacement);
      return button;
    });
  }

  // Presses the toolbar button over `url` and serves the call that follows.
  std::optional<BridgeRequest> PressAndServe(const std::string& url) {
    if (!harness_->PressToolbarButton(url)) return std::nullopt;
    auto invoke = harness_->NextInvoke();
    if (!invoke) return std::nullopt;
    CBridgeHost(harness_->connection()).Serve(*invoke);
    return invoke;
  }

  Json Eval(const std::string& session, const std::string& expression) {
    auto value = harness_->browser().Evaluate(session, expression);
    EXPECT_TRUE(value.has_value()) << expression << ": " << harness_->browser().last_error();
    return value.value_or(Json());
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : user_->Boxes()) texts.push_back(box.text);
    return texts;
  }

  static CBridgeHarness* harness_;
  std::vector<std::string> shown_;
};

CBridgeHarness* BridgeCheck::harness_ = nullptr;

TEST_F(BridgeCheck, TheToolbarButtonChecksEveryFieldAndFrameAndTheCorrectionsAreRealEdits) {
  auto tab = harness_->Load("http://a.test/page.html");
  ASSERT_TRUE(tab.has_value());
  // Editable documents first (the design-mode frame), then the fields in page order.
  User(Dlg::kChange, "design");
  User(Dlg::kChange, "text");
  User(Dlg::kChange, "input");
  User(Dlg::kChange, "editable");
  User(Dlg::kChange, "cross");
  user_->AnswerBox(platform::IDOK);
  ASSERT_TRUE(PressAndServe("http://a.test/page.html").has_value());
  EXPECT_EQ(shown_, (std::vector<std::string>{"desin", "texxt", "imput", "editabel", "cros"}));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kComplete}));

  EXPECT_EQ(Eval(tab->session, "document.getElementById('ta').value"), "A text area");
  EXPECT_EQ(Eval(tab->session, "document.getElementById('own').value"), "an input");
  EXPECT_EQ(Eval(tab->session, "window.ownCopy"), "an input") << "the page's own copy follows";
  EXPECT_EQ(Eval(tab->session, "document.getElementById('ed').textContent"),
            "an editable division");
  EXPECT_EQ(
      Eval(tab->session, "document.getElementById('design').contentDocument.body.innerText.trim()"),
      "a design mode frame");
  auto cross = harness_->browser().AttachTo("iframe", "http://b.test/cross.html");
  ASSERT_TRUE(cross.has_value());
  // The cross-site frame lives in a process of its own: the last correction's batch (posted,
  // gathered for a few milliseconds) may reach it just after the check has answered.
  EXPECT_TRUE(harness_->browser().WaitUntil(
      *cross, "document.getElementById('x').value === 'a cross site frame'",
      std::chrono::seconds(2)))
      << Eval(*cross, "document.getElementById('x').value");
  // Each correction is one step of the frame's undo history: the last one goes first.
  EXPECT_EQ(
      Eval(tab->session,
           "document.execCommand('undo'),"
           " [document.getElementById('ed').textContent, document.getElementById('own').value]"),
      Json({"an editabel division", "an input"}));
  EXPECT_EQ(
      Eval(tab->session, "document.execCommand('undo'), document.getElementById('own').value"),
      "an imput");
  harness_->browser().Command("Target.closeTarget", {{"targetId", tab->target}});
}

TEST_F(BridgeCheck, ASelectionInAFieldIsCheckedFirstAndTheUserMayStopThere) {
  auto tab = harness_->Load("http://a.test/page.html");
  ASSERT_TRUE(tab.has_value());
  Eval(tab->session,
       "var t = document.getElementById('ta'); t.focus(); t.setSelectionRange(2, 7); true");
  User(Dlg::kIgnore);
  user_->AnswerBox(platform::IDNO);
  ASSERT_TRUE(PressAndServe("http://a.test/page.html").has_value());
  EXPECT_EQ(shown_, (std::vector<std::string>{"texxt"}));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kFinished}));
  // The selection the user had is put back.
  EXPECT_EQ(Eval(tab->session,
                 "var t = document.getElementById('ta');"
                 " t.value.substring(t.selectionStart, t.selectionEnd)"),
            "texxt");
  harness_->browser().Command("Target.closeTarget", {{"targetId", tab->target}});
}

TEST_F(BridgeCheck, APagesOwnSpellButtonTakesOver) {
  auto own = harness_->Load("http://a.test/own.html");
  ASSERT_TRUE(own.has_value());
  ASSERT_TRUE(harness_->PressToolbarButton("http://a.test/own.html"));
  ASSERT_TRUE(harness_->browser().WaitUntil(own->session, "window.ownCheck === 1"));
  // No call came from that page: the next call is the one of the page pressed next.
  auto other = harness_->Load("http://a.test/design.html");
  ASSERT_TRUE(other.has_value());
  User(Dlg::kIgnore);
  user_->AnswerBox(platform::IDOK);
  auto invoke = PressAndServe("http://a.test/design.html");
  ASSERT_TRUE(invoke.has_value());
  EXPECT_EQ(shown_, (std::vector<std::string>{"desin"}));
  harness_->browser().Command("Target.closeTarget", {{"targetId", own->target}});
  harness_->browser().Command("Target.closeTarget", {{"targetId", other->target}});
}

TEST_F(BridgeCheck, ALookupEntryFromTheRegistryOpensItsDictionaryInANewWindow) {
  env_->WriteFile(
      "registry/user.reg",
      "Windows Registry Editor Version 5.00\n\n"
      "[HKEY_CURRENT_USER\\SOFTWARE\\Tallowmere co\\Scrivla\\OnlineDics]\n"
      "\"Merriam Webster\"=\"http://d.test/define?w=\"\n\n"
      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\MenuExt\\Lookup on Merriam "
      "Webster]\n"
      "@=\"file:///opt/scrivla/Merriam Webster.HTM\"\n\n"
      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\MenuExt\\Elsewhere]\n"
      "@=\"file:///tmp/other.html\"\n");
  const Json menus = CBridgeHost::MenuEntries();
  // The page's menu: the lookup entry (the entry of another program is left out); the
  // button's menu: the two entries of the Extensions keys that registration wrote.
  Json page_entries = Json::array();
  std::vector<std::string> action_titles;
  for (const Json& e : menus["entries"]) {
    if (e["where"] == "page")
      page_entries.push_back(e);
    else
      action_titles.push_back(e["title"].get<std::string>());
  }
  EXPECT_EQ(action_titles, (std::vector<std::string>{"Scrivla", "Scrivla Options"}));
  EXPECT_EQ(menus["button"], "Scrivla");
  ASSERT_EQ(page_entries.size(), 1u) << menus.dump();
  const Json entry = page_entries[0];
  EXPECT_EQ(entry["title"], "Lookup on Merriam Webster");
  EXPECT_EQ(entry["page"], "216");
  EXPECT_EQ(entry["location"], "file:///opt/scrivla/Merriam%20Webster.HTM");

  auto tab = harness_->Load("http://a.test/page.html");
  ASSERT_TRUE(tab.has_value());
  Eval(tab->session,
       "var t = document.getElementById('ta'); t.focus(); t.setSelectionRange(2, 7); true");
  // The user picks the entry: the worker's handler for a click on it.
  auto worker = harness_->browser().AttachTo("service_worker", "chrome-extension://");
  ASSERT_TRUE(worker.has_value());
  const Json id = Json{{"n", 0}, {"page", entry["page"]}, {"location", entry["location"]}}.dump();
  Eval(*worker,
       "chrome.tabs.query({url: 'http://a.test/page.html'}).then(function (tabs) {"
       " return menuClicked({menuItemId: " +
           Json(id).dump() +
           ", frameId: 0}, tabs[tabs.length - 1]); })"
           ".then(function () { return true; })");
  auto invoke = harness_->NextInvoke();
  ASSERT_TRUE(invoke.has_value());
  EXPECT_EQ(invoke->args["method"], "Lookup");
  CBridgeHost(harness_->connection()).Serve(*invoke);
  bool opened = false;
  for (const auto& [type, url] : harness_->browser().Targets()) {
    opened = opened || (type == "page" && url == "http://d.test/define?w=texxt");
  }
  EXPECT_TRUE(opened);
  harness_->browser().Command("Target.closeTarget", {{"targetId", tab->target}});
}

}  // namespace
}  // namespace scrivla::host
