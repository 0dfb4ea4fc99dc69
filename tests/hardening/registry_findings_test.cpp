// Regression tests of what the hardening found in the registry hives.
#include <gtest/gtest.h>

#include <string>

#include "platform/registry.h"
#include "tests/support/test_environment.h"

namespace scrivla::platform {
namespace {

std::string Deep(std::size_t levels) {
  std::string path;
  for (std::size_t i = 0; i < levels; ++i) path += (i == 0 ? "k" : "\\k");
  return path;
}

// A key may lie 512 levels deep and no deeper, in a file (import) and through the API.
TEST(RegistryFindings, KeysDeeperThan512LevelsAreRefused) {
  testing::TestEnvironment env;
  const RegKey root = RegKey::Root(RootKey::CurrentUser);
  RegKey key;
  EXPECT_EQ(RegCreateKey(root, Deep(512), KEY_ALL_ACCESS, key), ERROR_SUCCESS);
  EXPECT_EQ(RegCreateKey(key, "one", KEY_ALL_ACCESS, key), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCreateKey(root, Deep(513), KEY_ALL_ACCESS, key), ERROR_INVALID_PARAMETER);

  std::string error;
  const std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\" +
                           Deep(513) + "]\r\n";
  EXPECT_NE(ImportHive(RootKey::CurrentUser, text, &error), ERROR_SUCCESS);
  EXPECT_NE(error.find("line 3: the key lies deeper than 512 levels"), std::string::npos) << error;
}

}  // namespace
}  // namespace scrivla::platform
