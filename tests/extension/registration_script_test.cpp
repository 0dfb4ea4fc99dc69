/*
 * Parses registration scripts into a tree of roots, keys and values, and applies such a tree to a
 * registry of the test's own. The first tests stop at the parsed tree: the module's real script,
 * replacement texts full of script punctuation, and the message for each kind of fault. The last
 * test goes the whole way, from Parse through Register to Unregister, and looks at the registry
 * after each step with Read.
 */
#include "extension/registration_script.h"

#include <gtest/gtest.h>

#include <string>

#include "resources/resource_loader.h"
#include "tests/support/test_environment.h"

namespace scrivla::extension {
namespace {

using Mark = CRegistrationScript::Mark;

// Replaces %MODULE% in the scripts. The path is only text to these tests, so no library has to
// exist there.
const std::map<std::string, std::string, std::less<>> kModule = {
    {"MODULE", "/opt/Scrivla/Scrivla.so"}};

// Looks at one level only, with the exact letter case, and gives null when the name is missing.
// The pointer leads into the caller's vector and is valid only as long as the script that owns it.
const CRegistrationScript::Key* Find(const std::vector<CRegistrationScript::Key>& keys,
                                     std::string_view name) {
  for (const auto& key : keys) {
    if (key.name == name) return &key;
  }
  return nullptr;
}

TEST(RegistrationScript, ReadsTheModulesScriptWithItsMarks) {
  std::string error;
  const auto script =
      CRegistrationScript::Parse(resources::LoadRegistrationScript(), kModule, &error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->roots().size(), 3u);
  EXPECT_EQ(script->roots()[0].root, platform::RootKey::ClassesRoot);
  EXPECT_EQ(script->roots()[1].root, platform::RootKey::LocalMachine);
  EXPECT_EQ(script->roots()[2].root, platform::RootKey::CurrentUser);

  const auto* clsid = Find(script->roots()[0].keys, "CLSID");
  ASSERT_NE(clsid, nullptr);
  // Classes of other components live under CLSID too, so that key is marked to be kept, while the
  // component's own class key below it is marked to be replaced.
  EXPECT_EQ(clsid->mark, Mark::kKept);
  const auto* object = Find(clsid->subkeys, "{6EC5A970-7A86-483E-B9FF-0D0EBCB744F4}");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->mark, Mark::kReplaced);
  const auto* server = Find(object->subkeys, "InprocServer32");
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->mark, Mark::kNone);
  ASSERT_TRUE(server->default_value);
  EXPECT_EQ(server->default_value->text, "/opt/Scrivla/Scrivla.so");
  ASSERT_EQ(server->values.size(), 1u);
  EXPECT_EQ(server->values[0].name, "ThreadingModel");
  EXPECT_EQ(server->values[0].text, "Apartment");

  // Each Find searches a single level, so the nested calls read from the inside out: Software,
  // Microsoft, Internet Explorer, MenuExt.
  const auto* menu =
      Find(Find(Find(Find(script->roots()[2].keys, "Software")->subkeys, "Microsoft")->subkeys,
                "Internet Explorer")
               ->subkeys,
           "MenuExt");
  ASSERT_NE(menu, nullptr);
  const auto* check = Find(menu->subkeys, "Check &Spelling");
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->default_value->text, "res:///opt/Scrivla/Scrivla.so/SPELLCHECK.HTM");
}

TEST(RegistrationScript, AReplacementCannotChangeTheScriptsStructure) {
  // The path holds a quote, braces and an equals sign. Put in before parsing, the quote would end
  // the text and the brace would close the block, so replacement has to happen inside text already
  // recognised.
  const std::map<std::string, std::string, std::less<>> odd = {
      {"MODULE", "/home/o'brien/} {x} = s 'y'/Scrivla.so"}};
  std::string error;
  const auto script = CRegistrationScript::Parse(
      "HKCR\n{\n  Thing = s '%MODULE%'\n  {\n    val Path = s 'at %MODULE%, 100%%'\n  }\n}\n", odd,
      &error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->roots()[0].keys.size(), 1u);
  const auto& key = script->roots()[0].keys[0];
  EXPECT_EQ(key.default_value->text, "/home/o'brien/} {x} = s 'y'/Scrivla.so");
  ASSERT_EQ(key.values.size(), 1u);
  // A doubled percent sign stands for one, so "100%%" becomes "100%" and starts no replacement.
  EXPECT_EQ(key.values[0].text, "at /home/o'brien/} {x} = s 'y'/Scrivla.so, 100%");
  EXPECT_TRUE(key.subkeys.empty());
}

