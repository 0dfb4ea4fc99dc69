// How ".reg" text is read: UTF-8 as editors here save it, with or without a byte order mark;
// anything else as code page bytes.
#include <gtest/gtest.h>

#include <string>

#include "platform/registry.h"
#include "platform/text.h"
#include "tests/support/test_environment.h"

namespace scrivla::platform {
namespace {

// The data of "Value" after importing a text that sets it to `data`, `mark` before it all.
std::string Imported(const std::string& mark, const std::string& data) {
  const std::string text = mark +
                           "Windows Registry Editor Version 5.00\n\n"
                           "[HKEY_CURRENT_USER\\Software\\Example]\n"
                           "\"Value\"=\"" +
                           data + "\"\n";
  if (ImportHive(RootKey::CurrentUser, text) != ERROR_SUCCESS) return "(refused)";
  RegKey key;
  if (RegOpenKey(RegKey::Root(RootKey::CurrentUser), "Software\\Example", KEY_READ, key) !=
      ERROR_SUCCESS) {
    return "(no key)";
  }
  std::uint32_t type = REG_NONE;
  char bytes[64];
  std::uint32_t size = sizeof bytes;
  if (RegQueryValue(key, "Value", &type, bytes, &size) != ERROR_SUCCESS || size == 0) return "";
  return std::string(bytes, size - 1);
}

TEST(RegTextEncoding, ValidUtf8IsReadAsUtf8AndAnythingElseAsTheCodePage) {
  scrivla::testing::TestEnvironment env;
  ASSERT_EQ(CodePage(), 1252);
  struct Row {
    const char* what;
    std::string mark;
    std::string data;
    std::string stored;
  } rows[] = {
      {"UTF-8 without a mark", "",
       "Fran\xC3\xA7"
       "ais",
       "Fran\xE7"
       "ais"},
      {"UTF-8 with a mark", "\xEF\xBB\xBF",
       "Fran\xC3\xA7"
       "ais",
       "Fran\xE7"
       "ais"},
      {"plain ASCII", "", "English (US)", "English (US)"},
      {"code page bytes", "",
       "Fran\xE7"
       "ais",
       "Fran\xE7"
       "ais"},
      // Looks like UTF-8 at first, but is not: read as the code page, byte for byte.
      {"a cut sequence", "", "caf\xC3", "caf\xC3"},
      {"an overlong form", "", "\xC0\xAF", "\xC0\xAF"},
      {"a surrogate", "", "\xED\xA0\x80", "\xED\xA0\x80"},
      {"a character the code page lacks", "", "\xD0\x96", "?"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(Imported(row.mark, row.data), row.stored);
  }
}

TEST(RegTextEncoding, AUtf8FileImportsItsAccentedNamesIntact) {
  scrivla::testing::TestEnvironment env;
  const std::string header = "Windows Registry Editor Version 5.00\n\n";
  for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(mark.empty() ? "without a mark" : "with a mark");
    const std::string text = mark + header +
                             "[HKEY_CURRENT_USER\\Software\\Example\\Languages]\n"
                             "\"Fran\xC3\xA7"
                             "ais\"=\"fr_FR.multi\"\n"
                             "\"Deutsch (\xC3\x96sterreich)\"=\"de_AT.multi\"\n";
    ASSERT_EQ(ImportHive(RootKey::CurrentUser, text), ERROR_SUCCESS);
    RegKey key;
    ASSERT_EQ(RegOpenKey(RegKey::Root(RootKey::CurrentUser), "Software\\Example\\Languages",
                         KEY_READ, key),
              ERROR_SUCCESS);
    for (const char* name : {"Fran\xE7"
                             "ais",
                             "Deutsch (\xD6sterreich)"}) {
      SCOPED_TRACE(name);
      std::uint32_t type = REG_NONE;
      std::uint32_t size = 0;
      EXPECT_EQ(RegQueryValue(key, name, &type, nullptr, &size), ERROR_SUCCESS);
      EXPECT_EQ(type, REG_SZ);
    }
  }
}

TEST(RegTextEncoding, AHiveFileIsReadBackByteForByte) {
  // Code page text that happens to be valid UTF-8 ("\xC3\xA7" is "Ã§" in Windows-1252) is what
  // the hive holds, and comes back so when the hive file is read again: only imports convert.
  scrivla::testing::TestEnvironment env;
  const std::string data("\xC3\xA7\0", 3);
  {
    RegKey key;
    ASSERT_EQ(RegCreateKey(RegKey::Root(RootKey::CurrentUser), "Software\\Example",
                           KEY_READ | KEY_SET_VALUE, key),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValue(key, "Value", REG_SZ, data.data(), 3), ERROR_SUCCESS);
  }
  const std::string copy = env.Path("copy.reg");
  env.WriteFile("copy.reg",
                scrivla::testing::TestEnvironment::ReadFile(HivePath(RootKey::CurrentUser)));
  env.SetVariable("SCRIVLA_HKCU", copy);
  RegKey fresh;
  ASSERT_EQ(RegOpenKey(RegKey::Root(RootKey::CurrentUser), "Software\\Example", KEY_READ, fresh),
            ERROR_SUCCESS);
  char bytes[8];
  std::uint32_t type = REG_NONE;
  std::uint32_t size = sizeof bytes;
  ASSERT_EQ(RegQueryValue(fresh, "Value", &type, bytes, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::string(bytes, size), data);
}

}  // namespace
}  // namespace scrivla::platform
