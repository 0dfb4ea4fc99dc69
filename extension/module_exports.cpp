// The library's exported entries; every other symbol of Scrivla.so is hidden (Scrivla.map).

#include "extension/scrivla_module.h"
#include "platform/com/inproc_server.h"

using scrivla::com::BOOL;
using scrivla::com::HRESULT;
using scrivla::extension::CScrivlaModule;

SCRIVLA_COM_EXPORT BOOL ScrivlaProcessAttach(scrivla::platform::ModuleHandle module,
                                             const char* host_executable_path) {
  // A null path becomes an empty string here, because a C++ string type may not be built from a
  // null pointer; ProcessAttach therefore gets a real string in both cases.
  return CScrivlaModule::Instance().ProcessAttach(
      module, host_executable_path != nullptr ? host_executable_path : "");
}

SCRIVLA_COM_EXPORT void ScrivlaProcessDetach(scrivla::platform::ModuleHandle) {
  CScrivlaModule::Instance().ProcessDetach();
}

SCRIVLA_COM_EXPORT HRESULT DllGetClassObject(scrivla::com::REFCLSID clsid,
                                             scrivla::com::REFIID riid, void** object) {
  return CScrivlaModule::Instance().GetClassObject(clsid, riid, object);
}

SCRIVLA_COM_EXPORT HRESULT DllCanUnloadNow() { return CScrivlaModule::Instance().CanUnloadNow(); }

SCRIVLA_COM_EXPORT HRESULT DllRegisterServer() {
  // RegisterServer may throw, and the caller of an exported entry expects only an HRESULT. The
  // catch-all turns whatever is thrown into E_UNEXPECTED, so no exception crosses the library's
  // boundary.
  try {
    return CScrivlaModule::Instance().RegisterServer();
  } catch (...) {
    return scrivla::com::E_UNEXPECTED;
  }
}

SCRIVLA_COM_EXPORT HRESULT DllUnregisterServer() {
  // Guarded as in DllRegisterServer, so a throw during removal reaches the caller as E_UNEXPECTED
  // too.
  try {
    return CScrivlaModule::Instance().UnregisterServer();
  } catch (...) {
    return scrivla::com::E_UNEXPECTED;
  }
}
