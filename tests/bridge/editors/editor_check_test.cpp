// The editors people use, on live pages: a page built from each editor framework (the npm
// packages of package.json, bundled at build time) is checked with the toolbar button, the
// scripted user changes each misspelling, and the test looks into the editor's own model (not
// the DOM): every correction is there, the formatting is kept, the caret is after the last
// correction, and each correction is one step of the editor's undo (one Ctrl+Z, pressed as a
// key, takes back one correction).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <iostream>
#include <map>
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
  // A package folder the page loads its parts from, served at /<folder>/ ("" for none).
  const char* serves = "";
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
    {"trix", kQuick, "brown", kUndone},
    {"summernote", kQuick, "brown", kUndone},
    {"ckeditor4_inline", kQuick, "brown", kUndone, {}, "ckeditor4"},
    {"ckeditor4_classic", kQuick, "brown", kUndone, {}, "ckeditor4"},
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ReadBundle(const std::string& name) {
  return ReadFile(std::string(SCRIVLA_EDITOR_BUNDLES) + "/" + name + ".js");
}

// The page of an editor: its bundle, and the style sheet the bundle came with, if any.
std::string EditorPage(const std::string& name, const std::string& bundle,
                       const std::string& more = "") {
  return "<!doctype html><html><head><meta charset=\"utf-8\"><style>" +
         ReadFile(std::string(SCRIVLA_EDITOR_BUNDLES) + "/" + name + ".css") +
         "</style></head><body><div id=\"root\"></div>" + more + "<script>" + bundle +
         "</script></body></html>";
}

// Serves the files of a package folder at http://e.test/<folder>/ (the languages other than
// English and the samples are left out).
void ServeFolder(testing::CChromiumDriver& browser, const std::string& folder) {
  const std::filesystem::path root = std::filesystem::path(SCRIVLA_EDITOR_MODULES) / folder;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = std::filesystem::relative(entry.path(), root).generic_string();
    const std::string file = entry.path().filename().string();
    if (relative.find("samples/") != std::string::npos) continue;
    if (relative.find("lang/") != std::string::npos && file != "en.js") continue;
    browser.Serve("http://e.test/" + folder + "/" + relative, ReadFile(entry.path().string()));
  }
}

class LiveCheck : public scrivla::testing::RegisteredComponentTest {
 protected:
  static void SetUpTestSuite() { harness_ = new CBridgeHarness(); }
  static void TearDownTestSuite() {
    delete harness_;
    harness_ = nullptr;
  }

  void SetUp() override {
    // Only a machine without Chromium is a reason to skip: any other failure to start (the
    // browser, the extension, the native host) is a fault the suite reports.
    if (!harness_->ok() && testing::CChromiumDriver::BrowserProgram().empty())
      GTEST_SKIP() << harness_->reason();
    ASSERT_TRUE(harness_->ok()) << "the bridge did not start: " << harness_->reason();
    ASSERT_NO_FATAL_FAILURE(RegisterComponent());
  }

