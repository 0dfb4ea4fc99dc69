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
                           "\"Value\"=\"" + data + "\"\n";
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
      {"UTF-8 without a mark", "", "Fran\xC3\xA7" "ais", "Fran\xE7" "ais"},
      {"UTF-8 with a mark", "\xEF\xBB\xBF", "Fran\xC3\xA7" "ais", "Fran\xE7" "ais"},
      {"plain ASCII", "", "English (US)", "English (US)"},
      {"code page bytes", "", "Fran\xE7" "ais", "Fran\xE7" "ais"},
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
                             "\"Fran\xC3\xA7" "ais\"=\"fr_FR.multi\"\n"
                             "\"Deutsch (\xC3\x96sterreich)\"=\"de_AT.multi\"\n";
    ASSERT_EQ(ImportHive(RootKey::CurrentUser, text), ERROR_SUCCESS);
    RegKey key;
    ASSERT_EQ(RegOpenKey(RegKey::Root(RootKey::CurrentUser), "Software\\Example\\Languages",
                         KEY_READ, key),
              ERROR_SUCCESS);
    for (const char* name : {"Fran\xE7" "ais", "Deutsch (\xD6sterreich)"}) {
      SCOPED_TRACE(name);
      std::uint32_t type = REG_NONE;
      std::uint32_t size = 0;
      EXPECT_EQ(RegQueryValue(key, name, &type, nullptr, &size), ERROR_SUCCESS);
      EXPECT_EQ(type, REG_SZ);
    }
  }
}

}  // namespace
}  // namespace scrivla::platform
