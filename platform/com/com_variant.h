#pragma once

#include <string_view>
#include <utility>

#include "platform/com/dispatch.h"
#include "platform/com/variant.h"

namespace scrivla::com {

// Owns one VARIANT and clears it at the end. Copies are VariantCopy (a copy that fails holds
// VT_EMPTY); a move leaves the source VT_EMPTY. `get()` lends the VARIANT for an [in]
// argument; `put()` clears it and hands it out for a result.
class CComVariant {
 public:
  CComVariant() { VariantInit(&v_); }
  explicit CComVariant(LONG value) : CComVariant() {
    v_.vt = VT_I4;
    v_.lVal = value;
  }
  explicit CComVariant(DOUBLE value) : CComVariant() {
    v_.vt = VT_R8;
    v_.dblVal = value;
  }
  explicit CComVariant(bool value) : CComVariant() {
    v_.vt = VT_BOOL;
    v_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  }
  // A copy of the text; VT_EMPTY when memory runs out.
  explicit CComVariant(std::u16string_view text) : CComVariant() {
    BSTR bstr = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (bstr != nullptr) {
      v_.vt = VT_BSTR;
      v_.bstrVal = bstr;
    }
  }
  // A counted reference of its own to `object` (null allowed).
  explicit CComVariant(IDispatch* object) : CComVariant() {
    v_.vt = VT_DISPATCH;
    v_.pdispVal = object;
    if (object != nullptr) object->AddRef();
  }
  explicit CComVariant(const VARIANT& value) : CComVariant() { VariantCopy(&v_, &value); }
  CComVariant(const CComVariant& other) : CComVariant() { VariantCopy(&v_, &other.v_); }
  CComVariant(CComVariant&& other) noexcept : v_(other.v_) { VariantInit(&other.v_); }
  CComVariant& operator=(const CComVariant& other) {
    if (this != &other && FAILED(VariantCopy(&v_, &other.v_))) Clear();
    return *this;
  }
  CComVariant& operator=(CComVariant&& other) noexcept {
    if (this != &other) {
      Clear();
      v_ = other.v_;
      VariantInit(&other.v_);
    }
    return *this;
  }
  ~CComVariant() { VariantClear(&v_); }

  const VARIANT& get() const { return v_; }
  VARIANT* put() {
    Clear();
    return &v_;
  }
  VARTYPE vt() const { return v_.vt; }
  void Clear() {
    if (FAILED(VariantClear(&v_))) VariantInit(&v_);
  }
  // Hands the value over to `out` (which must not own anything) and becomes VT_EMPTY.
  HRESULT Detach(VARIANT* out) {
    if (out == nullptr) return E_POINTER;
    *out = v_;
    VariantInit(&v_);
    return S_OK;
  }
  // VariantChangeType in place; on failure the value is kept.
  HRESULT ChangeType(VARTYPE vt, USHORT flags = 0) {
    return VariantChangeType(&v_, &v_, flags, vt);
  }

 private:
  VARIANT v_;
};

}  // namespace scrivla::com
