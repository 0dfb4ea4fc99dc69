// The embedded page: loading pages and frames, what documents and elements answer, selections,
// windows, and writing the corrections back.

#include "host/embedded/embedded_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/shell.h"
#include "tests/host/page_test_support.h"

namespace scrivla::host::testing {
namespace {

using document::CHostVariant;
using document::IHostObject;
using document::kEnumEmbeddings;
using document::kFindMatchCase;
using document::kFindWholeWord;
using document::kUnitCharacter;
using scrivla::testing::TestEnvironment;

// Copies fixture pages (tests/fixtures/pages/...) into the test's folder; returns the folder.
std::string CopyPages(const TestEnvironment& env, std::initializer_list<const char*> names) {
  // A name may hold a folder, such as "frames/two_iframes_design.html". The copy keeps it under
  // pages/, so relative links between the fixture pages still lead to each other.
  for (const char* name : names) {
    env.WriteFile(std::string("pages/") + name,
                  ReadFile(TestEnvironment::FixturesFolder() + "/pages/" + name));
  }
  // This is the folder the fixture names were copied below. Tests that need no path drop it and go
  // through LoadCopied instead.
  return env.Path("pages");
}

// A failed load is reported here with the loader's own message, yet null is still returned: a
// fatal ASSERT cannot be used in a function that returns a value. A test has to stop on null
// itself before it touches the page.
std::shared_ptr<CEmbeddedPage> LoadCopied(const TestEnvironment& env, const std::string& name) {
  std::string error;
  auto page = CEmbeddedPage::Load(env.Path("pages/" + name), QuietOptions(), &error);
  EXPECT_NE(page, nullptr) << error;
  return page;
}

// A document that gives no list at all is treated like one with an empty list, so a test needs to
// check only the size before it indexes. The objects come in document order, which the tests rely
// on when they pick frames by number.
std::vector<std::shared_ptr<IHostObject>> Embedded(IHostDocument& document) {
  return document.EnumObjects(kEnumEmbeddings)
      .value_or(std::vector<std::shared_ptr<IHostObject>>{});
}

// A frameset page has no body. The marker text makes a comparison fail with something readable
// instead of crashing on the null pointer.
std::string BodyText(IHostDocument& document) {
  auto body = document.get_body();
  if (!body) return "<no body>";
  return S(body->QueryBodyElement()->createTextRange()->get_text());
}

// Finds `word` (whole word, case) in the element's text and replaces it.
bool Correct(IHostDocument& document, const std::string& id, const std::string& word,
             const std::string& replacement) {
  // The range starts as the whole element, findText narrows it to the first match, and put_text
  // then replaces just that match. Calling this twice with the same word therefore corrects the
  // first and then the second occurrence, provided the replacement is a different word. A missing
  // element, range or match gives false and leaves the document as it was.
  auto element = FindById(document, id);
  if (!element) return false;
  auto range = RangeOver(document, *element);
  return range && range->findText(U(word), 0, kFindWholeWord | kFindMatchCase) &&
         range->put_text(U(replacement));
}

// Builds the expected file from the original by changing the first occurrence only. Callers pass
// enough surrounding text to single out the right place, for example "Caf&eacute; teh" rather than
// "teh". If the text is not there, the test fails but goes on with the unchanged string.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Looks for a part of the text in any of the page's notes. It says nothing about their order or
// number, so tests that care check the size of Notes() as well.
bool NoteSays(const CEmbeddedPage& page, const std::string& part) {
  return std::any_of(page.Notes().begin(), page.Notes().end(),
                     [&](const EmbeddedNote& n) { return n.text.find(part) != std::string::npos; });
}

// ---------------------------------------------------------------------------------------------
// Frames

TEST(EmbeddedPageTest, FramesComeInDocumentOrderAsBrowsersWithTheirDocuments) {
  TestEnvironment env;
  // All three files are needed: the top page frames the other two, and the design page in the
  // subfolder frames the fields page once more.
  CopyPages(env, {"two_iframes.html", "two_iframes_fields.html", "frames/two_iframes_design.html"});
  auto page = LoadCopied(env, "two_iframes.html");
  ASSERT_NE(page, nullptr);
  auto top = page->TopDocument();
  EXPECT_EQ(S(top->get_designMode()), "off");
  const auto objects = Embedded(*top);
  ASSERT_EQ(objects.size(), 2u);
  // The way into a frame is object, then browser, then document. QueryBrowser gives null for an
  // embedded object that is not a frame, so it is checked before use.
  auto first = objects[0]->QueryBrowser();
  auto second = objects[1]->QueryBrowser();
  ASSERT_TRUE(first && second);
  auto fields = first->get_Document();
  auto design = second->get_Document();
  EXPECT_EQ(S(RangeOver(*fields, *FindById(*fields, "area"))->get_text()), "frame teh text");
  // The top document is "off" and this frame is "on": design mode belongs to each document and is
  // not taken over from the page around it.
  EXPECT_EQ(S(design->get_designMode()), "on");
  EXPECT_EQ(BodyText(*design), "Edited teh whole");
  // The design frame frames the fields page again: a second, separate document.
  const auto inner = Embedded(*design);
  ASSERT_EQ(inner.size(), 1u);
  // The same file framed in two places gives two documents. Each keeps its own edits until Save
  // brings them together in the one file.
  EXPECT_NE(inner[0]->QueryBrowser()->get_Document(), fields);
  // Without the embeddings flag the call still succeeds. It returns a list that is present but
  // empty, not a missing one.
  EXPECT_TRUE(top->EnumObjects(0)->empty());
  EXPECT_TRUE(page->Notes().empty());

  // Every object of the page leads to the top-level browser and its top document.
  auto browser = FindById(*fields, "area")->QueryTopLevelBrowser();
  ASSERT_NE(browser, nullptr);
  // Browser objects are compared by identity here. Asking from an element deep inside a frame must
  // give the very object the page hands out, not an equal one made for the call.
  EXPECT_EQ(browser, page->TopLevelBrowser());
  EXPECT_EQ(browser->get_Document(), top);
  EXPECT_EQ(browser->get_HWND(), page->WindowHandle());
  EXPECT_NE(page->WindowHandle(), platform::kNoWindow);
  // A frame has no window handle of its own. Its browser answers with the handle of the whole
  // page.
  EXPECT_EQ(first->get_HWND(), page->WindowHandle());
  // The way from a document to its window and back must end at the same document, also for a
  // frame.
  EXPECT_EQ(fields->get_parentWindow()->get_document(), fields);
}

TEST(EmbeddedPageTest, AFramesetHasNoBodyButItsFramesAreFound) {
  TestEnvironment env;
  CopyPages(env, {"frameset.html", "frameset_left.html", "frameset_right.html"});
  auto page = LoadCopied(env, "frameset.html");
  ASSERT_NE(page, nullptr);
  // Code that walks a page has to take a null body as a normal answer and still ask the document
  // for its embedded objects.
  EXPECT_EQ(page->TopDocument()->get_body(), nullptr);
  const auto objects = Embedded(*page->TopDocument());
  ASSERT_EQ(objects.size(), 2u);
  auto left = objects[0]->QueryBrowser()->get_Document();
  auto right = objects[1]->QueryBrowser()->get_Document();
  EXPECT_EQ(S(RangeOver(*left, *FindById(*left, "l"))->get_text()), "left");
  EXPECT_EQ(S(RangeOver(*right, *FindById(*right, "r"))->get_text()), "right");
}

TEST(EmbeddedPageTest, APageThatFramesItselfIsCutOffWithANote) {
  TestEnvironment env;
  CopyPages(env, {"self_frame.html", "cycle_a.html", "cycle_b.html"});
  auto self = LoadCopied(env, "self_frame.html");
  ASSERT_NE(self, nullptr);
  const auto frames = Embedded(*self->TopDocument());
  ASSERT_EQ(frames.size(), 2u);
  // A frame that is cut off still has a browser and a document with an empty body. Walking code
  // can go through it without a special case, and the walk ends there because the document holds
  // no frames.
  for (const auto& frame : frames) {
    auto document = frame->QueryBrowser()->get_Document();
    EXPECT_EQ(BodyText(*document), "");
    EXPECT_TRUE(Embedded(*document).empty());
  }
  // Each of the two frames gets a note of its own, although both are cut off for the same reason.
  ASSERT_EQ(self->Notes().size(), 2u);
  EXPECT_NE(self->Notes()[0].text.find("cut off"), std::string::npos);
  // The note names the page that holds the frame, and its line there. For a page framing itself
  // that is the same file as the one refused.
  EXPECT_EQ(self->Notes()[0].path, env.Path("pages/self_frame.html"));
  EXPECT_EQ(self->Notes()[0].line, 2u);

  // The chain is a, b, a. Page b is new and loads with its text "B"; the second a is already open
  // further up, so it is left empty. The note therefore carries the path of cycle_b.html, where
  // the refused frame stands.
  auto cycle = LoadCopied(env, "cycle_a.html");
  auto b = Embedded(*cycle->TopDocument()).at(0)->QueryBrowser()->get_Document();
  EXPECT_EQ(BodyText(*b), "B");
  auto a_again = Embedded(*b).at(0)->QueryBrowser()->get_Document();
  EXPECT_EQ(BodyText(*a_again), "");
  ASSERT_EQ(cycle->Notes().size(), 1u);
  EXPECT_EQ(cycle->Notes()[0].path, env.Path("pages/cycle_b.html"));
}

TEST(EmbeddedPageTest, FramesThatAreNotLocalFilesAreLeftEmpty) {
  TestEnvironment env;
  CopyPages(env, {"refused_frames.html"});
  auto page = LoadCopied(env, "refused_frames.html");
  ASSERT_NE(page, nullptr);
  const auto frames = Embedded(*page->TopDocument());
  ASSERT_EQ(frames.size(), 7u);
  // A refused frame, like a cut-off one, answers with an empty document, so the number of frames
  // found does not depend on what could be loaded.
  for (const auto& frame : frames) EXPECT_EQ(BodyText(*frame->QueryBrowser()->get_Document()), "");
  EXPECT_TRUE(NoteSays(*page, "\"http://example.org/page.html\" is not a local file"));
  EXPECT_TRUE(NoteSays(*page, "\"javascript:alert(1)\" is not a local file"));
  // This part names no address, so it can match any frame refused for this reason. It pins down
  // how the message ends: the reader is told what became of the frame.
  EXPECT_TRUE(NoteSays(*page, "is not a local file; it is left empty"));
  EXPECT_TRUE(NoteSays(*page, "\"file:///dev/zero\" names a device or system file"));
  EXPECT_TRUE(NoteSays(*page, "\"missing.html\": cannot read"));
  EXPECT_EQ(page->Notes().size(), 5u);  // about:blank and a frame without source are plain empty
}

TEST(EmbeddedPageTest, FramesNestToTheLimitAndResolveRelativeToTheirOwnFolder) {
  TestEnvironment env;
  // level0.html -> a/level1.html -> a/b/level2.html -> ... each one folder deeper.
  const int levels = 6;
  std::string folder = "deep";
  for (int i = 0; i < levels; ++i) {
    // The link is the same "d/levelN.html" form at each level. It works only when resolved against
    // the folder of the page that holds it: level2 lies in deep/d/d, while resolving from the top
    // page would look in deep/d.
    const std::string next =
        i + 1 < levels ? "<iframe src='d/level" + std::to_string(i + 1) + ".html'></iframe>" : "";
    env.WriteFile(folder + "/level" + std::to_string(i) + ".html",
                  "<body>level" + std::to_string(i) + next);
    folder += "/d";
  }
  EmbeddedPageOptions options = QuietOptions();
  // The top page counts as depth 0. With a limit of 4, level1 to level4 are loaded and the frame
  // for level5 is not.
  options.max_frame_depth = 4;
  std::string error;
  auto page = CEmbeddedPage::Load(env.Path("deep/level0.html"), options, &error);
  ASSERT_NE(page, nullptr) << error;
  std::shared_ptr<IHostDocument> document = page->TopDocument();
  for (int i = 0; i <= 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(BodyText(*document), "level" + std::to_string(i));
    // In the last round, with i at 4, this steps into the frame that went over the limit. The
    // document looked at after the loop is that empty one.
    document = Embedded(*document).at(0)->QueryBrowser()->get_Document();
  }
  EXPECT_EQ(BodyText(*document), "");
  EXPECT_TRUE(NoteSays(*page, "nested deeper than 4 frames"));
}

TEST(EmbeddedPageTest, SrcdocIsItsOwnDocumentAndCorrectionsGoBackIntoTheAttribute) {
  TestEnvironment env;
  CopyPages(env, {"srcdoc.html"});
  // The bytes are kept before loading, because the saved file is compared with them as a whole. A
  // change anywhere outside the two corrections would show.
  const std::string original = ReadFile(env.Path("pages/srcdoc.html"));
  auto page = LoadCopied(env, "srcdoc.html");
  ASSERT_NE(page, nullptr);
  auto inner = Embedded(*page->TopDocument()).at(0)->QueryBrowser()->get_Document();
  // The text has been through two readings: the outer page decodes the attribute value, and the
  // result is then parsed as HTML of its own.
  EXPECT_EQ(BodyText(*inner), "Caf\xC3\xA9 & teh");
  auto area = FindById(*inner, "x");
  EXPECT_EQ(S(RangeOver(*inner, *area)->get_text()), "a & teh");
  auto paragraph = inner->get_body()->get_children()->item(0);
  EXPECT_EQ(S(*paragraph->getAttribute(u"title", 0)->AsString()), "t");

  auto body = inner->get_body()->QueryBodyElement()->createTextRange();
  ASSERT_TRUE(body->findText(u"teh", 0, kFindWholeWord | kFindMatchCase));
  ASSERT_TRUE(body->put_text(u"the"));
  // The replacement is escaped twice on its way back. As text area content, "q" <&> becomes "q"
  // &lt;&amp;>; inside the double-quoted attribute the quotes then become &quot; and each &
  // becomes &amp;, giving &quot;q&quot; &amp;lt;&amp;amp;>. With one step left out, the reloaded
  // text would differ.
  ASSERT_TRUE(Correct(*inner, "x", "teh", "\"q\" <&>"));
  const SaveReport report = page->Save();
  ASSERT_TRUE(report.ok());
  // The inner document has no file of its own. Its two corrections count as a change to the page
  // that holds the attribute, so one file is written.
  ASSERT_EQ(report.written.size(), 1u);
  std::string expected = Replaced(original, "&amp; teh</p>", "&amp; the</p>");
  expected =
      Replaced(expected, "a &amp;amp; teh<", "a &amp;amp; &quot;q&quot; &amp;lt;&amp;amp;><");
  EXPECT_EQ(ReadFile(env.Path("pages/srcdoc.html")), expected);

  // Loading the result again checks the escaping from the other side: both readings must bring
  // back exactly the text that was put in.
  auto again = LoadCopied(env, "srcdoc.html");
  auto reread = Embedded(*again->TopDocument()).at(0)->QueryBrowser()->get_Document();
  EXPECT_EQ(BodyText(*reread), "Caf\xC3\xA9 & the");
  EXPECT_EQ(S(RangeOver(*reread, *FindById(*reread, "x"))->get_text()), "a & \"q\" <&>");
}

TEST(EmbeddedPageTest, EditingControlsHaveTheirOwnDocumentsInDesignMode) {
  TestEnvironment env;
  const std::string folder = CopyPages(env, {"edit_control.html", "two_iframes_fields.html"});
  const std::string original = ReadFile(folder + "/edit_control.html");
  auto page = LoadCopied(env, "edit_control.html");
  ASSERT_NE(page, nullptr);
  const auto objects = Embedded(*page->TopDocument());
  ASSERT_EQ(objects.size(), 3u);
  // Editing controls are reached through the object element and its object, not through a browser
  // as frames are. Code that looks for edited documents has to try both ways.
  for (const auto& o : objects) ASSERT_NE(o->QueryObjectElement(), nullptr);
  EXPECT_EQ(objects[0]->QueryBrowser(), nullptr);
  auto inline_control = objects[0]->QueryObjectElement()->get_object()->QueryEditControl();
  auto file_control = objects[1]->QueryObjectElement()->get_object()->QueryEditControl();
  ASSERT_TRUE(inline_control && file_control);
  // An object element need not hold anything. Null here is a normal answer, and the element stays
  // empty until AttachEditControl gives it a document further down.
  EXPECT_EQ(objects[2]->QueryObjectElement()->get_object(), nullptr);
  auto edited = inline_control->get_DOM();
  EXPECT_EQ(S(edited->get_designMode()), "on");
  EXPECT_EQ(BodyText(*edited), "Inline teh");
  auto from_file = file_control->get_DOM();
  EXPECT_EQ(S(RangeOver(*from_file, *FindById(*from_file, "area"))->get_text()), "frame teh text");

  auto range = edited->get_body()->QueryBodyElement()->createTextRange();
  // The inline document stands in the page as escaped markup, where the word is followed by
  // "&lt;". The correction has to land in that escaped source with everything around it left
  // alone.
  ASSERT_TRUE(range->findText(u"teh", 0, kFindMatchCase));
  ASSERT_TRUE(range->put_text(u"the"));
  ASSERT_TRUE(page->Save().ok());
  EXPECT_EQ(ReadFile(folder + "/edit_control.html"),
            Replaced(original, "Inline teh&lt;", "Inline the&lt;"));

  // The test API: any object element can be given an edited document.
  auto plain = objects[2]->QueryObjectElement();
  ASSERT_TRUE(page->AttachEditControl(*plain, "<body>Given <b>text</b>"));
  auto given = plain->get_object()->QueryEditControl()->get_DOM();
  EXPECT_EQ(BodyText(*given), "Given text");
  EXPECT_EQ(S(given->get_designMode()), "on");
}

TEST(EmbeddedPageTest, DesignModeFollowsTheMetaConventionAndTheTestApi) {
  TestEnvironment env;
  // Neither the name nor the value of the meta element depends on case: "DesignMode" with "ON"
  // works like "designmode" with "on". The answer is given in lower case.
  auto on = LoadPage(env, "on.html", "<meta name=DesignMode content=ON><body>x");
  auto off = LoadPage(env, "off.html", "<meta name=designmode content=off><body>x");
  EXPECT_EQ(S(on->TopDocument()->get_designMode()), "on");
  EXPECT_EQ(S(off->TopDocument()->get_designMode()), "off");
  EXPECT_TRUE(off->SetDesignMode(*off->TopDocument(), true));
  EXPECT_EQ(S(off->TopDocument()->get_designMode()), "on");
  // A page changes design mode only for documents it owns. Passing another page's document gives
  // false.
  EXPECT_FALSE(off->SetDesignMode(*on->TopDocument(), true));  // not its document
}

// ---------------------------------------------------------------------------------------------
// Elements, attributes and styles

TEST(EmbeddedPageTest, AttributesAnswerAsTheWalkReadsThem) {
  TestEnvironment env;
  auto page = LoadPage(
      env, "attributes.html",
      "<body>"
      "<div id=a Scrivla_ignored></div><div id=b scrivla_IGNORED=\"false\"></div><div id=c></div>"
      "<textarea id=d disabled></textarea><textarea id=e></textarea><input id=f disabled=\"false\">"
      "<div id=g contenteditable></div><div id=h contenteditable=TRUE></div>"
      "<div id=i contenteditable=false></div><div id=j contenteditable=bogus></div>"
      "<div id=k contenteditable=plaintext-only></div><p id=l data-x='&lt;&amp;'></p>");
  struct Row {
    const char* id;
    const char16_t* name;
    CHostVariant expected;
  };
  // "Scrivla_ignored" tells a present but empty attribute ("") from a missing one (Null).
  // "Disabled" is a yes or no by presence alone, so disabled="false" is still true and an element
  // without it gives false, not Null. "ContentEditable" gives a normalized word: empty means
  // "true", while a missing or unknown value means "inherit". Other values come with their
  // references decoded.
  const Row rows[] = {
      {"a", u"Scrivla_ignored", CHostVariant::String(u"")},
      {"b", u"Scrivla_ignored", CHostVariant::String(u"false")},
      {"c", u"Scrivla_ignored", CHostVariant::Null()},
      {"d", u"Disabled", CHostVariant::Bool(true)},
      {"e", u"Disabled", CHostVariant::Bool(false)},
      {"f", u"Disabled", CHostVariant::Bool(true)},
      {"c", u"Disabled", CHostVariant::Bool(false)},
      {"g", u"ContentEditable", CHostVariant::String(u"true")},
      {"h", u"ContentEditable", CHostVariant::String(u"true")},
      {"i", u"ContentEditable", CHostVariant::String(u"false")},
      {"j", u"ContentEditable", CHostVariant::String(u"inherit")},
      {"k", u"ContentEditable", CHostVariant::String(u"plaintext-only")},
      {"c", u"ContentEditable", CHostVariant::String(u"inherit")},
      {"l", u"DATA-X", CHostVariant::String(u"<&")},
  };
  auto doc = page->TopDocument();
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.id) + " " + S(std::u16string(row.name)));
    auto element = FindById(*doc, row.id);
    ASSERT_NE(element, nullptr);
    // The names asked for differ in case from the markup in several rows, such as "DATA-X" for
    // data-x. The lookup must not depend on it.
    EXPECT_EQ(element->getAttribute(row.name, 0), row.expected);
  }
  // The comparison above goes through the variant's own equality. This line looks at the 16-bit
  // value itself, which must be the host's constant for true.
  EXPECT_EQ(FindById(*doc, "d")->getAttribute(u"Disabled", 0)->Bool16(), document::kHostTrue);
}

