/*
 * Manages the lifetime of VARIANT values and converts them between types. Copying and converting
 * build the new value in a local variant and store it in the destination last, so source and
 * destination may be the same object and a failure leaves the destination as it was. A conversion
 * first takes a dereferenced copy of the source; numeric targets then pass through a double, while
 * text and interface targets have their own paths. A plain struct assignment between variants
 * hands ownership over, so just one of the two may be cleared afterwards.
 */
#include "platform/com/variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "platform/com/dispatch.h"

namespace scrivla::com {
namespace {

bool IsValueType(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R8:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UNKNOWN: return true;
    default: return false;
  }
}

// Only the VT_BYREF bit is masked off, so a type with another modifier bit matches nothing and is
// refused. 0x4003 leaves VT_I4 and is accepted; 0x4001 leaves VT_NULL and is refused. VT_VARIANT
// passes only by reference.
bool IsKnownType(VARTYPE vt) {
  if ((vt & VT_BYREF) == 0) return IsValueType(vt);
  const VARTYPE base = static_cast<VARTYPE>(vt & ~VT_BYREF);
  return base == VT_VARIANT || (base != VT_EMPTY && base != VT_NULL && IsValueType(base));
}

VARIANT Empty() {
  VARIANT v;
  VariantInit(&v);
  return v;
}

BSTR AllocAscii(std::string_view text) {
  BSTR bstr = SysAllocStringLen(nullptr, static_cast<UINT>(text.size()));
  if (bstr == nullptr) return nullptr;
  // The cast through unsigned char keeps bytes above 127 from being sign-extended into the 16-bit
  // unit.
  for (std::size_t i = 0; i < text.size(); ++i) bstr[i] = static_cast<unsigned char>(text[i]);
  return bstr;
}

bool IsBlank(OLECHAR c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Only `text` is folded to lower case, so `ascii` must be given in lower case already or its
// capitals never match.
bool EqualsAsciiNoCase(std::u16string_view text, std::string_view ascii) {
  if (text.size() != ascii.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    OLECHAR c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<OLECHAR>(c - 'A' + 'a');
    if (c != static_cast<unsigned char>(ascii[i])) return false;
  }
  return true;
}

// Text as a decimal number: blanks, an optional sign, digits with an optional fraction (at
// least one digit in all), an optional exponent, blanks. DISP_E_TYPEMISMATCH when it is not
// one, DISP_E_OVERFLOW when it is too large for a double.
HRESULT ParseNumber(std::u16string_view text, double* value) {
  text = Trim(text);
  std::string ascii;
  bool negative = false;
  std::size_t i = 0;
  // The sign is kept out of `ascii` and applied to the parsed result, because std::from_chars
  // accepts no leading plus. " -1.5e3 " becomes "1.5e3", then 1500, then -1500.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int digits = 0;
  auto take_digits = [&] {
    int taken = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      ascii.push_back(static_cast<char>(text[i++]));
      ++taken;
    }
    return taken;
  };
  digits += take_digits();
  if (i < text.size() && text[i] == '.') {
    ascii.push_back('.');
    ++i;
    digits += take_digits();
  }
  // Digits on either side of the point are enough, so "5." and ".5" pass while "." and blank text
  // do not.
  if (digits == 0) return DISP_E_TYPEMISMATCH;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ascii.push_back('e');
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
      ascii.push_back(static_cast<char>(text[i++]));
    // The exponent's digits are not added to `digits`, but at least one is required: "5e" and
    // "5e+" are refused.
    if (take_digits() == 0) return DISP_E_TYPEMISMATCH;
  }
  // Anything left over, as in "12abc" or "1 2", makes the whole text invalid.
  if (i != text.size()) return DISP_E_TYPEMISMATCH;
  double parsed = 0;
  // std::from_chars ignores the locale, so the point is the decimal separator everywhere.
  const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), parsed);
  if (error == std::errc::result_out_of_range) {
    // Too small underflows to zero; too large overflows.
    bool tiny = false;
    for (char c : ascii) {
      if (c == 'e') break;
      if (c >= '1' && c <= '9') tiny = true;
    }
    const std::size_t e = ascii.find('e');
    tiny = tiny && e != std::string::npos && e + 1 < ascii.size() && ascii[e + 1] == '-';
    if (!tiny) return DISP_E_OVERFLOW;
    parsed = 0;
  } else if (error != std::errc() || end != ascii.data() + ascii.size()) {
    return DISP_E_TYPEMISMATCH;
  }
  *value = negative ? -parsed : parsed;
  return S_OK;
}

