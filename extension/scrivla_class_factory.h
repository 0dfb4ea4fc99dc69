#pragma once

#include <atomic>

#include "platform/com/unknown.h"

namespace scrivla::extension {

class CScrivlaModule;

// The class object of CScrivlaExtension. The module keeps one, made on first request; its
// count starts at the module's own reference, and the module releases that when the library
// goes. References to the class object do not hold the library: a caller that keeps it locks
// the server (LockServer), which counts in the module's lock count.
class CScrivlaClassFactory final : public com::IClassFactory {
 public:
  explicit CScrivlaClassFactory(CScrivlaModule& module) : module_(module) {}

  com::HRESULT QueryInterface(com::REFIID riid, void** object) override;
  com::ULONG AddRef() override;
  com::ULONG Release() override;

  // E_POINTER for a null `object`; CLASS_E_NOAGGREGATION with an outer object, whatever
  // `riid` asks; E_OUTOFMEMORY when the object cannot be made; otherwise a new
  // CScrivlaExtension queried for `riid` (destroyed again when the query fails).
  com::HRESULT CreateInstance(com::IUnknown* outer, com::REFIID riid, void** object) override;
  // Raises (TRUE) or lowers (FALSE) the module's lock count.
  com::HRESULT LockServer(com::BOOL lock) override;

 private:
  ~CScrivlaClassFactory() = default;

  CScrivlaModule& module_;
  std::atomic<com::ULONG> count_{1};
};

}  // namespace scrivla::extension
