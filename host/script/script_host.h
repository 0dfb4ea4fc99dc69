#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "document/host/host_object.h"
#include "platform/modal.h"

namespace scrivla::host {

// A value that a host puts into a page's `external` object, or finds there after the run:
// nothing (undefined or null), a boolean, a number, a text (UTF-8), or a page object.
using ScriptValue =
    std::variant<std::monostate, bool, double, std::string, std::shared_ptr<document::IHostObject>>;

struct ScriptPageOptions {
  // `external.menuArguments`: the window the user clicked in (any page object will do).
  std::shared_ptr<document::IHostObject> menu_arguments;
  // The page's own address, as `document.location.href` ("res:///opt/Scrivla.so/SPELLCHECK.HTM",
  // "file:///opt/Scrivla/Merriam%20Webster.HTM"); `pathname` is its path, as written.
  std::string location;
  // The window that owns the page's alerts (the browser window).
  platform::WindowHandle window = platform::kNoWindow;
  // More properties of `external` for a host's own pages, set before the page runs.
  std::map<std::string, ScriptValue> external;
};

struct ScriptPageResult {
  // Every script of the page compiled and ran to its end; otherwise `error` holds the
  // uncaught exception ("TypeError: ... (line 7)").
  bool ran = false;
  std::string error;
  // The program identifiers the page asked ActiveXObject for, in order, made or not.
  std::vector<std::string> created;
  // The texts of the page's alerts, in order (UTF-8).
  std::vector<std::string> alerts;
  // The properties of `external` after the run, but `menuArguments`: values as above; an
  // object that is no page object reads as nothing.
  std::map<std::string, ScriptValue> external;
};

// Runs script pages the way the browser runs them, in the embedded JavaScript engine (ES5.1).
//
// A page's scripts (its <script> elements without a type, or of a JavaScript type, in order)
// run in one fresh engine with these globals:
//   external        { menuArguments, ... }: the window given, and the host's own properties;
//   ActiveXObject   new ActiveXObject(progid): the object of that program identifier, made
//                   through the mini-COM activation (CLSIDFromProgID, CoCreateInstance for
//                   IDispatch), the road the browser takes; its members are called late-bound
//                   by name (GetIDsOfNames, Invoke), a failing call throws an Error whose
//                   message is the component's description and whose `number` is the code;
//   alert(text)     a message box through the modal seam (caption "Scrivla", OK), owned by the
//                   window given;
//   document        the page's own document: `location` with `href` and `pathname`;
//   window          the page's global object.
// Page objects reach scripts as a small object model over the host interface:
//   window     .document
//   document   .getElementsByName(name), .selection, .body, .parentWindow
//   element    .tagName, .getAttribute(name), .fireEvent(event), .click(), .document
//   selection  .type, .createRange(), .empty()
//   text range .text, .select()
// and reach components as dispatch objects (html_object_model.h), so that a component can
// find the page behind them. A component's page object handed back to a script reads as the
// same script object again.
//
// Every object the page made is released when the run ends, so a component whose objects are
// all gone may be freed afterwards (CoFreeUnusedLibraries). Nothing thrown leaves a run. Runs
// on the caller's thread; modal boxes and dialogs of the components run inside it.
class CScriptHost {
 public:
  static ScriptPageResult RunPage(std::string_view page, const ScriptPageOptions& options);

  // The programs of a page: the text of each script element that runs, in order.
  static std::vector<std::string> ScriptsOf(std::string_view page);
};

}  // namespace scrivla::host
