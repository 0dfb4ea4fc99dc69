#pragma once

#include <string_view>
#include <utility>

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"

namespace scrivla::com {

// Owns one BSTR (or null) and frees it at the end. Copies copy the text; a copy that cannot
// get memory holds null.
class CComBSTR {
 public:
  CComBSTR() = default;
  explicit CComBSTR(std::u16string_view text)
      : bstr_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  CComBSTR(const CComBSTR& other) : bstr_(Copy(other.bstr_)) {}
  CComBSTR(CComBSTR&& other) noexcept : bstr_(std::exchange(other.bstr_, nullptr)) {}
  CComBSTR& operator=(const CComBSTR& other) {
    if (this != &other) Attach(Copy(other.bstr_));
    return *this;
  }
  CComBSTR& operator=(CComBSTR&& other) noexcept {
    if (this != &other) Attach(std::exchange(other.bstr_, nullptr));
    return *this;
  }
  ~CComBSTR() { SysFreeString(bstr_); }

  BSTR get() const { return bstr_; }
  operator BSTR() const { return bstr_; }
  // For an out-argument: frees what is held and hands out the slot.
  BSTR* put() {
    Attach(nullptr);
    return &bstr_;
  }
  // Takes ownership of `bstr`, freeing what was held.
  void Attach(BSTR bstr) {
    SysFreeString(bstr_);
    bstr_ = bstr;
  }
  BSTR Detach() { return std::exchange(bstr_, nullptr); }
  // A fresh copy for an out-argument: E_POINTER for a null `out`, E_OUTOFMEMORY when the copy
  // fails (a null string copies as null and succeeds).
  HRESULT CopyTo(BSTR* out) const {
    if (out == nullptr) return E_POINTER;
    *out = Copy(bstr_);
    return (*out == nullptr && bstr_ != nullptr) ? E_OUTOFMEMORY : S_OK;
  }

  UINT Length() const { return SysStringLen(bstr_); }
  bool empty() const { return Length() == 0; }
  std::u16string_view view() const { return BstrView(bstr_); }

 private:
  static BSTR Copy(BSTR bstr) {
    return bstr == nullptr ? nullptr : SysAllocStringLen(bstr, SysStringLen(bstr));
  }

  BSTR bstr_ = nullptr;
};

}  // namespace scrivla::com
