#pragma once

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/com/unknown.h"

namespace scrivla::com {

namespace com_object_detail {

template <typename Entry>
struct InterfaceOf {
  using type = Entry;
};
template <typename Entry>
requires requires { typename Entry::Interface; }
struct InterfaceOf<Entry> {
  using type = typename Entry::Interface;
};

}  // namespace com_object_detail

// IUnknown for an object that implements the interfaces `Entries` (interfaces, or helpers
// such as CDispatchImpl that implement one and name it as `Interface`). QueryInterface answers
// for every entry and every interface it extends (through `Base`), in the order given; the
// first entry gives the object's identity (IID_IUnknown). The count is atomic and the object
// deletes itself when it drops to 0. It starts at 0: hand a new object out with
// CreateComObject, or AddRef it before first use.
template <typename... Entries>
class CComObjectImpl : public Entries... {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    void* found = nullptr;
    ((found = (found != nullptr)
                  ? found
                  : Match<Entries, typename com_object_detail::InterfaceOf<Entries>::type>(riid)),
     ...);
    if (found == nullptr) return E_NOINTERFACE;
    AddRef();
    *object = found;
    return S_OK;
  }
  ULONG AddRef() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    const ULONG count = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) delete this;
    return count;
  }

 protected:
  CComObjectImpl() = default;
  CComObjectImpl(const CComObjectImpl&) = delete;
  CComObjectImpl& operator=(const CComObjectImpl&) = delete;
  virtual ~CComObjectImpl() = default;

 private:
  template <typename Entry, typename I>
  void* Match(REFIID riid) {
    if (riid == IidOf<I>()) return static_cast<I*>(static_cast<Entry*>(this));
    if constexpr (requires { typename I::Base; }) {
      static_assert(!(IidOf<I>() == IidOf<typename I::Base>()),
                    "an interface must name its own kIid (and Base)");
      return Match<Entry, typename I::Base>(riid);
    } else {
      return nullptr;
    }
  }

  std::atomic<ULONG> count_{0};
};

// A new T (constructed from `args`) queried for `riid` into `*object`: E_POINTER for a null
// `object`, E_OUTOFMEMORY when it cannot be made; when the query fails the object is destroyed
// and the failure returned.
template <typename T, typename... Args>
HRESULT CreateComObject(REFIID riid, void** object, Args&&... args) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  T* instance = new (std::nothrow) T(std::forward<Args>(args)...);
  if (instance == nullptr) return E_OUTOFMEMORY;
  instance->AddRef();
  const HRESULT hr = instance->QueryInterface(riid, object);
  instance->Release();
  return hr;
}

}  // namespace scrivla::com
