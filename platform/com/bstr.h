#pragma once

#include <string_view>

#include "platform/com/export.h"
#include "platform/com/types.h"

namespace scrivla::com {

// A BSTR is length-prefixed UTF-16 text: a 32-bit byte count sits right before the first
// character and a NUL unit after the last, so a BSTR can hold NUL units of its own and still
// be read as a plain string. A null BSTR is a valid empty string for every call here.
// A BSTR must come from these functions and go back to SysFreeString; the functions live in
// the shared mini-COM library, so a BSTR may be allocated by a component and freed by its
// host or the other way round.
using BSTR = OLECHAR*;

// A copy of the NUL-terminated `text`; null for a null `text` or when memory runs out.
SCRIVLA_COM_API BSTR SysAllocString(LPCOLESTR text);
// `length` units copied from `text` (which may hold NULs), or zero-filled when `text` is null;
// null when memory runs out.
SCRIVLA_COM_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// Replaces `*bstr` by a copy of `length` units of `text` (which may point into `*bstr`); FALSE,
// leaving `*bstr` as it was, when memory runs out.
SCRIVLA_COM_API BOOL SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length);
// Frees a BSTR; null is allowed.
SCRIVLA_COM_API void SysFreeString(BSTR bstr);
// The length in units (0 for null) and in bytes.
SCRIVLA_COM_API UINT SysStringLen(BSTR bstr);
SCRIVLA_COM_API UINT SysStringByteLen(BSTR bstr);

// A BSTR's text as a view (empty for null).
inline std::u16string_view BstrView(BSTR bstr) { return {bstr, SysStringLen(bstr)}; }

}  // namespace scrivla::com