TEST(EmbeddedPageTest, InlineStylesAndInputTypes) {
  TestEnvironment env;
  auto page = LoadPage(env, "styles.html",
                       "<body>"
                       "<div id=a style=\"display: NONE !important; visibility:hidden\"></div>"
                       "<div id=b style='display:none; display:block'></div>"
                       "<div id=c></div><div id=d style='/* display:none */ color: red'></div>"
                       "<div id=e style='visibility : Visible;'></div>"
                       "<input id=f><input id=g type=PASSWORD><input id=h type=Hidden>"
                       "<input id=i type=bogus><input id=j type=search>");
  struct StyleRow {
    const char* id;
    const char* display;
    const char* visibility;
  };
  // Values come in lower case and without "!important" (a). The later of two declarations wins
  // (b), a declaration inside a CSS comment does not count (d), and space around the colon is
  // allowed (e). A property that is not set inline gives an empty string.
  const StyleRow styles[] = {{"a", "none", "hidden"},
                             {"b", "block", ""},
                             {"c", "", ""},
                             {"d", "", ""},
                             {"e", "", "visible"}};
  auto doc = page->TopDocument();
  for (const StyleRow& row : styles) {
    SCOPED_TRACE(row.id);
    auto style = FindById(*doc, row.id)->get_style();
    EXPECT_EQ(S(style->get_display()), row.display);
    EXPECT_EQ(S(style->get_visibility()), row.visibility);
  }
  // A missing type and an unknown one both answer "text". Known types are given in lower case
  // however they were written.
  const std::pair<const char*, const char*> types[] = {
      {"f", "text"}, {"g", "password"}, {"h", "hidden"}, {"i", "text"}, {"j", "search"}};
  for (const auto& [id, type] : types) {
    SCOPED_TRACE(id);
    EXPECT_EQ(S(FindById(*doc, id)->QueryInputElement()->get_type()), type);
  }
}

