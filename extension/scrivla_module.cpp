/*
 * Keeps the per-process state behind the library's COM entry points and handles registration.
 * Attaching stores the module handle, which later supplies the path that both registration
 * directions put into the script. Class requests share one lazily made factory, and the module
 * lock covers its creation, its use and its release on detach.
 */
#include "extension/scrivla_module.h"

#include <map>
#include <new>
#include <optional>

#include "extension/registration_script.h"
#include "extension/scrivla_checker.h"
#include "extension/scrivla_class_factory.h"
#include "platform/com/type_library.h"
#include "platform/text.h"
#include "resources/resource_loader.h"

namespace scrivla::extension {

// The match is a plain substring test: "C:\Windows\Explorer.EXE" is refused, while "iexplore.exe"
// passes because it has no "r" before the dot.
bool IsRefusedHost(std::string_view executable_path) {
  return platform::AnsiToLower(executable_path).find("explorer.exe") != std::string::npos;
}

CScrivlaModule& CScrivlaModule::Instance() {
  static CScrivlaModule module;
  return module;
}

CScrivlaModule::~CScrivlaModule() { ProcessDetach(); }

com::BOOL CScrivlaModule::ProcessAttach(platform::ModuleHandle module,
                                        std::string_view host_executable_path) {
  if (IsRefusedHost(host_executable_path)) return com::FALSE;
  module_ = module;
  return com::TRUE;
}

// Also run by the destructor, so it may happen twice; nulling the pointer makes the second run do
// nothing. The mutex is not recursive, so nothing reached from Release may take it again.
void CScrivlaModule::ProcessDetach() {
  std::lock_guard<std::mutex> guard(lock_);
  if (class_object_ != nullptr) {
    class_object_->Release();
    class_object_ = nullptr;
  }
}

com::HRESULT CScrivlaModule::GetClassObject(com::REFCLSID clsid, com::REFIID riid, void** object) {
  if (object == nullptr) return com::E_POINTER;
  *object = nullptr;
  if (clsid != CLSID_ScrivlaExtension) return com::CLASS_E_CLASSNOTAVAILABLE;
  // Held through QueryInterface as well, so a concurrent detach cannot release the factory between
  // the null test and the call.
  std::lock_guard<std::mutex> guard(lock_);
  if (class_object_ == nullptr) {
    class_object_ = new (std::nothrow) CScrivlaClassFactory(*this);
    if (class_object_ == nullptr) return com::E_OUTOFMEMORY;
  }
  // A failed query for `riid` still leaves the factory cached for the next request.
  return class_object_->QueryInterface(riid, object);
}

std::string CScrivlaModule::ModulePath() const {
  // A library loaded without the loader's attach call (dlopen by hand) still knows itself.
  platform::ModuleHandle module =
      module_ != nullptr ? module_
                         : platform::ModuleOf(reinterpret_cast<const void*>(&IsRefusedHost));
  return platform::GetModuleFileName(module);
}

namespace {

std::optional<CRegistrationScript> LoadScript(const std::string& module_path) {
  const std::map<std::string, std::string, std::less<>> replacements = {{"MODULE", module_path}};
  return CRegistrationScript::Parse(resources::LoadRegistrationScript(), replacements, nullptr);
}

}  // namespace

com::HRESULT CScrivlaModule::RegisterServer() {
  const std::string path = ModulePath();
  if (path.empty()) return com::SELFREG_E_CLASS;
  const std::optional<CRegistrationScript> script = LoadScript(path);
  if (!script) return com::SELFREG_E_CLASS;
  const com::HRESULT hr = script->Register();
  if (com::FAILED(hr)) return hr;
  // Reached only once the script's entries are in place, so a script failure leaves the type
  // library untouched.
  return com::RegisterTypeLib(ScrivlaTypeLibrary(), path);
}

com::HRESULT CScrivlaModule::UnregisterServer() {
  const std::string path = ModulePath();
  const std::optional<CRegistrationScript> script = LoadScript(path);
  if (!script) return com::SELFREG_E_CLASS;
  const com::HRESULT hr = script->Unregister();
  if (com::FAILED(hr)) return hr;
  const com::HRESULT unregistered = com::UnRegisterTypeLib(ScrivlaTypeLibrary());
  // A library that was never registered (or is already gone) has nothing left to remove.
  return unregistered == com::TYPE_E_LIBNOTREGISTERED ? com::S_OK : unregistered;
}

}  // namespace scrivla::extension
