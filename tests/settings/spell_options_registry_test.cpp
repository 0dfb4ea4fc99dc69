/*
 * Exercises the options store that lives in the registry, where each hive is a .reg text file of
 * the test environment. A test seeds the machine's and the user's hive as text, drives a store,
 * and reads the outcome back in one of two ways: through the registry functions, to see a value's
 * type and raw bytes, or as the text of the hive file, to prove that nothing else moved. The
 * destructor of a loaded store writes or deletes the window placement, so stores often sit in an
 * inner block that ends before the checks. Message boxes go to a scripted answerer, which lets the
 * tests pin down which failures are told and how often.
 */
#include "settings/spell_options_registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/modal.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "settings/spell_options_ini.h"
#include "tests/support/test_environment.h"

namespace scrivla::settings {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using testing::TestEnvironment;

constexpr char kHeader[] = "Windows Registry Editor Version 5.00\r\n\r\n";
constexpr char kMachineKey[] = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tallowmere co\\Scrivla]\r\n";
constexpr char kUserKey[] = "[HKEY_CURRENT_USER\\SOFTWARE\\Tallowmere co\\Scrivla]\r\n";
// Ends inside the Languages key: a value line appended to it becomes another language, and values
// for a different key need their own key line first.
constexpr char kMachineLanguages[] =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tallowmere co\\Scrivla\\Languages]\r\n"
    "\"English (US)\"=\"en_US.multi\"\r\n"
    "\"English (UK)\"=\"en_GB.multi\"\r\n";

// Holds the bytes exactly as stored, so the data of a string includes its closing NUL.
struct StoredValue {
  std::uint32_t type = 0;
  std::string data;
};

class RegistryStoreTest : public ::testing::Test {
 protected:
  std::string MachineHive() const { return env_.RegistryFolder() + "/machine.reg"; }
  std::string UserHive() const { return env_.RegistryFolder() + "/user.reg"; }
  void Machine(const std::string& body) const {
    env_.WriteFile("registry/machine.reg", kHeader + body);
  }
  void User(const std::string& body) const { env_.WriteFile("registry/user.reg", kHeader + body); }

  // A value of the current user's hive as stored, read through the registry itself.
  static std::optional<StoredValue> UserValue(std::string_view key_path, std::string_view name) {
    // A missing key and a missing value both give nullopt, so a check for absence does not tell
    // which of the two is gone.
    platform::RegKey key;
    if (platform::RegOpenKey(platform::RegKey::Root(platform::RootKey::CurrentUser), key_path,
                             platform::KEY_READ, key) != platform::ERROR_SUCCESS) {
      return std::nullopt;
    }
    StoredValue value;
    std::uint32_t size = 0;
    // Called without a buffer, the query reports the size; the second call below then fills
    // exactly that many bytes.
    if (platform::RegQueryValue(key, name, &value.type, nullptr, &size) !=
        platform::ERROR_SUCCESS) {
      return std::nullopt;
    }
    value.data.resize(size);
    platform::RegQueryValue(key, name, &value.type, value.data.data(), &size);
    return value;
  }
  static std::optional<StoredValue> UserProductValue(std::string_view name) {
    return UserValue(kProductKey, name);
  }
  // Lowest byte first, as a REG_DWORD is stored: 5 becomes 05 00 00 00.
  static std::string Dword(std::uint32_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF),
                       static_cast<char>(value >> 16 & 0xFF), static_cast<char>(value >> 24)};
  }
  // The NUL counts as part of a stored string, so an empty text is one byte long and not zero.
  static std::string Sz(std::string_view text) { return std::string(text) + '\0'; }

  // Counts from the start of the test and is not reset between the rows of a table, so one check
  // at the end covers them all.
  const std::vector<platform::ScriptedAnswerer::ShownBox>& Boxes() const {
    return answerer_->Boxes();
  }

  TestEnvironment env_;
  std::shared_ptr<platform::ScriptedAnswerer> answerer_ =
      std::make_shared<platform::ScriptedAnswerer>();
  // Must stay below answerer_: members are built in the order of declaration, and this one takes
  // the pointer.
  platform::ScopedModalAnswerer scoped_answerer_{answerer_};
};

