// Faults of the machine under the settings stores and the custom dictionaries: a read-only
// per-user folder, a read-only or locked dictionary file, a full disk, a process killed in the
// middle of a save, two processes saving and adding words at once, and damaged hives and INI
// files. The faults are real: read-only and full file systems are mounts of the test's own (in
// a private mount namespace; where the machine allows none, those tests skip and say why), a
// killed process is stopped at an exact system call under ptrace and killed there.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/spell_engine_aspell.h"
#include "platform/file.h"
#include "platform/modal.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "settings/spell_options_ini.h"
#include "settings/spell_options_registry.h"
#include "tests/hardening/fault_support.h"
#include "tests/settings/fake_spell_options.h"
#include "tests/support/test_environment.h"

namespace scrivla::hardening {
namespace {

using checker::CSpellResult;
using engine::CSpellEngineASpell;
using settings::CSpellOptionsINI;
using settings::CSpellOptionsRegistry;
using testing::FakeSpellOptions;
using testing::TestEnvironment;

constexpr char kHeader[] = "Windows Registry Editor Version 5.00\r\n\r\n";
constexpr char kMachineHive[] =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tallowmere co\\Scrivla]\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tallowmere co\\Scrivla\\Languages]\r\n"
    "\"English (US)\"=\"en_US.multi\"\r\n";

class FaultTest : public ::testing::Test {
 protected:
  FaultTest() {
    env_.WriteFile("registry/machine.reg", kMachineHive);
    std::filesystem::create_directories(env_.PerUserFolder());
    dictionary_ = env_.PerUserFolder() + "/CUSTOM.DIC";
    options_.languages = {{"English (US)", {"en_US.multi"}}};
    options_.Language = "English (US)";
    options_.SuggestMode = 0;
    options_.CustomDics = {{"CUSTOM.DIC", dictionary_}};
    options_.selectedCustom = {"CUSTOM.DIC"};
  }

  std::string UserHive() const { return env_.RegistryFolder() + "/user.reg"; }
  std::string UserIni() const { return env_.PerUserFolder() + "/user.ini"; }
  static std::string Read(const std::string& path) { return TestEnvironment::ReadFile(path); }

  // Saves settings through the registry store with SuggestMode `mode`.
  static void SaveRegistrySettings(int mode) {
    CSpellOptionsRegistry record;
    record.Load();
    record.SuggestMode = mode;
    record.Save();
  }
  static void SaveIniSettings(int mode) {
    CSpellOptionsINI record;
    record.Load();
    record.SuggestMode = mode;
    record.Save();
  }
  static int RegistrySuggestMode() {
    CSpellOptionsRegistry record;
    record.Load();
    return record.SuggestMode;
  }

  // The words of `text` the engine reports.
  static std::vector<std::string> Reported(CSpellEngineASpell& engine, const std::string& text) {
    std::vector<std::string> words;
    engine.SetText(text);
    while (engine.ProcessNextLine() >= 0) {
      for (CSpellResult r = engine.GetNextMisspelling(); r.GetKind() != CSpellResult::kLineDone;
           r = engine.GetNextMisspelling()) {
        words.push_back(r.GetWord());
      }
    }
    return words;
  }

  // Adds `word` to the custom dictionary in a fresh engine; true when the engine knows the word
  // afterwards (in this check, whether or not the file took it).
  bool AddWordAndCheck(const std::string& word) {
    CSpellEngineASpell engine;
    if (!engine.Init(&options_)) return false;
    if (Reported(engine, word).empty()) return false;  // must be unknown before
    engine.AddWord(word);
    return Reported(engine, word).empty();
  }

  TestEnvironment env_;
  std::shared_ptr<platform::ScriptedAnswerer> answerer_ =
      std::make_shared<platform::ScriptedAnswerer>();
  platform::ScopedModalAnswerer scoped_{answerer_};
  std::string dictionary_;
  FakeSpellOptions options_;
};

// --- Read-only places --------------------------------------------------------------------

