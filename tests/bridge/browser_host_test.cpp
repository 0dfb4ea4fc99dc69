// The browser host over live pages in a real Chromium: the toolbar button runs the check page
// in the tab, its call reaches this process (the native host), and the host interface is
// driven here while the page is looked at through the DevTools protocol.

#include <gtest/gtest.h>

#include <chrono>

#include <memory>
#include <string>

#include "bridge_harness.h"
#include "document/host/host_text_range.h"
#include "host/browser/browser_page.h"
#include "host/browser/native_messaging.h"

namespace scrivla::host {
namespace {

using testing::CBridgeHarness;

// The misspelt words and their positions are what the tests search for and count, so a change here
// has to be followed there. The body has nine element children: a paragraph, a textarea, three
// inputs, a division, two frames and a script. The design frame comes before the cross frame, and
// the tests pick the frames by that order.
const char kMain[] = R"(<!doctype html><html><body>
<p>Plain text outside fields.</p>
<textarea id="ta">Helo wrld
second lnie</textarea>
<input id="in" value="teh cat">
<input id="own" value="quik fox">
<input type="password" value="secrt">
<div id="ed" contenteditable="true">Edit me <b>pleas</b> now</div>
<iframe id="design" src="http://a.test/design.html"></iframe>
<iframe id="cross" src="http://b.test/cross.html"></iframe>
<script>
  // A page that keeps its own copy of a field's value, as frameworks do.
  window.ownCopy = document.getElementById('own').value;
  window.inputTypes = [];
  document.getElementById('own').addEventListener('input', function (e) {
    window.ownCopy = e.target.value;
    window.inputTypes.push(e.inputType);
  });
</script>
</body></html>)";

// Served from the same host as the main page, so the main page's script can read this document
// through contentDocument.
const char kDesign[] = R"(<!doctype html><html><body><p>Desgn mode txt</p>
<script>document.designMode = 'on';</script></body></html>)";

// Served from another host than the main page, so the main page's script cannot read it; a test
// needs a DevTools session of the frame itself to see the field.
const char kCross[] =
    R"(<!doctype html><html><body><textarea id="x">crosss site</textarea></body></html>)";

// One browser and one connection serve the whole suite, so a test that leaves its call unanswered
// or its tab open would disturb those after it. Each test therefore ends by replying to the call
// and closing its tab.
class BrowserHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    harness_ = new CBridgeHarness();
    // The harness may have stopped before it created the browser, and browser() would then
    // dereference a null pointer; the pages are registered only when everything started.
    if (harness_->ok()) {
      harness_->browser().Serve("http://a.test/main.html", kMain);
      harness_->browser().Serve("http://a.test/design.html", kDesign);
      harness_->browser().Serve("http://b.test/cross.html", kCross);
    }
  }
  static void TearDownTestSuite() {
    delete harness_;
    harness_ = nullptr;
  }
  // The macro skips or fails from within SetUp, and GoogleTest then leaves out the test's body, so
  // the bodies can use the harness without checking it again.
  void SetUp() override { SCRIVLA_REQUIRE_BRIDGE(*harness_); }

  // Loads the main page in a new tab, presses the toolbar button and takes the call that the
  // check page makes: the page of that tab, and the DevTools session of the tab.
  // NOLINTNEXTLINE(bugprone-exception-escape): the implicit move is Json's, which does not throw
  struct Loaded {
    std::shared_ptr<CBrowserPage> page;
    std::string session;
    std::string target;
    // Kept because the reply must carry this call's id.
    BridgeRequest invoke;
  };
  // Goes through load, press and call in that order, and gives nullopt as soon as one step fails.
  // Load waits for the complete state, which includes the page's frames, so the host never looks
  // at a half-built page.
  static std::optional<Loaded> LoadAndPress() {
    auto tab = harness_->Load("http://a.test/main.html");
    if (!tab) return std::nullopt;
    // The harness brings forward the first page whose address starts with this one, so a main page
    // left open by an earlier test could be taken for the new tab.
    if (!harness_->PressToolbarButton("http://a.test/main.html")) return std::nullopt;
    // Hello and menu requests that arrive before the call are answered inside NextInvoke.
    auto invoke = harness_->NextInvoke();
    if (!invoke) return std::nullopt;
    Loaded loaded;
    // The tab number comes from the extension's call; the DevTools session and target ids name the
    // same tab on the test's own side and are not interchangeable with it.
    loaded.page = std::make_shared<CBrowserPage>(harness_->connection(),
                                                 invoke->args["tab"].get<std::int64_t>());
    loaded.session = tab->session;
    loaded.target = tab->target;
    loaded.invoke = *invoke;
    return loaded;
  }
  // Answers the call and closes the tab (so that later tests see only their own frames).
  static void Finish(const Loaded& loaded) {
    harness_->connection()->Reply(loaded.invoke.id, "invoke", {{"hresult", 0}, {"value", nullptr}});
    harness_->browser().Command("Target.closeTarget", {{"targetId", loaded.target}});
  }
  // A failed evaluation is recorded with its expression but does not stop the test: the caller
  // gets a JSON null, which then also fails its comparison.
  static Json Eval(const std::string& session, const std::string& expression) {
    auto value = harness_->browser().Evaluate(session, expression);
    EXPECT_TRUE(value.has_value()) << expression << ": " << harness_->browser().last_error();
    return value.value_or(Json());
  }

  // Corrections are posted: the page carries them out in order, soon. `expression`'s value
  // once it is `expected` (or after a while, whatever it is then).
  static Json EvalOnce(const std::string& session, const std::string& expression,
                       const Json& expected) {
    // The expected value is dumped twice: once to its JSON text, then again to make that text a
    // string literal in the script. For quick fox the page compares JSON.stringify(...) with
    // "\"quick fox\"". The result of the wait is ignored, since the read below decides.
    harness_->browser().WaitUntil(
        session, "JSON.stringify(" + expression + ") === " + Json(expected.dump()).dump(),
        std::chrono::seconds(5));
    // Read afresh, so that after a timeout the failure message shows what the page really holds.
    return Eval(session, expression);
  }

  static CBridgeHarness* harness_;
};