TEST(EmbeddedPageTest, ChildrenAreElementsInDocumentOrderAndKindsAnswerTheirInterfaces) {
  TestEnvironment env;
  auto page =
      LoadPage(env, "kinds.html",
               "<body><p id=p>text<B>b</B><!-- c --> more <i>i</i></p>"
               "<div id=d><textarea id=t></textarea><input id=n><object id=o></object></div>");
  auto doc = page->TopDocument();
  auto body = doc->get_body();
  ASSERT_NE(body->QueryBodyElement(), nullptr);
  // The body is the text edit owner of the elements inside it and has no owner above itself. Code
  // that climbs by get_parentTextEdit stops here.
  EXPECT_EQ(body->get_parentTextEdit(), nullptr);
  auto children = FindById(*doc, "p")->get_children();
  // Only elements count as children. The paragraph also holds two pieces of text and a comment,
  // and these take up no index.
  ASSERT_EQ(children->get_length(), 2);
  EXPECT_EQ(S(children->item(0)->get_tagName()), "B");
  EXPECT_EQ(S(children->item(1)->get_tagName()), "I");
  // An index past the end or below zero gives null, not an error, so a caller may step until null.
  EXPECT_EQ(children->item(2), nullptr);
  EXPECT_EQ(children->item(-1), nullptr);

  auto division = FindById(*doc, "d");
  ASSERT_NE(division->QueryDivElement(), nullptr);
  // Asking an element for an interface of another kind gives null. This is how a caller finds out
  // what it has, without comparing tag names.
  EXPECT_EQ(division->QueryTextAreaElement(), nullptr);
  auto kids = division->get_children();
  ASSERT_EQ(kids->get_length(), 3);
  EXPECT_NE(kids->item(0)->QueryTextAreaElement(), nullptr);
  EXPECT_NE(kids->item(1)->QueryInputElement(), nullptr);
  EXPECT_NE(kids->item(2)->QueryObjectElement(), nullptr);
  EXPECT_EQ(kids->item(1)->QueryDivElement(), nullptr);
  // The same element gives the same object; its text edit owner is the body.
  EXPECT_EQ(kids->item(0), FindById(*doc, "t"));
  EXPECT_EQ(kids->item(0)->get_parentTextEdit(), body);
  // The owner is the body for an element deeper down too, not the paragraph it stands in.
  EXPECT_EQ(FindById(*doc, "p")->get_children()->item(0)->get_parentTextEdit(), body);
  EXPECT_EQ(kids->item(0)->get_document(), doc);
}

