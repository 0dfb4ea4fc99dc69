// Every word of every editable region of a live page in a real Chromium: misspellings on every
// line of editable divisions (<br>, <div> and <p> lines), of a design-mode document and of the
// node of a node check, after long clean lines and after corrections that change lengths, are
// asked about and corrected in the page; and a long division asks as many words as the same
// text in a text area.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bridge_harness.h"
#include "registered_component_test.h"
#include "document/host/host_document.h"
#include "document/host/host_element.h"
#include "document/host/host_text_range.h"
#include "host/browser/bridge_host.h"
#include "host/browser/browser_page.h"
#include "document/object_model/html_object_model.h"
#include "platform/com/activation.h"
#include "platform/com/com_variant.h"
#include "platform/com/dispatch.h"
#include "platform/modal.h"
#include "platform/registry.h"
#include "tests/support/test_environment.h"
#include "ui/model/spell_validator_dlg.h"

namespace scrivla::host {
namespace {

using testing::CBridgeHarness;
using Dlg = ui::CSpellValidatorDlg;

// Serves generated pages to one browser shared by the suite, runs the spelling check against them
// and compares both the words asked and the text left in the page. A test queues the validator's
// answers first, because serving the check opens the dialogs before it returns. PressAndServe runs
// the check the toolbar button starts; NodeCheck takes the same request but calls the component on
// a single element instead. The answers record the words in shown_, and Settled then waits for the
// page to show the corrected text. The last test swaps the scripted answers for a counter and
// compares two totals.
const std::string kClean =
    "Every word of this long line is spelled right, and it goes on and on for a while, so that "
    "the words of the lines below lie far beyond its length.";

// Six copies of kClean with one space between them and none in front. Pages and expected texts
// both call this, so a changed sentence stays consistent on both sides.
std::string LongClean() {
  std::string text;
  for (int i = 0; i < 6; ++i) text += (i > 0 ? " " : "") + kClean;
  return text;
}

// The pages of the toolbar check: one region each.
struct RegionRow {
  const char* what;
  std::string body;
  // Listed in the order the check must ask. A misspelling that occurs twice needs two entries:
  // "teh cat teh" takes {"teh", "these"} and then {"teh", ""}, which leaves the second one as it
  // was.
  std::vector<std::pair<std::string, std::string>>
      answers;             // word asked, replacement ("" leaves it)
  std::string expression;  // the region's text afterwards, read in the page
  std::string text;
};

// The suite setup serves row i and the toolbar test loads row i from a second call, so the rows
// must come out the same and in the same order each time. In the row with characters beyond 16
// bits, a four-byte UTF-8 sequence counts as two UTF-16 units in the page: the first "teh" starts
// at byte 5 but at unit 3, so an offset in the wrong unit would correct the wrong letters.
std::vector<RegionRow> RegionRows() {
  // textContent puts nothing between lines, so "Good people.<br>It" reads back as "Good people.It"
  // and the expected texts run lines together. The design-mode row uses innerText instead, which
  // does break between paragraphs, drops the empty pieces and takes the last one.
  const std::string text_of = "document.getElementById('r').textContent";
  return {
      {"<br> lines",
       "<div id=\"r\" contenteditable=\"true\">Good people.<br>It jumpd high.</div>",
       {{"jumpd", "jumped"}},
       text_of,
       "Good people.It jumped high."},
      {"<div> lines after a long clean one",
       "<div id=\"r\" contenteditable=\"true\"><div>" + LongClean() +
           "</div><div>Fine.</div><div>the wrold is teh best</div></div>",
       {{"wrold", "world"}, {"teh", "the"}},
       text_of,
       LongClean() + "Fine.the world is the best"},
      {"<p> lines, corrections longer and shorter than their words",
       "<div id=\"r\" contenteditable=\"true\"><p>teh cat teh</p><p>" + kClean +
           "</p><p>freind and recieve</p></div>",
       {{"teh", "these"}, {"teh", ""}, {"freind", "friend"}, {"recieve", "receive"}},
       text_of,
       "these cat teh" + kClean + "friend and receive"},
      {"lines without words and lines of markup only",
       "<div id=\"r\" contenteditable=\"true\">Fine words.<br><br><b></b><br><div><span></span>"
       "</div>fine<br>wrold</div>",
       {{"wrold", "world"}},
       text_of,
       "Fine words.fineworld"},
      {"words split by inline tags",
       "<div id=\"r\" contenteditable=\"true\">The qu<b>ick</b> fox<br>jum<i>pd</i> over teh "
       "dog</div>",
       {{"jumpd", "jumped"}, {"teh", "the"}},
       text_of,
       "The quick foxjumped over the dog"},
      {"regions one after another, each after corrections in those before",
       "<div id=\"a\" contenteditable=\"true\">It jumpd high.<br>teh end</div>"
       "<div id=\"r\" contenteditable=\"true\"><div>Fine.</div><p>the wrold is teh best</p></div>",
       {{"jumpd", "jumped"}, {"teh", "these"}, {"wrold", "world"}, {"teh", "the"}},
       "document.getElementById('a').textContent + '|' + " + text_of,
       "It jumped high.these end|Fine.the world is the best"},
      {"characters beyond 16 bits before, between and after corrections of every length",
       "<div id=\"r\" contenteditable=\"true\">\xF0\x9F\x98\x80 teh \xF0\x9F\x98\x80"
       "\xF0\x9F\x98\x80 wrold<br><b>\xF0\x9D\x84\x9E jumpd</b> \xF0\x9F\x98\x80 teh "
       "end \xF0\x9F\x98\x80</div>",
       {{"teh", "these"}, {"wrold", "world"}, {"jumpd", "jumped"}, {"teh", "a"}},
       text_of,
       "\xF0\x9F\x98\x80 these \xF0\x9F\x98\x80\xF0\x9F\x98\x80 world\xF0\x9D\x84\x9E "
       "jumped \xF0\x9F\x98\x80 a end \xF0\x9F\x98\x80"},
      {"a design-mode document whose third paragraph holds the misspelling",
       "<iframe id=\"design\" src=\"http://a.test/design.html\"></iframe>",
       {{"teh", "the"}},
       "document.getElementById('design').contentDocument.body.innerText.trim()"
       ".split('\\n').filter(function (l) { return l; }).pop()",
       "It was the end."},
  };
}

std::string RegionUrl(std::size_t i) {
  return "http://a.test/region" + std::to_string(i) + ".html";
}

// The script stands after the paragraphs and switches the document it is in to design mode. The
// frame in the last region row loads this page from the same host, which lets the outer page read
// its contentDocument.
std::string DesignPage() {
  return "<!doctype html><html><body><p>" + LongClean() +
         "</p><p>Clean.</p><p>It was teh end.</p>"
         "<script>document.designMode = 'on';</script></body></html>";
}

// No white space stands between the tags, because the selection script counts child nodes. In
// "sel", node 0 is the clean text, 2 is "teh cat" and 4 is "wrold and teh", with a <br> at 1 and
// 3. A stray text node would shift those numbers.
std::string NodesPage() {
  return "<!doctype html><html><body>"
         "<textarea id=\"ta\">Good people.\nIt jumpd high.</textarea>"
         "<div id=\"dv\" contenteditable=\"true\"><div>" +
         LongClean() +
         "</div><div>teh end</div><p>the wrold</p></div>"
         "<div id=\"sel\" contenteditable=\"true\">" +
         kClean +
         "<br>teh cat<br>wrold and teh</div>"
         "</body></html>";
}

// A user who leaves every word alone, counting the questions.
struct IgnoringUser : platform::ModalAnswerer {
  int ShowMessageBox(const platform::MessageBoxRequest&) override { return platform::IDOK; }
  int RunDialog(platform::ModalDialog& dialog, platform::WindowHandle) override {
    // Other dialogs are cancelled and left out of the count, so the total stands for words asked.
    if (dialog.Kind() == "validator") ++asked;
    return dialog.Kind() == "validator" ? Dlg::kIgnore : platform::IDCANCEL;
  }
  std::size_t asked = 0;
};

std::string CountingPage(bool division) {
  const char* lines[] = {
      "The wrold is big and the sea is deep.",
      "Nothing wrong here at all, in a line that is long and clean and plain.",
      "A friend will receive the letter until noon, on a day like any other.",
      "It occured on a quiet day, because of the rain.",
      "Another line that holds no misspelling whatever.",
  };
  std::string text;
  // Measuring the marked-up string instead would stop the division after fewer lines than the text
  // area, and the two counts could no longer be equal.
  std::size_t length = 0;  // of the text without its markup
  for (std::size_t i = 0; length < 200'000; ++i) {
    const std::string line = std::string(lines[i % 5]) + " " + std::to_string(i);
    text += division ? (i % 3 == 0 ? "<div>" + line + "</div>" : line + "<br>") : line + "\n";
    // The extra one stands for the line end, whichever form it takes.
    length += line.size() + 1;
  }
  return division ? "<!doctype html><html><body><div contenteditable=\"true\">" + text +
                        "</div></body></html>"
                  : "<!doctype html><html><body><textarea>" + text + "</textarea></body></html>";
}

// The browser is shared through a static pointer, while the component is registered anew before
// each test and shown_ starts empty with each fixture object.
class EveryWord : public scrivla::testing::RegisteredComponentTest {
 protected:
  static void SetUpTestSuite() {
    harness_ = new CBridgeHarness();
    // Leaves harness_ set even when it could not start, since SetUp dereferences it to decide
    // whether the test can run.
    if (!harness_->ok()) return;
    const std::vector<RegionRow> rows = RegionRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      harness_->browser().Serve(RegionUrl(i),
                                "<!doctype html><html><body>" + rows[i].body + "</body></html>");
    }
    harness_->browser().Serve("http://a.test/design.html", DesignPage());
    harness_->browser().Serve("http://a.test/nodes.html", NodesPage());
    harness_->browser().Serve("http://a.test/count-division.html", CountingPage(true));
    harness_->browser().Serve("http://a.test/count-area.html", CountingPage(false));
  }
  static void TearDownTestSuite() {
    delete harness_;
    harness_ = nullptr;
  }

