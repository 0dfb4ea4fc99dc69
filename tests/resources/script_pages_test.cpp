// The script pages run in the embedded JavaScript engine, against a stand-in of the browser's
// objects written in script: what the page asks of its host (the window in
// external.menuArguments, ActiveXObject, alert) is recorded in `calls` and compared.

#include <duktape.h>
#include <gtest/gtest.h>

#include <string>

#include "resources/resource_loader.h"

namespace scrivla::resources {
namespace {

// The program of a page: the text of its one script element.
std::string ScriptOf(std::string_view page) {
  // The tag is matched to the letter. A script element written in another way is not found and
  // makes RunPage return "no script element".
  const std::string_view open = "<script type=\"text/javascript\">";
  const std::size_t start = page.find(open);
  const std::size_t end = page.find("</script>");
  // The order check matters because the length below is unsigned: an end tag ahead of the opening
  // tag would wrap it round to a huge number.
  if (start == std::string_view::npos || end == std::string_view::npos || end < start) return {};
  // Searching from `start + 1` skips the match already found. The expectation is not fatal, so the
  // first script is still returned after a failure.
  EXPECT_EQ(page.find(open, start + 1), std::string_view::npos) << "one script element";
  return std::string(page.substr(start + open.size(), end - start - open.size()));
}

// Runs `prelude`, then the page's program, and returns JSON.stringify(calls), or the
// engine's error text.
std::string RunPage(std::string_view page, const std::string& prelude) {
  // A new heap for each run keeps globals such as `createFails` or a replaced `document` from
  // reaching the next row.
  duk_context* context = duk_create_heap_default();
  std::string result;
  const std::string program = ScriptOf(page);
  if (program.empty()) {
    result = "no script element";
  } else if (duk_peval_string(context, ("var calls = [];\n" + prelude).c_str()) != 0 ||
             duk_peval_string(context, program.c_str()) != 0 ||
             duk_peval_string(context, "JSON.stringify(calls)") != 0) {
    result = std::string("error: ") + duk_safe_to_string(context, -1);
  } else {
    result = duk_get_string(context, -1);
  }
  // Strings read from the stack belong to the heap, so `result` must have its copy before this
  // call.
  duk_destroy_heap(context);
  return result;
}

// The host: the window the user clicked in, a checker object that records its calls, alert.
const char kHost[] = R"(
var win = { document: {} };
var external = { menuArguments: win };
function alert(text) { calls.push(["alert", String(text)]); }
function ActiveXObject(progid) {
  calls.push(["create", progid]);
  if (typeof createFails === "string") { throw new Error(createFails); }
  function record(name) {
    return function () {
      var entry = [name, arguments[0] === win];
      for (var i = 1; i < arguments.length; ++i) { entry.push(arguments[i]); }
      calls.push(entry);
      if (typeof callFails === "string") {
        var failure = new Error(callFails);
        failure.number = -2147467259;
        throw failure;
      }
      return 1;
    };
  }
  return {
    CheckAllLinkedDocuments2: record("CheckAllLinkedDocuments2"),
    CheckDocumentNode2: record("CheckDocumentNode2"),
    ShowOptions: record("ShowOptions"),
    CheckAllLinkedDocuments: record("CheckAllLinkedDocuments"),
    LookupMeaning: record("LookupMeaning"),
    Lookup: record("Lookup")
  };
}
var document = { location: { pathname: "", href: "" } };
// A host that runs the check page for its outcome: what the page hands back is recorded too.
function forOutcome(silent) {
  external.silent = silent;
  var names = ["result", "handledByPage", "error", "code"];
  for (var i = 0; i < names.length; ++i) {
    (function (name) {
      Object.defineProperty(external, name, { set: function (v) { calls.push([name, v]); } });
    })(names[i]);
  }
}
)";

struct PageRow {
  const char* name;
  const char* page;
  // Script appended to kHost, so it can use `win`, `external` and `forOutcome`. Defining
  // `createFails` or `callFails` as a string makes the creation of the object or the calls on it
  // throw with that text.
  std::string setup;
  // The exact JSON of `calls`, order included. For a checker method the boolean says whether the
  // first argument was the window, and the other arguments follow:
  // ["CheckAllLinkedDocuments2",true,1] is a call with the window and 1.
  std::string calls;
};

// The check page prefers the document's own btnSpell, found by name or by id, and calls the
// checker when there is none or when the search throws. With `forOutcome` the page reports through
// properties of `external`, whose setters record each assignment, instead of showing an alert. The
// value of `silent` comes back as the last argument of the checker call.
TEST(ScriptPages, CallTheCheckerAsTheirEntriesExpect) {
  // In the node row the first argument is the node and not the window, hence false, and btnSpell
  // is not fired although the document offers one. In the text field row the offsets 6 to 11 of
  // "hello wrold" cut out "wrold". With no selection at all the checker is still called, with an
  // empty string.
  const PageRow rows[] = {
      {"check without btnSpell", "SPELLCHECK.HTM",
       "win.document.getElementsByName = function () { return []; };"
       "win.document.getElementById = function () { return null; };",
       R"([["create","Scrivla.ScrivlaExtension"],["CheckAllLinkedDocuments",true]])"},
      {"check on a page whose btnSpell fires events", "SPELLCHECK.HTM",
       "win.document.getElementsByName = function (n) {"
       "  return n === 'btnSpell' ? [{ fireEvent: function (e) { calls.push(['fire', e]); } }]"
       "                          : []; };",
       R"([["fire","onclick"]])"},
      {"check on a page whose btnSpell can be clicked", "SPELLCHECK.HTM",
       "win.document.getElementById = function (n) {"
       "  return n === 'btnSpell' ? { click: function () { calls.push(['click']); } } : null; };",
       R"([["click"]])"},
      {"check when the page cannot be searched", "SPELLCHECK.HTM",
       "win.document.getElementsByName = function () { throw new Error('denied'); };",
       R"([["create","Scrivla.ScrivlaExtension"],["CheckAllLinkedDocuments",true]])"},
      {"check for the outcome, without btnSpell", "SPELLCHECK.HTM",
       "forOutcome(1); win.document.getElementsByName = function () { return []; };",
       R"([["create","Scrivla.ScrivlaExtension"],["CheckAllLinkedDocuments2",true,1],)"
       R"(["result",1]])"},
      {"check for the outcome on a page whose btnSpell has only an id", "SPELLCHECK.HTM",
       "forOutcome(0); win.document.getElementsByName = function () { return []; };"
       "win.document.getElementById = function (n) {"
       "  return n === 'btnSpell' ? { click: function () { calls.push(['click']); } } : null; };",
       R"([["click"],["handledByPage",true]])"},
      {"check for the outcome on a page whose btnSpell has a name", "SPELLCHECK.HTM",
       "forOutcome(0); win.document.getElementsByName = function (n) {"
       "  return n === 'btnSpell' ? [{ fireEvent: function (e) { calls.push(['fire', e]); } }]"
       "                          : []; };",
       R"([["fire","onclick"],["handledByPage",true]])"},
      {"a node check leaves btnSpell alone", "SPELLCHECK.HTM",
       "forOutcome(0); external.node = { tagName: 'TEXTAREA' };"
       "win.document.getElementsByName = function () { return [{ fireEvent: function () {"
       "  calls.push(['fire']); } }]; };",
       R"([["create","Scrivla.ScrivlaExtension"],["CheckDocumentNode2",false,0],["result",1]])"},
      {"check for the outcome when the call fails", "SPELLCHECK.HTM",
       "forOutcome(1); var callFails = 'Unspecified error';",
       R"([["create","Scrivla.ScrivlaExtension"],["CheckAllLinkedDocuments2",true,1],)"
       R"(["error","Unspecified error"],["code",-2147467259]])"},
      {"check when the object cannot be created", "SPELLCHECK.HTM",
       "var createFails = 'Automation server cannot create object';",
       R"([["create","Scrivla.ScrivlaExtension"],)"
       R"(["alert","Exception raised! Automation server cannot create object"]])"},
      {"options", "SPELLOPTION.HTM", "",
       R"([["create","Scrivla.ScrivlaExtension"],["ShowOptions",true]])"},
      {"options when the object cannot be created", "SPELLOPTION.HTM",
       "var createFails = 'no server';",
       R"([["create","Scrivla.ScrivlaExtension"],["alert","Exception raised! no server"]])"},
      {"look up meaning of a document selection", "LOOKUPMEANING.HTM",
       "win.document.selection = { createRange: function () { return { text: 'teh' }; } };",
       R"([["create","Scrivla.ScrivlaExtension"],["LookupMeaning",true,"teh"]])"},
      {"look up meaning of a selection in a text field", "LOOKUPMEANING.HTM",
       "win.document.activeElement = { value: 'hello wrold', selectionStart: 6,"
       "                               selectionEnd: 11 };",
       R"([["create","Scrivla.ScrivlaExtension"],["LookupMeaning",true,"wrold"]])"},
      {"look up meaning of the window's selection", "LOOKUPMEANING.HTM",
       "win.document.activeElement = {};"
       "win.getSelection = function () { return { toString: function () { return 'recieve'; } }; "
       "};",
       R"([["create","Scrivla.ScrivlaExtension"],["LookupMeaning",true,"recieve"]])"},
      {"look up meaning without a selection", "LOOKUPMEANING.HTM", "",
       R"([["create","Scrivla.ScrivlaExtension"],["LookupMeaning",true,""]])"},
  };
  for (const PageRow& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<std::string_view> page = LoadHtml(row.page);
    // Ends the whole test, because the page is dereferenced on the next line.
    ASSERT_TRUE(page.has_value());
    // The setup has to follow kHost, since it changes objects that kHost creates.
    EXPECT_EQ(RunPage(*page, kHost + row.setup), row.calls);
  }
}

TEST(ScriptPages, TheLookupTemplateTakesTheDictionaryFromItsOwnFileName) {
  const struct {
    const char* name;
    // The inside of an object literal that replaces `document.location`. Backslashes are escaped
    // twice, once for C++ and once for the script: four in the source are two in the script and
    // one in the path.
    const char* location;
    // The file name without its folder and its last extension: "words.example.HTM" gives
    // "words.example". A %20 is passed on as it stands and not decoded.
    const char* dictionary;
  } rows[] = {
      {"a file URL's path, spaces as %20", "pathname: '/opt/scrivla/Merriam%20Webster.HTM'",
       "Merriam%20Webster"},
      {"a path with backslashes",
       "pathname: 'C:\\\\Program Files\\\\Scrivla\\\\Merriam Webster.HTM'", "Merriam Webster"},
      {"no path, only the address", "pathname: '', href: 'file:///srv/words.example.HTM'",
       "words.example"},
  };
  const std::string_view page = LoadLookupTemplate();
  ASSERT_FALSE(page.empty());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // `document` is the page's own document, which supplies the dictionary name, while
    // `win.document` is the one the user clicked in and supplies the selected word.
    const std::string setup = std::string(kHost) + "document.location = {" + row.location +
                              "};"
                              "win.document.selection = { createRange: function () {"
                              "  return { text: 'teh' }; } };";
    // The dictionary name is pasted into the JSON unescaped, so a row whose name holds a quote or
    // a backslash would need escaping here.
    EXPECT_EQ(RunPage(page, setup), std::string(R"([["create","Scrivla.ScrivlaExtension"],)") +
                                        R"(["Lookup",true,")" + row.dictionary + R"(","teh"]])");
  }
}

TEST(ScriptPages, AreES5) {
  // The engine speaks ES5.1 only: a page using later syntax would fail to compile here.
  for (const char* name : {"SPELLCHECK.HTM", "SPELLOPTION.HTM", "LOOKUPMEANING.HTM"}) {
    SCOPED_TRACE(name);
    // ScriptOf returns a string of its own, so the program does not depend on the page text after
    // this line.
    const std::string program = ScriptOf(*LoadHtml(name));
    duk_context* context = duk_create_heap_default();
    // Compiles without running, so no host objects are needed. The function or the syntax error is
    // left on top of the stack, where the failure message reads it.
    EXPECT_EQ(duk_pcompile_string(context, 0, program.c_str()), 0)
        << duk_safe_to_string(context, -1);
    duk_destroy_heap(context);
  }
}

}  // namespace
}  // namespace scrivla::resources