TEST_F(RegistryStoreTest, SaveForAUserWithoutAKeyWritesEveryValueWithItsType) {
  {
    // There is no user hive at this point, so Save has to create the product key, and it writes
    // options that still hold their defaults too.
    CSpellOptionsRegistry store;
    store.Load();
    // The field is signed but the stored type is not: -1 is expected back as four FF bytes.
    store.SuggestMode = -1;
    store.Save();
  }
  const struct {
    const char* name;
    StoredValue expected;
  } rows[] = {
      {"IgnoreUpperCase", {platform::REG_DWORD, Dword(0)}},
      {"IgnoreMixedCase", {platform::REG_DWORD, Dword(0)}},
      {"IgnoreWordsWithNumbers", {platform::REG_DWORD, Dword(0)}},
      {"CaseSensitive", {platform::REG_DWORD, Dword(1)}},
      {"IgnoreURLs", {platform::REG_DWORD, Dword(1)}},
      {"IgnoreMarkups", {platform::REG_DWORD, Dword(0)}},
      {"IgnoreUnderscore", {platform::REG_DWORD, Dword(0)}},
      {"SuggestMode", {platform::REG_DWORD, Dword(0xFFFFFFFF)}},
      {"Language", {platform::REG_SZ, Sz("")}},
      {"OnlineDic", {platform::REG_SZ, Sz("")}},
      {"rem_validator_wp", {platform::REG_DWORD, Dword(1)}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<StoredValue> value = UserProductValue(row.name);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, row.expected.type);
    EXPECT_EQ(value->data, row.expected.data);
  }
  // The unnamed value of this key holds the selection, each name followed by a semicolon; the
  // named values map a dictionary to its path. With nothing stored, the store itself supplies one
  // dictionary called CUSTOM and selects it.
  const std::string dics = std::string(kProductKey) + "\\CustomDics";
  ASSERT_TRUE(UserValue(dics, ""));
  EXPECT_EQ(UserValue(dics, "")->data, Sz("CUSTOM;"));
  EXPECT_EQ(UserValue(dics, "CUSTOM")->data, Sz(env_.PerUserFolder() + "/CUSTOM.DIC"));
  // Nothing to remember yet: no placement written, and the machine hive untouched.
  EXPECT_FALSE(UserProductValue("validator_wp"));
  EXPECT_FALSE(std::filesystem::exists(MachineHive()));
}