  void SetUp() override {
    SCRIVLA_REQUIRE_BRIDGE(*harness_);
    // A fatal assertion inside a helper returns from that helper alone; the wrapper makes the
    // failure end SetUp too.
    ASSERT_NO_FATAL_FAILURE(RegisterComponent());
  }

  // The user's next answer in the validator: Change with `replacement`, or Ignore without one.
  void User(const std::string& replacement) {
    // The callback runs later, when the validator opens, so it holds its own copy of the
    // replacement. Answers are used up in the order they were queued.
    user_->AnswerDialog("validator", [this, replacement](platform::ModalDialog& dialog) {
      // A cast to a reference throws if the dialog is of another type, so a wrong dialog cannot
      // pass as an answered word.
      auto& validator = dynamic_cast<Dlg&>(dialog);
      shown_.push_back(validator.GetWord());
      if (replacement.empty()) return static_cast<int>(Dlg::kIgnore);
      validator.SetReplacementText(replacement);
      return static_cast<int>(Dlg::kChange);
    });
  }

  // Presses the toolbar button over `url` and serves the check that follows.
  bool PressAndServe(const std::string& url) {
    if (!harness_->PressToolbarButton(url)) return false;
    auto invoke = harness_->NextInvoke();
    if (!invoke) return false;
    // Serve returns when the check is over, which lets callers compare shown_ right after this.
    CBridgeHost(harness_->connection()).Serve(*invoke);
    return true;
  }

