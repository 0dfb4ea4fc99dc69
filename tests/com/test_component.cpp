// The tests' component library: one class, "ScrivlaTest.Greeter", served the way the product
// serves its own (a cached class object, a lock count of live objects and server locks,
// registration through the classes root, and a load guard).

#include <atomic>
#include <mutex>
#include <string>

#include "platform/com/com_object.h"
#include "platform/com/dispatch_interface.h"
#include "platform/com/inproc_server.h"
#include "platform/com/type_library.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "tests/com/test_component.h"

namespace scrivla::com::testing {
namespace {

// Counts live greeters and server locks together; DllCanUnloadNow answers S_OK only at zero.
std::atomic<LONG> lock_count{0};
platform::ModuleHandle own_module = nullptr;
// Set by a successful process attach, like the module handle and the attach count; greeters only
// read it.
std::string host_path;
LONG attach_count = 0;

// Built on the first call and then shared. CTestGreeter dispatches through this table and the type
// library takes its interface description from it, so a change to a DISPID or name here reaches
// both.
const CDispatchInterface& TestGreeterDispatch() {
  static const CDispatchInterface table = CDispatchInterface::For<ITestGreeter>(
      "ITestGreeter", IID_ITestGreeter, "TestGreeter Interface",
      DispMethod<&ITestGreeter::Greet>(1, "Greet", "Greets someone.", "bstrName", "pbstrGreeting"),
      DispMethod<&ITestGreeter::HostPath>(2, "HostPath", "The host's executable.", "pbstrPath"),
      DispMethod<&ITestGreeter::AttachCount>(3, "AttachCount", "Attaches since load.", "plCount"));
  return table;
}

TypeLibraryDescription TestGreeterLibrary() {
  TypeLibraryDescription library;
  library.name = "TESTGREETERLib";
  library.libid = LIBID_TestGreeterLib;
  library.lcid = 0x409;
  library.help = "TestGreeter 1.0 Type Library";
  library.classes.push_back(
      {"TestGreeter", CLSID_TestGreeter, "TestGreeter Class", IID_ITestGreeter, true});
  library.interfaces.push_back(TestGreeterDispatch().description());
  return library;
}

// Allocates without a source and then widens each byte into one UTF-16 unit. The cast to unsigned
// char prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9 where char is signed. Returns
// null when the allocation fails, which the caller has to check.
BSTR Alloc(const std::string& text) {
  BSTR bstr = SysAllocStringLen(nullptr, static_cast<UINT>(text.size()));
  if (bstr != nullptr) {
    for (std::size_t i = 0; i < text.size(); ++i) bstr[i] = static_cast<unsigned char>(text[i]);
  }
  return bstr;
}

class CTestGreeter final : public CComObjectImpl<CDispatchImpl<ITestGreeter, TestGreeterDispatch>> {
 public:
  // The constructor and destructor keep the library's count in step with the object's life, so the
  // library reports itself busy as long as one greeter exists.
  CTestGreeter() { ++lock_count; }
  ~CTestGreeter() override { --lock_count; }