// A number rounded to the nearest integer (a half to the even one) within [low, high].
HRESULT RoundInto(double value, double low, double high, double* rounded) {
  // A NaN compares false with both bounds and would otherwise slip through the range test below.
  if (std::isnan(value)) return DISP_E_OVERFLOW;
  const double r = std::nearbyint(value);
  // The range is tested after rounding, so for a SHORT 32767.4 fits as 32767 while 32767.5 rounds
  // to 32768 and overflows. Infinities fail here too. A value that passes can be cast to the
  // integer type without undefined behaviour.
  if (r < low || r > high) return DISP_E_OVERFLOW;
  *rounded = r;
  return S_OK;
}

// 15 significant digits hide binary noise: 0.1 gives "0.1", and 1e20 gives "1E+20". The longest
// finite result, such as "-1.23456789012345E-308", has 22 characters, well within the buffer.
std::string FormatDouble(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15G", value);
  return text;
}

// The number a value stands for (for text to VT_BOOL, also "True" and "False").
HRESULT NumberOf(const VARIANT& in, VARTYPE target, double* value) {
  switch (in.vt) {
    case VT_EMPTY: *value = 0; return S_OK;
    case VT_I2: *value = in.iVal; return S_OK;
    case VT_I4: *value = in.lVal; return S_OK;
    case VT_R8: *value = in.dblVal; return S_OK;
    // Any non-zero boolean counts as -1, so True converts to the integer -1, not 1.
    case VT_BOOL: *value = in.boolVal != 0 ? -1 : 0; return S_OK;
    case VT_BSTR: {
      const std::u16string_view text = BstrView(in.bstrVal);
      // The words are recognised only for a boolean target; "True" converted to VT_I4 goes on to
      // ParseNumber and is a type mismatch.
      if (target == VT_BOOL) {
        const std::u16string_view word = Trim(text);
        if (EqualsAsciiNoCase(word, "true")) {
          *value = -1;
          return S_OK;
        }
        if (EqualsAsciiNoCase(word, "false")) {
          *value = 0;
          return S_OK;
        }
      }
      return ParseNumber(text, value);
    }
    default: return DISP_E_TYPEMISMATCH;
  }
}

// On success the caller owns the string in `*out`. VT_EMPTY yields an allocated string of length
// zero, not a null pointer.
HRESULT ToText(const VARIANT& in, USHORT flags, BSTR* out) {
  std::string text;
  switch (in.vt) {
    case VT_EMPTY: break;
    case VT_I2: text = std::to_string(in.iVal); break;
    case VT_I4: text = std::to_string(in.lVal); break;
    case VT_R8: text = FormatDouble(in.dblVal); break;
    case VT_BOOL:
      if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) {
        text = in.boolVal != 0 ? "True" : "False";
      } else {
        text = in.boolVal != 0 ? "-1" : "0";
      }
      break;
    default: return DISP_E_TYPEMISMATCH;
  }
  *out = AllocAscii(text);
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT Convert(const VARIANT& in, USHORT flags, VARTYPE vt, VARIANT* out);

// An object's default value: the property get of DISPID_VALUE without arguments.
HRESULT FromDefaultValue(IDispatch* object, USHORT flags, VARTYPE vt, VARIANT* out) {
  if (object == nullptr || (flags & VARIANT_NOVALUEPROP) != 0) return DISP_E_TYPEMISMATCH;
  DISPPARAMS none;
  VARIANT value = Empty();
  HRESULT hr = object->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                              &none, &value, nullptr, nullptr);
  // Every failure of the property get is reported as a type mismatch, after releasing whatever the
  // object may have stored in `value`.
  if (FAILED(hr)) {
    VariantClear(&value);
    return DISP_E_TYPEMISMATCH;
  }
  VARIANT direct = Empty();
  // The object may answer with a VT_BYREF value, and Convert needs a plain one. The copy holds its
  // own references, so `value` can be released right after it.
  hr = VariantCopyInd(&direct, &value);
  VariantClear(&value);
  if (FAILED(hr)) return hr;
  // One level only: a default value that is an object again does not convert.
  if (direct.vt == VT_DISPATCH || direct.vt == VT_UNKNOWN) {
    VariantClear(&direct);
    return DISP_E_TYPEMISMATCH;
  }
  // The added flag bars a second default-value read, so the recursion with Convert ends after one
  // level.
  hr = Convert(direct, static_cast<USHORT>(flags | VARIANT_NOVALUEPROP), vt, out);
  VariantClear(&direct);
  return hr;
}

