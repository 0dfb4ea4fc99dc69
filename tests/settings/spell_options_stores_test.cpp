// The contract both settings stores keep, written once over both: what `Save` and `Load` give
// back, what a session writes, and what a second process sees of the first one's settings.
// The tests of one store's own layout and messages are in spell_options_registry_test.cpp and
// spell_options_ini_test.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/modal.h"
#include "platform/registry.h"
#include "settings/spell_options_ini.h"
#include "settings/spell_options_registry.h"
#include "tests/support/test_environment.h"

namespace scrivla::settings {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using testing::TestEnvironment;

// What is stored in one source, in the terms both stores share. `values` are the checking
// options (decimal numbers), "Language" and "OnlineDic" (texts).
struct Stored {
  std::vector<std::pair<std::string, std::string>> values{};
  std::optional<std::vector<std::string>> active{};           // the active list, when stored at all
  std::vector<std::pair<std::string, std::string>> dics{};    // custom dictionaries
  std::vector<std::pair<std::string, std::string>> online{};  // online dictionaries
  std::vector<std::pair<std::string, std::string>> languages{};  // machine-wide only
};

std::string Joined(const std::vector<std::string>& names, std::string_view between,
                   std::string_view after) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += names[i];
    text += i + 1 < names.size() ? between : after;
  }
  return text;
}

// What a typed test needs to know of one store: how its sources are written, where the
// per-user one lies, what it keeps and what it tells.
struct RegistryStore {
  using Store = CSpellOptionsRegistry;
  // Deleting an online dictionary that is not there fails (the INI file reports success).
  static constexpr bool kDeletingWhatIsGoneFails = true;

  static void Prepare(TestEnvironment&) {}
  static std::string UserFile(const TestEnvironment& env) {
    return env.RegistryFolder() + "/user.reg";
  }
  static std::string MachineFile(const TestEnvironment& env) {
    return env.RegistryFolder() + "/machine.reg";
  }
  static void WriteMachine(const TestEnvironment& env, const Stored& stored) {
    env.WriteFile("registry/machine.reg", Text("HKEY_LOCAL_MACHINE", stored));
  }
  static void WriteUser(const TestEnvironment& env, const Stored& stored) {
    env.WriteFile("registry/user.reg", Text("HKEY_CURRENT_USER", stored));
  }
  // The URL the user's own source holds for an online dictionary, read past the store.
  static std::optional<std::string> UserOnlineDic(const TestEnvironment&, const std::string& name) {
    platform::RegKey key;
    if (platform::RegOpenKey(platform::RegKey::Root(platform::RootKey::CurrentUser),
                             std::string(kProductKey) + "\\OnlineDics", platform::KEY_READ,
                             key) != platform::ERROR_SUCCESS) {
      return std::nullopt;
    }
    return CSpellOptionsRegistry::QueryString(key, name);
  }
  // What a `Save` into a file that cannot be written tells: the system's text, no owner.
  static std::vector<std::string> FailedSaveBoxes() {
    return {platform::FormatSystemMessage(platform::ERROR_ACCESS_DENIED)};
  }
  static std::vector<std::string> LeftOvers(const TestEnvironment&) { return {}; }

 private:
  static std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
      if (c == '\\' || c == '"') out.push_back('\\');
      out.push_back(c);
    }
    return out + "\"";
  }
  static std::string Text(const std::string& root, const Stored& stored) {
    const std::string product = "[" + root + "\\SOFTWARE\\Tallowmere co\\Scrivla";
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n" + product + "]\r\n";
    for (const auto& [name, value] : stored.values) {
      if (name == "Language" || name == "OnlineDic") {
        text += Quoted(name) + "=" + Quoted(value) + "\r\n";
      } else {
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08lx", std::stoul(value));
        text += Quoted(name) + "=dword:" + digits + "\r\n";
      }
    }
    const auto block = [&](const char* key, const auto& entries) {
      text += "\r\n" + product + "\\" + key + "]\r\n";
      for (const auto& [name, value] : entries) text += Quoted(name) + "=" + Quoted(value) + "\r\n";
    };
    if (stored.active || !stored.dics.empty()) {
      text += "\r\n" + product + "\\CustomDics]\r\n";
      if (stored.active) text += "@=" + Quoted(Joined(*stored.active, ";", ";")) + "\r\n";
      for (const auto& [name, path] : stored.dics) {
        text += Quoted(name) + "=" + Quoted(path) + "\r\n";
      }
    }
    if (!stored.online.empty()) block("OnlineDics", stored.online);
    if (!stored.languages.empty()) block("Languages", stored.languages);
    return text;
  }
};

