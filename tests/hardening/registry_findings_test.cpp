// Regression tests of what the hardening found in the registry hives.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/modal.h"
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
  const std::string text =
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\" + Deep(513) + "]\r\n";
  EXPECT_NE(ImportHive(RootKey::CurrentUser, text, &error), ERROR_SUCCESS);
  EXPECT_NE(error.find("line 3: the key lies deeper than 512 levels"), std::string::npos) << error;
}

// Found by the outside attack: "hive import HKCU" of a file holding "[-HKEY_CURRENT_USER]"
// emptied the whole user hive and succeeded. An import never deletes a root; keys below it
// it still deletes.
TEST(RegistryFindings, AnImportThatDeletesARootIsRefused) {
  testing::TestEnvironment env;
  const RegKey root = RegKey::Root(RootKey::CurrentUser);
  RegKey key;
  ASSERT_EQ(RegCreateKey(root, "Software\\Kept", KEY_ALL_ACCESS, key), ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKey(root, "Software\\Gone", KEY_ALL_ACCESS, key), ERROR_SUCCESS);
  const std::string before = testing::TestEnvironment::ReadFile(HivePath(RootKey::CurrentUser));
  for (const char* line : {"[-HKEY_CURRENT_USER]", "[-hkey_current_user]"}) {
    SCOPED_TRACE(line);
    std::string error;
    const std::string text =
        std::string("Windows Registry Editor Version 5.00\r\n\r\n") + line + "\r\n";
    EXPECT_EQ(ImportHive(RootKey::CurrentUser, text, &error), ERROR_ACCESS_DENIED);
    EXPECT_NE(error.find("deletes the root HKEY_CURRENT_USER itself"), std::string::npos) << error;
    EXPECT_EQ(testing::TestEnvironment::ReadFile(HivePath(RootKey::CurrentUser)), before);
  }
  EXPECT_EQ(
      ImportHive(
          RootKey::CurrentUser,
          "Windows Registry Editor Version 5.00\r\n\r\n[-HKEY_CURRENT_USER\\Software\\Gone]\r\n"),
      ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKey(root, "Software\\Gone", KEY_READ, key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKey(root, "Software\\Kept", KEY_READ, key), ERROR_SUCCESS);
}

// Found by the outside attack: a hive file whose lines end in a CR alone (as an old editor
// writes them) was reported damaged, although any line end is read.
TEST(RegistryFindings, AHiveWithCarriageReturnsAloneIsRead) {
  testing::TestEnvironment env;
  auto answerer = std::make_shared<ScriptedAnswerer>();
  ScopedModalAnswerer scoped(answerer);
  env.WriteFile("registry/user.reg",
                "Windows Registry Editor Version 5.00\r\r[HKEY_CURRENT_USER\\Software\\Mac]\r"
                "\"Line\"=\"cr\"\r\r[HKEY_CURRENT_USER\\Software\\Unix]\n\"Line\"=\"lf\"\n");
  RegKey key;
  char data[8] = {};
  std::uint32_t size = sizeof data;
  ASSERT_EQ(RegOpenKey(RegKey::Root(RootKey::CurrentUser), "Software\\Mac", KEY_READ, key),
            ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValue(key, "Line", nullptr, data, &size), ERROR_SUCCESS);
  EXPECT_STREQ(data, "cr");
  EXPECT_EQ(RegOpenKey(RegKey::Root(RootKey::CurrentUser), "Software\\Unix", KEY_READ, key),
            ERROR_SUCCESS);
  EXPECT_TRUE(answerer->Boxes().empty()) << answerer->Boxes().front().text;
}

}  // namespace
}  // namespace scrivla::platform
