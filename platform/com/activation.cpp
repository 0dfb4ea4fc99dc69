/*
 * Turns a program identifier into a class identifier, and a class identifier into an object, by
 * reading the classes root and loading the library named there. CoCreateInstance goes through
 * CoGetClassObject, which reads the path and passes it to LoadServer; the registration calls use
 * the same loader. The table of loaded libraries is shared by all threads, so it is touched only
 * with LoaderMutex held. LoadServer adds entries to it and CoFreeUnusedLibraries removes them.
 */
#include "platform/com/activation.h"

#include <mutex>
#include <new>
#include <vector>

#include "platform/com/classes_root.h"
#include "platform/com/inproc_server.h"
#include "platform/module.h"

namespace scrivla::com {
namespace {

using platform::Status;

// One loaded component library. Entries are found once, at load time.
struct LoadedServer {
  platform::ModuleHandle module = nullptr;
  // Null when the library lacks the entry. CoGetClassObject then fails, but the registration
  // entries can still be called.
  DllGetClassObjectFunction get_class_object = nullptr;
  // Null means the library cannot say that it is unused, so CoFreeUnusedLibraries keeps it loaded.
  DllCanUnloadNowFunction can_unload_now = nullptr;
  ProcessDetachFunction detach = nullptr;
};

// The process's table of loaded component libraries. Recursive, because a component may
// activate another class from inside a call the loader makes into it.
std::recursive_mutex& LoaderMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}
// LoadServer hands out pointers into this vector, which a later push_back or erase may invalidate.
// Callers therefore read what they need from the entry before they call into the library, since
// that call may activate another class and change the table.
std::vector<LoadedServer>& LoadedServers() {
  static std::vector<LoadedServer> servers;
  return servers;
}

bool IsValidProgID(std::string_view progid) {
  if (progid.empty() || progid.size() > 255) return false;
  for (char c : progid) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Sorts a failed read into "not there" and "registry trouble". An absent key or malformed data
// gives the caller's own `missing` code, so ERROR_FILE_NOT_FOUND becomes CO_E_CLASSSTRING for a
// program identifier but REGDB_E_CLASSNOTREG for a class. Other statuses become REGDB_E_READREGDB.
HRESULT ReadFailure(Status status, HRESULT missing) {
  if (status == platform::ERROR_FILE_NOT_FOUND || status == platform::ERROR_PATH_NOT_FOUND ||
      status == platform::ERROR_INVALID_DATA) {
    return missing;
  }
  return REGDB_E_READREGDB;
}

// The library loaded and attached, or the reason why not. Called under the loader mutex.
HRESULT LoadServer(const std::string& path, LoadedServer** server) {
  Status status = platform::ERROR_SUCCESS;
  platform::ModuleHandle module = platform::LoadLibrary(path, &status);
  if (module == nullptr) return HRESULT_FROM_WIN32(platform::ERROR_MOD_NOT_FOUND);
  // Two spellings of one file give one module: it keeps its first attach.
  for (LoadedServer& loaded : LoadedServers()) {
    if (loaded.module == module) {
      // Gives back the reference that this LoadLibrary added. One table entry thus holds one
      // reference, which the single FreeLibrary in CoFreeUnusedLibraries releases.
      platform::FreeLibrary(module);
      *server = &loaded;
      return S_OK;
    }
  }
  auto attach = reinterpret_cast<ProcessAttachFunction>(
      platform::GetProcAddress(module, kProcessAttachEntry));
  // The attach entry is optional. It runs before the library enters the table, so one that refuses
  // is freed without a detach call and is tried afresh next time.
  if (attach != nullptr && !attach(module, platform::ExecutablePath().c_str())) {
    platform::FreeLibrary(module);
    return HRESULT_FROM_WIN32(ERROR_DLL_INIT_FAILED);
  }
  LoadedServer loaded;
  loaded.module = module;
  loaded.get_class_object = reinterpret_cast<DllGetClassObjectFunction>(
      platform::GetProcAddress(module, kDllGetClassObjectEntry));
  loaded.can_unload_now = reinterpret_cast<DllCanUnloadNowFunction>(
      platform::GetProcAddress(module, kDllCanUnloadNowEntry));
  loaded.detach = reinterpret_cast<ProcessDetachFunction>(
      platform::GetProcAddress(module, kProcessDetachEntry));
  LoadedServers().push_back(loaded);
  *server = &LoadedServers().back();
  return S_OK;
}

HRESULT CallRegistrationEntry(std::string_view library_path, const char* entry) {
  try {
    // Held while the entry runs, so that another thread's CoFreeUnusedLibraries cannot unload the
    // code being executed.
    std::lock_guard<std::recursive_mutex> lock(LoaderMutex());
    LoadedServer* server = nullptr;
    const HRESULT hr = LoadServer(std::string(library_path), &server);
    if (FAILED(hr)) return hr;
    auto function = reinterpret_cast<DllRegisterServerFunction>(
        platform::GetProcAddress(server->module, entry));
    if (function == nullptr) return HRESULT_FROM_WIN32(platform::ERROR_PROC_NOT_FOUND);
    return function();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace

HRESULT CLSIDFromProgID(std::string_view progid, CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  *clsid = GUID_NULL;
  try {
    std::string name(progid);
    // CurVer may lead to another program identifier; a few steps are plenty, and a cycle
    // of them must not hang the caller.
    for (int step = 0; step < 8; ++step) {
      // Checked on every round, because after the first one the name is text read from CurVer and
      // goes into a key path just the same.
      if (!IsValidProgID(name)) return CO_E_CLASSSTRING;
      std::string text;
      Status status = classes_root::ReadString(name + "\\CLSID", "", &text);
      if (status == platform::ERROR_SUCCESS) {
        const std::optional<GUID> parsed = GuidFromString(text);
        if (!parsed) return CO_E_CLASSSTRING;
        *clsid = *parsed;
        return S_OK;
      }
      // Only a CLSID that is not found leads on to CurVer; other failures end the search. If
      // "App.Doc" has no CLSID and its CurVer says "App.Doc.2", the next round reads
      // "App.Doc.2\CLSID".
      if (status != platform::ERROR_FILE_NOT_FOUND) return ReadFailure(status, CO_E_CLASSSTRING);
      status = classes_root::ReadString(name + "\\CurVer", "", &text);
      if (status != platform::ERROR_SUCCESS) return ReadFailure(status, CO_E_CLASSSTRING);
      name = text;
    }
    return CO_E_CLASSSTRING;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  *clsid = GUID_NULL;
  if (progid == nullptr) return E_INVALIDARG;
  std::string narrow;
  for (const OLECHAR* p = progid; *p != 0; ++p) {
    // The range test must precede the cast, or 0x0141 would be cut down to "A" and name another
    // class. The size test bounds the reading of a long text: the 257th character fails here,
    // while a text of exactly 256 is refused by IsValidProgID.
    if (*p > 0x7F || narrow.size() > 255) return CO_E_CLASSSTRING;
    narrow.push_back(static_cast<char>(*p));
  }
  return CLSIDFromProgID(std::string_view(narrow), clsid);
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, std::string* progid) {
  if (progid == nullptr) return E_POINTER;
  try {
    const Status status =
        classes_root::ReadString("CLSID\\" + GuidToString(clsid) + "\\ProgID", "", progid);
    if (status != platform::ERROR_SUCCESS) return ReadFailure(status, REGDB_E_CLASSNOTREG);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* /*reserved*/, REFIID riid,
                         void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // Other context bits are ignored: CLSCTX_ALL (0x17) contains the in-process bit and passes,
  // CLSCTX_LOCAL_SERVER (0x4) alone does not.
  if ((context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  try {
    std::string path;
    const Status status =
        classes_root::ReadString("CLSID\\" + GuidToString(clsid) + "\\InprocServer32", "", &path);
    if (status != platform::ERROR_SUCCESS) return ReadFailure(status, REGDB_E_CLASSNOTREG);
    if (path.empty()) return REGDB_E_CLASSNOTREG;
    // When called from CoCreateInstance this thread already owns the mutex; being recursive, it
    // can be locked again.
    std::lock_guard<std::recursive_mutex> lock(LoaderMutex());
    LoadedServer* server = nullptr;
    const HRESULT hr = LoadServer(path, &server);
    if (FAILED(hr)) return hr;
    if (server->get_class_object == nullptr) return CO_E_ERRORINDLL;
    return server->get_class_object(clsid, riid, object);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                         void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // Held across CreateInstance, so that CoFreeUnusedLibraries on another thread cannot free
  // the library between its class object and its first object.
  std::lock_guard<std::recursive_mutex> lock(LoaderMutex());
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  // Covers a library that reports success yet leaves the pointer null.
  if (factory == nullptr) return E_UNEXPECTED;
  hr = factory->CreateInstance(outer, riid, object);
  // The class object is needed for one call only and is released whether or not that call
  // succeeded; `hr` still carries the result of CreateInstance.
  factory->Release();
  return hr;
}

void CoFreeUnusedLibraries() {
  std::lock_guard<std::recursive_mutex> lock(LoaderMutex());
  std::vector<LoadedServer>& servers = LoadedServers();
  for (std::size_t i = 0; i < servers.size();) {
    // A copy, because the erase below destroys the element while its detach entry and module are
    // still needed.
    const LoadedServer server = servers[i];
    // Compared with S_OK itself, as S_FALSE is also a success code but means that the library is
    // still in use.
    if (server.can_unload_now == nullptr || server.can_unload_now() != S_OK) {
      ++i;
      continue;
    }
    // Removed from the table before detach runs, so nothing called from there can find an entry
    // about to be freed. The index stays put, since the next entry moves into this place: after
    // entry 1 of three goes, the former entry 2 is looked at as entry 1.
    servers.erase(servers.begin() + static_cast<std::ptrdiff_t>(i));
    // Must come before FreeLibrary, because the detach code lies in the library itself.
    if (server.detach != nullptr) server.detach(server.module);
    platform::FreeLibrary(server.module);
  }
}

// A failure reported by the entry does not unload the library; its table entry remains.
HRESULT RegisterServer(std::string_view library_path) {
  return CallRegistrationEntry(library_path, kDllRegisterServerEntry);
}

HRESULT UnregisterServer(std::string_view library_path) {
  return CallRegistrationEntry(library_path, kDllUnregisterServerEntry);
}

}  // namespace scrivla::com