TEST(EmbeddedPageTest, EventsAreRecordedAndElementsFoundByName) {
  TestEnvironment env;
  auto page =
      LoadPage(env, "button.html",
               "<body><input type=button id=b1 name=btnSpell onclick='alert(1)'><p name=btnSpell>");
  auto named = page->TopDocument()->getElementsByName(u"btnSpell");
  ASSERT_TRUE(named.has_value());
  // The name is matched on any element, not just on form fields: the paragraph is found along with
  // the button. The button comes first, as in the page.
  ASSERT_EQ(named->size(), 2u);
  // Unlike attribute names, the value of a name is compared with its case. A name nobody has gives
  // an empty list.
  EXPECT_TRUE(page->TopDocument()->getElementsByName(u"btnspell")->empty());
  EXPECT_TRUE((*named)[0]->fireEvent(u"onclick"));
  ASSERT_EQ(page->FiredEvents().size(), 1u);
  EXPECT_EQ(page->FiredEvents()[0].id, "b1");
  EXPECT_EQ(page->FiredEvents()[0].event, "onclick");
}

// ---------------------------------------------------------------------------------------------
// Selections and windows

TEST(EmbeddedPageTest, TheUsersSelectionComesFromThePageOrFromARange) {
  // One page for each way a selection can be marked, with what the selection's type, text and
  // enclosing element should then be.
  struct Row {
    const char* name;
    const char* body;
    const char* type;
    const char* text;
    const char* parent;
  };
  // The mark holds a start and a length in characters: '4 3' in "one two three" skips "one " and
  // covers "two". A single number sets an insertion point, and no value at all selects the whole
  // element. Without a mark, or with one that cannot be read, the selection is an insertion point
  // at the start of the text, inside the paragraph.
  const Row rows[] = {
      {"in a text area", "<textarea data-scrivla-selection='4 3'>one two three</textarea>", "Text",
       "two", "TEXTAREA"},
      {"a whole element", "<p>a <span data-scrivla-selection>picked words</span> b</p>", "Text",
       "picked words", "SPAN"},
      {"an insertion point", "<input value=abc data-scrivla-selection=2>", "None", "", "INPUT"},
      {"none: an insertion point at the start", "<p>nothing</p>", "None", "", "P"},
      {"a mark that is not start and length", "<p data-scrivla-selection='x'>a</p>", "None", "",
       "P"},
  };
  TestEnvironment env;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto page = LoadPage(env, "selection.html", std::string("<body>") + row.body);
    auto selection = page->TopDocument()->get_selection();
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(S(selection->get_type()), row.type);
    auto range = selection->createRange();
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(S(range->get_text()), row.text);
    EXPECT_EQ(S(range->parentElement()->get_tagName()), row.parent);
    // Emptying the selection turns it into an insertion point. It does not remove it, so the type
    // can still be asked for and is "None".
    EXPECT_TRUE(selection->empty());
    EXPECT_EQ(S(selection->get_type()), "None");
  }
  auto page =
      LoadPage(env, "select.html", "<body><p id=p>one two</p><iframe srcdoc='<p>x'></iframe>");
  auto doc = page->TopDocument();
  auto range = RangeOver(*doc, *FindById(*doc, "p"));
  // Moving collapses the range to its start first. From "one two" it goes four characters on, to
  // just before "two", and moveEnd then stretches it over those three letters.
  range->move(kUnitCharacter, 4);
  range->moveEnd(kUnitCharacter, 3);
  ASSERT_TRUE(range->select());
  // The selection is asked for again after each change, so the test sees the document's state and
  // not that of an object fetched earlier.
  EXPECT_EQ(S(doc->get_selection()->get_type()), "Text");
  EXPECT_EQ(S(doc->get_selection()->createRange()->get_text()), "two");
  // Each document has its own selection.
  auto frame = Embedded(*doc).at(0)->QueryBrowser()->get_Document();
  EXPECT_EQ(S(frame->get_selection()->get_type()), "None");
  // A move by zero goes nowhere but still collapses the range. Selecting it replaces the selected
  // word with an insertion point.
  range->move(kUnitCharacter, 0);
  ASSERT_TRUE(range->select());
  EXPECT_EQ(S(doc->get_selection()->get_type()), "None");
  // The last two arguments are a start and a length within the element, so 0 and 3 cover "one".
  ASSERT_TRUE(page->SelectText(*FindById(*doc, "p"), 0, 3));
  EXPECT_EQ(S(doc->get_selection()->createRange()->get_text()), "one");
  // Three numbers are refused like a word is. The page still loads and the problem appears only as
  // a note.
  EXPECT_TRUE(NoteSays(*LoadPage(env, "bad.html", "<p data-scrivla-selection='1 2 3'>abc</p>"),
                       "is not \"start length\""));
}

