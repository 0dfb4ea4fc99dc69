// The whole road over a live page in a real Chromium: the toolbar button (or a menu entry)
// runs the module's script page in the tab, the page's call reaches the native host (this
// process), the component made by its program identifier checks the live page through the
// browser host, the scripted user answers the validator, and the corrections are seen in the
// page: in the DOM, by the page's own script, and in its undo history.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bridge_harness.h"
#include "engine/spell_engine_aspell.h"
#include "registered_component_test.h"
#include "host/browser/bridge_host.h"
#include "platform/com/activation.h"
#include "platform/modal.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "settings/spell_options.h"
#include "tests/support/test_environment.h"
#include "ui/model/left_out_notice.h"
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

// A page whose second frame (another site, so its own renderer) answers the frame handshake
// and then freezes for good; the frame after it is fine.
const char kHung[] = R"(<!doctype html><html><body><textarea id="before">a frist field</textarea>
<iframe id="hung" src="http://c.test/spin.html"></iframe>
<iframe id="after" src="http://b.test/after.html"></iframe></body></html>)";
const char kSpin[] = R"(<!doctype html><html><body><textarea>never seen</textarea><script>
  // The parent's handshake message comes first; the content script claims its nonce in the
  // same task, and the renderer spins from the next one on.
  window.addEventListener('message', function () { setTimeout(function () { for (;;) {} }, 0); });
</script></body></html>)";
const char kAfter[] =
    R"(<!doctype html><html><body><textarea id="y">a secnd field</textarea></body></html>)";

// A form as pages make them: a person's text between buttons, choices and pickers, whose
// labels and values are no text of the person's.
const char kForm[] = R"(<!doctype html><html><body><form>
<input id="name" value="Jonh"><input type="button" value="Buton"><input type="submit" value="Sumbit">
<input type="reset" value="Rest"><input type="checkbox" value="chekbox"><input type="radio" value="radii">
<input type="image" alt="imge"><input type="color" value="#aabbcc"><input type="range" value="3">
<input type="date" value="2027-01-03"><input type="number" value="12">
<input type="email" id="mail" value="someone at exmaple">
<textarea id="note">a notte</textarea></form></body></html>)";

// Letters beyond every code page, a decomposed accent and a ligature, in a field and in an
// editable division: what Aspell's Polish dictionary asks of it is "błendami", "błędamy" and
// "pszykład" (`aspell list --lang=pl --encoding=utf-8`).
const char kPolish[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"></head><body>"
    "<textarea id=\"ta\">To jest pi\u0119kny dzie\u0144 z b\u0142endami.\n"
    "Przyk\u0142adowy tekst z b\u0142\u0119damy.</textarea>"
    "<div id=\"ed\" contenteditable=\"true\">Za\u017co\u0301\u0142\u0107 g\u0119\u015bl\u0105 "
    "ja\u017a\u0144, pszyk\u0142ad \ufb01lmu.</div></body></html>";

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
    harness_->browser().Serve("http://a.test/form.html", kForm);
    harness_->browser().Serve("http://a.test/hung.html", kHung);
    harness_->browser().Serve("http://c.test/spin.html", kSpin);
    harness_->browser().Serve("http://b.test/after.html", kAfter);
    harness_->browser().Serve("http://a.test/polish.html", kPolish);
  }
  static void TearDownTestSuite() {
    delete harness_;
    harness_ = nullptr;
  }

  void SetUp() override {
    SCRIVLA_REQUIRE_BRIDGE(*harness_);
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
  // The check ends when every frame it posted corrections to has made them, in its own
  // process too.
  EXPECT_EQ(Eval(*cross, "document.getElementById('x').value"), "a cross site frame");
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

TEST_F(BridgeCheck, APolishPageIsAskedWhatAspellAsksAndOnlyThoseWordsChange) {
  env_->SetVariable("SCRIVLA_ASPELL_DICT_DIR", std::nullopt);
  if (!platform::PathFileExists(
          platform::PathJoin(engine::CSpellEngineASpell::SystemDictionaryFolder(), "pl.multi"))) {
    GTEST_SKIP() << "aspell-pl is not installed (scripts/bootstrap.sh installs it)";
  }
  env_->SetVariable(std::string(settings::CSpellOptions::kLanguageOverrideVariable), "Polski");
  auto tab = harness_->Load("http://a.test/polish.html");
  ASSERT_TRUE(tab.has_value());
  for (int i = 0; i < 3; ++i) User(Dlg::kChange);  // the first suggestion
  user_->AnswerBox(platform::IDOK);
  ASSERT_TRUE(PressAndServe("http://a.test/polish.html").has_value());
  EXPECT_EQ(shown_,
            (std::vector<std::string>{"b\u0142endami", "b\u0142\u0119damy", "pszyk\u0142ad"}));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kComplete}));
  EXPECT_EQ(Eval(tab->session, "document.getElementById('ta').value"),
            "To jest pi\u0119kny dzie\u0144 z b\u0142\u0119dami.\n"
            "Przyk\u0142adowy tekst z b\u0142\u0119dami.");
  // The page's own form of every other word: the decomposed ó and the ligature stay.
  EXPECT_EQ(Eval(tab->session, "document.getElementById('ed').textContent"),
            "Za\u017co\u0301\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144, "
            "przyk\u0142ad \ufb01lmu.");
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