  // Passes a new BSTR to the caller, who must free it. For "Ann" the result is the 11 units of
  // "Hello, Ann!".
  HRESULT Greet(BSTR name, BSTR* greeting) override {
    std::u16string text = u"Hello, ";
    text += BstrView(name);
    text += u"!";
    *greeting = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *greeting != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT HostPath(BSTR* path) override {
    *path = Alloc(host_path);
    return *path != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT AttachCount(LONG* count) override {
    *count = attach_count;
    return S_OK;
  }
};

// The class object: made once, kept until the library goes.
class CTestGreeterFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    // Hands out the pointer without calling AddRef, because the reference counts of this class are
    // constants.
    if (object == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The constant results mean that no client's Release can destroy the shared class object;
  // ScrivlaProcessDetach deletes it.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  // The result is cleared before the aggregation check, so a refused caller sees null and not an
  // old pointer.
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return CreateComObject<CTestGreeter>(riid, object);
  }
  // Each lock needs a matching unlock, since the count is shared with live greeters: one extra
  // unlock would cancel out a greeter that still exists.
  HRESULT LockServer(BOOL lock) override {
    if (lock) {
      ++lock_count;
    } else {
      --lock_count;
    }
    return S_OK;
  }
};

// Created by the first DllGetClassObject call for this class and deleted at detach, both under
// factory_mutex.
CTestGreeterFactory* factory = nullptr;
std::mutex factory_mutex;

// Creates or opens the key under the classes root and writes one string value, under whichever
// value name it is given, such as "ThreadingModel". The size includes the terminating NUL that
// REG_SZ data carries, so "Apartment" is stored as 10 bytes.
platform::Status WriteDefault(const std::string& key, const std::string& name,
                              const std::string& value) {
  platform::RegKey opened;
  platform::Status status = platform::RegCreateKey(
      platform::RegKey::Root(platform::RootKey::ClassesRoot), key, platform::KEY_SET_VALUE, opened);
  if (status != platform::ERROR_SUCCESS) return status;
  return platform::RegSetValue(opened, name, platform::REG_SZ, value.c_str(),
                               static_cast<std::uint32_t>(value.size() + 1));
}

}  // namespace
}  // namespace scrivla::com::testing

using namespace scrivla::com;
using namespace scrivla::com::testing;

SCRIVLA_COM_EXPORT BOOL ScrivlaProcessAttach(scrivla::platform::ModuleHandle module,
                                             const char* host_executable_path) {
  // Folds ASCII letters only, on a copy, so "Explorer.EXE" matches while host_path keeps the
  // spelling it was given.
  std::string lower = host_executable_path != nullptr ? host_executable_path : "";
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // The whole path is searched, so a folder name containing the text is refused as well. Returning
  // before the assignments below leaves the globals untouched and the attach uncounted.
  if (lower.find("explorer.exe") != std::string::npos) return FALSE;
  own_module = module;
  host_path = host_executable_path;
  ++attach_count;
  return TRUE;
}

SCRIVLA_COM_EXPORT void ScrivlaProcessDetach(scrivla::platform::ModuleHandle) {
  std::lock_guard<std::mutex> lock(factory_mutex);
  delete factory;
  factory = nullptr;
}

// Looks up the class first, so an unknown CLSID creates nothing. The lock makes simultaneous first
// calls share one factory, and a factory made for an unsupported interface stays cached for the
// next call.
SCRIVLA_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (clsid != CLSID_TestGreeter) return CLASS_E_CLASSNOTAVAILABLE;
  std::lock_guard<std::mutex> lock(factory_mutex);
  if (factory == nullptr) factory = new CTestGreeterFactory;
  return factory->QueryInterface(riid, object);
}

// A pointer to the class object does not raise the count; a client that wants the library kept
// loaded calls LockServer.
SCRIVLA_COM_EXPORT HRESULT DllCanUnloadNow() { return lock_count == 0 ? S_OK : S_FALSE; }

SCRIVLA_COM_EXPORT HRESULT DllRegisterServer() {
  // The path comes from the handle stored at process attach, so attach has to succeed before
  // registration.
  const std::string path = scrivla::platform::GetModuleFileName(own_module);
  const std::string clsid = GuidToString(CLSID_TestGreeter);
  const std::string clsid_key = "CLSID\\" + clsid;
  const struct {
    std::string key, name, value;
  } entries[] = {
      {kTestProgID, "", "TestGreeter Class"},
      {std::string(kTestProgID) + "\\CLSID", "", clsid},
      {kTestVersionIndependentProgID, "", "TestGreeter Class"},
      {std::string(kTestVersionIndependentProgID) + "\\CurVer", "", kTestProgID},
      {clsid_key, "", "TestGreeter Class"},
      {clsid_key + "\\ProgID", "", kTestProgID},
      {clsid_key + "\\VersionIndependentProgID", "", kTestVersionIndependentProgID},
      {clsid_key + "\\InprocServer32", "", path},
      {clsid_key + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {clsid_key + "\\TypeLib", "", GuidToString(LIBID_TestGreeterLib)},
  };
  // Stops at the first failed write; entries already written stay, and the type library is not
  // registered.
  for (const auto& entry : entries) {
    if (WriteDefault(entry.key, entry.name, entry.value) != scrivla::platform::ERROR_SUCCESS) {
      return SELFREG_E_CLASS;
    }
  }
  return RegisterTypeLib(TestGreeterLibrary(), path);
}

SCRIVLA_COM_EXPORT HRESULT DllUnregisterServer() {
  const auto root = scrivla::platform::RegKey::Root(scrivla::platform::RootKey::ClassesRoot);
  for (const std::string& key :
       {std::string(kTestProgID), std::string(kTestVersionIndependentProgID),
        "CLSID\\" + GuidToString(CLSID_TestGreeter)}) {
    // Deleting the tree under the CLSID also removes its ProgID, InprocServer32 and TypeLib
    // subkeys. A key that is already absent counts as removed, so a partial registration can still
    // be cleaned up.
    const scrivla::platform::Status status = scrivla::platform::RegDeleteTree(root, key);
    if (status != scrivla::platform::ERROR_SUCCESS &&
        status != scrivla::platform::ERROR_FILE_NOT_FOUND) {
      return SELFREG_E_CLASS;
    }
  }
  return UnRegisterTypeLib(TestGreeterLibrary());
}