// `in` is a value (no VT_BYREF); `out` is empty and receives the result.
HRESULT Convert(const VARIANT& in, USHORT flags, VARTYPE vt, VARIANT* out) {
  if (in.vt == vt) return VariantCopy(out, &in);
  switch (vt) {
    case VT_EMPTY: return in.vt == VT_NULL ? S_OK : DISP_E_TYPEMISMATCH;
    case VT_NULL:
      if (in.vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
      out->vt = VT_NULL;
      return S_OK;
    case VT_ERROR: return DISP_E_TYPEMISMATCH;
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      if (in.vt == VT_EMPTY) {
        out->vt = vt;
        out->punkVal = nullptr;
        return S_OK;
      }
      if (in.vt != VT_DISPATCH && in.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
      // Both interface kinds are queried through IUnknown, so one QueryInterface call serves
      // either direction.
      IUnknown* source = in.vt == VT_DISPATCH ? static_cast<IUnknown*>(in.pdispVal) : in.punkVal;
      void* result = nullptr;
      if (source != nullptr) {
        const HRESULT hr =
            source->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &result);
        if (FAILED(hr)) return hr;
      }
      // The reference counted by QueryInterface passes straight to `out`, without another AddRef.
      // A null source skips the query and gives a null interface of the new type.
      out->vt = vt;
      if (vt == VT_DISPATCH) {
        out->pdispVal = static_cast<IDispatch*>(result);
      } else {
        out->punkVal = static_cast<IUnknown*>(result);
      }
      return S_OK;
    }
    default: break;
  }
  // The value types: I2, I4, R8, BOOL, BSTR.
  if (in.vt == VT_NULL || in.vt == VT_ERROR || in.vt == VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
  if (in.vt == VT_DISPATCH) return FromDefaultValue(in.pdispVal, flags, vt, out);
  if (vt == VT_BSTR) {
    BSTR text = nullptr;
    const HRESULT hr = ToText(in, flags, &text);
    if (FAILED(hr)) return hr;
    out->vt = VT_BSTR;
    out->bstrVal = text;
    return S_OK;
  }
  // A double holds every SHORT and LONG exactly, so going through it loses nothing for integer
  // sources.
  double number = 0;
  HRESULT hr = NumberOf(in, vt, &number);
  if (FAILED(hr)) return hr;
  switch (vt) {
    case VT_I2:
      hr = RoundInto(number, std::numeric_limits<SHORT>::min(), std::numeric_limits<SHORT>::max(),
                     &number);
      if (FAILED(hr)) return hr;
      out->vt = VT_I2;
      out->iVal = static_cast<SHORT>(number);
      return S_OK;
    case VT_I4:
      hr = RoundInto(number, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(),
                     &number);
      if (FAILED(hr)) return hr;
      out->vt = VT_I4;
      out->lVal = static_cast<LONG>(number);
      return S_OK;
    case VT_R8:
      out->vt = VT_R8;
      out->dblVal = number;
      return S_OK;
    case VT_BOOL:
      out->vt = VT_BOOL;
      // The number is compared unrounded: 0.1 becomes VARIANT_TRUE although it would round to 0 as
      // an integer.
      out->boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    default: return DISP_E_BADVARTYPE;
  }
}

}  // namespace

