#pragma once

#include "platform/com/bstr.h"
#include "platform/com/export.h"
#include "platform/com/hresult.h"
#include "platform/com/types.h"
#include "platform/com/unknown.h"

namespace scrivla::com {

class IDispatch;

// Variant types (VARENUM), with the original platform's values. A VARIANT here holds one of
// VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_R8, VT_BSTR, VT_DISPATCH, VT_ERROR, VT_BOOL, VT_UNKNOWN,
// or VT_BYREF combined with one of VT_I2 ... VT_UNKNOWN or VT_VARIANT (a pointer to the value,
// owned elsewhere). Any other type is refused with DISP_E_BADVARTYPE. VT_VOID and VT_HRESULT
// appear only in type descriptions, as return types.
using VARTYPE = std::uint16_t;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_ERROR = 10;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_VARIANT = 12;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_VOID = 24;
inline constexpr VARTYPE VT_HRESULT = 25;
inline constexpr VARTYPE VT_BYREF = 0x4000;
inline constexpr VARTYPE VT_TYPEMASK = 0x0FFF;

using VARIANT_BOOL = SHORT;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct VARIANT;
using VARIANTARG = VARIANT;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    SHORT iVal;
    LONG lVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SHORT* piVal;
    LONG* plVal;
    DOUBLE* pdblVal;
    VARIANT_BOOL* pboolVal;
    SCODE* pscode;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    VARIANT* pvarVal;
    void* byref;
  };
};

// Flags of VariantChangeType.
inline constexpr USHORT VARIANT_NOVALUEPROP = 0x01;  // never read an object's default value
inline constexpr USHORT VARIANT_ALPHABOOL = 0x02;    // VT_BOOL to text as "True" / "False"
inline constexpr USHORT VARIANT_LOCALBOOL = 0x10;    // the same here (one language only)

// VT_EMPTY, nothing held.
SCRIVLA_COM_API void VariantInit(VARIANT* v);
// Frees what `v` owns (a BSTR, a reference) and leaves VT_EMPTY. DISP_E_BADVARTYPE for a type
// this layer does not know, leaving `v` untouched.
SCRIVLA_COM_API HRESULT VariantClear(VARIANT* v);
// Clears `dest`, then makes it a copy of `src`: a BSTR is duplicated, an interface AddRef'ed,
// a VT_BYREF copied as the same pointer. `dest` may equal `src`.
SCRIVLA_COM_API HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// Like VariantCopy, but a VT_BYREF source yields a copy of the value it points to (one level;
// VT_BYREF | VT_VARIANT is followed to the variant it names).
SCRIVLA_COM_API HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);
// `src` (dereferenced when VT_BYREF) converted to `vt`, into `dest`, which may equal `src`;
// `dest` is cleared first unless the conversion fails, in which case it is left as it was.
// The conversions follow the original platform's rules for the types above:
// - numbers, booleans (VARIANT_TRUE is -1) and text convert among each other; text is parsed
//   as a decimal number with optional sign, fraction and exponent and surrounding blanks, and
//   to VT_BOOL also "True" and "False" in any case; a fraction rounds to the nearest integer,
//   a half to the even one; a value out of the target's range gives DISP_E_OVERFLOW;
// - numbers and booleans become text in the invariant decimal form (VT_R8 with 15 significant
//   digits); a boolean becomes "-1" or "0", or "True" or "False" with VARIANT_ALPHABOOL;
// - VT_EMPTY becomes 0, FALSE, "" or a null interface; VT_NULL and VT_ERROR convert only to
//   themselves (DISP_E_TYPEMISMATCH);
// - VT_DISPATCH to a value type reads the object's default value (DISPID_VALUE, a property
//   get without arguments) unless VARIANT_NOVALUEPROP is given, and converts that;
// - VT_UNKNOWN and VT_DISPATCH convert to each other with QueryInterface (a null pointer stays
//   null); a failed query gives E_NOINTERFACE;
// - anything else is DISP_E_TYPEMISMATCH, and an unknown type DISP_E_BADVARTYPE.
SCRIVLA_COM_API HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags,
                                          VARTYPE vt);

}  // namespace scrivla::com
