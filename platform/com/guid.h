#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/export.h"
#include "platform/com/hresult.h"
#include "platform/com/types.h"

namespace scrivla::com {

// A globally unique identifier, laid out as on the original platform.
struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::uint8_t Data4[8] = {};

  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i) {
      if (a.Data4[i] != b.Data4[i]) return false;
    }
    return true;
  }
  // An arbitrary but fixed order, for maps.
  friend constexpr bool operator<(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
    if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
    if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
    for (int i = 0; i < 8; ++i) {
      if (a.Data4[i] != b.Data4[i]) return a.Data4[i] < b.Data4[i];
    }
    return false;
  }
};

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};

constexpr bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }

namespace guid_detail {

constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex digits in either case,
// braces required, nothing around it).
constexpr std::optional<GUID> Parse(std::string_view text) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
  for (std::size_t dash : {9u, 14u, 19u, 24u}) {
    if (text[dash] != '-') return std::nullopt;
  }
  auto hex = [&](std::size_t from, std::size_t digits, std::uint64_t& value) {
    value = 0;
    for (std::size_t i = from; i < from + digits; ++i) {
      const int d = HexDigit(text[i]);
      if (d < 0) return false;
      value = value * 16 + static_cast<std::uint64_t>(d);
    }
    return true;
  };
  GUID guid;
  std::uint64_t value = 0;
  if (!hex(1, 8, value)) return std::nullopt;
  guid.Data1 = static_cast<std::uint32_t>(value);
  if (!hex(10, 4, value)) return std::nullopt;
  guid.Data2 = static_cast<std::uint16_t>(value);
  if (!hex(15, 4, value)) return std::nullopt;
  guid.Data3 = static_cast<std::uint16_t>(value);
  constexpr std::size_t kByteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!hex(kByteAt[i], 2, value)) return std::nullopt;
    guid.Data4[i] = static_cast<std::uint8_t>(value);
  }
  return guid;
}

}  // namespace guid_detail

// An identifier written in the registry form, checked at compile time:
//   inline constexpr CLSID CLSID_Thing = MakeGuid("{6EC5A970-7A86-483E-B9FF-0D0EBCB744F4}");
consteval GUID MakeGuid(std::string_view text) {
  const std::optional<GUID> guid = guid_detail::Parse(text);
  if (!guid) throw "not an identifier in the form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  return *guid;
}

// Parsing and formatting in the registry form. GuidFromString accepts hex digits in either
// case; GuidToString writes upper case, as StringFromGUID2 does.
inline std::optional<GUID> GuidFromString(std::string_view text) {
  return guid_detail::Parse(text);
}
SCRIVLA_COM_API std::string GuidToString(REFGUID guid);

// The wide forms of the original platform. CLSIDFromString and IIDFromString take only the
// braced form (no program identifiers): CO_E_CLASSSTRING (E_INVALIDARG for an interface) when
// it does not parse, E_POINTER for a missing argument. StringFromGUID2 writes 38 characters and
// the terminating NUL and returns 39, or 0 when `max` is smaller than that.
SCRIVLA_COM_API HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
SCRIVLA_COM_API HRESULT IIDFromString(LPCOLESTR text, IID* iid);
SCRIVLA_COM_API int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int max);

}  // namespace scrivla::com

template <>
struct std::hash<scrivla::com::GUID> {
  std::size_t operator()(const scrivla::com::GUID& guid) const noexcept {
    std::uint64_t value = guid.Data1;
    value = value * 1000003u ^ guid.Data2;
    value = value * 1000003u ^ guid.Data3;
    for (std::uint8_t byte : guid.Data4) value = value * 1000003u ^ byte;
    return static_cast<std::size_t>(value);
  }
};