struct IniStore {
  using Store = CSpellOptionsINI;
  static constexpr bool kDeletingWhatIsGoneFails = false;

  static void Prepare(TestEnvironment& env) { env.UseInstallFolder(env.Path("install")); }
  static std::string UserFile(const TestEnvironment& env) {
    return env.PerUserFolder() + "/user.ini";
  }
  static std::string MachineFile(const TestEnvironment& env) {
    return env.root() + "/install/default.ini";
  }
  static void WriteMachine(const TestEnvironment& env, const Stored& stored) {
    env.WriteFile("install/default.ini", Text(stored));
  }
  static void WriteUser(const TestEnvironment& env, const Stored& stored) {
    env.WriteFile("appdata/Scrivla/user.ini", Text(stored));
  }
  static std::optional<std::string> UserOnlineDic(const TestEnvironment& env,
                                                  const std::string& name) {
    const std::string value = CIni(UserFile(env)).GetString("OnlineDics", name, "<absent>");
    if (value == "<absent>") return std::nullopt;
    return value;
  }
  static std::vector<std::string> FailedSaveBoxes() { return {}; }
  // The copy a change of several entries is put together in, which must not stay behind.
  static std::vector<std::string> LeftOvers(const TestEnvironment& env) {
    return {UserFile(env) + ".saving"};
  }

 private:
  static std::string Text(const Stored& stored) {
    std::string text = "[Spell_Check_Options]\r\n";
    for (const auto& [name, value] : stored.values)
      text.append(name).append("=").append(value).append("\r\n");
    if (stored.active) text += "selectedCustom=" + Joined(*stored.active, ";", "") + "\r\n";
    const auto section = [&text](const char* name, const auto& entries) {
      if (entries.empty()) return;
      text += std::string("[") + name + "]\r\n";
      for (const auto& [key, value] : entries)
        text.append(key).append("=").append(value).append("\r\n");
    };
    section("CustomDics", stored.dics);
    section("OnlineDics", stored.online);
    section("Languages", stored.languages);
    return text;
  }
};

template <typename Traits>
class SettingsStoreTest : public ::testing::Test {
 protected:
  using Store = typename Traits::Store;

  SettingsStoreTest() { Traits::Prepare(env_); }

  std::string UserFile() const { return Traits::UserFile(env_); }
  std::string MachineFile() const { return Traits::MachineFile(env_); }
  void Machine(const Stored& stored) const { Traits::WriteMachine(env_, stored); }
  void User(const Stored& stored) const { Traits::WriteUser(env_, stored); }
  std::optional<std::string> UserOnlineDic(const std::string& name) const {
    return Traits::UserOnlineDic(env_, name);
  }
  void ExpectNoLeftOvers() const {
    for (const std::string& path : Traits::LeftOvers(env_)) {
      EXPECT_FALSE(std::filesystem::exists(path)) << path;
    }
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : Boxes()) texts.push_back(box.text);
    return texts;
  }
  const std::vector<platform::ScriptedAnswerer::ShownBox>& Boxes() const {
    return answerer_->Boxes();
  }

  // Runs `session` in a process of its own, as a new command would, with a scripted user of
  // its own; the texts of the boxes it showed, or one line saying why it did not end well.
  static std::vector<std::string> BoxesOfAProcess(const std::function<void()>& session) {
    char name[] = "/tmp/scrivla-boxes-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return {"cannot make a file for the child's boxes"};
    close(fd);
    const pid_t child = fork();
    if (child == 0) {
      auto answerer = std::make_shared<platform::ScriptedAnswerer>();
      {
        platform::ScopedModalAnswerer scoped(answerer);
        session();
      }
      std::ofstream out(name, std::ios::trunc);
      for (const auto& box : answerer->Boxes()) out << box.text << '\n';
      out.close();
      _exit(out ? 0 : 1);
    }
    int status = 0;
    std::vector<std::string> boxes;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      boxes.push_back("the child process did not end well");
    } else {
      std::ifstream in(name);
      for (std::string line; std::getline(in, line);) boxes.push_back(line);
    }
    std::filesystem::remove(name);
    return boxes;
  }

  TestEnvironment env_;
  std::shared_ptr<platform::ScriptedAnswerer> answerer_ =
      std::make_shared<platform::ScriptedAnswerer>();
  platform::ScopedModalAnswerer scoped_answerer_{answerer_};
};