TEST(RegistrationScript, ReportsTheLineOfAFault) {
  const struct {
    const char* script;
    const char* error;
  } rows[] = {
      {"HKXX\n{\n}\n", "line 1: expected a root (HKCR, HKLM or HKCU)"},
      {"HKCR\n{\n  Thing = s 'open\n}\n", "line 3: text without its closing quote"},
      {"HKCR\n{\n  val Name = s 'x'\n}\n", "line 3: a named value must stand inside a key"},
      {"HKCR\n{\n  Thing = s '%NOPE%'\n}\n", "line 3: unknown replacement %NOPE%"},
      {"HKCR\n{\n  Thing = x 'y'\n}\n", "line 3: expected a value type (s or d)"},
      {"HKCR\n{\n  Thing = d 'twelve'\n}\n", "line 3: \"twelve\" is not a number"},
      {"HKCR\n{\n  Delete Thing\n}\n", "line 3: the mark Delete is not supported"},
      {"HKCR\n{\n  'a\\b' = s 'x'\n}\n", "line 3: a key name may not hold \"\\\""},
      {"HKCR\n{\n  Thing\n  {\n", "line 5: block without its closing \"}\""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.script);
    std::string error;
    EXPECT_FALSE(CRegistrationScript::Parse(row.script, kModule, &error));
    EXPECT_EQ(error, row.error);
  }
}

// Gives the raw bytes of a value of the current user, or nothing when the key or the value is
// missing. An empty name reads the key's default value.
std::optional<std::string> Read(const std::string& path, const std::string& name,
                                std::uint32_t* type = nullptr) {
  platform::RegKey key;
  if (platform::RegOpenKey(platform::RegKey::Root(platform::RootKey::CurrentUser), path,
                           platform::KEY_READ, key) != platform::ERROR_SUCCESS) {
    return std::nullopt;
  }
  char data[256] = {};
  std::uint32_t size = sizeof(data);
  std::uint32_t value_type = 0;
  if (platform::RegQueryValue(key, name, &value_type, data, &size) != platform::ERROR_SUCCESS)
    return std::nullopt;
  if (type != nullptr) *type = value_type;
  return std::string(data, size);
}

TEST(RegistrationScript, RegistersAndUnregistersKeysValuesAndNumbers) {
  scrivla::testing::TestEnvironment env;
  std::string error;
  const auto script = CRegistrationScript::Parse(
      "HKCU\n{\n"
      "  NoRemove Software\n  {\n"
      "    ForceRemove 'My App' = s 'It''s mine'\n    {\n"
      "      val Count = d '0x2A'\n"
      "      Sub = s 'deep'\n"
      "    }\n"
      "  }\n}\n",
      kModule, &error);
  ASSERT_TRUE(script) << error;
  EXPECT_EQ(script->Register(), com::S_OK);
  // Text is stored with its closing zero: nine characters and the zero make 10 bytes. The length
  // is passed explicitly because the string constructor would otherwise stop at that zero. The
  // doubled quote in the script has become a single one.
  EXPECT_EQ(Read("Software\\My App", ""), std::string("It's mine\0", 10));
  std::uint32_t type = 0;
  // 0x2A is stored as a four-byte number with its lowest byte first, hence 2A followed by three
  // zeros.
  EXPECT_EQ(Read("Software\\My App", "Count", &type), std::string("\x2A\0\0\0", 4));
  EXPECT_EQ(type, platform::REG_DWORD);
  EXPECT_EQ(Read("Software\\My App\\Sub", ""), std::string("deep\0", 5));

  // Removes the key marked ForceRemove but leaves the one marked NoRemove, which other programs
  // share.
  EXPECT_EQ(script->Unregister(), com::S_OK);
  EXPECT_EQ(Read("Software\\My App", ""), std::nullopt);
  platform::RegKey software;
  EXPECT_EQ(platform::RegOpenKey(platform::RegKey::Root(platform::RootKey::CurrentUser), "Software",
                                 platform::KEY_READ, software),
            platform::ERROR_SUCCESS)
      << "a kept key stays";
}

}  // namespace
}  // namespace scrivla::extension
