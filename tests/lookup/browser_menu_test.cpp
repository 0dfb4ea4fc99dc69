/*
 * Tests how entries of the browser's context menu are added to and removed from the current user's
 * registry, and how a lookup entry's page file comes and goes with it. The fixture moves the
 * install folder into a temporary root, builds the options on it and answers message boxes by
 * script; the tests call the Show functions and then compare keys, files and boxes. Flag 1 adds an
 * entry, the other flags tried remove it. A key that cannot be created is reported in a box,
 * whereas a page file that cannot be written is passed over without one.
 */
#include "lookup/browser_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/modal.h"
#include "platform/registry.h"
#include "resources/resource_loader.h"
#include "tests/settings/fake_spell_options.h"
#include "tests/support/test_environment.h"

namespace scrivla::lookup {
namespace {

using testing::FakeSpellOptions;
using testing::TestEnvironment;

constexpr char kMenuExt[] = "Software\\Microsoft\\Internet Explorer\\MenuExt";

std::string EntryPath(const std::string& entry) { return std::string(kMenuExt) + "\\" + entry; }

// Any failure to open the key counts as missing, not just its absence.
bool KeyExists(const std::string& path) {
  platform::RegKey key;
  return platform::RegOpenKey(platform::RegKey::Root(platform::RootKey::CurrentUser), path,
                              platform::KEY_READ, key) == platform::ERROR_SUCCESS;
}

// A value of a current-user key as stored: its type and bytes; nullopt when the key or the
// value is missing.
struct StoredValue {
  std::uint32_t type;
  std::string bytes;
};
std::optional<StoredValue> ReadValue(const std::string& path, const std::string& name) {
  platform::RegKey key;
  if (platform::RegOpenKey(platform::RegKey::Root(platform::RootKey::CurrentUser), path,
                           platform::KEY_READ, key) != platform::ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  // Asks for the size alone first, with no buffer, and then reads the value into a string of that
  // size. The bytes stay as stored, with the final NUL of a text, which ReadText checks and takes
  // off.
  if (platform::RegQueryValue(key, name, &type, nullptr, &size) != platform::ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::string bytes(size, '\0');
  if (platform::RegQueryValue(key, name, &type, bytes.data(), &size) != platform::ERROR_SUCCESS) {
    return std::nullopt;
  }
  return StoredValue{type, bytes};
}

// A REG_SZ value's text; nullopt when missing, of another type or not NUL-terminated.
std::optional<std::string> ReadText(const std::string& path, const std::string& name = "") {
  // With the default empty name this reads the key's default value, where a menu entry keeps the
  // address of its page.
  std::optional<StoredValue> value = ReadValue(path, name);
  if (!value || value->type != platform::REG_SZ || value->bytes.empty() ||
      value->bytes.back() != '\0') {
    return std::nullopt;
  }
  value->bytes.pop_back();
  return value->bytes;
}

// Lists folders as well as files, relative to `folder`: a file in a subfolder gives both "sub" and
// "sub/page.HTM".
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    names.push_back(std::filesystem::relative(entry.path(), folder).string());
  }
  return names;
}

class BrowserMenuTest : public ::testing::Test {
 protected:
  // Static and given the environment, as it runs from the initialiser of `install_`, before the
  // fixture is complete. `env_` must therefore stay declared above `install_`.
  static std::string MakeInstallFolder(TestEnvironment& env) {
    std::string folder = env.root() + "/install";
    env.UseInstallFolder(folder);
    return folder;
  }

  void ImportFixture() {
    const std::string text = TestEnvironment::ReadFile(TestEnvironment::FixturesFolder() +
                                                       "/lookup/registered_menu_entries.reg");
    ASSERT_EQ(platform::ImportHive(platform::RootKey::CurrentUser, text), platform::ERROR_SUCCESS);
  }

  std::string CheckSpellingURL() const {
    return "res://" + install_ + "/Scrivla.so/SPELLCHECK.HTM";
  }
  std::string OptionsURL() const { return "res://" + install_ + "/Scrivla.so/SPELLOPTION.HTM"; }

