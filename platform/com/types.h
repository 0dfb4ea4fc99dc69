#pragma once

#include <cstdint>

namespace scrivla::com {

// The integer types of the object model, with their fixed widths: LONG is 32 bits here as on
// the original platform (C++ `long` is 64 bits on this one, so interfaces use LONG).
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using BOOL = std::int32_t;
using DOUBLE = double;
using LCID = DWORD;
using SCODE = LONG;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Wide text is UTF-16, one char16_t per unit.
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

// Locales that callers pass to IDispatch; the layer treats every locale alike.
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_NEUTRAL = 0x0000;

}  // namespace scrivla::com
