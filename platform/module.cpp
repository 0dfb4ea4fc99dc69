/*
 * Wraps the dynamic loader behind module handles: loading, symbol lookup, release, and finding
 * modules that are already loaded. Failures in load, lookup and release leave a text that
 * LastModuleError returns. Only LoadLibrary hands out a reference for FreeLibrary to release; the
 * lookups by name or address return borrowed handles. The loader reports the executable under an
 * empty name, which the lookups turn into a null file name for dlopen or into ExecutablePath().
 */
#include "platform/module.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/paths.h"

namespace scrivla::platform {
namespace {

// Kept per thread, so a failure elsewhere does not overwrite the text. Success does not clear it:
// it is meaningful only right after a failed call.
thread_local std::string last_module_error;

void RememberLoaderError() {
  // dlerror clears its message as it returns it, so it is read once and stored.
  const char* text = dlerror();
  last_module_error = text != nullptr ? text : "unknown loader error";
}

// The handle of a module already loaded from `file`, without keeping a reference: the
// reference RTLD_NOLOAD takes is given back at once, and the module stays loaded because
// somebody else holds it.
ModuleHandle HandleOfLoaded(const char* file) {
  // RTLD_NOLOAD makes dlopen return null for a file that is not loaded, instead of loading it. A
  // null file gives the executable.
  void* handle = dlopen(file, RTLD_LAZY | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle;
}

struct NameSearch {
  std::string_view wanted;
  std::string found;  // the loader's path of the match; "" for the executable
  // Needed beside found, since an empty found is also what a match on the executable leaves.
  bool matched = false;
};

int MatchByFileName(dl_phdr_info* info, std::size_t, void* data) {
  auto* search = static_cast<NameSearch*>(data);
  std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
  std::string file_name = name.empty() ? PathFileName(ExecutablePath()) : PathFileName(name);
  if (file_name != search->wanted) return 0;
  search->found = name;
  search->matched = true;
  // A nonzero result stops dl_iterate_phdr, so the first module with the name wins.
  return 1;
}

}  // namespace

ModuleHandle LoadLibrary(std::string_view path, Status* status) {
  std::string native = NativePath(path);
  // Drops any older loader message, so that the text remembered below belongs to this call.
  dlerror();
  void* handle = native.empty() ? nullptr : dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    if (native.empty()) {
      last_module_error = "no library named";
    } else {
      RememberLoaderError();
    }
    if (status != nullptr) *status = ERROR_MOD_NOT_FOUND;
    return nullptr;
  }
  if (status != nullptr) *status = ERROR_SUCCESS;
  return handle;
}

void* GetProcAddress(ModuleHandle module, const char* name) {
  // Null arguments fail here without changing the remembered error text.
  if (module == nullptr || name == nullptr) return nullptr;
  dlerror();
  void* address = dlsym(module, name);
  if (address == nullptr) RememberLoaderError();
  return address;
}

bool FreeLibrary(ModuleHandle module) {
  if (module == nullptr) return false;
  if (dlclose(module) != 0) {
    RememberLoaderError();
    return false;
  }
  return true;
}

std::string LastModuleError() { return last_module_error; }

ModuleHandle GetModuleHandle(std::string_view file_name) {
  if (file_name.empty()) return nullptr;
  // The search compares whole file names, case included: "libm.so" does not match "libm.so.6".
  NameSearch search{file_name, {}, false};
  dl_iterate_phdr(&MatchByFileName, &search);
  if (!search.matched) return nullptr;
  return HandleOfLoaded(search.found.empty() ? nullptr : search.found.c_str());
}

ModuleHandle ModuleOf(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  if (address == nullptr ||
      dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
      map == nullptr) {
    return nullptr;
  }
  // The executable's own entry has an empty name; a null file asks for the executable.
  return HandleOfLoaded(map->l_name != nullptr && map->l_name[0] != '\0' ? map->l_name : nullptr);
}

std::string GetModuleFileName(ModuleHandle module) {
  if (module == nullptr) return ExecutablePath();
  link_map* map = nullptr;
  if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return {};
  if (map->l_name == nullptr || map->l_name[0] == '\0') return ExecutablePath();
  std::string name = map->l_name;
  // A relative name is resolved against the current directory at the time of this call; if that
  // fails, it is returned as it is. realpath allocates its result, which must be freed.
  if (name[0] != '/') {
    if (char* resolved = realpath(name.c_str(), nullptr)) {
      name = resolved;
      std::free(resolved);
    }
  }
  return name;
}

std::string ExecutablePath() {
  char buffer[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length <= 0) return {};
  // readlink writes no terminating zero, so the length has to be passed to the string.
  return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace scrivla::platform
