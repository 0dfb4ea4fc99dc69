#pragma once

#include <cstddef>
#include <utility>

#include "platform/com/unknown.h"

namespace scrivla::com {

// A counted reference to an interface: AddRef on copy, Release at the end. T is an interface
// with a `kIid` (see unknown.h).
template <typename T>
class CComPtr {
 public:
  CComPtr() = default;
  CComPtr(std::nullptr_t) {}
  // Takes a reference of its own to `p`.
  CComPtr(T* p) : p_(p) {
    if (p_ != nullptr) p_->AddRef();
  }
  CComPtr(const CComPtr& other) : CComPtr(other.p_) {}
  CComPtr(CComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  // Copy and swap, safe when `other` is this (clang-tidy 14 does not see the idiom in a template).
  CComPtr& operator=(const CComPtr& other) {  // NOLINT(bugprone-unhandled-self-assignment)
    CComPtr copy(other);
    swap(copy);
    return *this;
  }
  CComPtr& operator=(CComPtr&& other) noexcept {
    CComPtr(std::move(other)).swap(*this);
    return *this;
  }
  CComPtr& operator=(std::nullptr_t) {
    Release();
    return *this;
  }
  ~CComPtr() { Release(); }

  // A pointer that arrives with a reference already counted (from an out-argument).
  static CComPtr Adopt(T* p) {
    CComPtr result;
    result.p_ = p;
    return result;
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // For an out-argument: drops what is held and hands out the slot.
  T** put() {
    Release();
    return &p_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }

  void Release() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  T* Detach() { return std::exchange(p_, nullptr); }
  void swap(CComPtr& other) noexcept { std::swap(p_, other.p_); }

  // A counted reference for an out-argument; E_POINTER for a null `out`.
  HRESULT CopyTo(T** out) const {
    if (out == nullptr) return E_POINTER;
    *out = p_;
    if (p_ != nullptr) p_->AddRef();
    return S_OK;
  }

  // QueryInterface for U into `out`; E_POINTER when nothing is held.
  template <typename U>
  HRESULT QueryInterface(CComPtr<U>* out) const {
    if (out == nullptr) return E_POINTER;
    if (p_ == nullptr) {
      *out = nullptr;
      return E_POINTER;
    }
    return p_->QueryInterface(IidOf<U>(), out->put_void());
  }
  // The same, as a value; null when the object lacks U.
  template <typename U>
  CComPtr<U> As() const {
    CComPtr<U> result;
    QueryInterface(&result);
    return result;
  }

  friend bool operator==(const CComPtr& a, const CComPtr& b) { return a.p_ == b.p_; }
  friend bool operator==(const CComPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

// Whether two references name the same object (the identity of IUnknown).
inline bool IsSameObject(IUnknown* a, IUnknown* b) {
  if (a == nullptr || b == nullptr) return a == b;
  CComPtr<IUnknown> ua;
  CComPtr<IUnknown> ub;
  if (FAILED(a->QueryInterface(IID_IUnknown, ua.put_void()))) return false;
  if (FAILED(b->QueryInterface(IID_IUnknown, ub.put_void()))) return false;
  return ua.get() == ub.get();
}

}  // namespace scrivla::com