TEST_F(RegistryStoreTest, ValuesCountOnlyWithTheirTypeAndSize) {
  // The third entry is a REG_EXPAND_SZ and differs from the first by a trailing space, so it would
  // show up as a language of its own if the type were not checked.
  Machine(std::string(kMachineLanguages) + "\"English (US) \"=hex(2):65,6e,5f,55,53,00\r\n");
  // A flag needs the type REG_DWORD and exactly four bytes; a stored 5 then loads as 1, while
  // SuggestMode keeps its 9. Language is taken from a REG_SZ or a REG_EXPAND_SZ, but not from a
  // REG_MULTI_SZ, hex(7), nor without a closing NUL. Its text ends at the first NUL, so the row
  // with a further 41,00 still reads "English (UK)".
  const struct {
    const char* line;  // one value in the user's product key
    int upper;         // IgnoreUpperCase after Load (default 0)
    int suggest;       // SuggestMode after Load (default 2)
    const char* language;
  } rows[] = {
      {"\"IgnoreUpperCase\"=\"1\"", 0, 2, ""},
      {"\"IgnoreUpperCase\"=dword:00000005", 1, 2, ""},
      {"\"IgnoreUpperCase\"=hex(4):01,00", 0, 2, ""},
      {"\"IgnoreUpperCase\"=hex(4):01,00,00,00,00", 0, 2, ""},
      {"\"IgnoreUpperCase\"=hex:01,00,00,00", 0, 2, ""},
      {"\"SuggestMode\"=dword:00000009", 0, 9, ""},
      {"\"Language\"=hex(2):45,6e,67,6c,69,73,68,20,28,55,4b,29,00", 0, 2, "English (UK)"},
      {"\"Language\"=hex(1):45,6e,67,6c,69,73,68,20,28,55,4b,29", 0, 2, ""},
      {"\"Language\"=hex(7):45,6e,67,6c,69,73,68,20,28,55,4b,29,00", 0, 2, ""},
      {"\"Language\"=hex(1):45,6e,67,6c,69,73,68,20,28,55,4b,29,00,41,00", 0, 2, "English (UK)"},
      {"\"Language\"=dword:00000001", 0, 2, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    User(std::string(kUserKey) + row.line + "\r\n");
    CSpellOptionsRegistry store;
    store.Load();
    EXPECT_EQ(store.IgnoreUpperCase, row.upper);
    EXPECT_EQ(store.SuggestMode, row.suggest);
    EXPECT_EQ(store.Language, row.language);
  }
  // Non-REG_SZ values do not count as languages.
  CSpellOptionsRegistry store;
  EXPECT_THAT(store.GetLanguages(), ElementsAre("English (US)", "English (UK)"));
  EXPECT_THAT(Boxes(), IsEmpty());
}

TEST_F(RegistryStoreTest, AFlagOfFiveIsSavedBackAsOne) {
  // Load has already turned the 5 into 1, and Save writes the field and not the number it came
  // from.
  User(std::string(kUserKey) + "\"IgnoreUpperCase\"=dword:00000005\r\n");
  {
    CSpellOptionsRegistry store;
    store.Load();
    store.Save();
  }
  EXPECT_EQ(UserProductValue("IgnoreUpperCase")->data, Dword(1));
}

TEST_F(RegistryStoreTest, CustomDicsReadAndRewrite) {
  // The selection ";A;;B" has empty fields that must drop out, and both a.dic and \b.dic must
  // resolve to the per-user folder. X has the wrong type and Y lacks its NUL. The Stale subkey is
  // there to show that Save removes the old key with all below it before writing the new one.
  User(std::string(kUserKey) +
       "[HKEY_CURRENT_USER\\SOFTWARE\\Tallowmere co\\Scrivla\\CustomDics]\r\n"
       "@=\";A;;B\"\r\n"
       "\"A\"=\"a.dic\"\r\n"
       "\"B\"=\"\\\\b.dic\"\r\n"
       "\"X\"=hex(2):78,2e,64,69,63,00\r\n"
       "\"Y\"=hex(1):79,2e,64,69,63\r\n"
       "[HKEY_CURRENT_USER\\SOFTWARE\\Tallowmere co\\Scrivla\\CustomDics\\Stale]\r\n"
       "\"old\"=\"old.dic\"\r\n");
  const std::string dics = std::string(kProductKey) + "\\CustomDics";
  {
    CSpellOptionsRegistry store;
    store.Load();
    EXPECT_THAT(store.selectedCustom, ElementsAre("A", "B"));
    // A REG_EXPAND_SZ entry and one without its NUL count for nothing.
    EXPECT_THAT(store.CustomDics, ElementsAre(Pair("A", env_.PerUserFolder() + "/a.dic"),
                                              Pair("B", env_.PerUserFolder() + "/b.dic")));
    store.CustomDics.emplace("semi;colon", "/s.dic");
    // As a value name the text is kept whole, but the selection is a single string joined with
    // semicolons and without escaping.
    store.selectedCustom.push_back("semi;colon");
    store.Save();
  }
  EXPECT_EQ(UserValue(dics, "")->data, Sz("A;B;semi;colon;"));
  EXPECT_FALSE(UserValue(dics, "X"));  // the old key is gone whole, subkeys too
  EXPECT_FALSE(UserValue(dics + "\\Stale", "old"));
  EXPECT_EQ(UserValue(dics, "A")->data, Sz(env_.PerUserFolder() + "/a.dic"));

  CSpellOptionsRegistry reloaded;
  reloaded.Load();
  // A name holding the separator comes back as two names.
  EXPECT_THAT(reloaded.selectedCustom, ElementsAre("A", "B", "semi", "colon"));
  EXPECT_THAT(reloaded.CustomDics, ElementsAre(Pair("A", env_.PerUserFolder() + "/a.dic"),
                                               Pair("B", env_.PerUserFolder() + "/b.dic"),
                                               Pair("semi;colon", "/s.dic")));
}

TEST_F(RegistryStoreTest, AStoredOnlineDicIsTakenOnlyWhenOnOffer) {
  Machine(
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tallowmere co\\Scrivla\\OnlineDics]\r\n"
      "\"Lexicon\"=\"http://lexicon.example/?q=\"\r\n" +
      std::string(kMachineKey) + "\"OnlineDic\"=\"Lexicon\"\r\n");
  // "Gone" is not among the names on offer, so the machine's choice, read from its product key,
  // stays in force.
  User(std::string(kUserKey) + "\"OnlineDic\"=\"Gone\"\r\n");
  CSpellOptionsRegistry store;
  store.Load();  // the names were asked for, so the user's list is seeded
  EXPECT_EQ(store.GetOnlineDic(), "Lexicon");
  EXPECT_EQ(store.GetOnlineDicURL(), "http://lexicon.example/?q=");
}