TEST(EmbeddedPageTest, OpeningAWindowIsRecordedAndHandedToTheShell) {
  TestEnvironment env;  // the shell's open records, starts nothing
  EmbeddedPageOptions options;
  options.open_windows_with_shell = true;
  auto page = LoadPage(env, "open.html", "<body>x", options);
  // The shell's list belongs to the process and not to a page, so requests from earlier tests
  // could still be in it. It is emptied before each part that looks at it.
  platform::ClearShellOpenRequests();
  auto window = page->TopWindow();
  const char16_t* features =
      u"resizable=yes,scrollbars=yes,location=no,menubar=no,status=no,titlebar=no";
  auto opened = window->open(u"https://dict.example.org/?q=teh%20cat", u"_blank", features, false);
  ASSERT_NE(opened, nullptr);
  EXPECT_NE(opened->get_document()->get_body(), nullptr);
  EXPECT_EQ(opened->QueryTopLevelBrowser(), nullptr);  // a window of its own
  // An address that is not a web address still gets a window object and a record. Only the step of
  // handing it to the shell is left out, and a note tells why.
  auto not_web = window->open(u"teh", u"_blank", features, false);
  ASSERT_NE(not_web, nullptr);
  ASSERT_EQ(page->OpenedWindows().size(), 2u);
  EXPECT_EQ(page->OpenedWindows()[0].url, "https://dict.example.org/?q=teh%20cat");
  EXPECT_EQ(page->OpenedWindows()[0].name, "_blank");
  EXPECT_EQ(page->OpenedWindows()[0].features, S(std::u16string(features)));
  EXPECT_TRUE(page->OpenedWindows()[0].handed_to_shell);
  EXPECT_FALSE(page->OpenedWindows()[1].handed_to_shell);
  // Two windows were opened but the list holds one entry, so the refused address never reached the
  // shell.
  EXPECT_EQ(platform::ShellOpenRequests(),
            std::vector<std::string>{"https://dict.example.org/?q=teh%20cat"});
  EXPECT_TRUE(NoteSays(*page, "\"teh\" was asked for; it is not a web address"));

  // With the default options of LoadPage the page still records the window, but even a proper web
  // address is not passed on.
  auto quiet = LoadPage(env, "quiet.html", "<body>x");
  platform::ClearShellOpenRequests();
  quiet->TopWindow()->open(u"https://example.org/", u"_blank", features, false);
  EXPECT_EQ(quiet->OpenedWindows().size(), 1u);
  EXPECT_TRUE(platform::ShellOpenRequests().empty());
}

// ---------------------------------------------------------------------------------------------
// Writing back

TEST(EmbeddedPageTest, WriteBackChangesOnlyTheCorrectedText) {
  TestEnvironment env;
  // The page is deliberately uneven: mixed case, CR LF line ends, spare spaces, an entity, a stray
  // \xFF byte, and "teh" also in the title, a comment and an untouched paragraph. Writing the page
  // out anew from its elements would lose some of this, so Save has to patch the original bytes.
  const std::string original =
      "<!DOCTYPE html>\r\n<HTML><Head><title>teh</title></Head>\r\n"
      "<BODY class=x>\r\n"
      "<!-- teh comment -->\r\n"
      "<DIV id=d contentEditable=\"true\"  >Caf&eacute; teh \xFF <b>bold</b>   "
      "teh&nbsp;end</DIV>\r\n"
      "<textarea id=t rows=3>\r\nline one teh\r\nteh &lt;x&gt;\r\n</textarea>\r\n"
      "<input id=i value='teh &amp; more' type=text>\r\n"
      "<p>untouched teh</p></BODY></HTML>\r\n";
  auto page = LoadPage(env, "write.html", original);
  auto doc = page->TopDocument();
  // The text differs from the source: the three spaces become one, the stray byte reads as U+FFFD
  // and &nbsp; as U+00A0. Positions in the text must therefore be mapped back to bytes. The
  // literal is split before "end" because the "e" would otherwise be read as part of the hex
  // escape.
  ASSERT_EQ(S(RangeOver(*doc, *FindById(*doc, "d"))->get_text()),
            "Caf\xC3\xA9 teh \xEF\xBF\xBD bold teh\xC2\xA0"
            "end");
  // The line break right after the start tag is not part of a text area's value, so the text
  // starts with "line one". The later breaks are.
  ASSERT_EQ(S(RangeOver(*doc, *FindById(*doc, "t"))->get_text()), "line one teh\r\nteh <x>\r\n");
  EXPECT_TRUE(page->ChangedFiles().empty());

  ASSERT_TRUE(Correct(*doc, "d", "teh", "the"));
  // The first "teh" of the element is corrected by now, so the same search finds the second one,
  // which stands behind the bold text.
  ASSERT_TRUE(Correct(*doc, "d", "teh", "tea"));
  ASSERT_TRUE(Correct(*doc, "t", "teh", "the"));
  ASSERT_TRUE(Correct(*doc, "t", "teh", "ten"));
  ASSERT_TRUE(Correct(*doc, "i", "teh", "the"));
  // Five corrections in three elements are still one changed file, and it is known before anything
  // is written.
  ASSERT_EQ(page->ChangedFiles(), std::vector<std::string>{env.Path("write.html")});
  const SaveReport report = page->Save();
  ASSERT_TRUE(report.ok()) << report.errors.front();
  EXPECT_EQ(report.written, std::vector<std::string>{env.Path("write.html")});

  std::string expected = Replaced(original, "Caf&eacute; teh \xFF", "Caf&eacute; the \xFF");
  // The three spaces are still there although the text showed one. Only the bytes of the word
  // itself were exchanged.
  expected = Replaced(expected, "   teh&nbsp;", "   tea&nbsp;");
  expected = Replaced(expected, "line one teh\r\nteh &lt;", "line one the\r\nten &lt;");
  expected = Replaced(expected, "value='teh &amp;", "value='the &amp;");
  EXPECT_EQ(ReadFile(env.Path("write.html")), expected);
  // Saved once, the page has nothing more to write.
  EXPECT_TRUE(page->Save().written.empty());
  EXPECT_TRUE(page->ChangedFiles().empty());
}

