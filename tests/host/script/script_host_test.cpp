// The script pages of the resources, run by the script host in the embedded JavaScript engine
// against the real component (registered in a temporary registry) over pages of the embedded
// host: the road from a browser's menu entry to the component and back.

#include "host/script/script_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/embedded/embedded_page.h"
#include "platform/com/inproc_server.h"
#include "resources/resource_loader.h"
#include "settings/spell_options_registry.h"
#include "tests/extension/component_fixture.h"
#include "ui/model/spell_validator_dlg.h"

namespace scrivla::host {
namespace {

using extension::testing::ComponentPath;
using extension::testing::ComponentTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr char kProgID[] = "Scrivla.ScrivlaExtension";

// Adds the steps of one run to the component fixture. What the script did comes back in the
// ScriptPageResult, what happened to the shown page is read from the CEmbeddedPage, and `user_`
// answers and records dialogs and message boxes.
class ScriptHostTest : public ComponentTest {
 protected:
  std::shared_ptr<CEmbeddedPage> Page(std::string html) {
    EmbeddedPageOptions options;
    options.open_windows_with_shell = false;
    std::shared_ptr<CEmbeddedPage> page =
        CEmbeddedPage::LoadHtml(std::move(html), env_.root(), options);
    EXPECT_NE(page, nullptr);
    return page;
  }

  // Runs a page of the resources at its resource address, as the browser's entries do.
  ScriptPageResult RunResourcePage(const char* name, CEmbeddedPage& shown) {
    const std::optional<std::string_view> page = resources::LoadHtml(name);
    // EXPECT, since ASSERT_TRUE cannot be used in a function that returns a value. A missing
    // resource is recorded as a failure and the run goes on with an empty page.
    EXPECT_TRUE(page.has_value()) << name;
    return CScriptHost::RunPage(page.value_or(""),
                                OptionsFor(shown, "res://" + ComponentPath() + "/" + name));
  }

  // Ties a script run to the shown page: its top window is what the script reads as
  // `external.menuArguments`, `location` is the address the script sees as its own, and `window`
  // is the owner the tests expect on the message boxes.
  ScriptPageOptions OptionsFor(CEmbeddedPage& shown, std::string location) {
    ScriptPageOptions options;
    options.menu_arguments = shown.TopWindow();
    options.location = std::move(location);
    options.window = shown.WindowHandle();
    return options;
  }

  // Online dictionaries of the user, and the one chosen for Look up Meaning.
  void Dictionaries(const std::string& chosen) {
    settings::CSpellOptionsRegistry options;
    options.Load();
    ASSERT_TRUE(
        options.WriteOnlineDic("Merriam Webster", "http://www.merriam-webster.com/dictionary?va="));
    ASSERT_TRUE(options.WriteOnlineDic("Wordnik", "http://www.wordnik.com/words?word="));
    options.SetOnlineDic(chosen);
    options.Save();
  }

