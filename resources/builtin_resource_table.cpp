#include "resources/resource_table.h"

// Interim: the built-in table carries no resources yet; the generated table replaces this file.
namespace scrivla::resources {

const ResourceTable& BuiltinResourceTable() {
  static constexpr ResourceTable kTable{kResourceTableVersion, sizeof(ResourceTable), "en-US",
                                        1033, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                        nullptr};
  return kTable;
}

}  // namespace scrivla::resources