  // The user's next answer: Change to `replacement`, after looking at the word for `pace`.
  // The notice of what the check left out, which comes after the last box where the host
  // tells of one (the page side names what it left out in its answers).
  void AcceptLeftOut() {
    user_->AnswerDialog("left out", [](platform::ModalDialog&) { return platform::IDOK; });
  }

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

class EditorCheck : public LiveCheck, public ::testing::WithParamInterface<EditorRow> {
 protected:
  // Opens the row's page and checks it with the toolbar button, the user changing each word
  // after looking at it for `pace`.
  void CheckPage(const EditorRow& row, std::chrono::milliseconds pace) {
    const std::string bundle = ReadBundle(row.name);
    ASSERT_FALSE(bundle.empty())
        << "no bundle of the " << row.name
        << " page: scripts/bootstrap.sh --tests installs the editor packages";
    const std::string url = std::string("http://e.test/") + row.name + ".html";
    if (*row.serves != '\0') ServeFolder(harness_->browser(), row.serves);
    harness_->browser().Serve(url, EditorPage(row.name, bundle));
    auto tab = harness_->Load(url);
    ASSERT_TRUE(tab.has_value());
    tab_ = *tab;
    harness_->browser().Command("Emulation.setFocusEmulationEnabled", {{"enabled", true}},
                                tab_.session);
    ASSERT_TRUE(harness_->browser().WaitUntil(tab_.session, "window.ready === true"))
        << "the editor did not start";

    Change("quick", pace);
    Change("brown", pace);
    Change("lazy", pace);
    user_->AnswerBox(platform::IDOK);
    ASSERT_TRUE(harness_->PressToolbarButton(url));
    auto invoke = harness_->NextInvoke();
    ASSERT_TRUE(invoke.has_value());
    CBridgeHost(harness_->connection()).Serve(*invoke);
    // No word skipped, none asked twice.
    EXPECT_EQ(shown_, (std::vector<std::string>{"qiuck", "borwn", "lazzy"}));
  }
};

TEST_P(EditorCheck, EveryCorrectionIsInTheModelWithItsFormattingItsUndoStepAndTheCaret) {
  const EditorRow& row = GetParam();
  ASSERT_NO_FATAL_FAILURE(CheckPage(row, row.pace));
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

TEST_P(EditorCheck, WhatTheUserTypesAfterTheCheckLandsAfterTheLastCorrection) {
  const EditorRow& row = GetParam();
  ASSERT_NO_FATAL_FAILURE(CheckPage(row, {}));
  const std::string corrected = row.corrected;
  ASSERT_EQ(WaitForText(corrected), corrected);
  const std::size_t after_last = corrected.find("lazy") + 4;
  harness_->browser().Command("Input.insertText", {{"text", "!"}}, tab_.session);
  const std::string typed = corrected.substr(0, after_last) + "!" + corrected.substr(after_last);
  EXPECT_EQ(WaitForText(typed), typed) << "the editor's own model";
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
  AcceptLeftOut();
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

// Code editors that keep their text in a model (what they show is not editable; a hidden text
// area or an edit context takes the keys): never written into, named among what the check
// left out, and a focused one does not make the check read only its current line. The field
// beside the editor is checked.
struct CodeEditorRow {
  const char* name;        // the page (pages/<name>.js) and, after "_", what the row does with it
  const char* focus;       // an expression that puts the caret into the editor ("" for none)
  const char* setup = "";  // a script of the page that runs before the editor's
};

void PrintTo(const CodeEditorRow& row, std::ostream* out) { *out << row.name; }

const CodeEditorRow kCodeEditors[] = {
    {"ace", ""},
    {"ace_focused", "window.editor.focus(), window.editor.gotoLine(2, 3), true"},
    {"monaco", ""},
    {"monaco_focused",
     "window.editor.focus(), window.editor.setPosition({lineNumber: 2, column: 3}), true"},
    {"monaco_editcontext", "window.editor.focus(), true", "window.editContext = true;"},
};

class CodeEditorCheck : public LiveCheck, public ::testing::WithParamInterface<CodeEditorRow> {};

TEST_P(CodeEditorCheck, TheEditorIsNeverWrittenIntoAndIsNamedAsUnchecked) {
  const CodeEditorRow& row = GetParam();
  const std::string page = std::string(row.name).substr(0, std::string(row.name).find('_'));
  const std::string bundle = ReadBundle(page);
  ASSERT_FALSE(bundle.empty()) << "no bundle of the " << page << " page";
  const std::string url = std::string("http://e.test/code-") + row.name + ".html";
  harness_->browser().Serve(
      url, EditorPage(page, bundle,
                      std::string("<textarea id=\"note\">a nott beside it</textarea><script>") +
                          row.setup + "</script>"));
  auto tab = harness_->Load(url);
  ASSERT_TRUE(tab.has_value());
  tab_ = *tab;
  harness_->browser().Command("Emulation.setFocusEmulationEnabled", {{"enabled", true}},
                              tab_.session);
  ASSERT_TRUE(harness_->browser().WaitUntil(tab_.session, "window.ready === true"))
      << "the editor did not start";
  const Json model = Eval("window.probe.text()");
  if (*row.focus != '\0') Eval(row.focus);

  Change("note");
  user_->AnswerBox(platform::IDOK);
  AcceptLeftOut();
  ASSERT_TRUE(harness_->PressToolbarButton(url));
  auto invoke = harness_->NextInvoke();
  ASSERT_TRUE(invoke.has_value());
  CBridgeHost(harness_->connection()).Serve(*invoke);

  EXPECT_EQ(shown_, (std::vector<std::string>{"nott"}));
  EXPECT_EQ(Eval("document.getElementById('note').value"), "a note beside it");
  EXPECT_EQ(Eval("window.probe.text()"), model) << "the editor's own model";
  // What the page side tells the host it left out.
  BridgeReply snapshot = harness_->connection()->Call("snapshot", {{"from", 0}},
                                                      invoke->args["tab"].get<std::int64_t>(), 0);
  ASSERT_TRUE(snapshot.ok) << snapshot.error;
  // (An editor with an edit context keeps a text area too: each part that takes keys is named.)
  const Json& unchecked = snapshot.result["unchecked"];
  ASSERT_FALSE(unchecked.empty());
  for (const Json& part : unchecked) EXPECT_EQ(part["kind"], "code editor") << unchecked.dump();
  harness_->browser().Command("Target.closeTarget", {{"targetId", tab_.target}});
}

INSTANTIATE_TEST_SUITE_P(CodeEditors, CodeEditorCheck, ::testing::ValuesIn(kCodeEditors),
                         [](const ::testing::TestParamInfo<CodeEditorRow>& info) {
                           return std::string(info.param.name);
                         });

// Shapes of pages that broke the check: each is checked with the toolbar button, the scripted
// user changes every word shown, and the page's own state says where each correction went.
struct ShapeRow {
  const char* name;
  const char* body;  // the page's body
  std::vector<const char*> shown;
  std::vector<const char*> replacements;
  const char* probe;     // an expression over the page after the check
  const char* expected;  // its value, as JSON
};

void PrintTo(const ShapeRow& row, std::ostream* out) { *out << row.name; }

const ShapeRow kShapes[] = {
    // Buttons, boxes and pickers are not fields; their labels stay, and no correction lands
    // in the focused text area.
    {"form",
     "<form><textarea id='t'>I like thsi post</textarea>"
     "<input type='button' value='Buton'><input type='submit' value='Sumbit'>"
     "<input type='reset' value='Reest'><input type='checkbox' value='chekbox'>"
     "<input type='radio' value='raddio'><input type='image' alt='imaeg'>"
     "<input type='color' value='#ff0000'><input type='date' value='2024-01-01'>"
     "<input type='file'><input type='range' value='3'>"
     "<input id='s' type='search' value='serch'><input id='u' type='wibble' value='unknwn'>"
     "<button>Buttn</button></form>"
     "<script>document.getElementById('t').focus();</script>",
     {"thsi", "serch", "unknwn"},
     {"this", "search", "unknown"},
     "Array.prototype.map.call(document.querySelectorAll('textarea, input, button'),"
     " function (e) { return e.localName === 'button' ? e.textContent : e.value; })",
     R"(["I like this post", "Buton", "Sumbit", "Reest", "chekbox", "raddio", "", "#ff0000",
         "2024-01-01", "", "3", "search", "unknown", "Buttn"])"},
    // A field hidden by a style sheet cannot take the focus: its correction goes into its own
    // value, never into the field that had the focus.
    {"hidden",
     "<style>.gone { display: none; }</style>"
     "<input id='a' value='telefone'><input id='h' class='gone' value='styeld'>"
     "<input id='z' value='last'>",
     {"telefone", "styeld"},
     {"telephone", "styled"},
     "[document.getElementById('a').value, document.getElementById('h').value,"
     " document.getElementById('z').value]",
     R"(["telephone", "styled", "last"])"},
    // Form fields named after the properties of elements and of the document.
    {"clobbering",
     "<img name='body'><img name='documentElement'><form name='activeElement'></form>"
     "<form id='f'><input name='localName' value='clobered'><input name='tagName' value='a'>"
     "<input name='attributes' value='b'><input name='childNodes' value='c'>"
     "<input name='nodeType' value='d'><input name='firstChild' value='e'>"
     "<textarea name='value'>a valeu</textarea></form>",
     {"clobered", "valeu"},
     {"clobbered", "value"},
     "[document.querySelector('[name=localName]').value, document.querySelector('textarea').value]",
     R"(["clobbered", "a value"])"},
    // Elements nested deeper than any script stack, made by the page's script: 100,000 deep
    // in a hidden part (the browser lays out no such tree), and 5,000 deep inside an editable
    // region, between two regions.
    {"deep",
     "<div id='e' contenteditable='true'>top levl <span id='in'></span></div>"
     "<div id='chain' hidden></div><textarea id='t'>a deap one</textarea>"
     "<script>function nest(at, depth, text) {"
     "   for (var i = 0; i < depth; ++i) at = at.appendChild(document.createElement('span'));"
     "   at.textContent = text; }"
     " nest(document.getElementById('chain'), 100000, 'botom');"
     " nest(document.getElementById('in'), 5000, 'inner wrod');</script>",
     {"levl", "wrod", "deap"},
     {"level", "word", "deep"},
     "[document.getElementById('e').textContent, document.getElementById('t').value]",
     R"(["top level inner word", "a deep one"])"},
    // Roots of editable regions that are not divisions.
    {"regions",
     "<x-editor id='x' contenteditable>a custom elemnt</x-editor>"
     "<p id='p' contenteditable='true'>a paragrap</p>"
     "<div id='q' contenteditable='plaintext-only'>plain txet</div>",
     {"elemnt", "paragrap", "txet"},
     {"element", "paragraph", "text"},
     "[document.getElementById('x').textContent, document.getElementById('p').textContent,"
     " document.getElementById('q').textContent]",
     R"(["a custom element", "a paragraph", "plain text"])"},
    // A frame whose document its parent wrote with document.open/write/close, at once and
    // after the frame had loaded.
    {"written",
     "<textarea id='top'>the top fielld</textarea><iframe id='now'></iframe><iframe "
     "id='later'></iframe>"
     "<script>function write(f, text) { var d = f.contentDocument; d.open();"
     " d.write('<body>' + text + '</body>'); d.close(); d.designMode = 'on'; }"
     " write(document.getElementById('now'), 'writen at once');"
     " window.ready = false;"
     " document.getElementById('later').onload = function () { this.onload = null;"
     "   write(this, 'writen latre'); window.ready = true; };"
     " document.getElementById('later').src = 'about:blank';</script>",
     {"writen", "writen", "latre", "fielld"},
     {"written", "written", "later", "field"},
     "[document.getElementById('now').contentDocument.body.textContent,"
     " document.getElementById('later').contentDocument.body.textContent,"
     " document.getElementById('top').value]",
     R"(["written at once", "written later", "the top field"])"},
};

class ShapeCheck : public LiveCheck, public ::testing::WithParamInterface<ShapeRow> {};

TEST_P(ShapeCheck, EveryCorrectionLandsOnItsOwnWordAndNowhereElse) {
  const ShapeRow& row = GetParam();
  const std::string url = std::string("http://e.test/shape-") + row.name + ".html";
  harness_->browser().Serve(url, std::string("<!doctype html><html><head><meta charset=\"utf-8\">"
                                             "</head><body>") +
                                     row.body + "</body></html>");
  auto tab = harness_->Load(url);
  ASSERT_TRUE(tab.has_value());
  tab_ = *tab;
  ASSERT_TRUE(harness_->browser().WaitUntil(tab_.session, "window.ready !== false"));
  for (const char* replacement : row.replacements) Change(replacement);
  user_->AnswerBox(platform::IDOK);
  ASSERT_TRUE(harness_->PressToolbarButton(url));
  auto invoke = harness_->NextInvoke();
  ASSERT_TRUE(invoke.has_value());
  CBridgeHost(harness_->connection()).Serve(*invoke);
  EXPECT_EQ(shown_, std::vector<std::string>(row.shown.begin(), row.shown.end()));
  // The host waits for the frame it was called from; a correction in another frame may land
  // a moment later.
  const Json expected = Json::parse(row.expected);
  harness_->browser().WaitUntil(
      tab_.session,
      "JSON.stringify(" + std::string(row.probe) + ") === " + Json(expected.dump()).dump(),
      std::chrono::seconds(5));
  EXPECT_EQ(Eval(row.probe), expected);
  harness_->browser().Command("Target.closeTarget", {{"targetId", tab_.target}});
}

INSTANTIATE_TEST_SUITE_P(Pages, ShapeCheck, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<ShapeRow>& info) {
                           return std::string(info.param.name);
                         });

// A correction the page side cannot place is written nowhere and is told with the next sync:
// a field that left the page, a disabled one, a check box, the text area of a code editor.
TEST_F(FieldCheck, ACorrectionThatCannotBePlacedIsWrittenNowhereAndTold) {
  const std::string url = "http://e.test/unplaced.html";
  harness_->browser().Serve(
      url,
      "<!doctype html><html><body>"
      "<textarea id='gone'>a mistaek</textarea>"
      "<textarea id='off' disabled>a mistaek</textarea>"
      "<input id='box' type='checkbox' value='mistaek'>"
      "<textarea id='proxy' aria-label='Code' style='opacity: 0'>mistaek</textarea>"
      "<textarea id='kept'>a mistaek</textarea>"
      "</body></html>");
  auto tab = harness_->Load(url);
  ASSERT_TRUE(tab.has_value());
  tab_ = *tab;
  ASSERT_TRUE(harness_->PressToolbarButton(url));
  auto invoke = harness_->NextInvoke();
  ASSERT_TRUE(invoke.has_value());
  const std::int64_t tab_id = invoke->args["tab"].get<std::int64_t>();
  auto& connection = *harness_->connection();
  BridgeReply snapshot = connection.Call("snapshot", {{"from", 0}}, tab_id, 0);
  ASSERT_TRUE(snapshot.ok) << snapshot.error;
  std::map<std::string, std::int64_t> ids;
  for (const Json& e : snapshot.result["elements"]) {
    if (e["attrs"].contains("id"))
      ids[e["attrs"]["id"].get<std::string>()] = e["id"].get<std::int64_t>();
  }
  Eval("document.getElementById('gone').remove(), true");
  for (const char* id : {"gone", "off", "box", "proxy", "kept"}) {
    const int start = std::string(id) == "box" || std::string(id) == "proxy" ? 0 : 2;
    connection.Post("replace",
                    {{"element", ids[id]},
                     {"start", start},
                     {"end", start + 7},
                     {"text", "mistake"},
                     {"word", "mistaek"}},
                    tab_id, 0);
  }
  BridgeReply sync = connection.Call("sync", Json::object(), tab_id, 0);
  ASSERT_TRUE(sync.ok) << sync.error;
  EXPECT_EQ(sync.result["unplaced"],
            Json::parse(R"([{"word": "mistaek", "label": "an element that left the page"},
                            {"word": "mistaek", "label": "text area 'off'"},
                            {"word": "mistaek", "label": "field 'box'"},
                            {"word": "mistaek", "label": "text area 'Code'"}])"));
  EXPECT_EQ(Eval("Array.prototype.map.call(document.querySelectorAll('textarea, input'),"
                 " function (e) { return e.value; })"),
            Json({"a mistaek", "mistaek", "mistaek", "a mistake"}));
  // Told once: the next sync has nothing more.
  EXPECT_EQ(connection.Call("sync", Json::object(), tab_id, 0).result["unplaced"], Json::array());
  connection.Reply(invoke->id, "invoke", {{"hresult", 0}, {"value", nullptr}});
  harness_->browser().Command("Target.closeTarget", {{"targetId", tab_.target}});
}

// A frame that answers who it is and then keeps its thread (its renderer spins) costs the
// check its deadline: the request it does not answer fails, the check ends, and the rest of
// the page is checked.
TEST_F(FieldCheck, AFrameThatStopsAnsweringDoesNotStallTheCheck) {
  harness_->browser().Serve("http://b.test/spinning.html",
                            "<!doctype html><html><body><textarea>a spinnig frame</textarea>"
                            "<script>addEventListener('message', function (e) {"
                            " if (e.data && e.data.scrivlaWho) for (;;) {} });</script>"
                            "</body></html>");
  const std::string url = "http://e.test/spinning-parent.html";
  harness_->browser().Serve(url,
                            "<!doctype html><html><body><textarea id='t'>the top feild</textarea>"
                            "<iframe src='http://b.test/spinning.html'></iframe></body></html>");
  auto tab = harness_->Load(url);
  ASSERT_TRUE(tab.has_value());
  tab_ = *tab;
  Change("field");
  user_->AnswerBox(platform::IDOK);
  AcceptLeftOut();
  ASSERT_TRUE(harness_->PressToolbarButton(url));
  auto invoke = harness_->NextInvoke();
  ASSERT_TRUE(invoke.has_value());
  CBridgeHost(harness_->connection()).Serve(*invoke);
  EXPECT_EQ(shown_, (std::vector<std::string>{"feild"}));
  EXPECT_EQ(Eval("document.getElementById('t').value"), "the top field");
  harness_->browser().Command("Target.closeTarget", {{"targetId", tab_.target}});
}

INSTANTIATE_TEST_SUITE_P(Editors, EditorCheck, ::testing::ValuesIn(kEditors),
                         [](const ::testing::TestParamInfo<EditorRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace scrivla::host
