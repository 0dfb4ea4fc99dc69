#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace scrivla::com::testing {

// Writes a REG_SZ value of the classes root directly, as an installer or a hand-edited hive
// would; the keys on the way are created.
inline platform::Status SetClassesValue(const std::string& key, const std::string& name,
                                        const std::string& value) {
  platform::RegKey opened;
  const platform::Status status = platform::RegCreateKey(
      platform::RegKey::Root(platform::RootKey::ClassesRoot), key, platform::KEY_SET_VALUE, opened);
  if (status != platform::ERROR_SUCCESS) return status;
  return platform::RegSetValue(opened, name, platform::REG_SZ, value.c_str(),
                               static_cast<std::uint32_t>(value.size() + 1));
}

// A string value of the classes root, or nullopt when the key or value is missing.
inline std::optional<std::string> ClassesValue(const std::string& key,
                                               const std::string& name = "") {
  platform::RegKey opened;
  if (platform::RegOpenKey(platform::RegKey::Root(platform::RootKey::ClassesRoot), key,
                           platform::KEY_QUERY_VALUE, opened) != platform::ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  if (platform::RegQueryValue(opened, name, &type, nullptr, &size) != platform::ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::vector<char> data(size + 1, '\0');
  if (platform::RegQueryValue(opened, name, &type, data.data(), &size) != platform::ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::string(data.data());
}

inline bool ClassesKeyExists(const std::string& key) {
  platform::RegKey opened;
  return platform::RegOpenKey(platform::RegKey::Root(platform::RootKey::ClassesRoot), key,
                              platform::KEY_READ, opened) == platform::ERROR_SUCCESS;
}

}  // namespace scrivla::com::testing
