#pragma once

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/types.h"

namespace scrivla::com {

// Interfaces are abstract classes of pure virtual functions, used through pointers and
// counted references, never deleted through: each has a protected destructor. Every interface
// names its identifier as `kIid` and, except IUnknown, the interface it extends as `Base`, so
// that IidOf<T>(), CComPtr and CComObjectImpl can find them.

inline constexpr IID IID_IUnknown = MakeGuid("{00000000-0000-0000-C000-000000000046}");
inline constexpr IID IID_IClassFactory = MakeGuid("{00000001-0000-0000-C000-000000000046}");

template <typename Interface>
constexpr const IID& IidOf() {
  return Interface::kIid;
}

class IUnknown {
 public:
  static constexpr const IID& kIid = IID_IUnknown;

  // S_OK and a counted reference in `*object`, or E_NOINTERFACE and null; E_POINTER when
  // `object` is null. Asking for IID_IUnknown always yields the same pointer for one object.
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  // Both return the new count, for diagnostics only.
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
 public:
  static constexpr const IID& kIid = IID_IClassFactory;
  using Base = IUnknown;

  // A new object queried for `riid`; CLASS_E_NOAGGREGATION when `outer` is given to a class
  // that cannot be aggregated.
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
  // TRUE holds the server's library loaded, FALSE lets it go again.
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

}  // namespace scrivla::com
