#pragma once

#include <functional>
#include <memory>

#include "platform/error.h"
#include "platform/reg_hive_key.h"
#include "platform/registry.h"

namespace scrivla::platform {

// The hive files behind the registry calls: reading through a cache, and changing under the
// hive's lock.
//
// A read takes the file as it is now: the cache keeps the last parse of each file together
// with the bytes it came from and what stat said of the file then, and is used only while the
// file still holds exactly those bytes, so another process's change is always seen. A file
// that had lain unchanged for a moment before its parse is known to be unchanged by its
// stat alone and is not opened again; any other is read and compared byte for byte. A hive that
// does not parse is reported once per file (until it parses again) with a message box naming its
// path and the first bad line; what parsed is read, and writes are refused with
// ERROR_REGISTRY_CORRUPT.
class CRegHiveStore {
 public:
  struct Snapshot {
    Status status = ERROR_SUCCESS;            // ERROR_SUCCESS, or why the file could not be read
    std::shared_ptr<const CRegHiveKey> root;  // null unless status is ERROR_SUCCESS
  };

  // The hive of `root` as its file holds it now; a missing file is an empty hive.
  static Snapshot Read(RootKey root);

  // A locked read-modify-write: takes the hive's lock, reads the file, runs `change` on a
  // private copy and, when it returns ERROR_SUCCESS and the text differs, replaces the file
  // atomically. The hive's folder is made when missing. Returns the change's status, or why
  // the hive could not be read or written; the file is untouched unless ERROR_SUCCESS.
  static Status Modify(RootKey root, const std::function<Status(CRegHiveKey&)>& change);
};

}  // namespace scrivla::platform