  // Presses the toolbar button over `url`, and instead of the page's check runs the component's
  // node check (silent) on the element with the id `id`, as a page's script would call it.
  // Returns bResult, or -1 when the call could not be made.
  long NodeCheck(const std::string& url, const std::u16string& id) {
    // Both early exits give -1, the same value as a failed COM call, so a caller expecting 1 fails
    // in each case.
    if (!harness_->PressToolbarButton(url)) return -1;
    auto invoke = harness_->NextInvoke();
    if (!invoke) return -1;
    const std::int64_t tab = invoke->args["tab"].get<std::int64_t>();
    auto page = std::make_shared<CBrowserPage>(harness_->connection(), tab);
    // Stays -1 when no element has the id.
    long outcome = -1;
    if (auto element = ById(*page->TopLevelBrowser()->get_Document(), id)) {
      outcome = CallNodeCheck(WrapHostObject(element));
    }
    page->connection().Call("sync", Json::object(), tab, 0);
    // Sent whether or not the element was found, so the page's waiting request is answered even
    // when the outcome is -1.
    harness_->connection()->Reply(invoke->id, "invoke", {{"hresult", 0}, {"value", nullptr}});
    return outcome;
  }

  // Calls the component late bound, as a script would: ProgID to class, class to object, method
  // name to dispatch id, then Invoke. A failure at any step returns -1.
  static long CallNodeCheck(const com::CComPtr<com::IDispatch>& node) {
    com::CLSID clsid{};
    com::CComPtr<com::IDispatch> object;
    if (com::FAILED(com::CLSIDFromProgID(u"Scrivla.ScrivlaExtension", &clsid)) ||
        com::FAILED(com::CoCreateInstance(clsid, nullptr, com::CLSCTX_INPROC_SERVER,
                                          com::IID_IDispatch, object.put_void()))) {
      return -1;
    }
    // Kept in a named, writable string because GetIDsOfNames takes pointers to non-const
    // characters.
    std::u16string method = u"CheckDocumentNode2";
    com::LPOLESTR names[] = {method.data()};
    com::DISPID dispid = com::DISPID_UNKNOWN;
    if (com::FAILED(
            object->GetIDsOfNames(com::IID_NULL, names, 1, com::LOCALE_USER_DEFAULT, &dispid))) {
      return -1;
    }
    com::CComVariant silent(static_cast<com::LONG>(1));
    com::CComVariant element(node.get());
    // Automation passes arguments last first, so the method receives the element and then silent =
    // 1. These are plain copies of the two variants: silent and element still own the contents and
    // must outlive Invoke.
    com::VARIANT reversed[] = {silent.get(), element.get()};
    com::DISPPARAMS params;
    params.rgvarg = reversed;
    params.cArgs = 2;
    com::CComVariant result;
    com::EXCEPINFO info;
    com::UINT argument_error = 0;
    const com::HRESULT hr =
        object->Invoke(dispid, com::IID_NULL, com::LOCALE_USER_DEFAULT, com::DISPATCH_METHOD,
                       &params, result.put(), &info, &argument_error);
    // Frees any strings a failing call left behind, and comes before the return so that both
    // outcomes pass through it.
    com::ClearExcepInfo(&info);
    // The type is tested first because lVal is meaningful just for VT_I4.
    if (com::FAILED(hr) || result.get().vt != com::VT_I4) return -1;
    return result.get().lVal;
  }

