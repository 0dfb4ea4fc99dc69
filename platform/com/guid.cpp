/*
 * Converts identifiers between GUID values and the braced registry text, for 8-bit and wide
 * callers. Wide input is narrowed to ASCII and goes through the header's parser, and wide output
 * is widened from GuidToString, so a single parser and a single formatter define the form.
 */
#include "platform/com/guid.h"

#include <cstdio>

namespace scrivla::com {
namespace {

// A wide registry form as 8-bit text; anything that is not ASCII makes it unparseable.
std::optional<std::string> Narrow(LPCOLESTR text) {
  std::string narrow;
  for (const OLECHAR* p = text; *p != 0; ++p) {
    // The length test stops the scan at the 40th character, so overlong input is not copied whole;
    // a 39-character text still gets through and fails the parser's check for exactly 38.
    if (*p > 0x7F || narrow.size() > 38) return std::nullopt;
    narrow.push_back(static_cast<char>(*p));
  }
  return narrow;
}

HRESULT ParseWide(LPCOLESTR text, GUID* guid, HRESULT invalid) {
  if (text == nullptr || guid == nullptr) return E_POINTER;
  const std::optional<std::string> narrow = Narrow(text);
  const std::optional<GUID> parsed = narrow ? GuidFromString(*narrow) : std::nullopt;
  // A text that does not parse overwrites `*guid` with GUID_NULL, so no earlier value survives a
  // failure.
  if (!parsed) {
    *guid = GUID_NULL;
    return invalid;
  }
  *guid = *parsed;
  return S_OK;
}

}  // namespace

std::string GuidToString(REFGUID guid) {
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return text;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
  return ParseWide(text, clsid, CO_E_CLASSSTRING);
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid) { return ParseWide(text, iid, E_INVALIDARG); }

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int max) {
  if (buffer == nullptr || max < 39) return 0;
  const std::string text = GuidToString(guid);
  for (std::size_t i = 0; i < text.size(); ++i) buffer[i] = static_cast<OLECHAR>(text[i]);
  buffer[text.size()] = 0;
  return 39;
}

}  // namespace scrivla::com