void VariantInit(VARIANT* v) {
  if (v == nullptr) return;
  // Zeroing the whole struct also clears the reserved words and leaves every pointer member null.
  std::memset(static_cast<void*>(v), 0, sizeof *v);
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
  if (v == nullptr) return E_INVALIDARG;
  if (!IsKnownType(v->vt)) return DISP_E_BADVARTYPE;
  // The switch looks at the full type, so VT_BYREF | VT_BSTR matches no case and the string it
  // points to, owned elsewhere, is not freed.
  switch (v->vt) {
    case VT_BSTR: SysFreeString(v->bstrVal); break;
    case VT_DISPATCH:
      if (v->pdispVal != nullptr) v->pdispVal->Release();
      break;
    case VT_UNKNOWN:
      if (v->punkVal != nullptr) v->punkVal->Release();
      break;
    default: break;
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  if (dest == src) return S_OK;
  if (!IsKnownType(src->vt)) return DISP_E_BADVARTYPE;
  // The bitwise copy is complete for numbers and VT_BYREF pointers; the branches below give it its
  // own string or reference where the type owns one.
  VARIANT copy = *src;
  if (src->vt == VT_BSTR && src->bstrVal != nullptr) {
    // Copying by stored length keeps null characters inside the string.
    copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
    if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
  } else if (src->vt == VT_DISPATCH && src->pdispVal != nullptr) {
    src->pdispVal->AddRef();
  } else if (src->vt == VT_UNKNOWN && src->punkVal != nullptr) {
    src->punkVal->AddRef();
  }
  // The copy is taken before `dest` is cleared, because clearing may release the last reference to
  // an object that `src` depends on.
  const HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) {
    // `dest` holds an unknown type and stays untouched, so the new string or reference must be
    // given back here.
    VariantClear(&copy);
    return hr;
  }
  *dest = copy;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  if ((src->vt & VT_BYREF) == 0) return VariantCopy(dest, src);
  if (!IsKnownType(src->vt)) return DISP_E_BADVARTYPE;
  if (src->byref == nullptr) return E_INVALIDARG;
  const VARTYPE base = static_cast<VARTYPE>(src->vt & ~VT_BYREF);
  if (base == VT_VARIANT) {
    const VARIANT* inner = src->pvarVal;
    // A reference to a reference to a variant is as far as it goes.
    if (inner->vt == (VT_BYREF | VT_VARIANT)) return E_INVALIDARG;
    if (inner == dest) return S_OK;
    // `inner` may live inside something `dest` owns, so its value is secured before `dest` is
    // cleared.
    VARIANT value = Empty();
    // The check above rules out a further variant reference, so this call goes at most one level
    // deeper: VT_BYREF | VT_VARIANT naming a VT_BYREF | VT_I4 still ends at the LONG.
    HRESULT hr = VariantCopyInd(&value, inner);
    if (FAILED(hr)) return hr;
    hr = VariantClear(dest);
    if (FAILED(hr)) {
      VariantClear(&value);
      return hr;
    }
    *dest = value;
    return S_OK;
  }
  VARIANT value = Empty();
  // `value` must not be cleared in this function: it owns nothing, and clearing it would release
  // the caller's string or object.
  value.vt = base;
  switch (base) {
    case VT_I2: value.iVal = *src->piVal; break;
    case VT_I4: value.lVal = *src->plVal; break;
    case VT_R8: value.dblVal = *src->pdblVal; break;
    case VT_BOOL: value.boolVal = *src->pboolVal; break;
    case VT_ERROR: value.scode = *src->pscode; break;
    case VT_BSTR: value.bstrVal = *src->pbstrVal; break;
    case VT_DISPATCH: value.pdispVal = *src->ppdispVal; break;
    case VT_UNKNOWN: value.punkVal = *src->ppunkVal; break;
    default: return DISP_E_BADVARTYPE;
  }
  // `value` borrows what the reference points to; VariantCopy takes a counted copy of it.
  return VariantCopy(dest, &value);
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  if (!IsValueType(vt)) return DISP_E_BADVARTYPE;
  VARIANT value = Empty();
  // From here on `value` is independent of `src`, so clearing `dest` later is harmless even when
  // both are the same variant.
  HRESULT hr = VariantCopyInd(&value, src);
  if (FAILED(hr)) return hr;
  VARIANT result = Empty();
  hr = Convert(value, flags, vt, &result);
  VariantClear(&value);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  // `dest` is cleared only once the conversion has succeeded, which keeps its old value on every
  // earlier return.
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *dest = result;
  return S_OK;
}

}  // namespace scrivla::com