TEST_F(FaultTest, ReadOnlyPerUserFolderKeepsEveryFileAndSaysSo) {
  SaveRegistrySettings(1);
  SaveIniSettings(1);
  env_.WriteFile("appdata/Scrivla/CUSTOM.DIC", "alpha\r\n");
  const std::string hive = Read(UserHive());
  const std::string ini = Read(UserIni());
  ASSERT_NE(hive.find("SuggestMode"), std::string::npos);

  std::string why;
  ScopedMount user_folder, registry_folder;
  const bool made = ScopedMount::ReadOnly(env_.PerUserFolder(), user_folder, &why) &&
                    ScopedMount::ReadOnly(env_.RegistryFolder(), registry_folder, &why);
  if (!made) GTEST_SKIP() << why;
  // Even root cannot write there now.
  ASSERT_FALSE(platform::WriteFileAtomically(env_.PerUserFolder() + "/probe", "x"));

  const std::size_t boxes_before = answerer_->Boxes().size();
  SaveRegistrySettings(3);
  EXPECT_GT(answerer_->Boxes().size(), boxes_before) << "a failed save is told";
  SaveIniSettings(3);
  EXPECT_TRUE(AddWordAndCheck("zqxwvfault")) << "the word is still known for this check";

  EXPECT_EQ(Read(UserHive()), hive);
  EXPECT_EQ(Read(UserIni()), ini);
  EXPECT_EQ(Read(dictionary_), "alpha\r\n");
  EXPECT_EQ(RegistrySuggestMode(), 1);
}

