/*
 * Checks the path helpers in two groups: text rules, mostly given as tables of input and expected
 * result, and calls that depend on the disk, the environment or the loaded binaries. The tables
 * mix POSIX paths with stored Windows forms such as drive letters and backslashes, because the
 * same functions take both. Tests of the second group create a TestEnvironment first and make
 * their files and folders below its root.
 */
#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "tests/support/test_environment.h"

namespace scrivla::platform {
namespace {

// A fully qualified second path replaces the folder and is kept byte for byte, even with ".." in
// it. Anything else is joined, its backslashes turn into slashes and its dot components are
// resolved: "..\Other\my.dic" below "/home/ann/.config/Scrivla" drops "Scrivla" and gives
// "/home/ann/.config/Other/my.dic". A single leading backslash does not make a path fully
// qualified.
TEST(PathAppend, JoinsOrKeepsFullyQualifiedPaths) {
  const std::string folder = "/home/ann/.config/Scrivla";
  struct Row {
    const char* what;
    std::string path;
    std::string more;
    std::string expected;
  } rows[] = {
      {"bare file name", folder, "CUSTOM.DIC", folder + "/CUSTOM.DIC"},
      {"one leading backslash is dropped", folder, "\\CUSTOM.DIC", folder + "/CUSTOM.DIC"},
      {"a path below the folder", folder, "\\sub\\my.dic", folder + "/sub/my.dic"},
      {"drive letter form is kept", folder, "C:\\Dics\\my.dic", "C:\\Dics\\my.dic"},
      {"lower-case drive letter", folder, "d:my.dic", "d:my.dic"},
      {"UNC form is kept", folder, "\\\\server\\share\\my.dic", "\\\\server\\share\\my.dic"},
      {"absolute POSIX path is kept", folder, "/srv/dics/../my.dic", "/srv/dics/../my.dic"},
      {"dot components go", folder, ".\\a\\.\\my.dic", folder + "/a/my.dic"},
      {"dot-dot climbs", folder, "..\\Other\\my.dic", "/home/ann/.config/Other/my.dic"},
      {"dot-dot stops at the root", "/home", "..\\..\\..\\my.dic", "/my.dic"},
      {"trailing separator on the folder", "/home/ann/", "my.dic", "/home/ann/my.dic"},
      {"doubled separators collapse", "/home//ann", "a\\\\b", "/home/ann/a/b"},
      {"empty more keeps the folder", "/home/ann", "", "/home/ann"},
      {"root and a name", "/", "my.dic", "/my.dic"},
      {"empty folder", "", "a\\b", "a/b"},
      {"stored folder in drive form", "C:\\Users\\ann", "..\\bob\\x.dic", "C:/Users/bob/x.dic"},
      {"a name with a colon not at 1", folder, "ab:c", folder + "/ab:c"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // PathAppend changes its argument, so it works on a copy and PathJoin still gets the row's own
    // folder; both must agree.
    std::string path = row.path;
    EXPECT_TRUE(PathAppend(path, row.more));
    EXPECT_EQ(path, row.expected);
    EXPECT_EQ(PathJoin(row.path, row.more), row.expected);
  }
}

// By these checks the limit lies between 4010 and 5001 characters: "/home/ann/" and 4000 more
// still fit, while "/" and 5000 more do not. The refusal holds for joining and for replacing
// alike. PathJoin has no status to return, so it hands back the folder unchanged.
TEST(PathAppend, RefusesAResultBeyondThePathLimitAndLeavesThePath) {
  std::string path = "/home/ann";
  EXPECT_FALSE(PathAppend(path, std::string(5000, 'x')));
  EXPECT_EQ(path, "/home/ann");
  EXPECT_FALSE(PathAppend(path, "/" + std::string(5000, 'x')));
  EXPECT_EQ(path, "/home/ann");
  EXPECT_EQ(PathJoin("/home/ann", std::string(5000, 'x')), "/home/ann");
  EXPECT_TRUE(PathAppend(path, std::string(4000, 'x')));
}

// A letter followed by a colon is enough, so "z:" counts without any separator, while "1:" does
// not. One leading backslash is not enough, which is why PathAppend joins such a path.
TEST(PathIsFullyQualified, KnowsThePosixAndStoredForms) {
  struct Row {
    std::string path;
    bool qualified;
  } rows[] = {
      {"/a", true},    {"C:\\a", true}, {"z:", true},     {"\\\\server\\s", true}, {"\\a", false},
      {"a\\b", false}, {"", false},     {"1:\\a", false}, {"CUSTOM.DIC", false},   {"./a", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(PathIsFullyQualified(row.path), row.qualified);
  }
}

// The result tells whether something was removed. Roots stay and give false, so a loop that climbs
// until false comes to an end. In "/a/b/" the last component is empty, so just the trailing
// separator goes.
TEST(PathRemoveFileSpec, DropsTheLastComponentButKeepsTheRoot) {
  struct Row {
    std::string path;
    std::string expected;
    bool removed;
  } rows[] = {
      {"/a/b.txt", "/a", true},    {"/a", "/", true},       {"b.txt", "", true},
      {"/", "/", false},           {"", "", false},         {"a\\b\\c.dll", "a\\b", true},
      {"C:\\x.dll", "C:\\", true}, {"C:\\", "C:\\", false}, {"/a/b/", "/a/b", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    std::string path = row.path;
    EXPECT_EQ(PathRemoveFileSpec(path), row.removed);
    EXPECT_EQ(path, row.expected);
  }
}

// A dot in a folder name must not count, whichever separator follows it: "/a.b/c" and "a.b\c" stay
// as they are.
TEST(PathRemoveExtension, DropsOnlyTheLastExtensionOfTheLastComponent) {
  struct Row {
    std::string path;
    std::string expected;
  } rows[] = {
      {"/a/b.dic", "/a/b"}, {"x.tar.gz", "x.tar"}, {"/a.b/c", "/a.b/c"},
      {"a.b\\c", "a.b\\c"}, {"noext", "noext"},    {"/a/b.", "/a/b"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    std::string path = row.path;
    PathRemoveExtension(path);
    EXPECT_EQ(path, row.expected);
  }
}

TEST(PathFileName, IsTheLastComponent) {
  EXPECT_EQ(PathFileName("/a/b.txt"), "b.txt");
  EXPECT_EQ(PathFileName("C:\\dir\\Scrivla.dll"), "Scrivla.dll");
  EXPECT_EQ(PathFileName("plain"), "plain");
  EXPECT_EQ(PathFileName("/a/"), "");
  EXPECT_EQ(NativePath("a\\b/c"), "a/b/c");
}

TEST(PathsOnDisk, ExistenceFoldersAndTheReadOnlyTest) {
  testing::TestEnvironment env;
  std::string file = env.WriteFile("f/words.dic", "a\r\n");
  std::string folder = env.Path("f");
  // A backslash is an ordinary character in a Linux file name, so this path is found only if it is
  // converted before the disk is asked.
  std::string stored_form = env.root() + "\\f\\words.dic";

  EXPECT_TRUE(PathFileExists(file));
  EXPECT_TRUE(PathFileExists(folder));
  EXPECT_TRUE(PathFileExists(stored_form));
  EXPECT_FALSE(PathFileExists(env.root() + "/missing"));
  EXPECT_FALSE(PathFileExists(""));
  EXPECT_TRUE(PathIsDirectory(folder));
  EXPECT_FALSE(PathIsDirectory(file));

  EXPECT_FALSE(PathIsReadOnly(file));
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  EXPECT_TRUE(PathIsReadOnly(file));
  // A missing file is not read-only, so false does not mean that the file is there.
  EXPECT_FALSE(PathIsReadOnly(env.root() + "/missing"));
}

TEST(PathsOnDisk, CreateDirectoryMakesOneLevelPrivately) {
  testing::TestEnvironment env;
  std::string made = env.root() + "/Scrivla";
  EXPECT_TRUE(CreateDirectory(made));
  struct stat info {};
  ASSERT_EQ(stat(made.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_FALSE(CreateDirectory(made)) << "an existing folder gives false";
  EXPECT_FALSE(CreateDirectory(env.root() + "/no/such/parent"));

  // Unlike CreateDirectory, this makes missing parents and accepts a folder that exists already; a
  // plain file in the way still fails.
  EXPECT_TRUE(CreateDirectories(env.root() + "/x/y/z"));
  EXPECT_TRUE(PathIsDirectory(env.root() + "/x/y/z"));
  EXPECT_TRUE(CreateDirectories(env.root() + "/x/y/z")) << "already there is fine";
  std::string file = env.WriteFile("plain", "");
  EXPECT_FALSE(CreateDirectories(file + "/below"));
}

TEST(InstallFolderOf, IsTheFolderOfTheBinaryHoldingTheAddress) {
  testing::TestEnvironment env;
  char exe[PATH_MAX] = {};
  // readlink writes no NUL. The zeroed array and the size of one less keep the text terminated.
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
  std::string bin_folder = exe;
  bin_folder.resize(bin_folder.rfind('/'));
  // The platform library and this test program both live in the build's bin folder.
  EXPECT_EQ(InstallFolderOf(reinterpret_cast<const void*>(&CodePage)), bin_folder);
  // Static, so that its address lies in the program's own data; a local on the stack would belong
  // to no binary.
  static int in_this_program = 0;
  EXPECT_EQ(InstallFolderOf(&in_this_program), bin_folder);

  // Once an install folder is set, the address no longer decides the result.
  env.UseInstallFolder(env.root() + "/install");
  EXPECT_EQ(InstallFolderOf(reinterpret_cast<const void*>(&CodePage)), env.root() + "/install");
}

// The first two variables count only when they hold an absolute path, so a relative one falls
// through to the next. HOME gets "/.config" added, and with none of the three set the result is
// empty.
TEST(UserApplicationDataFolder, PrefersTheOverrideThenXdgThenHome) {
  testing::TestEnvironment env;
  EXPECT_EQ(UserApplicationDataFolder(), env.AppDataFolder());

  env.SetVariable("SCRIVLA_USER_DATA_DIR", std::nullopt);
  EXPECT_EQ(UserApplicationDataFolder(), env.root() + "/home/.config");

  env.SetVariable("XDG_CONFIG_HOME", "/xdg/config");
  EXPECT_EQ(UserApplicationDataFolder(), "/xdg/config");

  env.SetVariable("XDG_CONFIG_HOME", "relative/config");
  env.SetVariable("HOME", "/home/ann");
  EXPECT_EQ(UserApplicationDataFolder(), "/home/ann/.config");

  env.SetVariable("SCRIVLA_USER_DATA_DIR", "relative");
  EXPECT_EQ(UserApplicationDataFolder(), "/home/ann/.config");

  env.SetVariable("SCRIVLA_USER_DATA_DIR", std::nullopt);
  env.SetVariable("XDG_CONFIG_HOME", std::nullopt);
  env.SetVariable("HOME", std::nullopt);
  EXPECT_EQ(UserApplicationDataFolder(), "");
}

}  // namespace
}  // namespace scrivla::platform
