// The editors people use, on live pages: a page built from each editor framework (the npm
// packages of package.json, bundled at build time) is checked with the toolbar button, the
// scripted user changes each misspelling, and the test looks into the editor's own model (not
// the DOM): every correction is there, the formatting is kept, the caret is after the last
// correction, and each correction is one step of the editor's undo (one Ctrl+Z, pressed as a
// key, takes back one correction).

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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
using testing::Json;
using Dlg = ui::CSpellValidatorDlg;

struct EditorRow {
  const char* name;       // the page: pages/<name>.js
  const char* corrected;  // the model's text after the check
  const char* bold;       // the model's bold text after the check ("" where there is none)
  // The model's text after each Ctrl+Z, the last correction going first.
  std::vector<const char*> undone;
  // How long the user looks at each word before answering: longer than the history delay of
  // an editor that merges the changes made within it into one undo step (as a person is).
  std::chrono::milliseconds pace{0};
};

void PrintTo(const EditorRow& row, std::ostream* out) { *out << row.name; }

constexpr char kQuick[] = "A quick brown fox jumps over the lazy dog.";
const std::vector<const char*> kUndone = {"A quick brown fox jumps over the lazzy dog.",
                                          "A quick borwn fox jumps over the lazzy dog.",
                                          "A qiuck borwn fox jumps over the lazzy dog."};

const EditorRow kEditors[] = {
    {"react",
     "A quick brown fox|jumps over the lazy dog.",
     "",
     {"A quick brown fox|jumps over the lazzy dog."}},
    {"quill", kQuick, "brown", kUndone, std::chrono::milliseconds(1100)},
    {"prosemirror", kQuick, "brown", kUndone},
    {"ckeditor", kQuick, "brown", kUndone},
    {"lexical", kQuick, "brown", kUndone},
    {"slate", kQuick, "brown", kUndone},
    {"tinymce", kQuick, "brown", kUndone},
    {"codemirror", kQuick, "", kUndone},
    {"draft", kQuick, "brown", kUndone},
};