  // Walks down from the body with an explicit stack and returns the first match in document order,
  // or null if there is none. A missing body or child list counts as empty.
  static std::shared_ptr<document::IHostElement> ById(document::IHostDocument& doc,
                                                      const std::u16string& id) {
    std::vector<std::shared_ptr<document::IHostElement>> todo = {doc.get_body()};
    while (!todo.empty()) {
      auto e = todo.back();
      todo.pop_back();
      if (!e) continue;
      auto v = e->getAttribute(u"id", 0);
      if (v && v->AsString() && *v->AsString() == id) return e;
      auto children = e->get_children();
      // Pushes children last to first, so the first child is popped next. With three children, i
      // takes the values 2, 1, 0.
      for (long i = children ? children->get_length().value_or(0) : 0; i-- > 0;) {
        todo.push_back(children->item(i));
      }
    }
    return nullptr;
  }

  // Corrections are posted: the page carries them out in order, soon after the check has
  // asked its last word. `expression`'s value once it is `expected` (or after a while,
  // whatever it is then).
  Json Settled(const std::string& session, const std::string& expression,
               const std::string& expected) {
    // Dumped twice on purpose: the inner dump gives the JSON text that JSON.stringify yields, the
    // outer turns that into a script literal. For ab that is "ab" and then "\"ab\"". The result of
    // the wait is ignored, since the caller's comparison reports the text actually found.
    harness_->browser().WaitUntil(
        session, "JSON.stringify(" + expression + ") === " + Json(Json(expected).dump()).dump(),
        std::chrono::seconds(5));
    return Eval(session, expression);
  }

  Json Eval(const std::string& session, const std::string& expression) {
    auto value = harness_->browser().Evaluate(session, expression);
    // Does not abort, as the function must return a value; a failed evaluation yields null, which
    // then fails the caller's comparison as well.
    EXPECT_TRUE(value.has_value()) << expression << ": " << harness_->browser().last_error();
    return value.value_or(Json());
  }