TEST_F(RegistryStoreTest, MissingKeysShowTheSystemErrorBoxWhereTheyMatter) {
  // There is an active window, yet the boxes below are expected without an owner: system errors
  // are not tied to it, unlike the store's own messages about failed saving.
  platform::ScopedActiveWindow window(platform::NewWindowHandle());
  CSpellOptionsRegistry store;
  // No "Languages" on this machine, and no "OnlineDics" for this user.
  EXPECT_THAT(store.GetLanguages(), IsEmpty());
  EXPECT_THAT(store.GetDictionaries("English (US)"), IsEmpty());
  EXPECT_EQ(store.GetOnlineDicURL("Lexicon"), "");
  EXPECT_EQ(store.GetResourceLibrary("English (US)"), "");  // silent
  EXPECT_THAT(store.GetOnlineDicNames(), IsEmpty());        // silent
  // One box each from GetLanguages, GetDictionaries and GetOnlineDicURL, whose key does not exist.
  ASSERT_EQ(Boxes().size(), 3u);
  for (const auto& box : Boxes()) {
    EXPECT_EQ(box.owner, platform::kNoWindow);
    EXPECT_EQ(box.caption, "Scrivla");
    EXPECT_EQ(box.text, platform::FormatSystemMessage(platform::ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(box.icon(), platform::MessageIcon::Error);
    EXPECT_EQ(box.type & platform::MB_TYPEMASK, platform::MB_OK);
  }

  // A name that is not stored gives the empty string without a message.
  ASSERT_TRUE(store.WriteOnlineDic("Lexicon", "http://lexicon.example/?q="));
  // WriteOnlineDic has created the key by now, so the same call that showed a box above finds the
  // key and merely misses the name.
  EXPECT_EQ(store.GetOnlineDicURL("Other"), "");
  EXPECT_EQ(Boxes().size(), 3u);
}

TEST_F(RegistryStoreTest, DictionariesOfALanguageSkipEmptyFields) {
  Machine(
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tallowmere co\\Scrivla\\Languages]\r\n"
      "\"Mixed\"=\";;a;;b;\"\r\n");
  CSpellOptionsRegistry store;
  EXPECT_THAT(store.GetDictionaries("Mixed"), ElementsAre("a", "b"));
  // No value has this name, which differs by a trailing space. The key itself exists, so the empty
  // list comes without a box.
  EXPECT_THAT(store.GetDictionaries("mixed "), IsEmpty());
  EXPECT_THAT(Boxes(), IsEmpty());
}

TEST_F(RegistryStoreTest, AnOverlongValueNameStopsTheEnumerationWithTheSystemErrorBox) {
  Machine(
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tallowmere co\\Scrivla\\Languages]\r\n"
      "\"First\"=\"a\"\r\n"
      "\"" +
      std::string(127, 'n') +
      "\"=\"b\"\r\n"
      "\"" +
      std::string(128, 'n') +
      "\"=\"c\"\r\n"
      "\"Last\"=\"d\"\r\n");
  CSpellOptionsRegistry store;
  // A name of 127 characters is the longest that still comes through. The one with 128 yields
  // ERROR_MORE_DATA and ends the walk, so "Last" is not reached although its own name is short;
  // the languages found before it are kept.
  EXPECT_THAT(store.GetLanguages(), ElementsAre("First", std::string(127, 'n')));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, platform::FormatSystemMessage(platform::ERROR_MORE_DATA));
  EXPECT_EQ(Boxes()[0].owner, platform::kNoWindow);
}

