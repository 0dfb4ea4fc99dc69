#pragma once

#include <string>
#include <string_view>

#include "platform/modal.h"

namespace scrivla::document {
class IHostObject;
}
namespace scrivla::settings {
class CSpellOptions;
}

namespace scrivla::lookup {

// Looking a word up in an online dictionary: the dictionary's URL with the word appended,
// opened in a new window of the browser. The scriptable methods LookupMeaning and Lookup call
// the two functions at the end of this header after they have checked the text and started a
// session; everything here runs on the thread of that call and keeps no state.
//
// Texts are ANSI (the process code page); the URL goes to the browser in UTF-16.

// Every lookup window is a new, resizable window with scroll bars and without address bar,
// menu bar, status bar or title bar.
inline constexpr std::u16string_view kLookupWindowTarget = u"_blank";
inline constexpr std::u16string_view kLookupWindowFeatures =
    u"resizable=yes,scrollbars=yes,location=no,menubar=no,status=no,titlebar=no";

// Shown by Lookup when the named dictionary has no URL.
inline constexpr std::string_view kOnlineDicURLNotFound = "Online Dic URL not found!";

// Words are UTF-8. The base URLs they are appended to are settings in the code page; a word's
// letters beyond ASCII are written as an address writes them (their UTF-8 bytes in %XX
// form), so that the address the browser gets holds the word whatever the code page holds.

// Every space replaced by "%20" and every byte beyond ASCII percent-encoded; no other
// character is changed or escaped.
std::string EscapeSpaces(std::string_view text);
// The word as one part of an address: every character but ASCII letters, digits and "-._~"
// percent-encoded (a space as "%20", "&" as "%26", "#" as "%23", a line feed as "%0A", "é" as
// "%C3%A9"), so that no word can end the query, start a fragment or add a parameter.
std::string EscapeWord(std::string_view word);
// Every "%20" replaced by a space, from left to right. A menu page passes its dictionary's
// name this way: the browser writes the spaces of the page's own address as "%20".
std::string UnescapeSpaces(std::string_view text);
// `text` without white space (space, tab, line feed, vertical tab, form feed, carriage
// return) at either end.
std::string_view TrimWhiteSpace(std::string_view text);

// The URL that LookupMeaning opens: the base URL directly followed by the word, escaped with
// EscapeWord. The word is not trimmed: a trailing space becomes a trailing "%20". With no base
// URL the word is the address itself, only its spaces written as "%20".
std::string LookupMeaningURL(std::string_view base_url, std::string_view word);
// The URL that Lookup opens: the same with the word trimmed of white space first.
std::string LookupURL(std::string_view base_url, std::string_view word);

// Whether a lookup may open `url`: it starts with "http://" or "https://" (letters in either
// case) at its very first character. Anything else, such as a "javascript:" or "file:" URL or
// a selection that is no URL at all, is never opened: with no stored base URL the selection
// alone would be the address, and a page's selection is not ours to run.
bool IsWebURL(std::string_view url);

// Opens `url` in a new window of the browser window `window` (the window object that the
// calling page passed; may be null): target "_blank", kLookupWindowFeatures, no history
// replacement. Does nothing when the object is no window or the URL is not IsWebURL. The new
// window belongs to the browser: it is released at once, and whether `open` succeeded is not
// looked at. True when the window was asked to open it.
bool OpenLookupURL(document::IHostObject* window, std::string_view url);

// Told by LookupMeaning when no online dictionary is chosen and the word is no web address
// (string 155, in the interface language).
inline constexpr int kNoOnlineDicStringId = 155;

// LookupMeaning: looks `word` (as selected, untrimmed) up in the dictionary chosen for Look
// up Meaning (`OnlineDic`). With no URL stored for it the word alone is the address, which
// opens only when the word is itself a web URL; otherwise string 155 says how to choose a
// dictionary (caption "Scrivla", information icon, OK, owned by the active window).
void LookupMeaning(settings::CSpellOptions& options, document::IHostObject* window,
                   std::string_view word);

// Lookup: looks `word` up in the dictionary called `name` ("%20" standing for a space; an
// empty name means `OnlineDic`). When that dictionary has no URL, shows "Online Dic URL not
// found!" (caption "Scrivla", error icon, OK, owned by `owner`, the browser's window), opens
// nothing and returns false: the scriptable method then fails with E_FAIL. True otherwise,
// also when nothing could be opened.
bool Lookup(settings::CSpellOptions& options, document::IHostObject* window,
            platform::WindowHandle owner, std::string_view name, std::string_view word);

}  // namespace scrivla::lookup