  static CBridgeHarness* harness_;
  std::vector<std::string> shown_;
};

CBridgeHarness* EveryWord::harness_ = nullptr;

TEST_F(EveryWord, TheToolbarCheckAsksAndCorrectsEveryLineOfEveryRegion) {
  const std::vector<RegionRow> rows = RegionRows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const RegionRow& row = rows[i];
    SCOPED_TRACE(row.what);
    auto tab = harness_->Load(RegionUrl(i));
    ASSERT_TRUE(tab.has_value());
    // All rows run in one fixture object, so words from the row before must be dropped.
    shown_.clear();
    std::vector<std::string> asked;
    for (const auto& [word, replacement] : row.answers) {
      User(replacement);
      asked.push_back(word);
    }
    // Answers the message box that follows the last word.
    user_->AnswerBox(platform::IDOK);
    ASSERT_TRUE(PressAndServe(RegionUrl(i)));
    EXPECT_EQ(shown_, asked);
    // Catches answers left over because the check ended early.
    EXPECT_EQ(user_->Pending(), 0u);
    EXPECT_EQ(Settled(tab->session, row.expression, row.text), row.text);
    harness_->browser().Command("Target.closeTarget", {{"targetId", tab->target}});
  }
}

TEST_F(EveryWord, TheNodeCheckAsksAndCorrectsEveryLineOfItsNode) {
  const struct {
    const char* what;
    const char16_t* id;
    // An empty string is recognised by its first character. The third row selects from the start
    // of "teh cat" to offset 5 of "wrold and teh", the end of "wrold", so its last "teh" lies
    // outside the selection and must still be asked.
    const char* select;  // script that selects text in the node first, or ""
    std::vector<std::pair<std::string, std::string>> answers;  // word asked, replacement
    const char* result;  // expression for the node's text afterwards
    std::string text;
  } rows[] = {
      {"a two-line text area",
       u"ta",
       "",
       {{"jumpd", "jumped"}},
       "document.getElementById('ta').value",
       "Good people.\nIt jumped high."},
      {"<div> and <p> lines after a long clean one",
       u"dv",
       "",
       {{"teh", "these"}, {"wrold", "world"}},
       "document.getElementById('dv').textContent",
       LongClean() + "these endthe world"},
      {"a selection over two lines of the node first",
       u"sel",
       "var d = document.getElementById('sel'); var r = document.createRange();"
       "r.setStart(d.childNodes[2], 0); r.setEnd(d.childNodes[4], 5);"
       "getSelection().removeAllRanges(); getSelection().addRange(r); true",
       {{"teh", "these"}, {"wrold", "world"}, {"teh", "the"}},
       "document.getElementById('sel').textContent",
       kClean + "these catworld and the"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    auto tab = harness_->Load("http://a.test/nodes.html");
    ASSERT_TRUE(tab.has_value());
    if (*row.select) Eval(tab->session, row.select);
    shown_.clear();
    std::vector<std::string> asked;
    for (const auto& [word, replacement] : row.answers) {
      User(replacement);
      asked.push_back(word);
    }
    // No message box answer is queued here, unlike in the toolbar test, because the check is
    // called as silent.
    EXPECT_EQ(NodeCheck("http://a.test/nodes.html", row.id), 1);
    EXPECT_EQ(shown_, asked);
    EXPECT_EQ(user_->Pending(), 0u);
    EXPECT_EQ(Settled(tab->session, row.result, row.text), row.text);
    // The next row loads the same address, and the button press picks its tab by address, so the
    // old tab must be gone.
    harness_->browser().Command("Target.closeTarget", {{"targetId", tab->target}});
  }
}

TEST_F(EveryWord, ALongDivisionAsksAsManyWordsAsTheSameTextInATextArea) {
  // Index 0 is the text area, the reference, and index 1 the division.
  std::size_t asked[2] = {0, 0};
  const char* urls[] = {"http://a.test/count-area.html", "http://a.test/count-division.html"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(urls[i]);
    auto tab = harness_->Load(urls[i]);
    ASSERT_TRUE(tab.has_value());
    auto counting = std::make_shared<IgnoringUser>();
    {
      // Replaces the fixture's scripted answers for this press; the inner block ends the
      // replacement before the count is read.
      platform::ScopedModalAnswerer scoped(counting);
      ASSERT_TRUE(PressAndServe(urls[i]));
    }
    asked[i] = counting->asked;
    harness_->browser().Command("Target.closeTarget", {{"targetId", tab->target}});
  }
  // Keeps two empty counts from passing as equal. Two of the five sentences hold a misspelling and
  // a round of five is about 300 characters, so 200,000 characters give roughly 1,300 questions.
  EXPECT_GT(asked[0], 1000u);
  EXPECT_EQ(asked[1], asked[0]);
}

}  // namespace
}  // namespace scrivla::host