TEST_F(RegistryStoreTest, ThePlacementIsKeptAsFortyFourLittleEndianBytes) {
  WindowPlacement placement;
  placement.length = 44;
  placement.flags = 0;
  placement.show_cmd = 1;
  placement.min_x = -1;
  placement.min_y = -1;
  placement.max_x = -1;
  placement.max_y = -1;
  placement.normal_left = 100;
  placement.normal_top = 80;
  placement.normal_right = 800;
  // Four different bytes, so that the byte order shows: they must be stored as 04 03 02 01.
  placement.normal_bottom = 0x01020304;
  {
    CSpellOptionsRegistry store;
    store.Load();
    // There is no Save here; the destructor at the end of the block writes the value.
    store.validator_wp = placement;
  }
  const std::optional<StoredValue> stored = UserProductValue("validator_wp");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->type, platform::REG_BINARY);
  // The pieces are 12, 16 and 16 bytes, 44 together. The lengths are spelled out because the
  // literals contain NULs, at which a plain conversion would stop. The sixteen FF bytes are the
  // four fields of -1, followed by 0x64 = 100, 0x50 = 80 and 0x0320 = 800.
  const std::string expected = std::string(
                                   "\x2c\0\0\0"
                                   "\0\0\0\0"
                                   "\x01\0\0\0",
                                   12) +
                               std::string(16, '\xff') +
                               std::string(
                                   "\x64\0\0\0"
                                   "\x50\0\0\0"
                                   "\x20\x03\0\0"
                                   "\x04\x03\x02\x01",
                                   16);
  EXPECT_EQ(stored->data, expected);

  CSpellOptionsRegistry loaded;
  loaded.Load();
  EXPECT_EQ(loaded.validator_wp.length, 44u);
  EXPECT_EQ(loaded.validator_wp.show_cmd, 1u);
  EXPECT_EQ(loaded.validator_wp.min_x, -1);
  EXPECT_EQ(loaded.validator_wp.normal_right, 800);
  EXPECT_EQ(loaded.validator_wp.normal_bottom, 0x01020304);
}