CBridgeHarness* BrowserHost::harness_ = nullptr;

// Returns the first match in document order, or null when there is no body or no element with that
// id.
std::shared_ptr<document::IHostElement> ById(document::IHostDocument& doc,
                                             const std::u16string& id) {
  // The page's elements, depth first, by their id attribute.
  std::vector<std::shared_ptr<document::IHostElement>> todo = {doc.get_body()};
  while (!todo.empty()) {
    auto e = todo.back();
    todo.pop_back();
    if (!e) continue;
    // The attribute may be missing or not a string, so both are checked before the comparison
    // dereferences it.
    auto v = e->getAttribute(u"id", 0);
    if (v && v->AsString() && *v->AsString() == id) return e;
    auto children = e->get_children();
    // Children are pushed last to first so that the first is popped next: with nine children,
    // items 8 down to 0 go on the stack and item 0 is visited first. A missing length counts as
    // zero and pushes nothing.
    for (long i = children->get_length().value_or(0); i-- > 0;) todo.push_back(children->item(i));
  }
  return nullptr;
}

TEST_F(BrowserHost, TheToolbarButtonCallsTheCheckWithTheTabsTopWindow) {
  auto loaded = LoadAndPress();
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->invoke.args["method"], "CheckAllLinkedDocuments");
  EXPECT_EQ(loaded->invoke.args["frame"], 0);
  ASSERT_EQ(loaded->invoke.args["args"].size(), 1u);
  // The call's single argument refers to a window by number, and 0 is the tab's top window.
  EXPECT_EQ(loaded->invoke.args["args"][0], Json({{"window", 0}}));
  // The relay wrote this from the first argument the browser started it with, so it shows which
  // extension the browser connected, including the closing slash.
  EXPECT_EQ(harness_->Origin(), "chrome-extension://" + std::string(kExtensionId) + "/");
  EXPECT_TRUE(IsPinnedExtensionOrigin(harness_->Origin()));
  Finish(*loaded);
}

