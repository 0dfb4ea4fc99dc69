#pragma once

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/types.h"
#include "platform/module.h"

// The entry points of an in-process component library. A component defines each of them
// with SCRIVLA_COM_EXPORT; the declarations below make the compiler check the signatures, and
// the loader (activation.h) finds them by these names with GetProcAddress.
//
//   ScrivlaProcessAttach   called once after the library is loaded into a process, before any
//                          other entry, with the library's own handle and the full path of the
//                          process's executable. FALSE refuses the load: the loader frees the
//                          library again and the activation fails with
//                          HRESULT_FROM_WIN32(ERROR_DLL_INIT_FAILED). Optional (absent: TRUE).
//   ScrivlaProcessDetach   called once before the loader frees the library. Optional. A library
//                          still loaded when the process ends gets no call: its static
//                          destructors run instead.
//   DllGetClassObject      the class object of a class, queried for an interface; required.
//   DllCanUnloadNow        S_OK when no object or server lock of the library is alive, else
//                          S_FALSE; absent means never.
//   DllRegisterServer      write, or remove, the library's registry entries (registration
//   DllUnregisterServer    tools call them; see RegisterServer in activation.h).
#define SCRIVLA_COM_EXPORT extern "C" __attribute__((visibility("default")))

SCRIVLA_COM_EXPORT scrivla::com::BOOL ScrivlaProcessAttach(scrivla::platform::ModuleHandle module,
                                                           const char* host_executable_path);
SCRIVLA_COM_EXPORT void ScrivlaProcessDetach(scrivla::platform::ModuleHandle module);
SCRIVLA_COM_EXPORT scrivla::com::HRESULT DllGetClassObject(scrivla::com::REFCLSID clsid,
                                                           scrivla::com::REFIID riid,
                                                           void** object);
SCRIVLA_COM_EXPORT scrivla::com::HRESULT DllCanUnloadNow();
SCRIVLA_COM_EXPORT scrivla::com::HRESULT DllRegisterServer();
SCRIVLA_COM_EXPORT scrivla::com::HRESULT DllUnregisterServer();

namespace scrivla::com {

inline constexpr char kProcessAttachEntry[] = "ScrivlaProcessAttach";
inline constexpr char kProcessDetachEntry[] = "ScrivlaProcessDetach";
inline constexpr char kDllGetClassObjectEntry[] = "DllGetClassObject";
inline constexpr char kDllCanUnloadNowEntry[] = "DllCanUnloadNow";
inline constexpr char kDllRegisterServerEntry[] = "DllRegisterServer";
inline constexpr char kDllUnregisterServerEntry[] = "DllUnregisterServer";

using ProcessAttachFunction = decltype(&::ScrivlaProcessAttach);
using ProcessDetachFunction = decltype(&::ScrivlaProcessDetach);
using DllGetClassObjectFunction = decltype(&::DllGetClassObject);
using DllCanUnloadNowFunction = decltype(&::DllCanUnloadNow);
using DllRegisterServerFunction = decltype(&::DllRegisterServer);
using DllUnregisterServerFunction = decltype(&::DllUnregisterServer);

}  // namespace scrivla::com
