/*
 * Hands out new CScrivlaExtension objects to COM clients and lets them lock the server, with the
 * module given at construction carrying the lock count.
 */
#include "extension/scrivla_class_factory.h"

#include "extension/scrivla_extension.h"
#include "extension/scrivla_module.h"
#include "platform/com/com_object.h"

namespace scrivla::extension {

com::HRESULT CScrivlaClassFactory::QueryInterface(com::REFIID riid, void** object) {
  if (object == nullptr) return com::E_POINTER;
  *object = nullptr;
  if (riid != com::IID_IUnknown && riid != com::IID_IClassFactory) return com::E_NOINTERFACE;
  *object = static_cast<com::IClassFactory*>(this);
  // A returned pointer carries its own reference, which the caller must release.
  AddRef();
  return com::S_OK;
}

com::ULONG CScrivlaClassFactory::AddRef() {
  return count_.fetch_add(1, std::memory_order_relaxed) + 1;
}

com::ULONG CScrivlaClassFactory::Release() {
  // The count is kept in a local, since the object may be gone before the return; acquire-release
  // ordering makes other threads' earlier writes visible to the deleting one.
  const com::ULONG count = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count == 0) delete this;
  return count;
}

com::HRESULT CScrivlaClassFactory::CreateInstance(com::IUnknown* outer, com::REFIID riid,
                                                  void** object) {
  if (object == nullptr) return com::E_POINTER;
  *object = nullptr;
  if (outer != nullptr) return com::CLASS_E_NOAGGREGATION;
  return com::CreateComObject<CScrivlaExtension>(riid, object, module_);
}

com::HRESULT CScrivlaClassFactory::LockServer(com::BOOL lock) {
  if (lock) {
    module_.Lock();
  } else {
    module_.Unlock();
  }
  return com::S_OK;
}

}  // namespace scrivla::extension
