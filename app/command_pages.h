#pragma once

#include <string_view>

namespace scrivla::app {

// The command's script page for a check: the toolbar's own page (SPELLCHECK.HTM of the
// resources), run for its outcome. It leaves a page with its own "btnSpell" (by name, then by
// id) to that button, as the toolbar does; given `silent` it calls the methods that take
// `bSilent` and give `bResult`, and hands the outcome back in `external`:
//   in:  menuArguments (the window), node (an element, for a node check), silent (0 or 1)
//   out: result (bResult), or handledByPage (true), or error and code (a failing call)
// Empty when the resources hold no such page.
std::string_view CheckPage();

}  // namespace scrivla::app