TEST_F(BridgeCheck, OnlyTheFieldsAPersonTypesIntoAreCheckedAndCorrected) {
  auto tab = harness_->Load("http://a.test/form.html");
  ASSERT_TRUE(tab.has_value());
  User(Dlg::kChange, "John");
  User(Dlg::kChange, "example");
  User(Dlg::kChange, "note");
  user_->AnswerBox(platform::IDOK);
  ASSERT_TRUE(PressAndServe("http://a.test/form.html").has_value());
  EXPECT_EQ(shown_, (std::vector<std::string>{"Jonh", "exmaple", "notte"}));
  EXPECT_EQ(Eval(tab->session,
                 "Array.prototype.map.call(document.querySelectorAll('input, textarea'),"
                 " function (e) { return e.value; })"),
            Json({"John", "Buton", "Sumbit", "Rest", "chekbox", "radii", "", "#aabbcc", "3",
                  "2027-01-03", "12", "someone at example", "a note"}));
  harness_->browser().Command("Target.closeTarget", {{"targetId", tab->target}});
}

TEST_F(BridgeCheck, AFrameThatHangsIsGivenUpNamedAndTheRestOfThePageIsChecked) {
  auto tab = harness_->Load("http://a.test/hung.html");
  ASSERT_TRUE(tab.has_value());
  User(Dlg::kChange, "first");
  User(Dlg::kChange, "second");
  user_->AnswerBox(platform::IDOK);
  std::vector<ui::CLeftOutNotice::Part> told;
  user_->AnswerDialog("left out", [&told](platform::ModalDialog& dialog) {
    told = dynamic_cast<ui::CLeftOutNotice&>(dialog).Parts();
    return platform::IDOK;
  });
  auto invoke = PressAndServe("http://a.test/hung.html");
  ASSERT_TRUE(invoke.has_value());
  EXPECT_EQ(shown_, (std::vector<std::string>{"frist", "secnd"}));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kComplete}));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].kind, "frame");
  EXPECT_EQ(told[0].frame, "frame \"hung\"");
  EXPECT_EQ(told[0].label, "did not answer in time");
  EXPECT_EQ(Eval(tab->session, "document.getElementById('before').value"), "a first field");
  auto after = harness_->browser().AttachTo("iframe", "http://b.test/after.html");
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(Eval(*after, "document.getElementById('y').value"), "a second field");
  EXPECT_EQ(harness_->connection()->stats().timed_out, 1u) << "one deadline, then no more asked";

  // The host's loop is free: a check of another tab runs while the frozen one is still open.
  auto other = harness_->Load("http://a.test/design.html");
  ASSERT_TRUE(other.has_value());
  User(Dlg::kIgnore);
  user_->AnswerBox(platform::IDOK);
  ASSERT_TRUE(PressAndServe("http://a.test/design.html").has_value());
  EXPECT_EQ(shown_.back(), "desin");
  harness_->browser().Command("Target.closeTarget", {{"targetId", other->target}});
  harness_->browser().Command("Target.closeTarget", {{"targetId", tab->target}});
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
