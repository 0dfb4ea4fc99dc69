/*
 * Reads and writes string values under the classes root, opening a key for each call with just the
 * access that call needs.
 */
#include "platform/com/classes_root.h"

#include <cstdint>
#include <vector>

#include "platform/registry.h"

namespace scrivla::com::classes_root {

using platform::RegKey;
using platform::RootKey;
using platform::Status;

// `*value` is written only after both queries succeed, so every failure leaves the caller's string
// as it was.
Status ReadString(std::string_view path, std::string_view name, std::string* value) {
  RegKey key;
  Status status = platform::RegOpenKey(RegKey::Root(RootKey::ClassesRoot), path,
                                       platform::KEY_QUERY_VALUE, key);
  if (status != platform::ERROR_SUCCESS) return status;
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  // With no buffer this query yields just the type and the byte count, so a wrong type is refused
  // before anything is allocated.
  status = platform::RegQueryValue(key, name, &type, nullptr, &size);
  if (status != platform::ERROR_SUCCESS) return status;
  if (type != platform::REG_SZ) return platform::ERROR_INVALID_DATA;
  std::vector<char> data(size + 1, '\0');
  status = platform::RegQueryValue(key, name, &type, data.data(), &size);
  if (status != platform::ERROR_SUCCESS) return status;
  // The stored NUL (and anything after a NUL inside the data) is not part of the string.
  value->assign(data.data(), size);
  // Stored bytes "abc" plus NUL give a size of 4; the NUL is found at 3 and the string shrinks to
  // 3.
  const std::size_t nul = value->find('\0');
  if (nul != std::string::npos) value->resize(nul);
  return platform::ERROR_SUCCESS;
}

Status WriteString(std::string_view path, std::string_view name, std::string_view value) {
  RegKey key;
  Status status = platform::RegCreateKey(RegKey::Root(RootKey::ClassesRoot), path,
                                         platform::KEY_SET_VALUE, key);
  if (status != platform::ERROR_SUCCESS) return status;
  // A string_view need not end in NUL, so this copy supplies one; the size + 1 below stores it
  // too, 4 bytes for "abc".
  std::string data(value);
  return platform::RegSetValue(key, name, platform::REG_SZ, data.c_str(),
                               static_cast<std::uint32_t>(data.size() + 1));
}

}  // namespace scrivla::com::classes_root