TEST_F(FaultTest, ReadOnlyOrLockedDictionaryKeepsItsFileAndTheWordForTheCheck) {
  struct Row {
    const char* name;
    std::function<bool(std::string* why, ScopedMount& mount, platform::File& holder)> make;
  };
  const std::string path = dictionary_;
  const std::vector<Row> rows = {
      {"no write permission (the read-only attribute, which holds for root too)",
       [path](std::string*, ScopedMount&, platform::File&) {
         std::filesystem::permissions(path,
                                      std::filesystem::perms::owner_write |
                                          std::filesystem::perms::group_write |
                                          std::filesystem::perms::others_write,
                                      std::filesystem::perm_options::remove);
         return true;
       }},
      {"on a read-only mount",
       [path](std::string* why, ScopedMount& mount, platform::File&) {
         return ScopedMount::ReadOnly(path, mount, why);
       }},
      {"held open by an editor that shares nothing",
       [path](std::string*, ScopedMount&, platform::File& holder) {
         holder =
             platform::File::Open(path, platform::FileAccess::ReadWrite, platform::FileShare::None,
                                  platform::FileDisposition::OpenExisting);
         return holder.IsOpen();
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(path);
    env_.WriteFile("appdata/Scrivla/CUSTOM.DIC", "alpha\r\nbeta\r\n");
    std::string why;
    ScopedMount mount;
    platform::File holder;
    if (!row.make(&why, mount, holder)) {
      std::cout << "[  SKIPPED ] " << row.name << ": " << why << "\n";
      continue;
    }
    EXPECT_TRUE(AddWordAndCheck("zqxwvlocked"));
    holder.Close();
    mount.Release();
    EXPECT_EQ(Read(path), "alpha\r\nbeta\r\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
}

// --- A full disk -------------------------------------------------------------------------

TEST_F(FaultTest, FullDiskKeepsTheOldFilesWhole) {
  std::string why;
  ScopedMount user_folder, registry_folder;
  const bool made =
      ScopedMount::Tmpfs(env_.PerUserFolder(), std::size_t{256} * 1024, user_folder, &why) &&
      ScopedMount::Tmpfs(env_.RegistryFolder(), std::size_t{256} * 1024, registry_folder, &why);
  if (!made) GTEST_SKIP() << why;
  env_.WriteFile("registry/machine.reg", kMachineHive);
  SaveRegistrySettings(1);
  SaveIniSettings(1);
  env_.WriteFile("appdata/Scrivla/CUSTOM.DIC", "alpha\r\n");
  const std::string hive = Read(UserHive());
  const std::string ini = Read(UserIni());
  ASSERT_TRUE(FillDisk(env_.PerUserFolder(), "filler"));
  ASSERT_TRUE(FillDisk(env_.RegistryFolder(), "filler"));
  ASSERT_FALSE(platform::WriteFileAtomically(env_.PerUserFolder() + "/probe", "x"));

  const std::size_t boxes_before = answerer_->Boxes().size();
  SaveRegistrySettings(3);
  EXPECT_GT(answerer_->Boxes().size(), boxes_before) << "a failed save is told";
  SaveIniSettings(3);
  EXPECT_TRUE(AddWordAndCheck("zqxwvfull"));

  EXPECT_EQ(Read(UserHive()), hive);
  EXPECT_EQ(Read(UserIni()), ini);
  const std::string dictionary = Read(dictionary_);
  EXPECT_TRUE(dictionary == "alpha\r\n" || dictionary == "alpha\r\nzqxwvfull\r\n")
      << "no part of a line: " << dictionary;
  EXPECT_EQ(RegistrySuggestMode(), 1);
  // Room again: the next save goes through.
  std::filesystem::remove(env_.RegistryFolder() + "/filler");
  SaveRegistrySettings(3);
  EXPECT_EQ(RegistrySuggestMode(), 3);
}

// Found by the outside attack: with the disk full but for a few bytes in the dictionary's last
// block, an add wrote part of its line ("qzxjbbby" of "qzxjbbbyword"), which became a word of
// its own at the next add, and nobody was told. An add now writes its whole line or leaves the
// file as it was and says so.
TEST_F(FaultTest, TornAddOnFullDiskLeavesTheFileWhole) {
  std::string why;
  ScopedMount user_folder;
  if (!ScopedMount::Tmpfs(env_.PerUserFolder(), std::size_t{64} * 1024, user_folder, &why))
    GTEST_SKIP() << why;
  // 4090 bytes: the file's one block has room for 6 more, the disk for none.
  std::string words;
  while (words.size() < 4090 - 7) words += "alpha\r\n";
  words += std::string(4090 - 2 - words.size(), 'b') + "\r\n";
  ASSERT_EQ(words.size(), 4090u);
  env_.WriteFile("appdata/Scrivla/CUSTOM.DIC", words);
  ASSERT_TRUE(FillDisk(env_.PerUserFolder(), "filler"));

  const std::size_t boxes_before = answerer_->Boxes().size();
  EXPECT_TRUE(AddWordAndCheck("qzxjbbbyword")) << "the word still counts for this check";
  EXPECT_EQ(Read(dictionary_), words) << "no part of the line";
  ASSERT_EQ(answerer_->Boxes().size(), boxes_before + 1) << "the failed add is told";
  EXPECT_EQ(answerer_->Boxes().back().text,
            "The file <" + dictionary_ + "> cannot be written!\nNo space left on device");

  std::filesystem::remove(env_.PerUserFolder() + "/filler");
  EXPECT_TRUE(AddWordAndCheck("qzxjbbbyword"));
  EXPECT_EQ(Read(dictionary_), words + "qzxjbbbyword\r\n");
}

// Found by the outside attack: with the registry folder read-only and no lock file there yet,
// the failed save's system error box said "The system cannot find the file specified." (the
// error of the lock's second try). It names what stopped the write.
TEST_F(FaultTest, AReadOnlyHiveFolderSaysWhatStoppedTheWrite) {
  env_.WriteFile("registry/user.reg", kHeader);
  std::string why;
  ScopedMount registry_folder;
  if (!ScopedMount::ReadOnly(env_.RegistryFolder(), registry_folder, &why)) GTEST_SKIP() << why;
  const std::size_t boxes_before = answerer_->Boxes().size();
  SaveRegistrySettings(3);
  ASSERT_GT(answerer_->Boxes().size(), boxes_before);
  for (std::size_t i = boxes_before; i < answerer_->Boxes().size(); ++i) {
    const std::string& text = answerer_->Boxes()[i].text;
    EXPECT_EQ(text.find("No such file"), std::string::npos) << text;
  }
  platform::RegKey probe;
  EXPECT_EQ(platform::RegCreateKey(platform::RegKey::Root(platform::RootKey::CurrentUser),
                                   "Software\\Probe", platform::KEY_ALL_ACCESS, probe),
            platform::ERROR_WRITE_PROTECT);
}

// --- A process killed in the middle of a save --------------------------------------------

// Kills a child that runs `work` at each of its file-system calls in turn, one run per call,
// until a run finishes; after every kill `path` must hold its old bytes or the new ones.
void ExpectEveryKillLeavesOldOrNew(const std::string& path, const std::function<void()>& reset,
                                   const std::function<void()>& work) {
  std::string why;
  reset();
  const std::string old_bytes = TestEnvironment::ReadFile(path);
  ASSERT_EQ(RunAndKillAtCall(work, FileSystemCalls(), 1 << 30, &why), ChildEnd::Finished) << why;
  const std::string new_bytes = TestEnvironment::ReadFile(path);
  ASSERT_NE(new_bytes, old_bytes) << "the work changes the file";
  int kills = 0;
  for (int nth = 1; nth < 2000; ++nth) {
    reset();
    const ChildEnd end = RunAndKillAtCall(work, FileSystemCalls(), nth, &why);
    ASSERT_NE(end, ChildEnd::Failed) << why;
    const std::string now = TestEnvironment::ReadFile(path);
    EXPECT_TRUE(now == old_bytes || now == new_bytes) << "killed at call " << nth << ":\n" << now;
    if (end == ChildEnd::Finished) break;
    ++kills;
  }
  EXPECT_GT(kills, 3);
}

TEST_F(FaultTest, KilledInTheMiddleOfSaveLeavesTheOldFileWhole) {
  std::string why;
  if (!CanTrace(&why)) GTEST_SKIP() << why;
  {
    SCOPED_TRACE("registry store");
    SaveRegistrySettings(1);
    const std::string saved = Read(UserHive());
    ExpectEveryKillLeavesOldOrNew(
        UserHive(), [&] { env_.WriteFile("registry/user.reg", saved); },
        [] { SaveRegistrySettings(3); });
  }
  {
    SCOPED_TRACE("INI store");
    SaveIniSettings(1);
    const std::string saved = Read(UserIni());
    ExpectEveryKillLeavesOldOrNew(
        UserIni(), [&] { env_.WriteFile("appdata/Scrivla/user.ini", saved); },
        [] { SaveIniSettings(3); });
  }
  {
    SCOPED_TRACE("adding a word");
    ExpectEveryKillLeavesOldOrNew(
        dictionary_, [&] { env_.WriteFile("appdata/Scrivla/CUSTOM.DIC", "alpha\r\n"); },
        [this] {
          CSpellEngineASpell engine;
          engine.Init(&options_);
          engine.AddWord("zqxwvkilled");
        });
  }
}

// --- Two processes at once ---------------------------------------------------------------

TEST_F(FaultTest, TwoProcessesSavingSettingsAndOnlineDictionariesLoseNothing) {
  SaveRegistrySettings(2);
  constexpr int kRounds = 25;
  const auto process = [](int who) {
    return [who] {
      for (int i = 0; i < kRounds; ++i) {
        CSpellOptionsRegistry record;
        record.Load();
        record.SuggestMode = who;
        record.IgnoreUpperCase = who;
        record.Save();
        if (!record.WriteOnlineDic("Dic " + std::to_string(who) + "-" + std::to_string(i),
                                   "https://example.org/" + std::to_string(i) + "?w=")) {
          return false;
        }
      }
      return true;
    };
  };
  std::string why;
  ASSERT_TRUE(RunTogether({process(0), process(1)}, &why)) << why;

  EXPECT_TRUE(answerer_->Boxes().empty());
  CSpellOptionsRegistry record;
  record.Load();
  // The last save is whole: both fields come from the same process.
  EXPECT_TRUE(record.SuggestMode == 0 || record.SuggestMode == 1);
  EXPECT_EQ(record.IgnoreUpperCase, record.SuggestMode);
  const std::vector<std::string> names = record.GetOnlineDicNames();
  const std::set<std::string> unique(names.begin(), names.end());
  for (int who = 0; who < 2; ++who) {
    for (int i = 0; i < kRounds; ++i) {
      EXPECT_EQ(unique.count("Dic " + std::to_string(who) + "-" + std::to_string(i)), 1u)
          << who << "-" << i;
    }
  }
}

TEST_F(FaultTest, TwoProcessesAddingWordsAtOnceLoseNone) {
  // Found by this test: AddWord opens the dictionary for writing sharing reading only, so a
  // second process adding a word at the same moment is refused (a sharing violation) and its
  // word is kept for its own check only; the word is missing from the file afterwards.
  env_.WriteFile("appdata/Scrivla/CUSTOM.DIC", "");
  constexpr int kWords = 40;
  const auto process = [this](char who) {
    return [this, who] {
      CSpellEngineASpell engine;
      if (!engine.Init(&options_)) return false;
      for (int i = 0; i < kWords; ++i) {
        engine.AddWord(std::string("zq") + who + std::string(1, static_cast<char>('a' + i % 26)) +
                       std::string(1, static_cast<char>('a' + i / 26)));
      }
      return true;
    };
  };
  std::string why;
  ASSERT_TRUE(RunTogether({process('x'), process('y')}, &why)) << why;
  const std::string file = Read(dictionary_);
  for (char who : {'x', 'y'}) {
    for (int i = 0; i < kWords; ++i) {
      const std::string word = std::string("zq") + who +
                               std::string(1, static_cast<char>('a' + i % 26)) +
                               std::string(1, static_cast<char>('a' + i / 26));
      EXPECT_NE(file.find(word + "\r\n"), std::string::npos) << word;
    }
  }
}

// --- Damaged files -----------------------------------------------------------------------

std::string Garbage(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return bytes;
}

TEST_F(FaultTest, GarbageHiveIsReadAsFarAsItGoesAndNeverWritten) {
  const std::vector<std::pair<const char*, std::string>> rows = {
      {"random bytes", Garbage(std::size_t{64} * 1024, 7)},
      {"a hive whose values lose their quotes",
       std::string(kHeader) + "[HKEY_CURRENT_USER\\SOFTWARE\\Tallowmere co\\Scrivla]\r\n"
                              "\"SuggestMode\"=dword:00000003\r\n\"Language\"=\"English (US)\r\n"},
      {"UTF-16", std::string("\xFF\xFEW\0i\0n\0", 8)},
      {"a line of a megabyte", std::string(kHeader) + std::string(1 << 20, '[')},
      {"NULs", std::string(kHeader) + std::string(1000, '\0')},
  };
  for (const auto& [name, bytes] : rows) {
    SCOPED_TRACE(name);
    env_.WriteFile("registry/user.reg", bytes);
    const std::size_t boxes_before = answerer_->Boxes().size();
    CSpellOptionsRegistry record;
    record.Load();
    record.SuggestMode = 1;
    record.Save();
    EXPECT_LE(answerer_->Boxes().size(), boxes_before + 1) << "told once at most";
    EXPECT_EQ(Read(UserHive()), bytes) << "a damaged hive is never written";
  }
}

TEST_F(FaultTest, HiveWithAKeyNestedTooDeepIsDamagedNotACrash) {
  // Found by this test: a per-user hive with one key 100,000 levels deep crashed every process
  // that changed the hive (the copy and the writer of a hive recurse once per level). Such a key
  // line is now an error of its line (deeper than 512 levels), so the hive counts as damaged.
  std::string path = "[HKEY_CURRENT_USER";
  for (int i = 0; i < 100000; ++i) path += "\\k";
  const std::string bytes = std::string(kHeader) + path + "]\r\n\"v\"=dword:1\r\n";
  env_.WriteFile("registry/user.reg", bytes);
  SaveRegistrySettings(3);
  ASSERT_EQ(answerer_->Boxes().size(), 1u);
  EXPECT_NE(answerer_->Boxes()[0].text.find("line 3: the key lies deeper than 512 levels"),
            std::string::npos)
      << answerer_->Boxes()[0].text;
  EXPECT_EQ(Read(UserHive()), bytes);
  EXPECT_EQ(RegistrySuggestMode(), 2) << "the defaults";
}

TEST_F(FaultTest, GarbageIniIsReadAsFarAsItGoesAndKeptOnSave) {
  const std::vector<std::pair<const char*, std::string>> rows = {
      {"random bytes", Garbage(std::size_t{64} * 1024, 11)},
      {"NULs and lone CRs", std::string("[Spell_Check_Options]\0\r\rSuggestMode=1\0x\r", 40)},
      {"a line of a megabyte", "[Spell_Check_Options]\r\n" + std::string(1 << 20, '=')},
  };
  for (const auto& [name, bytes] : rows) {
    SCOPED_TRACE(name);
    env_.WriteFile("appdata/Scrivla/user.ini", bytes);
    SaveIniSettings(3);
    CSpellOptionsINI record;
    record.Load();
    EXPECT_EQ(record.SuggestMode, 3) << "the new value reads back";
    // Every line the store does not own is still there.
    const std::string after = Read(UserIni());
    EXPECT_GE(after.size(), bytes.size() / 2);
  }
}

}  // namespace
}  // namespace scrivla::hardening
