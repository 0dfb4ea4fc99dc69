#include "lookup/lookup.h"

#include <memory>

#include "document/host/host_document.h"
#include "platform/text.h"
#include "resources/resource_loader.h"
#include "settings/spell_options.h"

namespace scrivla::lookup {
namespace {

constexpr std::string_view kCaption = "Scrivla";
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// Scans once from left to right and does not search inserted text again. Unescaping "a%20b" finds
// a match at 1, copies "a" and a space, then resumes at 4 with "b". `from` must not be empty: an
// empty match would leave `start` where it was and the loop would not end.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  result.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t found = text.find(from); found != std::string_view::npos;
       found = text.find(from, start)) {
    result.append(text.substr(start, found - start));
    result.append(to);
    start = found + from.size();
  }
  result.append(text.substr(start));
  return result;
}

// Only `text` is folded to lower case, so an upper-case letter in `prefix` could not match.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

void AppendPercent(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 0x0F]);
}

}  // namespace

std::string EscapeSpaces(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == ' ') {
      escaped.append("%20");
    } else if (byte >= 0x80) {
      AppendPercent(escaped, byte);
    } else {
      escaped.push_back(c);
    }
  }
  return escaped;
}

std::string EscapeWord(std::string_view word) {
  std::string escaped;
  escaped.reserve(word.size());
  for (char c : word) {
    const unsigned char byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      escaped.push_back(c);
    } else {
      AppendPercent(escaped, byte);
    }
  }
  return escaped;
}

std::string UnescapeSpaces(std::string_view text) { return ReplaceAll(text, "%20", " "); }

std::string_view TrimWhiteSpace(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kWhiteSpace);
  // Text that is empty or all white space ends here; going on would call substr at npos, which
  // throws.
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kWhiteSpace);
  return text.substr(first, last - first + 1);
}

std::string LookupMeaningURL(std::string_view base_url, std::string_view word) {
  // Without a base URL the selection itself is the address.
  if (base_url.empty()) return EscapeSpaces(word);
  return std::string(base_url) + EscapeWord(word);
}

std::string LookupURL(std::string_view base_url, std::string_view word) {
  return std::string(base_url) + EscapeWord(TrimWhiteSpace(word));
}

bool IsWebURL(std::string_view url) {
  // Lower-case prefixes; the scheme is compared without regard to ASCII case, as browsers do.
  return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

bool OpenLookupURL(document::IHostObject* window, std::string_view url) {
  if (window == nullptr) return false;
  const std::shared_ptr<document::IHostWindow> browser_window = window->QueryWindow();
  if (browser_window == nullptr) return false;
  // Tested here rather than in the callers, so both kinds of lookup are covered, whatever URL they
  // built.
  if (!IsWebURL(url)) return false;
  // The new window is the browser's; dropping the reference at once is all we owe it.
  browser_window->open(platform::AnsiToUtf16(url), kLookupWindowTarget, kLookupWindowFeatures,
                       false);
  return true;
}

void LookupMeaning(settings::CSpellOptions& options, document::IHostObject* window,
                   std::string_view word) {
  const std::string base_url = options.GetOnlineDicURL();
  const std::string url = LookupMeaningURL(base_url, word);
  if (base_url.empty() && !IsWebURL(url)) {
    platform::MessageBox(platform::ActiveWindow(), resources::LoadString(kNoOnlineDicStringId),
                         kCaption, platform::MB_OK | platform::MB_ICONINFORMATION);
    return;
  }
  OpenLookupURL(window, url);
}

bool Lookup(settings::CSpellOptions& options, document::IHostObject* window,
            platform::WindowHandle owner, std::string_view name, std::string_view word) {
  // The name is unescaped before the query: "My%20Words" asks for the URL of "My Words".
  const std::string base_url = options.GetOnlineDicURL(UnescapeSpaces(name));
  if (base_url.empty()) {
    platform::MessageBox(owner, kOnlineDicURLNotFound, kCaption,
                         platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  OpenLookupURL(window, LookupURL(base_url, word));
  return true;
}

}  // namespace scrivla::lookup
