#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "resources/mui_language.h"
#include "resources/resource_table.h"

namespace scrivla::resources {

// A module from which the user interface takes its dialog templates, strings and bitmaps:
// the system's own library or a loaded resource library, with the table it carries.
struct ResourceSource {
  void* module = nullptr;  // a platform::ModuleHandle
  const ResourceTable* table = nullptr;
};

// How resource libraries are loaded. The process-wide state uses the platform's dlopen
// stand-ins; tests about the state's contract with its loader pass their own.
class CResourceLibraryLoader {
 public:
  virtual ~CResourceLibraryLoader() = default;
  // The loaded module, or null when `path` cannot be loaded.
  virtual void* Load(const std::string& path) = 0;
  // What the module's entry point returns; null when it has no entry point.
  virtual const ResourceTable* TableOf(void* module) = 0;
  virtual void Free(void* module) = 0;
};

// The language state of one loaded system library: the resource source, the cache of loaded
// resource libraries (file name -> module, exact comparison) and the live count of settings
// records. The resource source is read by every window and is replaced with an atomic
// exchange; the cache and the count are guarded by one mutex, so that checks running on
// several threads can share them. Sources handed out stay valid until the count of settings
// records drops to zero, which frees every cached library.
class CResourceSourceState {
 public:
  // `own` is the system's own library and its built-in table; `loader` must outlive the state.
  CResourceSourceState(ResourceSource own, CResourceLibraryLoader& loader);
  CResourceSourceState(const CResourceSourceState&) = delete;
  CResourceSourceState& operator=(const CResourceSourceState&) = delete;
  // Frees whatever is still cached.
  ~CResourceSourceState();

  // Applies a language's resource-library entry (possibly empty): loads the library from
  // `install_folder` or reuses the cached one, makes it the resource source and applies its
  // user-interface language id; without an entry, or when the library does not load or
  // carries no usable table, returns to the own resources (and the user's default language)
  // unless they are already in force. Reports nothing.
  void ApplyResourceLibraryEntry(std::string_view install_folder, std::string_view entry);

  void AddSettingsRecord();
  // The release that brings the count to zero frees every cached library, empties the cache
  // and restores the own resources. A release at zero is ignored.
  void ReleaseSettingsRecord();

  const ResourceSource& Current() const { return *current_.load(std::memory_order_acquire); }
  const ResourceSource& Own() const { return own_; }
  bool CurrentIsOwn() const { return current_.load(std::memory_order_acquire) == &own_; }
  int SettingsRecordCount() const;
  std::size_t CachedLibraryCount() const;
  // Whether `table` is one this build can read (entry point present, same version and size).
  static bool IsUsableTable(const ResourceTable* table);

 private:
  // These three are called with mutex_ held.
  const ResourceSource* FindOrLoad(std::string_view install_folder, const std::string& name);
  // Makes the own resources current; returns the language the toolkit is to take when the
  // source changed.
  std::optional<LangId> RestoreOwn();
  void FreeAll();

  const ResourceSource own_;
  CResourceLibraryLoader& loader_;
  std::atomic<const ResourceSource*> current_;
  mutable std::mutex mutex_;
  std::map<std::string, ResourceSource, std::less<>> cache_;  // nodes never move
  int settings_records_ = 0;
};

}  // namespace scrivla::resources