TEST(EmbeddedPageTest, DeclarativeOpenShadowRootsAreWalkedWhereTheyStand) {
  TestEnvironment env;
  const std::string original =
      "<!DOCTYPE html><html><body><p>before</p>"
      "<x-box id=host><template shadowrootmode=\"open\">"
      "<input id=i value=\"two wrods\"><div id=d contenteditable=true>three "
      "thigns</div><slot></slot>"
      "</template><textarea id=t>four frogz</textarea></x-box>"
      "<x-box><template shadowrootmode=closed><input id=closed value=\"hidn\"></template></x-box>"
      "<template><input id=inert value=\"inrt\"></template>"
      "<x-box><template shadowrootmode=open><p>first root</p></template>"
      "<template shadowrootmode=open><input id=second value=\"secnd\"></template></x-box>"
      "</body></html>";
  auto page = LoadPage(env, "shadow.html", original);
  auto doc = page->TopDocument();
  // The open root's fields and text are there; closed roots, inert templates and a second root
  // of the same host are not.
  EXPECT_EQ(BodyText(*doc), "before\r\nthree thigns\r\nfirst root");
  EXPECT_EQ(FindById(*doc, "closed"), nullptr);
  EXPECT_EQ(FindById(*doc, "inert"), nullptr);
  EXPECT_EQ(FindById(*doc, "second"), nullptr);
  ASSERT_NE(FindById(*doc, "t"), nullptr);
  // One correction each for a field in the shadow root, editable text in it, and a text area that
  // is the host's own child. All three must find their way back to the right bytes.
  ASSERT_TRUE(Correct(*doc, "i", "wrods", "words"));
  ASSERT_TRUE(Correct(*doc, "d", "thigns", "things"));
  ASSERT_TRUE(Correct(*doc, "t", "frogz", "frogs"));
  // The root's elements come before the host's own children, as a slot at its end shows them.
  auto host = FindById(*doc, "host");
  ASSERT_NE(host, nullptr);
  // The root appears as a child of its host under the template's own tag, so a walk over children
  // enters it without knowing about shadow roots.
  auto root = host->get_children()->item(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(S(root->get_tagName()), "TEMPLATE");
  EXPECT_EQ(S(host->get_children()->item(1)->get_tagName()), "TEXTAREA");
  ASSERT_TRUE(page->Save().ok());
  std::string expected = Replaced(original, "two wrods", "two words");
  expected = Replaced(expected, "three thigns", "three things");
  expected = Replaced(expected, "four frogz", "four frogs");
  EXPECT_EQ(ReadFile(env.Path("shadow.html")), expected);
}

TEST(EmbeddedPageTest, NothingIsWrittenWithoutAChange) {
  TestEnvironment env;
  CopyPages(env, {"two_iframes.html", "two_iframes_fields.html", "frames/two_iframes_design.html"});
  auto page = LoadCopied(env, "two_iframes.html");
  ASSERT_NE(page, nullptr);
  auto top = page->TopDocument();
  // A replacement by the same text changes no byte.
  ASSERT_TRUE(Correct(*top, "top", "top", "top"));
  EXPECT_TRUE(page->ChangedFiles().empty());
  EXPECT_TRUE(page->Save().written.empty());
  // A change in one frame writes that frame's file alone; the other copy of the same file
  // changes a different word, and both corrections arrive.
  auto fields = Embedded(*top)[0]->QueryBrowser()->get_Document();
  auto design = Embedded(*top)[1]->QueryBrowser()->get_Document();
  // This is the fields page framed inside the design page, so it has the same file as the first
  // frame but is a document of its own.
  auto copy = Embedded(*design)[0]->QueryBrowser()->get_Document();
  ASSERT_TRUE(Correct(*fields, "area", "teh", "the"));
  ASSERT_TRUE(Correct(*copy, "area", "frame", "Frame"));
  const SaveReport report = page->Save();
  ASSERT_TRUE(report.ok());
  // Two documents changed but the path is listed once. Both edits were put into the same original
  // bytes before writing; saving one copy after the other would have lost the first correction.
  EXPECT_EQ(report.written, std::vector<std::string>{env.Path("pages/two_iframes_fields.html")});
  EXPECT_NE(ReadFile(env.Path("pages/two_iframes_fields.html")).find(">Frame the text<"),
            std::string::npos);
}

TEST(EmbeddedPageTest, TwoCopiesOfAFileChangingTheSamePlaceKeepTheFirst) {
  TestEnvironment env;
  env.WriteFile("twice/frame.html", "<textarea id=t>one teh</textarea>");
  auto page = LoadPage(env, "twice/top.html",
                       "<iframe src=frame.html></iframe><iframe src=frame.html></iframe>");
  const auto frames = Embedded(*page->TopDocument());
  ASSERT_EQ(frames.size(), 2u);
  // Both edits replace the same three bytes with different words, so they cannot be merged. The
  // first frame's "the" stays, and the second copy's "ten" is dropped.
  ASSERT_TRUE(Correct(*frames[0]->QueryBrowser()->get_Document(), "t", "teh", "the"));
  ASSERT_TRUE(Correct(*frames[1]->QueryBrowser()->get_Document(), "t", "teh", "ten"));
  // Such a conflict does not count as an error: the save succeeds and the dropped edit is told in
  // a note.
  ASSERT_TRUE(page->Save().ok());
  EXPECT_EQ(ReadFile(env.Path("twice/frame.html")), "<textarea id=t>one the</textarea>");
  EXPECT_TRUE(NoteSays(*page, "a second copy of this page was changed where the first was"));
}

TEST(EmbeddedPageTest, AFileChangedSinceLoadingIsNotOverwritten) {
  TestEnvironment env;
  auto page = LoadPage(env, "race.html", "<textarea id=t>teh</textarea>");
  ASSERT_TRUE(Correct(*page->TopDocument(), "t", "teh", "the"));
  // This plays another program that writes the file between loading and saving. The edit's
  // positions refer to the bytes that were loaded and would mean nothing in the new contents.
  env.WriteFile("race.html", "<p>someone else's</p>");
  const SaveReport report = page->Save();
  // The save reports an error that names the file and leaves the other program's text in place.
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_NE(report.errors[0].find(env.Path("race.html")), std::string::npos);
  EXPECT_EQ(ReadFile(env.Path("race.html")), "<p>someone else's</p>");
}

TEST(EmbeddedPageTest, EncodingsAndReferencesRoundTrip) {
  struct Row {
    const char* name;
    std::string file;
    const char* word;
    const char* replacement;  // UTF-8
    std::string expected;
  };
  // Writes each 16-bit unit as two bytes, with the byte-order mark in front if asked: U+00E9
  // becomes 00 E9 big-endian and E9 00 little-endian. Characters beyond U+FFFF are two units
  // already and need no special care. The braces build strings of exactly two bytes, so zero bytes
  // are kept.
  auto utf16 = [](const std::u16string& text, bool big, bool bom) {
    std::string out;
    if (bom) out += big ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
      const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
      out += big ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
  };
  const std::string meta = "<meta charset=windows-1252>";
  // New text is written in the encoding of the file. In windows-1252 U+00E8 is the byte E8 and the
  // euro sign is 80, while U+65E5 has no byte there and becomes the reference &#26085; (65E5 in
  // decimal). A byte-order mark stays. A new "&" is written as &amp;, but references already in
  // the page keep their spelling.
  const Row rows[] = {
      {"windows-1252 keeps its bytes", meta + "<textarea id=t>caf\xE9 teh \x80</textarea>", "teh",
       "cr\xC3\xA8me", meta + "<textarea id=t>caf\xE9 cr\xE8me \x80</textarea>"},
      {"windows-1252 writes what it cannot hold as references",
       meta + "<textarea id=t>teh</textarea>", "teh", "\xE6\x97\xA5\xE2\x82\xAC",
       meta + "<textarea id=t>&#26085;\x80</textarea>"},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF<textarea id=t>\xC3\xA9 teh</textarea>", "teh",
       "\xF0\x9F\x98\x80", "\xEF\xBB\xBF<textarea id=t>\xC3\xA9 \xF0\x9F\x98\x80</textarea>"},
      {"UTF-16 little-endian", utf16(u"<textarea id=t>\u00e9 teh</textarea>", false, true), "teh",
       "th\xC3\xA9", utf16(u"<textarea id=t>\u00e9 th\u00e9</textarea>", false, true)},
      {"UTF-16 big-endian", utf16(u"<p id=t>teh \U0001F600</p>", true, true), "teh", "the",
       utf16(u"<p id=t>the \U0001F600</p>", true, true)},
      {"references stay as written", "<p id=t>&eacute;t&#233; teh &#x26;</p>", "teh", "a&b",
       "<p id=t>&eacute;t&#233; a&amp;b &#x26;</p>"},
      {"a lone surrogate is written as U+FFFD", "<p id=t>teh</p>", "teh", "",
       "<p id=t>\xEF\xBF\xBD</p>"},
  };
  TestEnvironment env;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto page = LoadPage(env, "encoding.html", row.file);
    ASSERT_NE(page, nullptr);
    auto doc = page->TopDocument();
    auto range = RangeOver(*doc, *FindById(*doc, "t"));
    ASSERT_TRUE(range->findText(U(row.word), 0, kFindWholeWord | kFindMatchCase));
    std::u16string replacement = U(row.replacement);
    // A lone surrogate cannot be written as UTF-8 in the table, so an empty replacement stands for
    // it. It has no valid encoding in the file either, which is why U+FFFD (EF BF BD) is expected.
    if (replacement.empty()) replacement = std::u16string(1, u'\xD800');
    ASSERT_TRUE(range->put_text(replacement));
    ASSERT_TRUE(page->Save().ok());
    EXPECT_EQ(ReadFile(env.Path("encoding.html")), row.expected);
  }
}