TEST_F(RegistryStoreTest, PlacementReadRules) {
  // A full record of 44 bytes: length 0x2c = 44, flags 0, show_cmd 1, four times -1, then 100, 80,
  // 800 and 0x0258 = 600.
  const std::string whole =
      "2c,00,00,00,00,00,00,00,01,00,00,00,ff,ff,ff,ff,ff,ff,ff,ff,"
      "ff,ff,ff,ff,ff,ff,ff,ff,64,00,00,00,50,00,00,00,20,03,00,00,"
      "58,02,00,00";
  // A placement is taken when it is to be remembered, is of type REG_BINARY and has exactly 44
  // bytes. Failing one of these leaves the whole structure empty, with length 0; nothing is taken
  // over in part, not even from the record that is one byte too long.
  const struct {
    const char* what;
    std::string lines;
    std::uint32_t length;  // of the loaded placement
  } rows[] = {
      {"a whole record", "\"validator_wp\"=hex:" + whole, 44},
      {"not to be remembered",
       "\"rem_validator_wp\"=dword:00000000\r\n\"validator_wp\"=hex:" + whole, 0},
      {"too short", "\"validator_wp\"=hex:2c,00,00,00", 0},
      {"too long", "\"validator_wp\"=hex:" + whole + ",00", 0},
      {"of another type", "\"validator_wp\"=hex(4):" + whole, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The hive is written anew for each row, so what the previous row's destructor did to it does
    // not carry over.
    User(std::string(kUserKey) + row.lines + "\r\n");
    CSpellOptionsRegistry store;
    store.Load();
    EXPECT_EQ(store.validator_wp.length, row.length);
    if (row.length == 0) {
      EXPECT_EQ(store.validator_wp.normal_right, 0);
    }
    // One row loads a 0 here. Back at 1, the placement is to be remembered but is empty, which is
    // the case the next line sets up.
    store.rem_validator_wp = 1;
    store.validator_wp = WindowPlacement{};  // nothing to write: the destructor deletes it
  }
}

TEST_F(RegistryStoreTest, NotRememberingThePlacementDeletesIt) {
  // A full 44 bytes, because a record of another size would load as empty and the assertion on the
  // length would stop the test.
  User(std::string(kUserKey) +
       "\"validator_wp\"=hex:2c,00,00,00,00,00,00,00,01,00,00,00,"
       "00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,"
       "00,00,00,00\r\n");
  {
    CSpellOptionsRegistry store;
    store.Load();
    ASSERT_EQ(store.validator_wp.length, 44u);
    store.rem_validator_wp = 0;
    store.Save();
  }
  EXPECT_FALSE(UserProductValue("validator_wp"));
  // The choice itself is stored as 0, so the next Load knows that no placement is wanted.
  EXPECT_EQ(UserProductValue("rem_validator_wp")->data, Dword(0));
}

TEST_F(RegistryStoreTest, ALoadedStoreDestroyedWithoutSaveChangesOnlyThePlacement) {
  Machine(std::string(kMachineLanguages) + kMachineKey + "\"IgnoreURLs\"=dword:00000000\r\n");
  // The user's hive in the registry's own form, with an old placement.
  User(std::string(kUserKey) +
       "\"IgnoreUpperCase\"=dword:00000001\r\n"
       "\"Language\"=\"English (US)\"\r\n");
  {
    // Setting a value through the registry makes it write the hive file itself. The texts compared
    // later then come from the same writer, and a difference between them means a changed value
    // and not another layout.
    platform::RegKey key;
    ASSERT_EQ(platform::RegOpenKey(platform::RegKey::Root(platform::RootKey::CurrentUser),
                                   kProductKey, platform::KEY_WRITE | platform::KEY_READ, key),
              platform::ERROR_SUCCESS);
    const std::string old = CSpellOptionsRegistry::EncodePlacement(WindowPlacement{44, 0, 1});
    ASSERT_EQ(platform::RegSetValue(key, "validator_wp", platform::REG_BINARY, old.data(), 44),
              platform::ERROR_SUCCESS);
  }
  // Taken after the placement was set, since the hand-written text above is not what the
  // registry's own writer produces.
  const std::string machine_before = TestEnvironment::ReadFile(MachineHive());
  const std::string user_before = TestEnvironment::ReadFile(UserHive());

  // Unchanged placement: not a byte changes.
  {
    CSpellOptionsRegistry store;
    store.Load();
    // These three changes would reach the hive through a Save or not at all; the destructor must
    // leave them alone.
    store.IgnoreUpperCase = 0;
    store.CustomDics.clear();
    store.SetOnlineDic("none");
  }
  EXPECT_EQ(TestEnvironment::ReadFile(UserHive()), user_before);

  // A moved dialog: only the placement value differs.
  {
    CSpellOptionsRegistry store;
    store.Load();
    store.IgnoreMixedCase = 1;
    // Differs from the loaded record in one field, which is enough for the destructor to write the
    // placement again. IgnoreMixedCase, changed as well, must not go with it.
    store.validator_wp.normal_left = 300;
  }
  const std::string user_after = TestEnvironment::ReadFile(UserHive());
  EXPECT_NE(user_after, user_before);
  {
    // Puts the old placement back. If the file then equals the first snapshot byte for byte, the
    // placement was the one thing the destructor had changed.
    platform::RegKey key;
    ASSERT_EQ(platform::RegOpenKey(platform::RegKey::Root(platform::RootKey::CurrentUser),
                                   kProductKey, platform::KEY_WRITE | platform::KEY_READ, key),
              platform::ERROR_SUCCESS);
    const std::string old = CSpellOptionsRegistry::EncodePlacement(WindowPlacement{44, 0, 1});
    ASSERT_EQ(platform::RegSetValue(key, "validator_wp", platform::REG_BINARY, old.data(), 44),
              platform::ERROR_SUCCESS);
  }
  EXPECT_EQ(TestEnvironment::ReadFile(UserHive()), user_before);
  EXPECT_EQ(TestEnvironment::ReadFile(MachineHive()), machine_before);
  EXPECT_THAT(Boxes(), IsEmpty());
}

TEST_F(RegistryStoreTest, ALoadedStoreOfAUserWithoutAKeyWritesNothing) {
  Machine(std::string(kMachineLanguages));
  {
    CSpellOptionsRegistry store;
    store.Load();
  }
  // The store holds no placement, and clearing one that was never stored must not create the
  // product key or the hive file.
  EXPECT_FALSE(std::filesystem::exists(UserHive()));
}

TEST_F(RegistryStoreTest, AKeyThatCannotBeCreatedIsToldByTheStoresMessages) {
  // The user's hive lies below a file: it reads as empty, and no change can be made to it.
  env_.WriteFile("blocker", "");
  // The variable names the file of the user's hive. Its parent, "blocker", is a file and not a
  // folder, so nothing can be created below it.
  env_.SetVariable("SCRIVLA_HKCU", env_.root() + "/blocker/user.reg");
  const platform::WindowHandle active = platform::NewWindowHandle();
  platform::ScopedActiveWindow window(active);
  {
    CSpellOptionsRegistry store;
    store.Load();
    store.Save();
    // Set after Save, so that the destructor has a placement to write and fails in its turn. That
    // gives the second box; the first is from Save.
    store.validator_wp.length = 44;
  }
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].text, "Failed to save settings. (failed to create reg key)");
  EXPECT_EQ(Boxes()[1].text, "Failed to save window placement. (failed to create reg key)");
  for (const auto& box : Boxes()) {
    EXPECT_EQ(box.caption, "Scrivla");
    // Unlike the boxes for system errors, these belong to the window that was active.
    EXPECT_EQ(box.owner, active);
    EXPECT_EQ(box.icon(), platform::MessageIcon::Error);
    EXPECT_EQ(box.type & platform::MB_TYPEMASK, platform::MB_OK);
  }
}

