#pragma once

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"
#include "platform/com/types.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace scrivla::com {

inline constexpr IID IID_IDispatch = MakeGuid("{00020400-0000-0000-C000-000000000046}");
inline constexpr IID IID_ITypeInfo = MakeGuid("{00020401-0000-0000-C000-000000000046}");

using DISPID = LONG;
using MEMBERID = DISPID;

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr MEMBERID MEMBERID_NIL = DISPID_UNKNOWN;

// Invoke flags.
inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

// The arguments of one Invoke. As on the original platform they are stored in reverse order:
// rgvarg[0] is the last argument, rgvarg[cArgs - 1] the first. Named arguments come first in
// rgvarg, their DISPIDs in rgdispidNamedArgs.
struct DISPPARAMS {
  VARIANTARG* rgvarg = nullptr;
  DISPID* rgdispidNamedArgs = nullptr;
  UINT cArgs = 0;
  UINT cNamedArgs = 0;
};

// What a failing member reports through Invoke's DISP_E_EXCEPTION. The caller owns the three
// strings afterwards (ClearExcepInfo frees them).
struct EXCEPINFO {
  WORD wCode = 0;
  WORD wReserved = 0;
  BSTR bstrSource = nullptr;
  BSTR bstrDescription = nullptr;
  BSTR bstrHelpFile = nullptr;
  DWORD dwHelpContext = 0;
  void* pvReserved = nullptr;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*) = nullptr;
  SCODE scode = 0;
};

// Frees the strings of `info` and zeroes it.
inline void ClearExcepInfo(EXCEPINFO* info) {
  if (info == nullptr) return;
  SysFreeString(info->bstrSource);
  SysFreeString(info->bstrDescription);
  SysFreeString(info->bstrHelpFile);
  *info = EXCEPINFO{};
}

// The description of one interface, as an object: the part of the original platform's type
// information that late-bound callers use. CDispatchInterface (dispatch_interface.h) provides it.
class ITypeInfo : public IUnknown {
 public:
  static constexpr const IID& kIid = IID_ITypeInfo;
  using Base = IUnknown;

  // The interface's identifier.
  virtual HRESULT GetGuid(IID* iid) = 0;
  // Name and help string of a member, or of the interface itself for MEMBERID_NIL; every
  // out-pointer may be null. TYPE_E_ELEMENTNOTFOUND for an unknown member.
  virtual HRESULT GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc_string,
                                   DWORD* help_context, BSTR* help_file) = 0;
  // The member's name, then its parameters' names in order, at most `max` of them.
  virtual HRESULT GetNames(MEMBERID memid, BSTR* names, UINT max, UINT* count) = 0;
  // As IDispatch::GetIDsOfNames, without the interface and locale.
  virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
  // As IDispatch::Invoke, on `instance`, a pointer to the described interface of an object.
  virtual HRESULT Invoke(void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* excep_info, UINT* arg_err) = 0;

 protected:
  ~ITypeInfo() = default;
};

class IDispatch : public IUnknown {
 public:
  static constexpr const IID& kIid = IID_IDispatch;
  using Base = IUnknown;

  // 1 when type information is available, else 0.
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  // Index 0 only (DISP_E_BADINDEX otherwise).
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
  // names[0] is a member, names[1..] its parameters; ids[i] gets each DISPID (a parameter's is
  // its position from 0). Unknown names get DISPID_UNKNOWN and the call DISP_E_UNKNOWNNAME.
  // `riid` must be IID_NULL.
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                DISPID* ids) = 0;
  // Calls a member. `result` may be null; when given, it is empty (VariantInit) on entry and
  // the caller owns what it holds afterwards. A member's failure comes back as DISP_E_EXCEPTION
  // with its code in `excep_info->scode`; a bad argument as DISP_E_TYPEMISMATCH (or
  // DISP_E_OVERFLOW) with its index in rgvarg in `*arg_err`.
  virtual HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* excep_info, UINT* arg_err) = 0;

 protected:
  ~IDispatch() = default;
};

}  // namespace scrivla::com