TEST(EmbeddedPageTest, InputValuesAreQuotedAsTheirAttributeNeeds) {
  struct Row {
    const char* name;
    const char* input;
    const char* replacement;  // of the whole value
    const char* written;
  };
  // What must be escaped depends on how the value was quoted: only the quote in use, or, without
  // quotes, a space (&#32;) and "=" (&#61;). An unquoted value cannot be empty, so it gets quotes
  // when emptied. A missing attribute is put right after the tag name, where it cannot run into an
  // unquoted last value such as type=text/.
  const Row rows[] = {
      {"double quotes", "<input id=i value=\"teh\">", "say \"hi\" & go",
       "<input id=i value=\"say &quot;hi&quot; &amp; go\">"},
      {"single quotes", "<input id=i value='teh'>", "it's", "<input id=i value='it&#39;s'>"},
      {"unquoted", "<input id=i value=teh name=n>", "a b=c",
       "<input id=i value=a&#32;b&#61;c name=n>"},
      {"unquoted, emptied", "<input id=i value=teh name=n>", "", "<input id=i value=\"\" name=n>"},
      {"no value attribute", "<input id=i type=text/>", "new",
       "<input value=\"new\" id=i type=text/>"},
      {"a value without text", "<input id=i value>", "x", "<input id=i value=\"x\">"},
      {"an empty value after =", "<input id=i value=>", "x", "<input id=i value=\"x\">"},
      {"line breaks are dropped", "<input id=i value=teh>", "a\r\nb", "<input id=i value=ab>"},
  };
  TestEnvironment env;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto page = LoadPage(env, "input.html", row.input);
    auto doc = page->TopDocument();
    auto input = FindById(*doc, "i");
    ASSERT_NE(input, nullptr);
    // The range over an input covers its whole value, so the replacement takes the place of all of
    // it. It works for an empty or missing value too.
    ASSERT_TRUE(RangeOver(*doc, *input)->put_text(U(row.replacement)));
    ASSERT_TRUE(page->Save().ok());
    EXPECT_EQ(ReadFile(env.Path("input.html")), row.written);
    // An input holds a single line. CR and LF are left out of the new value, so "a\r\nb" is
    // expected back as "ab".
    std::string expected = row.replacement;
    expected.erase(std::remove(expected.begin(), expected.end(), '\r'), expected.end());
    expected.erase(std::remove(expected.begin(), expected.end(), '\n'), expected.end());
    // Read back, the attribute holds the new value.
    auto again = CEmbeddedPage::Load(env.Path("input.html"), QuietOptions(), nullptr);
    ASSERT_NE(again, nullptr);
    // The files hold nothing but the input. The parser supplies the body, and the input is its
    // first child.
    auto value =
        again->TopDocument()->get_body()->get_children()->item(0)->getAttribute(u"value", 0);
    ASSERT_TRUE(value && value->AsString());
    EXPECT_EQ(S(*value->AsString()), expected);
  }
}