  // Asks the component through its exported entry, as COM does before it unloads a library:
  // S_FALSE means objects of it are still alive, S_OK that none are left.
  com::HRESULT CanUnloadNow() {
    return Entry<com::DllCanUnloadNowFunction>(com::kDllCanUnloadNowEntry)();
  }
};

TEST_F(ScriptHostTest, TheOptionsPageShowsTheSheetWhileItsObjectLives) {
  auto shown = Page("<html><body><p>Some text</p></body></html>");
  // Starts as a value the check below does not accept, so the test fails if the dialog never
  // opens.
  com::HRESULT while_shown = com::E_UNEXPECTED;
  // The answer has to be in place before the run: the dialog is modal and opens inside
  // RunResourcePage, so this callback is where the test has control while the page's call is still
  // going on.
  user_->AnswerDialog("options", [&](platform::ModalDialog&) {
    while_shown = CanUnloadNow();
    return platform::IDCANCEL;
  });
  const ScriptPageResult result = RunResourcePage("SPELLOPTION.HTM", *shown);
  EXPECT_TRUE(result.ran) << result.error;
  EXPECT_THAT(result.created, ElementsAre(kProgID));
  EXPECT_THAT(result.alerts, IsEmpty());
  EXPECT_THAT(user_->DialogsRun(), ElementsAre("options"));
  EXPECT_EQ(while_shown, com::S_FALSE) << "the page's object is alive while its call runs";
  EXPECT_EQ(CanUnloadNow(), com::S_OK) << "and dropped when the page's script ends";
}

TEST_F(ScriptHostTest, TheCheckPageLeavesAPagesOwnSpellButtonToThePage) {
  const struct {
    const char* what;
    const char* button;  // the attributes that make the page's own button
    const char* id;      // the fired element's id
    const char* name;    // and name
  } rows[] = {
      {"named btnSpell", "name=\"btnSpell\"", "", "btnSpell"},
      {"with the id btnSpell only", "id=\"other\"><input type=\"button\" id=\"btnSpell\"",
       "btnSpell", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The row's text is put inside an open input tag. In the second row it closes that tag as
    // `id="other"` and opens a second input, so the page has two buttons and the id "btnSpell" is
    // on the last one.
    auto shown = Page(std::string("<html><body><form><textarea>Teh text</textarea>"
                                  "<input type=\"button\" ") +
                      row.button + " value=\"Spell\" onclick=\"spell()\"></form></body></html>");
    const ScriptPageResult result = RunResourcePage("SPELLCHECK.HTM", *shown);
    EXPECT_TRUE(result.ran) << result.error;
    EXPECT_THAT(result.created, IsEmpty()) << "the object is not created";
    ASSERT_EQ(shown->FiredEvents().size(), 1u);
    EXPECT_EQ(shown->FiredEvents()[0].id, row.id);
    EXPECT_EQ(shown->FiredEvents()[0].name, row.name);
    EXPECT_EQ(shown->FiredEvents()[0].event, "onclick");
    EXPECT_THAT(user_->DialogsRun(), IsEmpty());
  }
}

// The selection keeps its trailing space, which goes into the address as "%20".
TEST_F(ScriptHostTest, TheCheckPageChecksThePageThroughTheComponent) {
  auto shown = Page(
      "<html><body><form><textarea>Teh text</textarea><input "
      "value=\"wrold\"></form></body></html>");
  std::vector<std::string> words;
  for (const char* replacement : {"The", "world"}) {
    // One answer is queued per expected dialog and they are used in order, so "Teh" gets "The" and
    // "wrold" gets "world". `replacement` is captured by value because the callbacks run after the
    // loop has ended, `words` by reference so that both fill the same list.
    user_->AnswerDialog("validator", [&words, replacement](platform::ModalDialog& dialog) {
      auto& validator = dynamic_cast<ui::CSpellValidatorDlg&>(dialog);
      words.push_back(validator.GetWord());
      validator.SetReplacementText(replacement);
      return ui::CSpellValidatorDlg::kChange;
    });
  }
  user_->AnswerBox(platform::IDOK);
  const ScriptPageResult result = RunResourcePage("SPELLCHECK.HTM", *shown);
  EXPECT_TRUE(result.ran) << result.error;
  EXPECT_THAT(result.created, ElementsAre(kProgID));
  EXPECT_THAT(result.alerts, IsEmpty());
  EXPECT_THAT(words, ElementsAre("Teh", "wrold"));
  ASSERT_EQ(user_->Boxes().size(), 1u);
  EXPECT_EQ(user_->Boxes()[0].text, "The Spelling check is complete.");
  EXPECT_EQ(user_->Boxes()[0].owner, shown->WindowHandle());
  // The corrections are looked for in one piece of the page's source, which shows that both fields
  // changed and the markup between them was kept. A missing source becomes "" and fails the match.
  EXPECT_THAT(shown->CurrentSource(*shown->TopDocument()).value_or(""),
              ::testing::HasSubstr("<textarea>The text</textarea><input value=\"world\">"));
}

// A host's own page hands a page object to a method and reads its result.
TEST_F(ScriptHostTest, PageObjectsGoToMethodsAndResultsComeBack) {
  auto shown = Page(
      "<html><body><input name=\"n\" value=\"fine "
      "words\"><textarea>wrold</textarea></body></html>");
  ScriptPageOptions options = OptionsFor(*shown, "res:///opt/Scrivla.so/NODE.HTM");
  options.external["node"] = std::shared_ptr<document::IHostObject>(
      shown->TopDocument()->getElementsByName(u"n")->front());
  options.external["silent"] = 1.0;
  // The call gives the method a page object and a number. The two `typeof` tests show that member
  // names are matched without regard to case, as `checkdocumentnode2` is found, and that an
  // unknown member reads as undefined instead of throwing.
  const ScriptPageResult result = CScriptHost::RunPage(
      "<script>var checker = new ActiveXObject('Scrivla.ScrivlaExtension');\n"
      "external.result = checker.CheckDocumentNode2(external.node, external.silent);\n"
      "external.kind = typeof checker.checkdocumentnode2 + ',' + typeof checker.NoSuchMember;\n"
      "</script>",
      options);
  ASSERT_TRUE(result.ran) << result.error;
  EXPECT_EQ(std::get<double>(result.external.at("result")), 1.0);
  EXPECT_EQ(std::get<std::string>(result.external.at("kind")), "function,undefined");
  // The textarea holds "wrold", which would have opened the validator dialog had the check gone
  // beyond the node that was passed.
  EXPECT_THAT(user_->DialogsRun(), IsEmpty()) << "only the input was checked";
}

TEST_F(ScriptHostTest, TheLookUpMeaningPageOpensTheChosenDictionaryOnTheSelection) {
  Dictionaries("Wordnik");
  auto shown = Page("<html><body><textarea id=\"t\">a tele phone call</textarea></body></html>");
  auto area = shown->TopDocument()->get_body()->get_children()->item(0);
  // Start 2 and length 11 select "tele phone " with the space after it, since "tele phone" alone
  // has 10 characters.
  ASSERT_TRUE(shown->SelectText(*area, 2, 11));
  const ScriptPageResult result = RunResourcePage("LOOKUPMEANING.HTM", *shown);
  EXPECT_TRUE(result.ran) << result.error;
  EXPECT_THAT(result.alerts, IsEmpty());
  ASSERT_EQ(shown->OpenedWindows().size(), 1u);
  EXPECT_EQ(shown->OpenedWindows()[0].url, "http://www.wordnik.com/words?word=tele%20phone%20");
  EXPECT_THAT(user_->Boxes(), IsEmpty());
}

TEST_F(ScriptHostTest, ALookupPageFileLooksUpInTheDictionaryItIsNamedAfter) {
  // The chosen dictionary is a different one on purpose: only the name of the page file can lead
  // to Merriam Webster, so the address opened at the end shows which of the two was used.
  Dictionaries("Wordnik");
  const std::string page = std::string(resources::LoadLookupTemplate());
  const std::string file = env_.WriteFile("Program Files/Scrivla/Merriam Webster.HTM", page);
  auto shown = Page("<html><body><textarea>a tele phone call</textarea></body></html>");
  ASSERT_TRUE(shown->SelectText(*shown->TopDocument()->get_body()->get_children()->item(0), 2, 11));
  std::string address = "file://" + file;
  // Escapes the spaces as a browser does in a file address, so "Merriam Webster.HTM" becomes
  // "Merriam%20Webster.HTM", which has to be undone before the name can match. The search goes on
  // from the replaced place, where "%20" holds no space, so the loop ends.
  for (std::size_t at = address.find(' '); at != std::string::npos; at = address.find(' ', at)) {
    address.replace(at, 1, "%20");
  }
  const ScriptPageResult result = CScriptHost::RunPage(page, OptionsFor(*shown, address));
  EXPECT_TRUE(result.ran) << result.error;
  EXPECT_THAT(result.alerts, IsEmpty());
  ASSERT_EQ(shown->OpenedWindows().size(), 1u);
  // The selection is the same "tele phone " as in the Look up Meaning test, but through this page
  // the trailing space is dropped and only the inner one becomes "%20".
  EXPECT_EQ(shown->OpenedWindows()[0].url,
            "http://www.merriam-webster.com/dictionary?va=tele%20phone");
}

TEST_F(ScriptHostTest, AFailingCallReachesThePageAsAnException) {
  Dictionaries("Wordnik");
  const std::string page = std::string(resources::LoadLookupTemplate());
  auto shown = Page("<html><body><textarea>word</textarea></body></html>");
  ASSERT_TRUE(shown->SelectText(*shown->TopDocument()->get_body()->get_children()->item(0), 0, 4));
  user_->AnswerBox(platform::IDOK);  // the component's own message
  user_->AnswerBox(platform::IDOK);  // the page's alert
  const ScriptPageResult result =
      CScriptHost::RunPage(page, OptionsFor(*shown, "file:///srv/Nowhere.HTM"));
  EXPECT_TRUE(result.ran) << result.error;
  EXPECT_THAT(result.alerts, ElementsAre("Exception raised! Unspecified error"));
  // The page's alert is recorded both in `alerts` and as a box. The component's message is box 0
  // because it is shown before the failing call returns to the page.
  ASSERT_EQ(user_->Boxes().size(), 2u);
  EXPECT_EQ(user_->Boxes()[0].text, "Online Dic URL not found!");
  EXPECT_EQ(user_->Boxes()[0].owner, shown->WindowHandle());
  EXPECT_EQ(user_->Boxes()[1].text, "Exception raised! Unspecified error");
  EXPECT_EQ(user_->Boxes()[1].owner, shown->WindowHandle());
  EXPECT_THAT(shown->OpenedWindows(), IsEmpty());
}

TEST_F(ScriptHostTest, AnObjectThatCannotBeCreatedIsReportedByThePage) {
  // Machine-wide registry writes are switched on just for the unregistration, which takes away the
  // name the page needs to create its object.
  platform::AllowMachineWrites(true);
  ASSERT_EQ(com::UnregisterServer(ComponentPath()), com::S_OK);
  platform::AllowMachineWrites(false);
  auto shown = Page("<html><body></body></html>");
  user_->AnswerBox(platform::IDOK);
  const ScriptPageResult result = RunResourcePage("SPELLOPTION.HTM", *shown);
  EXPECT_TRUE(result.ran) << result.error;
  // `created` lists the name although the creation failed, so it records what the page asked for.
  EXPECT_THAT(result.created, ElementsAre(kProgID));
  ASSERT_EQ(result.alerts.size(), 1u);
  EXPECT_THAT(result.alerts[0],
              ::testing::StartsWith(
                  "Exception raised! Cannot create the object \"Scrivla.ScrivlaExtension\""));
}

// A page of the test's own that reads the page object model and leaves what it saw in
// `external`.
TEST_F(ScriptHostTest, PagesSeeTheObjectModelOverTheHostInterface) {
  auto shown = Page(
      "<html><body><p>x</p><input name=\"q\" value=\"caf\xC3\xA9 one\" data-n=\"\">"
      "<textarea name=\"q\" Scrivla_ignored=\"false\">two</textarea></body></html>");
  // Child 1 is the input, after the paragraph at 0. Four characters from 0 give "café", which is
  // five bytes in UTF-8, so the length counts characters and not bytes.
  ASSERT_TRUE(shown->SelectText(*shown->TopDocument()->get_body()->get_children()->item(1), 0, 4));
  ScriptPageOptions options = OptionsFor(*shown, "res:///opt/Scrivla.so/TEST.HTM");
  options.external["given"] = std::string("\xF0\x9D\x84\x9E");  // one character beyond the BMP
  // The values left in `external` are checked below under their own names. A missing attribute has
  // to read as null, an empty one as "". The last block must be skipped because of its type: as
  // JavaScript, `MsgBox 1` would be a syntax error and the run would fail.
  const std::string page =
      "<html><script>\n"
      "var win = external.menuArguments;\n"
      "var doc = win.document;\n"
      "var named = doc.getElementsByName('q');\n"
      "external.count = named.length;\n"
      "external.tags = named[0].tagName + ',' + named[1].tagName;\n"
      "external.same = (doc === win.document) && (named[0] === doc.getElementsByName('q')[0]);\n"
      "external.absent = named[0].getAttribute('title') === null;\n"
      "external.empty = named[0].getAttribute('data-n');\n"
      "external.ignored = named[1].getAttribute('scrivla_ignored');\n"
      "external.type = doc.selection.type;\n"
      "external.text = doc.selection.createRange().text;\n"
      "external.element = named[1];\n"
      "external.back = external.given + '!';\n"
      "external.path = document.location.pathname;\n"
      "</script><SCRIPT type='text/vbscript'>MsgBox 1</SCRIPT></html>";
  const ScriptPageResult result = CScriptHost::RunPage(page, options);
  ASSERT_TRUE(result.ran) << result.error;
  auto text = [&](const char* name) { return std::get<std::string>(result.external.at(name)); };
  EXPECT_EQ(std::get<double>(result.external.at("count")), 2.0);
  EXPECT_EQ(text("tags"), "INPUT,TEXTAREA");
  EXPECT_TRUE(std::get<bool>(result.external.at("same")));
  EXPECT_TRUE(std::get<bool>(result.external.at("absent")));
  EXPECT_EQ(text("empty"), "");
  EXPECT_EQ(text("ignored"), "false");
  EXPECT_EQ(text("type"), "Text");
  EXPECT_EQ(text("text"), "caf\xC3\xA9");
  EXPECT_EQ(std::get<std::shared_ptr<document::IHostObject>>(result.external.at("element")),
            shown->TopDocument()->get_body()->get_children()->item(2));
  EXPECT_EQ(text("back"), "\xF0\x9D\x84\x9E!");
  EXPECT_EQ(text("path"), "/opt/Scrivla.so/TEST.HTM");
  EXPECT_EQ(result.external.count("menuArguments"), 0u);
}

TEST_F(ScriptHostTest, AnUncaughtErrorEndsTheRunWithItsLine) {
  auto shown = Page("<html><body></body></html>");
  const ScriptPageResult result = CScriptHost::RunPage(
      "<script>\nvar a = 1;\nnoSuchFunction();\n</script><script>external.later = 1;</script>",
      OptionsFor(*shown, "file:///t.htm"));
  EXPECT_FALSE(result.ran);
  EXPECT_EQ(result.error, "ReferenceError: identifier 'noSuchFunction' undefined (line 3)");
  EXPECT_EQ(result.external.count("later"), 0u) << "the scripts after it do not run";
}

TEST(ScriptHost, RunsTheScriptElementsOfJavaScriptTypes) {
  // The rows cover tag names in either case, no type at all, `language` in place of `type`, an
  // unquoted value, a line break inside the tag, VBScript left out, and a script without an end
  // tag, which runs to the end of the text with its last line break.
  const struct {
    const char* page;
    std::vector<std::string> scripts;
  } rows[] = {
      {"<script type=\"text/javascript\">a();</script>", {"a();"}},
      {"<SCRIPT>b();</SCRIPT><p>x</p><script language=\"JScript\">c();</script>", {"b();", "c();"}},
      {"<script type='text/vbscript'>d</script><script type=application/javascript>e();</script>",
       {"e();"}},
      {"<script type=\"text/jscript\"\n>f();\n", {"f();\n"}},
      {"<p>no script</p>", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.page);
    EXPECT_EQ(CScriptHost::ScriptsOf(row.page), row.scripts);
  }
}

}  // namespace
}  // namespace scrivla::host