using Stores = ::testing::Types<RegistryStore, IniStore>;
class StoreNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, RegistryStore> ? "Registry" : "Ini";
  }
};
TYPED_TEST_SUITE(SettingsStoreTest, Stores, StoreNames);

const Stored kTwoLanguagesAndALexicon = {
    .online = {{"Lexicon", "http://lexicon.example/?q="}},
    .languages = {{"English (US)", "en_US.multi"}, {"English (UK)", "en_GB.multi"}},
};

TYPED_TEST(SettingsStoreTest, SaveThenLoadInANewStoreGivesTheSameSettings) {
  using Store = typename TestFixture::Store;
  this->Machine(kTwoLanguagesAndALexicon);
  for (const std::int32_t suggest : {3, -1}) {
    SCOPED_TRACE(suggest);
    {
      Store store;
      store.Load();
      store.IgnoreUpperCase = 1;
      store.IgnoreMixedCase = 1;
      store.IgnoreWordsWithNumbers = 1;
      store.CaseSensitive = 0;
      store.IgnoreURLs = 0;
      store.IgnoreUnderscore = 1;
      store.IgnoreMarkups = 1;
      store.SuggestMode = suggest;
      store.rem_validator_wp = 0;
      store.SetLanguage("English (UK)");
      store.SetOnlineDic("Lexicon");
      store.selectedCustom = {"work", "CUSTOM"};
      store.CustomDics["work"] = "/data/work.dic";
      store.Save();
    }
    Store loaded;
    loaded.Load();
    EXPECT_EQ(loaded.IgnoreUpperCase, 1);
    EXPECT_EQ(loaded.IgnoreMixedCase, 1);
    EXPECT_EQ(loaded.IgnoreWordsWithNumbers, 1);
    EXPECT_EQ(loaded.CaseSensitive, 0);
    EXPECT_EQ(loaded.IgnoreURLs, 0);
    EXPECT_EQ(loaded.IgnoreUnderscore, 1);
    EXPECT_EQ(loaded.IgnoreMarkups, 1);
    EXPECT_EQ(loaded.SuggestMode, suggest);
    // "Remember the placement" is kept; with it off, there is no placement to give.
    EXPECT_EQ(loaded.rem_validator_wp, 0);
    EXPECT_EQ(loaded.validator_wp.length, 0u);
    EXPECT_EQ(loaded.Language, "English (UK)");
    EXPECT_EQ(loaded.GetOnlineDic(), "Lexicon");
    EXPECT_THAT(loaded.selectedCustom, ElementsAre("work", "CUSTOM"));
    EXPECT_THAT(loaded.CustomDics,
                ElementsAre(Pair("CUSTOM", this->env_.PerUserFolder() + "/CUSTOM.DIC"),
                            Pair("work", "/data/work.dic")));
  }
  EXPECT_THAT(this->Boxes(), IsEmpty());
}

TYPED_TEST(SettingsStoreTest, TheUserSourceOverridesTheMachineSourceGroupByGroup) {
  using Store = typename TestFixture::Store;
  Stored machine = kTwoLanguagesAndALexicon;
  machine.values = {{"Language", "English (US)"},
                    {"IgnoreUpperCase", "1"},
                    {"IgnoreMixedCase", "1"},
                    {"IgnoreURLs", "0"},
                    {"SuggestMode", "0"}};
  machine.active = std::vector<std::string>{"one", "two"};
  machine.dics = {{"one", "one.dic"}, {"two", "two.dic"}, {"three", "three.dic"}};
  this->Machine(machine);
  this->User(
      {.values = {{"Language", "English (UK)"}, {"IgnoreMixedCase", "0"}, {"SuggestMode", "3"}},
       .active = std::vector<std::string>{},
       .dics = {{"mine", "C:\\dics\\mine.dic"}}});
  Store store;
  store.Load();
  EXPECT_EQ(store.Language, "English (UK)");
  EXPECT_EQ(store.IgnoreUpperCase, 1);  // only the machine has it
  EXPECT_EQ(store.IgnoreURLs, 0);
  EXPECT_EQ(store.IgnoreMixedCase, 0);  // the user's value wins
  EXPECT_EQ(store.SuggestMode, 3);
  // The user's empty active list leaves the machine's; the user's one dictionary replaces the
  // machine's three.
  EXPECT_THAT(store.selectedCustom, ElementsAre("one", "two"));
  EXPECT_THAT(store.CustomDics, ElementsAre(Pair("mine", "C:\\dics\\mine.dic")));

  // Without a mode of the user's own, the machine's counts.
  this->User({.values = {{"IgnoreMixedCase", "0"}}});
  Store reloaded;
  reloaded.Load();
  EXPECT_EQ(reloaded.SuggestMode, 0);
  EXPECT_THAT(this->Boxes(), IsEmpty());
}

