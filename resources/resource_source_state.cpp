#include "resources/resource_source_state.h"

#include "resources/resource_library_entry.h"

namespace scrivla::resources {

CResourceSourceState::CResourceSourceState(ResourceSource own, CResourceLibraryLoader& loader)
    : own_(own), loader_(loader), current_(&own_) {}

CResourceSourceState::~CResourceSourceState() {
  std::lock_guard<std::mutex> lock(mutex_);
  current_.store(&own_, std::memory_order_release);
  FreeAll();
}

bool CResourceSourceState::IsUsableTable(const ResourceTable* table) {
  return table != nullptr && table->version == kResourceTableVersion &&
         table->size == sizeof(ResourceTable);
}

const ResourceSource* CResourceSourceState::FindOrLoad(std::string_view install_folder,
                                                       const std::string& name) {
  if (auto it = cache_.find(name); it != cache_.end()) return &it->second;
  // Only a bare file name is looked for, and only in the install folder: a path or an empty
  // folder would let the loader search elsewhere.
  if (!IsBareFileName(name) || install_folder.empty()) return nullptr;
  std::string path(install_folder);
  if (path.back() != '/') path += '/';
  path += name;
  void* module = loader_.Load(path);
  if (module == nullptr) return nullptr;
  const ResourceTable* table = loader_.TableOf(module);
  if (!IsUsableTable(table)) {
    loader_.Free(module);
    return nullptr;
  }
  auto [it, inserted] = cache_.emplace(name, ResourceSource{module, table});
  return &it->second;
}

void CResourceSourceState::ApplyResourceLibraryEntry(std::string_view install_folder,
                                                     std::string_view entry) {
  // The toolkit's language is applied after the lock is let go: its hook may load
  // translations, and nothing it does may wait for this state.
  std::optional<LangId> language;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const ResourceSource* source = nullptr;
    const auto parsed = ParseResourceLibraryEntry(entry);
    if (parsed) source = FindOrLoad(install_folder, parsed->file_name);
    if (source != nullptr) {
      current_.store(source, std::memory_order_release);
      if (GetMUILanguage() != parsed->language_id) language = parsed->language_id;
    } else {
      language = RestoreOwn();
    }
  }
  if (language) InitMUILanguage(*language);
}

std::optional<LangId> CResourceSourceState::RestoreOwn() {
  if (current_.load(std::memory_order_acquire) == &own_) return std::nullopt;
  current_.store(&own_, std::memory_order_release);
  return GetUserDefaultLangID();
}

void CResourceSourceState::AddSettingsRecord() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++settings_records_;
}

void CResourceSourceState::ReleaseSettingsRecord() {
  std::optional<LangId> language;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (settings_records_ == 0) return;
    if (--settings_records_ > 0) return;
    // The source goes back first, so that no reader is left on a table about to be unloaded.
    language = RestoreOwn();
    FreeAll();
  }
  if (language) InitMUILanguage(*language);
}

void CResourceSourceState::FreeAll() {
  for (auto& [name, source] : cache_) loader_.Free(source.module);
  cache_.clear();
}

int CResourceSourceState::SettingsRecordCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return settings_records_;
}

std::size_t CResourceSourceState::CachedLibraryCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cache_.size();
}

}  // namespace scrivla::resources