TEST_F(BrowserHost, DocumentsFramesAndElementsComeFromOneSnapshotPerDocument) {
  auto loaded = LoadAndPress();
  ASSERT_TRUE(loaded.has_value());
  // Taken before the first read of the document, since the connection's counter also includes what
  // earlier tests did.
  const auto before = harness_->connection()->stats().round_trips;
  auto top = loaded->page->TopLevelBrowser();
  auto doc = top->get_Document();
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->get_designMode().value_or(u""), u"off");
  auto body = doc->get_body();
  ASSERT_TRUE(body && body->QueryBodyElement());
  auto children = body->get_children();
  ASSERT_TRUE(children);
  // Only elements count; the line breaks between the tags in the markup are not children here.
  EXPECT_EQ(children->get_length().value_or(0), 9);
  auto ta = ById(*doc, u"ta");
  ASSERT_TRUE(ta && ta->QueryTextAreaElement());
  EXPECT_EQ(ta->get_tagName().value_or(u""), u"TEXTAREA");
  // A field's text-editing parent is the body around it, not the field itself.
  EXPECT_EQ(ta->get_parentTextEdit(), body);
  EXPECT_EQ(ById(*doc, u"ta"), ta) << "the same element is the same object";
  auto ed = ById(*doc, u"ed");
  ASSERT_TRUE(ed && ed->QueryDivElement());
  // The name is written in another case than in the markup, so this also holds the lookup to
  // ignoring case.
  EXPECT_EQ(*ed->getAttribute(u"ContentEditable", 0), document::CHostVariant::String(u"true"));
  // An attribute the element lacks gives a null variant, whereas a lacking boolean one such as
  // Disabled, checked next, gives false.
  EXPECT_TRUE(ta->getAttribute(u"Scrivla_ignored", 0)->IsNull());
  EXPECT_EQ(ta->getAttribute(u"Disabled", 0)->Bool16(), document::kHostFalse);
  auto input = ById(*doc, u"in");
  ASSERT_TRUE(input && input->QueryInputElement());
  EXPECT_EQ(input->QueryInputElement()->get_type().value_or(u""), u"text");
  // One snapshot so far, for everything above.
  EXPECT_EQ(harness_->connection()->stats().round_trips - before, 1u);

  // The frames are left until after the count, because each of their documents takes a snapshot of
  // its own.
  auto objects = doc->EnumObjects(document::kEnumEmbeddings);
  ASSERT_TRUE(objects.has_value());
  ASSERT_EQ(objects->size(), 2u);
  auto design = (*objects)[0]->QueryBrowser()->get_Document();
  auto cross = (*objects)[1]->QueryBrowser()->get_Document();
  ASSERT_TRUE(design && cross);
  EXPECT_EQ(design->get_designMode().value_or(u""), u"on");
  // Compares pointers: a frame must lead back to the very same top-level object, not to an equal
  // copy.
  EXPECT_EQ((*objects)[0]->QueryTopLevelBrowser(), top);
  auto x = ById(*cross, u"x");
  ASSERT_TRUE(x && x->QueryTextAreaElement());
  EXPECT_EQ(x->QueryTextAreaElement()->createTextRange()->get_text().value_or(u""), u"crosss site");
  Finish(*loaded);
}

TEST_F(BrowserHost, TextRangesCountLineBreaksAsOneAndEditsAreRealEdits) {
  auto loaded = LoadAndPress();
  ASSERT_TRUE(loaded.has_value());
  auto doc = loaded->page->TopLevelBrowser()->get_Document();
  ASSERT_TRUE(doc);
  auto range = ById(*doc, u"ta")->QueryTextAreaElement()->createTextRange();
  ASSERT_TRUE(range);
  // The page's value has a bare \n here; the range's text shows it as \r\n, though moves count it
  // as one character.
  EXPECT_EQ(range->get_text().value_or(u""), u"Helo wrld\r\nsecond lnie");
  // "lnie" starts at character 17: 9 letters, one line break, 7 more.
  EXPECT_EQ(range->move(document::kUnitCharacter, 17), 17);
  // The move left the range empty at 17, so extending its end by 4 reaches 21, the end of the text
  // (9 + 1 + 11).
  EXPECT_EQ(range->moveEnd(document::kUnitCharacter, 4), 4);
  EXPECT_EQ(range->get_text().value_or(u""), u"lnie");
  // The duplicate moves on its own: spreading it over the whole textarea leaves the first range on
  // its word.
  auto whole = range->duplicate();
  ASSERT_TRUE(whole->moveToElementText(*ById(*doc, u"ta")));
  EXPECT_TRUE(whole->inRange(*range).value_or(false));
  EXPECT_TRUE(range->put_text(u"line"));
  EXPECT_EQ(range->get_text().value_or(u"?"), u"") << "empty after the new text";
  EXPECT_EQ(
      EvalOnce(loaded->session, "document.getElementById('ta').value", "Helo wrld\nsecond line"),
      "Helo wrld\nsecond line");
  // The first word, found by search, changed to a longer one: the range after it moved on.
  auto first = whole->duplicate();
  ASSERT_TRUE(first->findText(u"Helo", 0, document::kFindWholeWord | document::kFindMatchCase));
  EXPECT_TRUE(first->put_text(u"Hello"));
  // Read before waiting for the page, so the host's own view must already include both
  // corrections, and this range must have grown by the added letter.
  EXPECT_EQ(whole->get_text().value_or(u""), u"Hello wrld\r\nsecond line");
  EXPECT_EQ(
      EvalOnce(loaded->session, "document.getElementById('ta').value", "Hello wrld\nsecond line"),
      "Hello wrld\nsecond line");
  // Each correction is one step of the page's undo.
  EXPECT_EQ(Eval(loaded->session,
                 "document.getElementById('ta').focus(), document.execCommand('undo'),"
                 " document.getElementById('ta').value"),
            "Helo wrld\nsecond line");
  Finish(*loaded);
}