TYPED_TEST(SettingsStoreTest, ALanguageNotOnOfferIsIgnored) {
  using Store = typename TestFixture::Store;
  Stored machine = kTwoLanguagesAndALexicon;
  this->Machine(machine);
  this->User({.values = {{"Language", "english (us)"}}});
  {
    Store store;
    store.Load();
    EXPECT_EQ(store.Language, "");
  }
  machine.values = {{"Language", "English (US)"}};
  this->Machine(machine);
  this->User({.values = {{"Language", "english (uk)"}}});
  Store store;
  store.Load();
  EXPECT_EQ(store.Language, "English (US)");  // the machine's stays
}

TYPED_TEST(SettingsStoreTest, TheFirstListOfOnlineDictionariesIsSeededFromTheMachine) {
  using Store = typename TestFixture::Store;
  this->Machine({.online = {{"Lexicon", "http://lexicon.example/?q="},
                            {"Thesaurus", "http://thesaurus.example/w="}}});
  const std::string machine_before = TestEnvironment::ReadFile(this->MachineFile());
  Store store;
  EXPECT_THAT(store.GetOnlineDicNames(), ElementsAre("Lexicon", "Thesaurus"));
  EXPECT_EQ(this->UserOnlineDic("Lexicon"), "http://lexicon.example/?q=");
  EXPECT_EQ(store.GetOnlineDicURL("Thesaurus"), "http://thesaurus.example/w=");

  // The user's own list, once it has an entry, is the only one consulted.
  EXPECT_TRUE(store.DeleteOnlineDic("Lexicon"));
  EXPECT_TRUE(store.WriteOnlineDic("Mine", "http://mine.example/="));
  EXPECT_THAT(store.GetOnlineDicNames(), ElementsAre("Thesaurus", "Mine"));
  EXPECT_EQ(store.GetOnlineDicURL("Lexicon"), "");

  // Deleting every entry makes the next call copy the machine's again.
  EXPECT_TRUE(store.DeleteOnlineDic("Thesaurus"));
  EXPECT_TRUE(store.DeleteOnlineDic("Mine"));
  if (TypeParam::kDeletingWhatIsGoneFails) {
    EXPECT_FALSE(store.DeleteOnlineDic("Mine"));
  }
  EXPECT_THAT(store.GetOnlineDicNames(), ElementsAre("Lexicon", "Thesaurus"));
  EXPECT_EQ(store.GetOnlineDicURL("Lexicon"), "http://lexicon.example/?q=");
  EXPECT_EQ(TestEnvironment::ReadFile(this->MachineFile()), machine_before);
  this->ExpectNoLeftOvers();
  EXPECT_THAT(this->Boxes(), IsEmpty());
}

TYPED_TEST(SettingsStoreTest, AnUnreadableUserSourceIsToldOnceAndNeverReplaced) {
  using Store = typename TestFixture::Store;
  this->Machine({.values = {{"IgnoreUpperCase", "1"}},
                 .online = {{"Lexicon", "http://lexicon.example/?q="}}});
  std::filesystem::create_directories(this->UserFile());  // a folder where the file should be
  const platform::WindowHandle active = platform::NewWindowHandle();
  platform::ScopedActiveWindow window(active);
  for (int session = 0; session < 2; ++session) {
    Store store;
    store.Load();
    EXPECT_EQ(store.IgnoreUpperCase, 1);  // the machine's values still count
    store.IgnoreMixedCase = 1;
    store.Save();
    EXPECT_FALSE(store.WriteOnlineDic("Mine", "http://mine.example/="));
    store.GetOnlineDicNames();  // no seed either
    store.validator_wp.length = 44;
  }
  EXPECT_TRUE(std::filesystem::is_directory(this->UserFile()));
  this->ExpectNoLeftOvers();
  ASSERT_EQ(this->Boxes().size(), 1u);
  EXPECT_THAT(this->Boxes()[0].text,
              ::testing::HasSubstr("\"" + this->UserFile() + "\" cannot be read"));
  EXPECT_EQ(this->Boxes()[0].caption, "Scrivla");
  EXPECT_EQ(this->Boxes()[0].owner, active);
  EXPECT_EQ(this->Boxes()[0].icon(), platform::MessageIcon::Error);

  // Once it reads again, the store works as before, and a new failure would be told anew.
  std::filesystem::remove(this->UserFile());
  {
    Store store;
    store.Load();
    store.IgnoreMixedCase = 1;
    store.Save();
  }
  Store reloaded;
  reloaded.Load();
  EXPECT_EQ(reloaded.IgnoreMixedCase, 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(this->UserFile()));
  EXPECT_EQ(this->Boxes().size(), 1u);
}

