/*
 * Each row describes the registry as lines of text, which the loop writes out as hive files before
 * it calls CreateSettingsStore. The class of the store that comes back shows which kind was
 * chosen, and for an INI store the paths of its two files are compared as well. A row has its own
 * environment, so no hive or file carries over to the next.
 */
#include "settings/settings_store_choice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/modal.h"
#include "platform/paths.h"
#include "settings/spell_options_ini.h"
#include "settings/spell_options_registry.h"
#include "tests/support/test_environment.h"

namespace scrivla::settings {
namespace {

using testing::TestEnvironment;

constexpr char kHeader[] = "Windows Registry Editor Version 5.00\r\n\r\n";
// The two keys differ only in their root, so the same value name can be given for the machine and
// for the user.
constexpr char kMachineKey[] = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tallowmere co\\Scrivla]\r\n";
constexpr char kUserKey[] = "[HKEY_CURRENT_USER\\SOFTWARE\\Tallowmere co\\Scrivla]\r\n";

// The INI store is expected just where the machine's useINI is a nonzero dword: 1 and 7 count,
// while 0, a string or binary data do not. For the user file, the user's userINI comes first, then
// the machine's, then the store's own, and a name whose file is missing is passed over.
TEST(SettingsStoreChoiceTest, TheStoreFollowsTheMachineAndUserValues) {
  const struct {
    const char* what;
    const char* machine;      // lines of the machine's product key; null: no such key
    const char* user;         // lines of the user's product key; null: no such key
    bool ini;                 // the INI store is chosen
    const char* default_ini;  // its default file: "own", or a file name below the root
    const char* user_ini;     // its user file, likewise
  } rows[] = {
      {"no machine key, a user value", nullptr, "\"userINI\"=\"@/u1.ini\"", false, "", ""},
      {"no useINI", "\"defaultINI\"=\"@/d.ini\"", nullptr, false, "", ""},
      {"useINI 0", "\"useINI\"=dword:00000000", nullptr, false, "", ""},
      {"useINI as a string", "\"useINI\"=\"1\"", nullptr, false, "", ""},
      {"useINI of 2 bytes", "\"useINI\"=hex(4):01,00", nullptr, false, "", ""},
      {"useINI as binary", "\"useINI\"=hex:01,00,00,00", nullptr, false, "", ""},
      {"useINI 1, nothing else", "\"useINI\"=dword:00000001", nullptr, true, "own", "own"},
      {"useINI 7, a missing defaultINI",
       "\"useINI\"=dword:00000007\r\n\"defaultINI\"=\"@/gone.ini\"", nullptr, true, "own", "own"},
      {"an existing defaultINI", "\"useINI\"=dword:00000001\r\n\"defaultINI\"=\"@/d.ini\"", nullptr,
       true, "d.ini", "own"},
      {"a folder is no file", "\"useINI\"=dword:00000001\r\n\"defaultINI\"=\"@/folder\"", nullptr,
       true, "own", "own"},
      {"an expandable string is taken as stored",
       "\"useINI\"=dword:00000001\r\n\"defaultINI\"=hex2:@/%HOME%.ini", nullptr, true, "%HOME%.ini",
       "own"},
      {"both userINI exist: the user's wins",
       "\"useINI\"=dword:00000001\r\n\"userINI\"=\"@/u1.ini\"", "\"userINI\"=\"@/u2.ini\"", true,
       "own", "u2.ini"},
      {"the user's names a missing file", "\"useINI\"=dword:00000001\r\n\"userINI\"=\"@/u1.ini\"",
       "\"userINI\"=\"@/gone.ini\"", true, "own", "u1.ini"},
      {"the machine's names a missing file",
       "\"useINI\"=dword:00000001\r\n\"userINI\"=\"@/gone.ini\"", "\"userINI\"=\"@/u2.ini\"", true,
       "own", "u2.ini"},
      {"the user's of another type", "\"useINI\"=dword:00000001\r\n\"userINI\"=\"@/u1.ini\"",
       "\"userINI\"=dword:00000001", true, "own", "u1.ini"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TestEnvironment env;
    auto answerer = std::make_shared<platform::ScriptedAnswerer>();
    platform::ScopedModalAnswerer scoped(answerer);
    // The files are empty because their existence is what matters here; gone.ini is left out on
    // purpose of the rows that name a missing file.
    for (const char* name : {"d.ini", "u1.ini", "u2.ini", "%HOME%.ini"}) env.WriteFile(name, "");
    std::filesystem::create_directories(env.root() + "/folder");
    // "@" in a row stands for the test's root folder (which needs no escapes); "=hex2:" and a
    // text stand for that text as REG_EXPAND_SZ data.
    const auto expand = [&env](std::string text) {
      // The search restarts at the beginning after each replacement, so the loop ends only as long
      // as the root folder's path has no "@" in it.
      for (std::string::size_type at; (at = text.find('@')) != std::string::npos;) {
        text.replace(at, 1, env.root());
      }
      const std::string::size_type at = text.find("=hex2:");
      if (at == std::string::npos) return text;
      std::string hex = "=hex(2):";
      char digits[4];
      // The 6 skips "=hex2:", and everything after it is encoded, so such a value must be the last
      // in its row. The closing zero is part of the data: "a" becomes 61,00.
      for (char c : text.substr(at + 6) + std::string(1, '\0')) {
        // Two digits, a comma and the terminator fill the four characters. Without the cast a
        // negative char would print as ffffff.. and be cut off.
        std::snprintf(digits, sizeof digits, "%02x,", static_cast<unsigned char>(c));
        hex += digits;
      }
      // The last byte has left a comma behind it, which is taken off.
      hex.pop_back();
      return text.substr(0, at) + hex;
    };
    // A null row writes no hive file, so the key is absent and not merely empty.
    if (row.machine != nullptr) {
      env.WriteFile("registry/machine.reg",
                    std::string(kHeader) + kMachineKey + expand(row.machine) + "\r\n");
    }
    if (row.user != nullptr) {
      env.WriteFile("registry/user.reg",
                    std::string(kHeader) + kUserKey + expand(row.user) + "\r\n");
    }

    std::unique_ptr<CSpellOptions> store = CreateSettingsStore();
    ASSERT_NE(store, nullptr);
    auto* ini = dynamic_cast<CSpellOptionsINI*>(store.get());
    // A wrong kind of store ends the test here, before the null pointer could be used below.
    ASSERT_EQ(ini != nullptr, row.ini);
    if (ini == nullptr) {
      EXPECT_NE(dynamic_cast<CSpellOptionsRegistry*>(store.get()), nullptr);
      // The registry store has no INI files to compare, so the two file columns of these rows are
      // not read.
      continue;
    }
    const auto expected = [&env](const std::string& choice, const std::string& own) {
      return choice == "own" ? own : env.root() + "/" + choice;
    };
    EXPECT_EQ(
        ini->GetDefaultIni().GetPathName(),
        expected(row.default_ini, platform::PathJoin(ini->GetInstallFolder(), "default.ini")));
    EXPECT_EQ(ini->GetUserIni().GetPathName(),
              expected(row.user_ini, platform::PathJoin(ini->GetUserFolder(), "user.ini")));
    // Falling back from a missing file must happen without a message box.
    EXPECT_TRUE(answerer->Boxes().empty());
  }
}

}  // namespace
}  // namespace scrivla::settings
