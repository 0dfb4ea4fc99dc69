#pragma once

#include <string>

#include "platform/com/export.h"
#include "platform/com/types.h"
#include "platform/error.h"

namespace scrivla::com {

// Result codes of the object model, with the original platform's numeric values: bit 31 set
// is a failure, the facility sits in bits 16-26 and the code in bits 0-15.
using HRESULT = std::int32_t;

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

inline constexpr int FACILITY_NULL = 0;
inline constexpr int FACILITY_DISPATCH = 2;
inline constexpr int FACILITY_ITF = 4;
inline constexpr int FACILITY_WIN32 = 7;

constexpr HRESULT MAKE_HRESULT(unsigned severity, unsigned facility, unsigned code) {
  return static_cast<HRESULT>((severity << 31) | (facility << 16) | code);
}
constexpr int HRESULT_FACILITY(HRESULT hr) {
  return static_cast<int>((static_cast<std::uint32_t>(hr) >> 16) & 0x1FFF);
}
constexpr int HRESULT_CODE(HRESULT hr) {
  return static_cast<int>(static_cast<std::uint32_t>(hr) & 0xFFFF);
}

// A system status code as a failure (0 stays S_OK), as the original platform's macro does.
constexpr HRESULT HRESULT_FROM_WIN32(platform::Status status) {
  return status <= 0 ? static_cast<HRESULT>(status)
                     : MAKE_HRESULT(1, FACILITY_WIN32, static_cast<unsigned>(status) & 0xFFFF);
}

constexpr HRESULT Hr(std::uint32_t value) { return static_cast<HRESULT>(value); }

// Status codes of loading that the platform layer's list does not carry.
inline constexpr platform::Status ERROR_OUTOFMEMORY = 14;
inline constexpr platform::Status ERROR_DLL_INIT_FAILED = 1114;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;

inline constexpr HRESULT E_NOTIMPL = Hr(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = Hr(0x80004002);
inline constexpr HRESULT E_POINTER = Hr(0x80004003);
inline constexpr HRESULT E_ABORT = Hr(0x80004004);
inline constexpr HRESULT E_FAIL = Hr(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = Hr(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = Hr(0x80070005);
inline constexpr HRESULT E_OUTOFMEMORY = Hr(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = Hr(0x80070057);

inline constexpr HRESULT CLASS_E_NOAGGREGATION = Hr(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = Hr(0x80040111);
inline constexpr HRESULT REGDB_E_READREGDB = Hr(0x80040150);
inline constexpr HRESULT REGDB_E_WRITEREGDB = Hr(0x80040151);
inline constexpr HRESULT REGDB_E_KEYMISSING = Hr(0x80040152);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = Hr(0x80040154);
inline constexpr HRESULT SELFREG_E_TYPELIB = Hr(0x80040200);
inline constexpr HRESULT SELFREG_E_CLASS = Hr(0x80040201);
inline constexpr HRESULT CO_E_CLASSSTRING = Hr(0x800401F3);
inline constexpr HRESULT CO_E_DLLNOTFOUND = Hr(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = Hr(0x800401F9);

inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = Hr(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = Hr(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = Hr(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = Hr(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = Hr(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = Hr(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = Hr(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = Hr(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = Hr(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = Hr(0x8002000B);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = Hr(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = Hr(0x8002000F);

inline constexpr HRESULT TYPE_E_REGISTRYACCESS = Hr(0x8002801C);
inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = Hr(0x8002801D);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = Hr(0x8002802B);
inline constexpr HRESULT TYPE_E_CANTLOADLIBRARY = Hr(0x80029C4A);

// The system's readable text for a result code (the FormatMessage text), in English, without a
// line break; a FACILITY_WIN32 code gives the text of its status. Unknown codes give a text that
// names the number in hexadecimal ("Unknown error 0x80041234.").
SCRIVLA_COM_API std::string HResultMessage(HRESULT hr);

}  // namespace scrivla::com