  // Every box shown must be the menu failure, owned by the active window; returns how many.
  std::size_t FailureBoxes(platform::WindowHandle owner) const {
    for (const platform::ScriptedAnswerer::ShownBox& box : answerer_->Boxes()) {
      EXPECT_EQ(box.text, "Failed to save settings. (failed to create reg key)");
      EXPECT_EQ(box.caption, "Scrivla");
      EXPECT_EQ(box.type, platform::MB_OK | platform::MB_ICONERROR);
      EXPECT_EQ(box.owner, owner);
    }
    return answerer_->Boxes().size();
  }

  TestEnvironment env_;
  const std::string install_ = MakeInstallFolder(env_);
  FakeSpellOptions options_;  // made after the install folder moved
  std::shared_ptr<platform::ScriptedAnswerer> answerer_ =
      std::make_shared<platform::ScriptedAnswerer>();
  platform::ScopedModalAnswerer scoped_answerer_{answerer_};
};

TEST_F(BrowserMenuTest, TheComponentEntriesAreCreatedWithTheirAddressesAndContexts) {
  ASSERT_EQ(options_.GetInstallFolder(), install_);
  EXPECT_FALSE(CheckSpellingMenuExists());
  EXPECT_FALSE(OptionsMenuExists());

  ShowCheckSpellingMenu(options_, 1);
  ShowOptionsMenu(options_, 1);

  EXPECT_TRUE(CheckSpellingMenuExists());
  EXPECT_TRUE(OptionsMenuExists());
  EXPECT_EQ(ReadText(EntryPath("Check &Spelling")), CheckSpellingURL());
  EXPECT_EQ(ReadText(EntryPath("&Scrivla Options")), OptionsURL());
  const std::optional<StoredValue> contexts = ReadValue(EntryPath("Check &Spelling"), "Contexts");
  ASSERT_TRUE(contexts.has_value());
  EXPECT_EQ(contexts->type, platform::REG_DWORD);
  // The length is given because the text holds NULs: without it the string would end after its
  // first byte. The stored value is the number 4 with its lowest byte first.
  EXPECT_EQ(contexts->bytes, std::string("\x04\x00\x00\x00", 4));
  EXPECT_FALSE(ReadValue(EntryPath("&Scrivla Options"), "Contexts").has_value());
  EXPECT_EQ(FailureBoxes(platform::kNoWindow), 0u);
}

TEST_F(BrowserMenuTest, TheRegisteredEntriesAreFoundAndRewrittenForTheInstallFolder) {
  // The import holds entries of the same names and one of another program. The entries are found
  // as they are, and adding them again sets their addresses to this test's install folder.
  ImportFixture();
  EXPECT_TRUE(CheckSpellingMenuExists());
  EXPECT_TRUE(OptionsMenuExists());

  ShowCheckSpellingMenu(options_, 1);
  ShowOptionsMenu(options_, 1);
  EXPECT_EQ(ReadText(EntryPath("Check &Spelling")), CheckSpellingURL());
  EXPECT_TRUE(ReadValue(EntryPath("Check &Spelling"), "Contexts").has_value());
  EXPECT_EQ(ReadText(EntryPath("&Scrivla Options")), OptionsURL());
  EXPECT_FALSE(ReadValue(EntryPath("&Scrivla Options"), "Contexts").has_value());
  EXPECT_EQ(ReadText(EntryPath("Translate")), "file:///opt/translator/translate.htm");
}

TEST_F(BrowserMenuTest, AnyFlagButOneRemovesAnEntryAndNothingElse) {
  for (const int flag : {0, 2, -1}) {
    SCOPED_TRACE(flag);
    // Imported anew for each flag, as the round before has removed both entries.
    ImportFixture();
    ShowCheckSpellingMenu(options_, flag);
    EXPECT_FALSE(CheckSpellingMenuExists());
    EXPECT_TRUE(OptionsMenuExists());
    ShowOptionsMenu(options_, flag);
    EXPECT_FALSE(OptionsMenuExists());
    // The menu key and another program's entry stay.
    EXPECT_TRUE(KeyExists(kMenuExt));
    EXPECT_EQ(ReadText(EntryPath("Translate")), "file:///opt/translator/translate.htm");
  }
  // Removing what is gone, even the menu key itself, does nothing and shows nothing.
  ASSERT_EQ(platform::RegDeleteTree(platform::RegKey::Root(platform::RootKey::CurrentUser),
                                    "Software\\Microsoft"),
            platform::ERROR_SUCCESS);
  ShowCheckSpellingMenu(options_, 0);
  ShowOptionsMenu(options_, 0);
  ShowLookupMenu(options_, "Merriam Webster", 0);
  EXPECT_FALSE(KeyExists("Software\\Microsoft"));
  EXPECT_EQ(FailureBoxes(platform::kNoWindow), 0u);
}

TEST_F(BrowserMenuTest, TheLookupEntryPointsToItsPageFileWrittenFromTheTemplate) {
  const std::string_view page = resources::LoadLookupTemplate();
  ASSERT_FALSE(page.empty());
  // The page file is the name with ".HTM" added, kept whole: the dot in "words.example" starts no
  // extension, and ".." becomes "...HTM", a plain file name and not the folder above.
  const struct {
    const char* name;
    const char* file;
  } rows[] = {
      {"Merriam Webster", "Merriam Webster.HTM"},
      {"words.example", "words.example.HTM"},
      {"C:Dictionary", "C:Dictionary.HTM"},  // no drive here: a plain file name
      {"..", "...HTM"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string entry = EntryPath(std::string("Lookup on ") + row.name);
    const std::string path = install_ + "/" + row.file;
    EXPECT_FALSE(LookupMenuExists(row.name));

    ShowLookupMenu(options_, row.name, 1);
    EXPECT_TRUE(LookupMenuExists(row.name));
    EXPECT_EQ(ReadText(entry), "file://" + path);
    EXPECT_FALSE(ReadValue(entry, "Contexts").has_value());
    EXPECT_EQ(TestEnvironment::ReadFile(path), page);

    ShowLookupMenu(options_, row.name, 0);
    EXPECT_FALSE(LookupMenuExists(row.name));
    EXPECT_FALSE(KeyExists(entry));
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  EXPECT_THAT(FilesIn(install_), ::testing::IsEmpty());
  EXPECT_EQ(FailureBoxes(platform::kNoWindow), 0u);
}

TEST_F(BrowserMenuTest, ThePageFileIsTheTemplateByteForByteWhateverWasThere) {
  const std::string path = install_ + "/Merriam Webster.HTM";
  const std::string_view page = resources::LoadLookupTemplate();
  // A longer page, a shorter one and an empty one. The first begins with the template, so writing
  // over it without cutting the file would leave the 5000 extra characters at its end.
  for (const std::string& before :
       {std::string(page) + std::string(5000, 'x'), std::string("\r\n"), std::string()}) {
    SCOPED_TRACE(before.size());
    env_.WriteFile("install/Merriam Webster.HTM", before);
    ShowLookupMenu(options_, "Merriam Webster", 1);
    EXPECT_EQ(TestEnvironment::ReadFile(path), page);
  }
}

TEST_F(BrowserMenuTest, APageFileThatCannotBeWrittenLeavesTheEntryPointingToIt) {
  // Both rows are meant to stop the file but not the key: 300 characters exceed the 255 bytes
  // common file systems allow for a name, and the other file is set to read-only.
  const struct {
    const char* row;
    std::string name;
  } rows[] = {
      {"a name longer than a file name may be", std::string(300, 'n')},
      {"a read-only file of that name", "Locked"},
  };
  const std::string locked = env_.WriteFile("install/Locked.HTM", "old page");
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    ShowLookupMenu(options_, row.name, 1);
    EXPECT_EQ(ReadText(EntryPath("Lookup on " + row.name)),
              "file://" + install_ + "/" + row.name + ".HTM");
  }
  EXPECT_THAT(FilesIn(install_), ::testing::ElementsAre("Locked.HTM"));
  EXPECT_EQ(TestEnvironment::ReadFile(locked), "old page");
  EXPECT_EQ(FailureBoxes(platform::kNoWindow), 0u);
}

TEST_F(BrowserMenuTest, ANameThatWouldLeaveTheInstallFolderGetsItsKeyAndNoFile) {
  // The page file of "../escape" would be install/../escape.HTM, that is escape.HTM in the root.
  // "sub/page" stays below the install folder, yet it gets no file either.
  const struct {
    const char* name;
    const char* decoy;  // where the page file would land, below the test's root
  } rows[] = {
      {"../escape", "escape.HTM"},
      {"../elsewhere/page", "elsewhere/page.HTM"},
      {"sub/page", "install/sub/page.HTM"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string entry = EntryPath(std::string("Lookup on ") + row.name);
    // The decoy is in place before the entry is added, so both a write through the name and a
    // delete when the entry goes would show.
    const std::string decoy = env_.WriteFile(row.decoy, "someone else's file");

    ShowLookupMenu(options_, row.name, 1);
    EXPECT_TRUE(LookupMenuExists(row.name));
    // No address either: the entry never points outside the install folder.
    EXPECT_FALSE(ReadText(entry).has_value());
    EXPECT_EQ(TestEnvironment::ReadFile(decoy), "someone else's file");

    ShowLookupMenu(options_, row.name, 0);
    EXPECT_FALSE(KeyExists(entry));
    EXPECT_TRUE(std::filesystem::exists(decoy));
  }
  // Both come from the decoy of the last row, not from the menu functions.
  EXPECT_THAT(FilesIn(install_), ::testing::ElementsAre("sub", "sub/page.HTM"));
  EXPECT_EQ(FailureBoxes(platform::kNoWindow), 0u);
}

TEST_F(BrowserMenuTest, ANameWithABackslashNamesNoKeyAndTouchesNoOtherEntry) {
  // The entry "A" exists first because a backslash separates registry keys: "A\B" would otherwise
  // name a key below it, and "A\" could reach "A" itself.
  ShowLookupMenu(options_, "A", 1);
  // Gives the boxes an owner that can be told from no window.
  const platform::ScopedActiveWindow active(platform::NewWindowHandle());
  for (const char* name : {"A\\", "A\\B", "\\A"}) {
    SCOPED_TRACE(name);
    ShowLookupMenu(options_, name, 1);
    EXPECT_FALSE(LookupMenuExists(name));
    ShowLookupMenu(options_, name, 0);
  }
  // Three boxes for six calls: adding shows one per name, removing shows none.
  EXPECT_EQ(FailureBoxes(active.window()), 3u);
  // The entry of "A" is whole: no key below it, its address and its page.
  EXPECT_TRUE(LookupMenuExists("A"));
  EXPECT_FALSE(KeyExists(EntryPath("Lookup on A\\B")));
  EXPECT_EQ(ReadText(EntryPath("Lookup on A")), "file://" + install_ + "/A.HTM");
  EXPECT_THAT(FilesIn(install_), ::testing::ElementsAre("A.HTM"));
}

TEST_F(BrowserMenuTest, AKeyThatCannotBeCreatedShowsTheFailureAndWritesNothing) {
  // The user's hive below a plain file: it reads as empty and every change fails.
  const std::string blocker = env_.WriteFile("blocker", "");
  env_.SetVariable("SCRIVLA_HKCU", blocker + "/user.reg");
  const platform::ScopedActiveWindow active(platform::NewWindowHandle());

  ShowCheckSpellingMenu(options_, 1);
  ShowOptionsMenu(options_, 1);
  ShowLookupMenu(options_, "Merriam Webster", 1);
  // One box from each of the three calls, so a failure in one does not keep the next from trying.
  EXPECT_EQ(FailureBoxes(active.window()), 3u);
  EXPECT_FALSE(CheckSpellingMenuExists());
  EXPECT_FALSE(OptionsMenuExists());
  EXPECT_FALSE(LookupMenuExists("Merriam Webster"));
  // The page file is not written once the key has failed, so nothing is left in the install
  // folder.
  EXPECT_THAT(FilesIn(install_), ::testing::IsEmpty());

  // Removing shows nothing.
  ShowCheckSpellingMenu(options_, 0);
  ShowOptionsMenu(options_, 0);
  ShowLookupMenu(options_, "Merriam Webster", 0);
  // Still the three boxes from adding.
  EXPECT_EQ(answerer_->Boxes().size(), 3u);
}

}  // namespace
}  // namespace scrivla::lookup
