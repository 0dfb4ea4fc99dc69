#pragma once

#include <string>
#include <string_view>

namespace scrivla::host {

// The files of the extension that come from the module's resources, so that the browser runs
// the very script pages and shows the very icons the module carries.

// pages.js: each script page's program (the text of its one script element) as a function
// ScrivlaPages[NAME](external, ActiveXObject, alert, document), for "SPELLCHECK.HTM",
// "SPELLOPTION.HTM", "LOOKUPMEANING.HTM" and "216" (the lookup template). Empty when a page
// is missing or does not hold exactly one script element (`error` says which).
std::string ExtensionPagesScript(std::string* error);

// A PNG file of icon `id` enlarged `scale` times (each pixel a square); empty when the module
// has no such icon.
std::string ExtensionIconPng(int id, int scale);

// The program of a page: the text of its one <script type="text/javascript"> element.
bool ScriptOfPage(std::string_view page, std::string& program);

}  // namespace scrivla::host
