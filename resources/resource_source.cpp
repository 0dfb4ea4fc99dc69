/*
 * Keeps one resource state per copy of the library and forwards the free functions to it. Each
 * call picks its target afresh through ProcessResourceSourceState(): the lent state if there is
 * one, else the own state, built on first use. A loan therefore redirects the next call, but not a
 * reference already handed out.
 */
#include "resources/resource_source.h"

#include <atomic>

#include "platform/module.h"

namespace scrivla::resources {
namespace {

// Resource libraries through the platform's dlopen stand-ins.
class CPlatformLibraryLoader final : public CResourceLibraryLoader {
 public:
  void* Load(const std::string& path) override { return platform::LoadLibrary(path); }

  // The cast is unchecked, as a C symbol carries no signature; the state checks version and size
  // before using the table.
  const ResourceTable* TableOf(void* module) override {
    using EntryPoint = const ResourceTable* (*)();
    void* symbol = platform::GetProcAddress(module, kResourceTableSymbol);
    if (symbol == nullptr) return nullptr;
    return reinterpret_cast<EntryPoint>(symbol)();
  }

  void Free(void* module) override { platform::FreeLibrary(module); }
};

std::atomic<CResourceSourceState*>& Lent() {
  static std::atomic<CResourceSourceState*> lent{nullptr};
  return lent;
}

CResourceSourceState& OwnState() {
  // Never destroyed: windows and other static objects may read the source during exit, and
  // unloading libraries at that point gains nothing.
  static CPlatformLibraryLoader* loader = new CPlatformLibraryLoader();
  // The state keeps a reference to the loader, so the loader is created first.
  static CResourceSourceState* state = new CResourceSourceState(
      ResourceSource{platform::ModuleOf(reinterpret_cast<const void*>(&BuiltinResourceTable)),
                     &BuiltinResourceTable()},
      *loader);
  return *state;
}

}  // namespace

CResourceSourceState& ProcessResourceSourceState() {
  CResourceSourceState* lent = Lent().load(std::memory_order_acquire);
  // The acquire load pairs with the exchange in LendResourceSourceState, so a thread that sees the
  // pointer also sees the state behind it fully built.
  return lent != nullptr ? *lent : OwnState();
}

CResourceSourceState* LendResourceSourceState(CResourceSourceState* state) {
  // Passing the returned pointer back later undoes the loan: lending B over A returns A.
  return Lent().exchange(state, std::memory_order_acq_rel);
}

void ApplyResourceLibraryEntry(std::string_view install_folder, std::string_view entry) {
  ProcessResourceSourceState().ApplyResourceLibraryEntry(install_folder, entry);
}

// An add and its release must run under the same loan, or they change the counts of two different
// states.
void AddSettingsRecord() { ProcessResourceSourceState().AddSettingsRecord(); }
void ReleaseSettingsRecord() { ProcessResourceSourceState().ReleaseSettingsRecord(); }

const ResourceSource& CurrentResourceSource() { return ProcessResourceSourceState().Current(); }
const ResourceSource& OwnResourceSource() { return ProcessResourceSourceState().Own(); }
bool CurrentResourceSourceIsOwn() { return ProcessResourceSourceState().CurrentIsOwn(); }
int SettingsRecordCount() { return ProcessResourceSourceState().SettingsRecordCount(); }
std::size_t CachedResourceLibraryCount() {
  return ProcessResourceSourceState().CachedLibraryCount();
}

}  // namespace scrivla::resources