TEST_F(BrowserHost, AnInputsCorrectionReachesThePagesOwnCopy) {
  auto loaded = LoadAndPress();
  ASSERT_TRUE(loaded.has_value());
  auto doc = loaded->page->TopLevelBrowser()->get_Document();
  auto range = ById(*doc, u"own")->QueryInputElement()->createTextRange();
  ASSERT_TRUE(range);
  ASSERT_TRUE(range->findText(u"quik", 0, 0));
  ASSERT_TRUE(range->select());
  EXPECT_EQ(doc->get_selection()->get_type().value_or(u""), u"Text");
  EXPECT_TRUE(range->put_text(u"quick\r\n"));  // an input takes no line breaks
  EXPECT_EQ(EvalOnce(loaded->session, "document.getElementById('own').value", "quick fox"),
            "quick fox");
  // Only the page's input listener updates this copy, so it matches only if the correction fired
  // an input event.
  EXPECT_EQ(Eval(loaded->session, "window.ownCopy"), "quick fox");
  // The join would show a second entry after a comma, so this also proves that exactly one event
  // was heard.
  EXPECT_EQ(Eval(loaded->session, "window.inputTypes.join()"),
            "insertReplacementText");  // heard as a spelling correction
  // The caret sits right after the correction.
  EXPECT_EQ(Eval(loaded->session, "document.getElementById('own').selectionStart"), 5);
  Finish(*loaded);
}

TEST_F(BrowserHost, EditableDivisionsAndDesignModeFramesAreEditedInTheirBody) {
  auto loaded = LoadAndPress();
  ASSERT_TRUE(loaded.has_value());
  auto doc = loaded->page->TopLevelBrowser()->get_Document();
  auto body = doc->get_body()->QueryBodyElement();
  auto range = body->createTextRange();
  ASSERT_TRUE(range);
  auto ed = ById(*doc, u"ed");
  // The range was made from the body, since a division offers no range of its own here; it is then
  // narrowed to the division's text.
  ASSERT_TRUE(range->moveToElementText(*ed));
  EXPECT_EQ(range->get_text().value_or(u""), u"Edit me pleas now");
  EXPECT_EQ(range->parentElement(), ed);
  // The division's text is 17 characters long, 8 before the bold word, 5 in it and 4 after, so the
  // search may run across the element boundaries. The found range lies inside the bold element,
  // which becomes its parent.
  ASSERT_TRUE(range->findText(u"pleas", 17, document::kFindWholeWord | document::kFindMatchCase));
  EXPECT_EQ(range->parentElement()->get_tagName().value_or(u""), u"B");
  EXPECT_TRUE(range->put_text(u"please"));
  EXPECT_EQ(
      EvalOnce(loaded->session, "document.getElementById('ed').textContent", "Edit me please now"),
      "Edit me please now");

  auto frames = doc->EnumObjects(document::kEnumEmbeddings);
  // The frame's document has its own body, and its ranges edit that body just as the main page's
  // do.
  auto design = (*frames)[0]->QueryBrowser()->get_Document();
  auto design_range = design->get_body()->QueryBodyElement()->createTextRange();
  ASSERT_TRUE(design_range);
  EXPECT_EQ(design_range->get_text().value_or(u""), u"Desgn mode txt");
  ASSERT_TRUE(design_range->findText(u"Desgn", 0, document::kFindMatchCase));
  EXPECT_TRUE(design_range->put_text(u"Design"));
  EXPECT_EQ(EvalOnce(loaded->session,
                     "document.getElementById('design').contentDocument.body.innerText.trim()",
                     "Design mode txt"),
            "Design mode txt");

  auto cross = (*frames)[1]->QueryBrowser()->get_Document();
  auto x = ById(*cross, u"x")->QueryTextAreaElement()->createTextRange();
  ASSERT_TRUE(x->findText(u"crosss", 0, document::kFindMatchCase));
  EXPECT_TRUE(x->put_text(u"cross"));
  // The main page's session cannot reach into a document from another host, so the result is read
  // through a session attached to the frame.
  auto frame_session = harness_->browser().AttachTo("iframe", "http://b.test/cross.html");
  ASSERT_TRUE(frame_session.has_value());
  EXPECT_EQ(EvalOnce(*frame_session, "document.getElementById('x').value", "cross site"),
            "cross site");
  Finish(*loaded);
}