TEST_F(RegistryStoreTest, ADamagedUserHiveIsReadAsFarAsItGoesAndNeverWritten) {
  const struct {
    const char* what;
    std::string hive;
    int suggest;  // SuggestMode after Load
  } rows[] = {
      {"with the product key",
       std::string(kUserKey) + "\"IgnoreUpperCase\"=dword:00000001\r\n"
                               "\"IgnoreMixedCase\"=dword:zz\r\n"
                               "\"SuggestMode\"=dword:00000000\r\n",
       0},
      {"without the product key",
       "[HKEY_CURRENT_USER\\SOFTWARE\\Other]\r\n"
       "\"IgnoreUpperCase\"=dword:00000001\r\n"
       "\"broken\"=dword:zz\r\n",
       2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Hides the fixture's env_ for the length of one row; the hive below is written through this
    // one.
    TestEnvironment env;  // a fresh hive, so that its damage is told anew
    auto answerer = std::make_shared<platform::ScriptedAnswerer>();
    // A separate answerer for each row, so that the count of one box holds for that row alone.
    platform::ScopedModalAnswerer scoped(answerer);
    const std::string hive = env.WriteFile("registry/user.reg", kHeader + row.hive);
    const std::string before = TestEnvironment::ReadFile(hive);
    {
      CSpellOptionsRegistry store;
      store.Load();
      EXPECT_EQ(store.SuggestMode, row.suggest);
      // The first of three attempts to write: Save, WriteOnlineDic and, at the end of the block,
      // the destructor with a placement. Each must leave the damaged file as it is, and none may
      // add a box to the one the registry has shown.
      store.Save();
      EXPECT_FALSE(store.WriteOnlineDic("Lexicon", "http://lexicon.example/?q="));
      store.validator_wp.length = 44;
    }
    EXPECT_EQ(TestEnvironment::ReadFile(hive), before);
    // Told once, by the registry, naming the file and the line; the store adds nothing.
    ASSERT_EQ(answerer->Boxes().size(), 1u);
    EXPECT_THAT(answerer->Boxes()[0].text, ::testing::HasSubstr(hive));
    EXPECT_THAT(answerer->Boxes()[0].text, ::testing::HasSubstr("line 5"));
  }
}

TEST_F(RegistryStoreTest, TheMachineHiveIsNeverWritten) {
  Machine(std::string(kMachineLanguages) + kMachineKey + "\"IgnoreUpperCase\"=dword:00000001\r\n" +
          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tallowmere co\\Scrivla\\OnlineDics]\r\n"
          "\"Lexicon\"=\"http://lexicon.example/?q=\"\r\n");
  const std::string before = TestEnvironment::ReadFile(MachineHive());
  {
    CSpellOptionsRegistry store;
    store.Load();
    store.IgnoreUpperCase = 0;
    store.Save();
    // Asking for the names copies the machine's list into the user's hive. The deletion that
    // follows then has an entry to remove there, while the machine's own entry must survive it.
    store.GetOnlineDicNames();
    store.DeleteOnlineDic("Lexicon");
    store.validator_wp.length = 44;
  }
  EXPECT_EQ(TestEnvironment::ReadFile(MachineHive()), before);
  EXPECT_THAT(Boxes(), IsEmpty());
}