TEST(EmbeddedPageTest, TextAreaContentKeepsItsFirstLineBreak) {
  struct Row {
    const char* name;
    const char* area;
    long from;
    long length;
    const char* replacement;
    const char* text_after;  // read back from the saved file
  };
  // A parser drops one line break right after the start tag. If the new text starts with a break,
  // a further one must stand before it: removing "a" from "a\nb" would otherwise read back as "b".
  // A CR LF pair counts as one character, so length 1 removes both bytes. New text that looks like
  // markup must come back as plain text.
  const Row rows[] = {
      {"removing the first line", "<textarea id=t>a\nb</textarea>", 0, 1, "", "\r\nb"},
      {"a break put first", "<textarea id=t>b</textarea>", 0, 0, "\r\nx", "\r\nxb"},
      {"into an empty text area", "<textarea id=t></textarea>", 0, 0, "\nnew", "\r\nnew"},
      {"after a break the parser dropped", "<textarea id=t>\n</textarea>", 0, 0, "v", "v"},
      {"a CR LF after the dropped one goes whole", "<textarea id=t>\r\n\r\nabc</textarea>", 0, 1,
       "", "abc"},
      {"an empty text area at the end of the file", "<textarea id=t>\r\n", 0, 0, "v", "v"},
      {"markup in the new text", "<textarea id=t>x</textarea>", 0, 1, "</textarea><b>&amp;",
       "</textarea><b>&amp;"},
  };
  TestEnvironment env;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto page = LoadPage(env, "area.html", row.area);
    auto doc = page->TopDocument();
    auto range = RangeOver(*doc, *FindById(*doc, "t"));
    // The range is collapsed to the start position and then stretched. A length of 0 leaves an
    // insertion point, so put_text inserts without replacing.
    range->move(kUnitCharacter, row.from);
    range->moveEnd(kUnitCharacter, row.length);
    ASSERT_TRUE(range->put_text(U(row.replacement)));
    ASSERT_TRUE(page->Save().ok());
    // The text is compared after loading again, not the bytes. What matters is that a reader of
    // the saved file gets the intended value.
    auto again = CEmbeddedPage::Load(env.Path("area.html"), QuietOptions(), nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(
        S(RangeOver(*again->TopDocument(), *FindById(*again->TopDocument(), "t"))->get_text()),
        row.text_after)
        << ReadFile(env.Path("area.html"));
  }
}

// ---------------------------------------------------------------------------------------------
// Bad input

TEST(EmbeddedPageTest, UnreadableOrNonHtmlFilesAreRefusedClearly) {
  struct Row {
    const char* name;
    std::string contents;  // empty name: no file at all
    const char* message;
  };
  // An empty contents field means that no file is written, which is the "missing" row. The binary
  // row gives its length of 16 because the data contains zero bytes, and a plain literal would end
  // at the first of them.
  const Row rows[] = {
      {"missing", "", "cannot read the page"},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "binary data"},
      {"plain text", "just some words, no markup at all\n", "holds no markup"},
      {"an encoding not read here", "<meta charset=\"shift_jis\"><p>x", "\"shift_jis\""},
  };
  TestEnvironment env;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = env.Path(std::string(row.name) + ".html");
    if (!row.contents.empty()) env.WriteFile(std::string(row.name) + ".html", row.contents);
    std::string error;
    EXPECT_EQ(CEmbeddedPage::Load(path, QuietOptions(), &error), nullptr);
    // The message must name the file as well as the reason, so that it is of use when many pages
    // are loaded.
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(row.message), std::string::npos) << error;
    // A refused load leaves the disk alone: it neither creates the missing file nor removes or
    // changes an existing one.
    EXPECT_EQ(std::filesystem::exists(path), !row.contents.empty());
    if (!row.contents.empty()) {
      EXPECT_EQ(ReadFile(path), row.contents);
    }
  }
  std::string error;
  EXPECT_EQ(CEmbeddedPage::Load(env.root(), QuietOptions(), &error), nullptr);  // a folder
  EXPECT_FALSE(error.empty());
}

TEST(EmbeddedPageTest, InvalidUtf8IsKeptWhereNothingChanged) {
  TestEnvironment env;
  // The bad bytes are of several kinds: a byte that is never valid, lead bytes without the rest,
  // an encoded surrogate and an overlong form. Each must be in the saved file exactly as before.
  const std::string original =
      "<textarea id=t>ab\xFF teh \xC3 \xED\xA0\x80 teh\xE2\x82</textarea><p id=p>\xF0\x9F teh "
      "\xC0\xAF</p>";
  auto page = LoadPage(env, "invalid.html", original);
  auto doc = page->TopDocument();
  // The number of U+FFFD characters matters because positions are counted in them. The lone C3
  // gives one, the three bytes ED A0 80 give three, and the cut-off pair E2 82 gives one.
  EXPECT_EQ(S(RangeOver(*doc, *FindById(*doc, "t"))->get_text()),
            "ab\xEF\xBF\xBD teh \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD teh\xEF\xBF\xBD");
  ASSERT_TRUE(Correct(*doc, "t", "teh", "the"));
  ASSERT_TRUE(Correct(*doc, "p", "teh", "the"));
  auto area = RangeOver(*doc, *FindById(*doc, "t"));
  // The second "teh" starts at character 14: "ab" and one U+FFFD are 0 to 2, the first word 4 to
  // 6, the next U+FFFD 8, three more 10 to 12, with single spaces between. The earlier correction
  // did not shift this, as "the" is as long as "teh".
  area->move(kUnitCharacter, 14);
  area->moveEnd(kUnitCharacter, 3);
  ASSERT_EQ(S(area->get_text()), "teh");
  ASSERT_TRUE(area->put_text(u"ten"));
  ASSERT_TRUE(page->Save().ok());
  std::string expected = Replaced(original, "\xFF teh", "\xFF the");
  expected = Replaced(expected, "\x80 teh\xE2", "\x80 ten\xE2");
  expected = Replaced(expected, "\x9F teh", "\x9F the");
  EXPECT_EQ(ReadFile(env.Path("invalid.html")), expected);
}

TEST(EmbeddedPageTest, AHundredThousandNestedElementsAreWalkedWithoutRecursion) {
  TestEnvironment env;
  // At this depth, code that calls itself once for each level would be likely to run out of stack.
  // That would end the test program instead of failing one check.
  const int depth = 100000;
  std::string html = "<body><div id=d contenteditable>start ";
  // Each level adds 13 characters, 6 for the start tag and 7 for the end tag. Sixteen per level
  // leaves room for the rest, so the string need not grow while it is built.
  html.reserve(std::size_t{depth} * 16);
  for (int i = 0; i < depth; ++i) html += "<span>";
  html += "teh deep";
  for (int i = 0; i < depth; ++i) html += "</span>";
  html += " end</div>";
  auto page = LoadPage(env, "deep.html", html);
  ASSERT_NE(page, nullptr);
  auto doc = page->TopDocument();
  auto range = RangeOver(*doc, *FindById(*doc, "d"));
  EXPECT_EQ(S(range->get_text()), "start teh deep end");
  ASSERT_TRUE(range->findText(u"teh", 0, kFindWholeWord));
  // The match lies in the innermost span, so its parent is that span and not the div the range was
  // made from.
  EXPECT_EQ(S(range->parentElement()->get_tagName()), "SPAN");
  ASSERT_TRUE(range->put_text(u"the"));
  ASSERT_TRUE(page->Save().ok());
  // The correction goes into the middle of the file, with 100000 tags on either side that must
  // stay as they were.
  EXPECT_EQ(ReadFile(env.Path("deep.html")), Replaced(html, "teh deep", "the deep"));
}

}  // namespace
}  // namespace scrivla::host::testing