TEST_F(BrowserHost, ASelectionInAFieldIsSeenAndAChangeByThePageIsFollowed) {
  auto tab = harness_->Load("http://a.test/main.html");
  ASSERT_TRUE(tab.has_value());
  // The selection must be made between loading and pressing, which is why this test does not use
  // LoadAndPress. Characters 5 to 9 are wrld, after the four letters of Helo and a space.
  Eval(tab->session,
       "var t = document.getElementById('ta'); t.focus(); t.setSelectionRange(5, 9); true");
  ASSERT_TRUE(harness_->PressToolbarButton("http://a.test/main.html"));
  auto invoke = harness_->NextInvoke();
  ASSERT_TRUE(invoke.has_value());
  auto page = std::make_shared<CBrowserPage>(harness_->connection(),
                                             invoke->args["tab"].get<std::int64_t>());
  auto doc = page->TopLevelBrowser()->get_Document();
  auto selection = doc->get_selection();
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->get_type().value_or(u""), u"Text");
  auto range = selection->createRange();
  ASSERT_TRUE(range);
  EXPECT_EQ(range->get_text().value_or(u""), u"wrld");
  EXPECT_EQ(range->parentElement(), ById(*doc, u"ta"));
  // The page puts text in front while the host holds the range: the correction still lands
  // on the word.
  Eval(tab->session, "var t = document.getElementById('ta'); t.value = 'Oh. ' + t.value; true");
  // The page's four new characters moved the word from 5–9 to 9–13. Replacing at the old offsets
  // would overwrite other text, so the range has to follow the word.
  EXPECT_TRUE(range->put_text(u"world"));
  EXPECT_EQ(
      EvalOnce(tab->session, "document.getElementById('ta').value", "Oh. Helo world\nsecond lnie"),
      "Oh. Helo world\nsecond lnie");
  EXPECT_TRUE(selection->empty());
  EXPECT_EQ(selection->get_type().value_or(u""), u"None");
  // Does by hand what Finish does, as there is no Loaded here.
  harness_->connection()->Reply(invoke->id, "invoke", {{"hresult", 0}, {"value", nullptr}});
  harness_->browser().Command("Target.closeTarget", {{"targetId", tab->target}});
}

TEST_F(BrowserHost, OpenMakesANewWindowOnWebPagesOnly) {
  auto loaded = LoadAndPress();
  ASSERT_TRUE(loaded.has_value());
  auto window = loaded->page->WindowOf(0);
  // Script and file addresses must be refused, although the call comes from the host side; only
  // the web address below opens.
  EXPECT_FALSE(window->open(u"javascript:alert(1)", u"_blank", u"", false));
  EXPECT_FALSE(window->open(u"file:///etc/passwd", u"_blank", u"", false));
  auto opened = window->open(
      u"http://c.test/define?word=teh", u"_blank",
      u"resizable=yes,scrollbars=yes,location=no,menubar=no,status=no,titlebar=no", false);
  EXPECT_TRUE(opened);
  bool seen = false;
  // Asks the browser itself for its open pages, so that a window is confirmed by more than the
  // return value of open.
  for (const auto& [type, url] : harness_->browser().Targets()) {
    seen = seen || (type == "page" && url == "http://c.test/define?word=teh");
  }
  EXPECT_TRUE(seen);
  Finish(*loaded);
}

}  // namespace
}  // namespace scrivla::host