TEST_F(RegistryStoreTest, TheInstalledMachineHiveOffersTheInstalledLanguages) {
  const std::string bin = TestEnvironment::BinFolder();
  // Points at the installed hive itself and not at a copy, which is why its text is taken first
  // and compared at the end.
  env_.SetVariable("SCRIVLA_HKLM", bin + "/registry/machine.reg");
  const std::string before = TestEnvironment::ReadFile(bin + "/registry/machine.reg");
  CSpellOptionsRegistry store;
  store.Load();
  const std::vector<std::string> languages = store.GetLanguages();
  EXPECT_THAT(languages,
              ElementsAre("English (US)", "English (UK)", "English (Canadian)", "Deutsch"));
  CSpellOptionsINI ini;  // the installed default.ini says the same
  // The fixture has not written a default.ini of its own, so the INI store is directed to the
  // installed one.
  ini.GetDefaultIni().SetPathName(bin + "/default.ini");
  // Compares the order as well as the names: both installed files must list their languages alike.
  EXPECT_EQ(ini.GetLanguages(), languages);
  for (const std::string& language : languages) {
    SCOPED_TRACE(language);
    const std::vector<std::string> dictionaries = store.GetDictionaries(language);
    // An empty list would let the loop below pass without checking a single file.
    ASSERT_FALSE(dictionaries.empty());
    EXPECT_EQ(ini.GetDictionaries(language), dictionaries);
    for (const std::string& name : dictionaries) {
      // The stores give bare file names; the dictionaries themselves must lie in the data folder
      // of the installation.
      EXPECT_TRUE(platform::PathFileExists(std::string(bin).append("/data/").append(name))) << name;
    }
    EXPECT_EQ(ini.GetResourceLibrary(language), store.GetResourceLibrary(language));
  }
  // The library's file name and a number, with a semicolon between them. The store hands the text
  // over unsplit, so the next check names the file by itself.
  EXPECT_EQ(store.GetResourceLibrary("Deutsch"), "ScrivlaDEU.so;1031");
  EXPECT_TRUE(platform::PathFileExists(bin + "/ScrivlaDEU.so"));
  EXPECT_EQ(store.GetResourceLibrary("English (US)"), "");
  // Wiktionary in each interface language is offered and the English one chosen for Look up
  // Meaning (both stores alike), and the installation picks the registry store.
  EXPECT_THAT(store.GetOnlineDicNames(),
              ElementsAre("Wiktionary (English)", "Wiktionary (Deutsch)"));
  EXPECT_EQ(ini.GetOnlineDicNames(), store.GetOnlineDicNames());
  EXPECT_EQ(store.GetOnlineDic(), "Wiktionary (English)");
  EXPECT_EQ(store.GetOnlineDicURL(), "https://en.wiktionary.org/wiki/");
  EXPECT_EQ(ini.GetOnlineDicURL("Wiktionary (Deutsch)"), "https://de.wiktionary.org/wiki/");
  platform::RegKey key;
  ASSERT_EQ(platform::RegOpenKey(platform::RegKey::Root(platform::RootKey::LocalMachine),
                                 kProductKey, platform::KEY_READ, key),
            platform::ERROR_SUCCESS);
  EXPECT_FALSE(CSpellOptionsRegistry::QueryDword(key, "useINI"));
  EXPECT_EQ(TestEnvironment::ReadFile(bin + "/registry/machine.reg"), before);
  EXPECT_THAT(Boxes(), IsEmpty());
}

}  // namespace
}  // namespace scrivla::settings
