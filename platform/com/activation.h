#pragma once

#include <string>
#include <string_view>

#include "platform/com/export.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/unknown.h"

namespace scrivla::com {

// Activation: from a program identifier to a class identifier, and from a class identifier
// to an object of the in-process server that the classes root of the registry names, the road
// the browser takes:
//   HKCR\<ProgID>\CLSID                      default value: the class identifier
//   HKCR\<ProgID>\CurVer                     followed when the ProgID has no CLSID key itself
//   HKCR\CLSID\{clsid}\InprocServer32        default value (REG_SZ): the library's path
// The library is loaded once per process (inproc_server.h says which entries it exports and
// when they are called) and stays loaded until CoFreeUnusedLibraries finds it unused.
// Objects live on the thread that created them; the loader's own table is guarded.

// Class contexts. Only in-process servers exist here.
inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_ALL = 0x17;

// The class identifier of a program identifier. A program identifier is 1 to 255 ASCII
// letters, digits, ".", "_" or "-" (so it can never name another key of the classes root);
// anything else, an unknown one, or a CLSID value that does not parse gives CO_E_CLASSSTRING;
// a classes root that cannot be read REGDB_E_READREGDB. E_POINTER for a null `clsid`.
SCRIVLA_COM_API HRESULT CLSIDFromProgID(std::string_view progid, CLSID* clsid);
SCRIVLA_COM_API HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid);
// HKCR\CLSID\{clsid}\ProgID; REGDB_E_CLASSNOTREG when there is none.
SCRIVLA_COM_API HRESULT ProgIDFromCLSID(REFCLSID clsid, std::string* progid);

// The class object of `clsid` queried for `riid`. REGDB_E_CLASSNOTREG when the class or its
// InprocServer32 library is not registered (or the context has no CLSCTX_INPROC_SERVER);
// HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) when the library does not load;
// HRESULT_FROM_WIN32(ERROR_DLL_INIT_FAILED) when its process-attach entry refuses the load;
// CO_E_ERRORINDLL when it lacks DllGetClassObject; else what DllGetClassObject returns.
// A caller that keeps the class object should LockServer(TRUE) it, or the library may be
// freed under it.
SCRIVLA_COM_API HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID riid,
                                         void** object);
// A new object of `clsid` queried for `riid`: CoGetClassObject for IClassFactory, then
// CreateInstance. E_POINTER for a null `object`.
SCRIVLA_COM_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context,
                                         REFIID riid, void** object);
// Asks every loaded library's DllCanUnloadNow; each that answers S_OK gets its
// process-detach call and is freed. Call it only from the thread that uses the objects.
SCRIVLA_COM_API void CoFreeUnusedLibraries();

// What a registration tool does with a library: load it (process attach included), then call
// its DllRegisterServer or DllUnregisterServer and return that result.
// HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND) when the entry is missing; loading fails as for
// CoGetClassObject. The library stays loaded until CoFreeUnusedLibraries.
SCRIVLA_COM_API HRESULT RegisterServer(std::string_view library_path);
SCRIVLA_COM_API HRESULT UnregisterServer(std::string_view library_path);

}  // namespace scrivla::com