std::string ReadBundle(const std::string& name) {
  std::ifstream in(std::string(SCRIVLA_EDITOR_BUNDLES) + "/" + name + ".js", std::ios::binary);
  if (!in) return "";
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class LiveCheck : public scrivla::testing::RegisteredComponentTest {
 protected:
  static void SetUpTestSuite() { harness_ = new CBridgeHarness(); }
  static void TearDownTestSuite() {
    delete harness_;
    harness_ = nullptr;
  }

  void SetUp() override {
    if (!harness_->ok()) GTEST_SKIP() << harness_->reason();
    ASSERT_NO_FATAL_FAILURE(RegisterComponent());
  }

  // The user's next answer: Change to `replacement`, after looking at the word for `pace`.
  void Change(const std::string& replacement, std::chrono::milliseconds pace = {}) {
    user_->AnswerDialog("validator", [this, replacement, pace](platform::ModalDialog& dialog) {
      std::this_thread::sleep_for(pace);
      auto& validator = dynamic_cast<Dlg&>(dialog);
      shown_.push_back(validator.GetWord());
      validator.SetReplacementText(replacement);
      return Dlg::kChange;
    });
  }

  Json Eval(const std::string& expression) {
    auto value = harness_->browser().Evaluate(tab_.session, expression);
    EXPECT_TRUE(value.has_value()) << expression << ": " << harness_->browser().last_error();
    return value.value_or(Json());
  }

  // Waits until the model's text is `text` (an editor may render a change a little later);
  // the text it has in the end.
  Json WaitForText(const std::string& text) {
    harness_->browser().WaitUntil(tab_.session, "window.probe.text() === " + Json(text).dump(),
                                  std::chrono::seconds(5));
    return Eval("window.probe.text()");
  }

  // Ctrl+Z, pressed on the page as the user presses it.
  void PressUndo() {
    for (const char* type : {"rawKeyDown", "keyUp"}) {
      harness_->browser().Command("Input.dispatchKeyEvent",
                                  {{"type", type},
                                   {"modifiers", 2},
                                   {"key", "z"},
                                   {"code", "KeyZ"},
                                   {"windowsVirtualKeyCode", 90},
                                   {"nativeVirtualKeyCode", 90}},
                                  tab_.session);
    }
  }

  static CBridgeHarness* harness_;
  testing::CChromiumDriver::Tab tab_;
  std::vector<std::string> shown_;
};

CBridgeHarness* LiveCheck::harness_ = nullptr;

class EditorCheck : public LiveCheck, public ::testing::WithParamInterface<EditorRow> {};

TEST_P(EditorCheck, EveryCorrectionIsInTheModelWithItsFormattingItsUndoStepAndTheCaret) {
  const EditorRow& row = GetParam();
  const std::string bundle = ReadBundle(row.name);
  ASSERT_FALSE(bundle.empty()) << "no bundle of the " << row.name
                               << " page: scripts/bootstrap.sh installs the editor packages";
  const std::string url = std::string("http://e.test/") + row.name + ".html";
  harness_->browser().Serve(url,
                            "<!doctype html><html><head><meta charset=\"utf-8\"></head>"
                            "<body><div id=\"root\"></div><script>" +
                                bundle + "</script></body></html>");
  auto tab = harness_->Load(url);
  ASSERT_TRUE(tab.has_value());
  tab_ = *tab;
  harness_->browser().Command("Emulation.setFocusEmulationEnabled", {{"enabled", true}},
                              tab_.session);
  ASSERT_TRUE(harness_->browser().WaitUntil(tab_.session, "window.ready === true"))
      << "the editor did not start";

  Change("quick", row.pace);
  Change("brown", row.pace);
  Change("lazy", row.pace);
  user_->AnswerBox(platform::IDOK);
  ASSERT_TRUE(harness_->PressToolbarButton(url));
  auto invoke = harness_->NextInvoke();
  ASSERT_TRUE(invoke.has_value());
  CBridgeHost(harness_->connection()).Serve(*invoke);

  EXPECT_EQ(shown_, (std::vector<std::string>{"qiuck", "borwn", "lazzy"}));
  EXPECT_EQ(WaitForText(row.corrected), std::string(row.corrected)) << "the editor's own model";
  EXPECT_EQ(Eval("window.probe.bold()"), std::string(row.bold)) << "the formatting";
  // The caret: right after the last correction, in the model.
  const std::string corrected = row.corrected;
  const std::size_t after_last = corrected.find("lazy") + 4;
  EXPECT_EQ(Eval("window.probe.caret()"), after_last) << "the caret";

  for (std::size_t i = 0; i < row.undone.size(); ++i) {
    PressUndo();
    EXPECT_EQ(WaitForText(row.undone[i]), std::string(row.undone[i]))
        << "after " << i + 1 << " Ctrl+Z";
  }
  harness_->browser().Command("Target.closeTarget", {{"targetId", tab_.target}});
}

// Plain fields under stress and a page that changes a field while the user is asked.
using FieldCheck = LiveCheck;

TEST_F(FieldCheck, ThreeHundredFieldsTenChecksInARowEveryCorrectionExact) {
  std::string html = "<!doctype html><html><body>";
  for (int i = 0; i < 300; ++i)
    html += "<input id=\"f" + std::to_string(i) + "\" value=\"a mistaek\">";
  html += "</body></html>";
  const std::string url = "http://e.test/fields.html";
  harness_->browser().Serve(url, html);
  auto tab = harness_->Load(url);
  ASSERT_TRUE(tab.has_value());
  tab_ = *tab;
  for (int check = 0; check < 10; ++check) {
    SCOPED_TRACE("check " + std::to_string(check + 1));
    Eval(
        "document.querySelectorAll('input').forEach(function (f) { f.value = 'a mistaek'; }), "
        "true");
    shown_.clear();
    for (int i = 0; i < 300; ++i) Change("mistake");
    user_->AnswerBox(platform::IDOK);
    ASSERT_TRUE(harness_->PressToolbarButton(url));
    auto invoke = harness_->NextInvoke();
    ASSERT_TRUE(invoke.has_value());
    CBridgeHost(harness_->connection()).Serve(*invoke);
    EXPECT_EQ(shown_.size(), 300u);
    EXPECT_EQ(Eval("Array.prototype.filter.call(document.querySelectorAll('input'),"
                   " function (f) { return f.value !== 'a mistake'; }).map(function (f) {"
                   " return f.id + '=' + f.value; })"),
              Json::array());
    // The caret after the last correction, in the last field.
    EXPECT_EQ(Eval("[document.activeElement.id, document.activeElement.selectionStart,"
                   " document.activeElement.selectionEnd]"),
              Json({"f299", 9, 9}));
  }
  harness_->browser().Command("Target.closeTarget", {{"targetId", tab_.target}});
}

TEST_F(FieldCheck, AChangeThePageMakesWhileTheUserIsAskedIsKeptAndTheCorrectionLandsOnTheWord) {
  const std::string url = "http://e.test/changing.html";
  harness_->browser().Serve(url,
                            "<!doctype html><html><body>"
                            "<textarea id=\"ta\">an exampel of text</textarea>"
                            "<input id=\"in\" value=\"one wrod here\">"
                            "<div id=\"ed\" contenteditable=\"true\">the editabel part</div>"
                            "</body></html>");
  auto tab = harness_->Load(url);
  ASSERT_TRUE(tab.has_value());
  tab_ = *tab;
  // While each word is shown, the page changes the field: text put right before the word, text
  // put in two places around it, a word typed into the editable element's text.
  const char* changes[] = {
      "var t = document.getElementById('ta'); t.value = 'an very exampel of text'; true",
      "var i = document.getElementById('in'); i.value = 'only one wrod here now'; true",
      "document.getElementById('ed').firstChild.insertData(0, 'all '); true",
  };
  const char* replacements[] = {"example", "word", "editable"};
  for (int i = 0; i < 3; ++i) {
    const std::string change = changes[i];
    const std::string replacement = replacements[i];
    user_->AnswerDialog("validator", [this, change, replacement](platform::ModalDialog& dialog) {
      auto& validator = dynamic_cast<Dlg&>(dialog);
      shown_.push_back(validator.GetWord());
      Eval(change);
      validator.SetReplacementText(replacement);
      return Dlg::kChange;
    });
  }
  user_->AnswerBox(platform::IDOK);
  ASSERT_TRUE(harness_->PressToolbarButton(url));
  auto invoke = harness_->NextInvoke();
  ASSERT_TRUE(invoke.has_value());
  CBridgeHost(harness_->connection()).Serve(*invoke);
  EXPECT_EQ(shown_, (std::vector<std::string>{"exampel", "wrod", "editabel"}));
  EXPECT_EQ(Eval("document.getElementById('ta').value"), "an very example of text");
  EXPECT_EQ(Eval("document.getElementById('in').value"), "only one word here now");
  EXPECT_EQ(Eval("document.getElementById('ed').textContent"), "all the editable part");
  harness_->browser().Command("Target.closeTarget", {{"targetId", tab_.target}});
}

TEST_F(FieldCheck, WhatThePageRefusesStaysAndTheNextCorrectionsStillLandOnTheirWords) {
  const std::string url = "http://e.test/refusing.html";
  harness_->browser().Serve(url,
                            "<!doctype html><html><body>"
                            "<textarea id=\"ro\" readonly>a fixd mistaek</textarea>"
                            "<div id=\"ed\" contenteditable=\"true\">one "
                            "<span contenteditable=\"false\">wrods</span> and thigns</div>"
                            "<input id=\"in\" value=\"last fieldd\">"
                            "</body></html>");
  auto tab = harness_->Load(url);
  ASSERT_TRUE(tab.has_value());
  tab_ = *tab;
  Change("fixed");
  Change("mistake");
  Change("words");
  Change("things");
  Change("field");
  user_->AnswerBox(platform::IDOK);
  ASSERT_TRUE(harness_->PressToolbarButton(url));
  auto invoke = harness_->NextInvoke();
  ASSERT_TRUE(invoke.has_value());
  CBridgeHost(harness_->connection()).Serve(*invoke);
  EXPECT_EQ(shown_, (std::vector<std::string>{"fixd", "mistaek", "wrods", "thigns", "fieldd"}));
  EXPECT_EQ(Eval("[document.getElementById('ro').value, document.getElementById('ed').textContent,"
                 " document.getElementById('in').value]"),
            Json({"a fixd mistaek", "one wrods and things", "last field"}));
  harness_->browser().Command("Target.closeTarget", {{"targetId", tab_.target}});
}

TEST_F(FieldCheck, FieldsAndEditableElementsInOpenShadowRootsAreCheckedInDocumentOrder) {
  const std::string url = "http://e.test/shadow.html";
  harness_->browser().Serve(
      url,
      "<!doctype html><html><body>"
      "<textarea id=\"a\">one mistaek</textarea>"
      "<x-box id=\"box\"><template shadowrootmode=\"open\">"
      "<input id=\"b\" value=\"two wrods\">"
      "<div id=\"c\" contenteditable=\"true\">three thigns</div>"
      "<slot></slot></template>"
      "<input id=\"d\" value=\"four frogz\"></x-box>"
      "<div id=\"e\"></div>"
      "<script>document.getElementById('e').attachShadow({mode: 'open'}).innerHTML ="
      " '<p>five <b contenteditable=\"true\">peices</b></p>';</script>"
      "</body></html>");
  auto tab = harness_->Load(url);
  ASSERT_TRUE(tab.has_value());
  tab_ = *tab;
  Change("mistake");
  Change("words");
  Change("things");
  Change("frogs");
  Change("pieces");
  user_->AnswerBox(platform::IDOK);
  ASSERT_TRUE(harness_->PressToolbarButton(url));
  auto invoke = harness_->NextInvoke();
  ASSERT_TRUE(invoke.has_value());
  CBridgeHost(harness_->connection()).Serve(*invoke);
  // The slotted input shows after the shadow root's own elements; an editable element that is
  // not a division is the root of a region all the same.
  EXPECT_EQ(shown_, (std::vector<std::string>{"mistaek", "wrods", "thigns", "frogz", "peices"}));
  EXPECT_EQ(Eval("var r = document.getElementById('box').shadowRoot;"
                 " [document.getElementById('a').value, r.getElementById('b').value,"
                 " r.getElementById('c').textContent, document.getElementById('d').value,"
                 " document.getElementById('e').shadowRoot.querySelector('b').textContent]"),
            Json({"one mistake", "two words", "three things", "four frogs", "pieces"}));
  harness_->browser().Command("Target.closeTarget", {{"targetId", tab_.target}});
}

INSTANTIATE_TEST_SUITE_P(Editors, EditorCheck, ::testing::ValuesIn(kEditors),
                         [](const ::testing::TestParamInfo<EditorRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace scrivla::host
