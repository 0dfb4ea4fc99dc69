#pragma once

#include <string_view>

namespace scrivla::app {

// The command's own script page for a check, in the form of the script pages of the
// resources (one ES5 script; `external.menuArguments`, `ActiveXObject`). Like the toolbar's
// page it leaves a page with its own "btnSpell" to that button; unlike it, it calls the
// methods that take `bSilent` and give `bResult`, and hands the outcome back in `external`:
//   in:  menuArguments (the window), node (an element, for a node check), silent (0 or 1)
//   out: result (bResult), or handledByPage (true), or error and code (a failing call)
std::string_view CheckPage();

}  // namespace scrivla::app
