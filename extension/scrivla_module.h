#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/types.h"
#include "platform/module.h"

namespace scrivla::extension {

class CScrivlaClassFactory;

// Whether the library refuses to load into the process whose executable is `executable_path`:
// true when the path, in lower case, contains "explorer.exe" anywhere (the shell process).
bool IsRefusedHost(std::string_view executable_path);

// The state of the library in one process: the lock count that decides DllCanUnloadNow, the
// one class object of CScrivlaExtension (made on first request and kept until the library
// goes), the module lock that guards its making, and the module handle kept from load time
// for registration. The exported entries (module_exports.cpp) forward here.
class CScrivlaModule {
 public:
  static CScrivlaModule& Instance();

  CScrivlaModule() = default;
  CScrivlaModule(const CScrivlaModule&) = delete;
  CScrivlaModule& operator=(const CScrivlaModule&) = delete;
  ~CScrivlaModule();

  // The load guard, then the module state. FALSE (nothing initialised) for a refused host.
  com::BOOL ProcessAttach(platform::ModuleHandle module, std::string_view host_executable_path);
  // Releases the cached class object.
  void ProcessDetach();

  // Live objects and server locks; changed atomically.
  com::LONG Lock() { return lock_count_.fetch_add(1) + 1; }
  com::LONG Unlock() { return lock_count_.fetch_sub(1) - 1; }
  com::LONG LockCount() const { return lock_count_.load(); }

  // DllGetClassObject: the class object of CScrivlaExtension queried for `riid`;
  // CLASS_E_CLASSNOTAVAILABLE for another class; E_POINTER for a null `object`.
  com::HRESULT GetClassObject(com::REFCLSID clsid, com::REFIID riid, void** object);
  // DllCanUnloadNow: S_OK when the lock count is 0, else S_FALSE.
  com::HRESULT CanUnloadNow() const { return LockCount() == 0 ? com::S_OK : com::S_FALSE; }
  // DllRegisterServer / DllUnregisterServer: the registration script with %MODULE% as the
  // library's path, then the type library. The first failure, else S_OK.
  com::HRESULT RegisterServer();
  com::HRESULT UnregisterServer();

  // The library's full path.
  std::string ModulePath() const;

 private:
  std::atomic<com::LONG> lock_count_{0};
  std::mutex lock_;  // the module lock
  CScrivlaClassFactory* class_object_ = nullptr;
  platform::ModuleHandle module_ = nullptr;
};

}  // namespace scrivla::extension