TYPED_TEST(SettingsStoreTest, AFailedSaveChangesNothing) {
  using Store = typename TestFixture::Store;
  this->User({.values = {{"IgnoreUpperCase", "1"}},
              .active = std::vector<std::string>{"A"},
              .dics = {{"A", "a.dic"}}});
  std::filesystem::permissions(
      this->UserFile(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  const std::string before = TestEnvironment::ReadFile(this->UserFile());
  {
    Store store;
    store.Load();
    store.IgnoreUpperCase = 0;
    store.CustomDics.clear();
    store.Save();
  }
  EXPECT_EQ(TestEnvironment::ReadFile(this->UserFile()), before);
  this->ExpectNoLeftOvers();
  EXPECT_EQ(this->BoxTexts(), TypeParam::FailedSaveBoxes());
  for (const auto& box : this->Boxes()) EXPECT_EQ(box.owner, platform::kNoWindow);
}

// A check run holds more than one record of the settings: the command's own, loaded first for
// its interface language, and the session's, whose validator is moved. The placement a showing
// saved is what the next run reads, however the records go, and a record that only read it
// writes nothing over it.
TYPED_TEST(SettingsStoreTest, APlacementSavedAtAShowingOutlivesTheRecordsThatOnlyReadIt) {
  using Store = typename TestFixture::Store;
  WindowPlacement moved{44, 0, 1, -1, -1, -1, -1, 300, 200, 761, 418};
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    {
      auto reader = std::make_unique<Store>();
      reader->Load();
      {
        Store session;
        session.Load();
        EXPECT_EQ(session.validator_wp, reader->validator_wp);
        session.validator_wp = moved;
        session.SavePlacement();
        Store meanwhile;  // a record loaded after the save reads it
        meanwhile.Load();
        EXPECT_EQ(meanwhile.validator_wp, moved);
      }
      reader.reset();  // the stale record goes last
    }
    Store next;
    next.Load();
    EXPECT_EQ(next.rem_validator_wp, 1);
    EXPECT_EQ(next.validator_wp, moved);
    moved.normal_left -= 120;
    moved.normal_right -= 120;
  }
  // Unticking "remember" removes it at the next save of the placement.
  {
    Store store;
    store.Load();
    store.rem_validator_wp = 0;
    store.Save();
  }
  {
    Store store;
    store.Load();
    EXPECT_EQ(store.rem_validator_wp, 0);
    store.rem_validator_wp = 1;
    store.Save();
  }
  Store again;
  again.Load();
  EXPECT_EQ(again.rem_validator_wp, 1);
  EXPECT_EQ(again.validator_wp.length, 0u) << "the placement was not removed";
}

// Found by a colleague: on a machine without languages (a fresh registry folder), the second
// of two processes that each load, remember the placement and save showed "The system cannot
// find the file specified." before the validator appeared. The first `Save` stores the empty
// language, and the next load asked the machine's missing catalogue for it.
TYPED_TEST(SettingsStoreTest, ASecondProcessAfterASaveOnAMachineWithoutLanguagesShowsNoBox) {
  using Store = typename TestFixture::Store;
  const auto session = [] {
    Store store;
    store.Load();
    store.rem_validator_wp = 1;
    store.Save();
  };
  EXPECT_THAT(this->BoxesOfAProcess(session), IsEmpty());
  ASSERT_TRUE(std::filesystem::exists(this->UserFile()));
  EXPECT_THAT(this->BoxesOfAProcess(session), IsEmpty());
  EXPECT_THAT(this->BoxesOfAProcess(session), IsEmpty());
  EXPECT_THAT(this->Boxes(), IsEmpty());
}

}  // namespace
}  // namespace scrivla::settings
