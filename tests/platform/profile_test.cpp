/*
 * Pins down how INI files are read and written: which lines count as entries, what a buffer that
 * is too short receives, what a write changes and what it refuses. Most reads go through
 * GetString, which keeps the raw buffer next to the text so that the bytes at its end can be
 * checked too. Writes are mostly judged by comparing the whole file afterwards. Two tests fork a
 * second process, one to show that concurrent writers lose nothing, the other to show which
 * version of a file a ProfileSnapshot lets its readers see.
 */
#include "platform/profile.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "tests/support/test_environment.h"

namespace scrivla::platform {
namespace {

using testing::TestEnvironment;

// The expected names, counts and order in the read tests depend on the exact lines of this
// fixture, so a change there has to be matched here.
std::string ReadRulesFile() {
  return TestEnvironment::FixturesFolder() + "/profile/read_rules.ini";
}

// What one read left behind. The buffer is one byte longer than the size the call was told, and
// that last byte is a guard.
struct Copied {
  std::string text;  // up to the returned count and the NUL after it
  std::uint32_t returned = 0;
  std::vector<char> buffer;
};

// Fills size + 1 bytes with '#' but passes only size, so a write past the end shows up at
// buffer[size]. Reading "en_US" with size 3 leaves 'e', 'n', NUL and then the untouched '#'.
Copied GetString(const char* section, const char* key, const char* default_value,
                 std::uint32_t size, const std::string& file) {
  std::vector<char> buffer(size + 1, '#');
  Copied copied;
  copied.returned = GetPrivateProfileString(section, key, default_value, buffer.data(), size, file);
  // Lists hold NULs: keep everything up to the returned count and the NUL after it.
  copied.text.assign(buffer.data(), std::min<std::size_t>(copied.returned + 1, size));
  // Moved only after the text has been copied out of it.
  copied.buffer = std::move(buffer);
  return copied;
}

// Gives 0 when the file cannot be examined. A file that was replaced by a new one gets another
// number, even if its text is the same.
ino_t Inode(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// For a single value the returned count leaves out the final NUL. For a list it includes the NUL
// after each name but not the one that closes the list: Options, Other and Padded give 8 + 6 + 7 =
// 21. A cut value returns size - 1 and a cut list size - 2, which lets a caller notice that the
// buffer was too small.
TEST(GetPrivateProfileString, ReadsValuesByTheRulesOfEachKindOfLine) {
  struct Row {
    const char* rule;
    const char* section;
    const char* key;
    const char* default_value;
    std::uint32_t size;
    std::string text;  // with its NUL
    std::uint32_t returned;
  } rows[] = {
      {"blanks around key, = and value are trimmed", "Options", "Language", "x", 64,
       std::string("en_US\0", 6), 5},
      {"sections and keys match in any case", "OPTIONS", "language", "x", 64,
       std::string("en_US\0", 6), 5},
      {"the arguments are trimmed too", " Options ", " Language\t", "x", 64,
       std::string("en_US\0", 6), 5},
      {"matching double quotes go, blanks inside stay", "Options", "Quoted", "x", 64,
       std::string("  kept inside  \0", 16), 15},
      {"matching single quotes go", "Options", "Single", "x", 64, std::string("single\0", 7), 6},
      {"quotes that do not match stay", "Options", "Mixed", "x", 64, std::string("\"mixed'\0", 8),
       7},
      {"an empty value is a value", "Options", "Empty", "x", 64, std::string("\0", 1), 0},
      {"a comment is no key", "Options", "Hidden", "dflt", 64, std::string("dflt\0", 5), 4},
      {"a line without = is no key", "Options", "no equals sign here", "dflt", 64,
       std::string("dflt\0", 5), 4},
      {"keys above every section belong to none", "Options", "Orphan", "dflt", 64,
       std::string("dflt\0", 5), 4},
      {"a twice-given key reads as its first entry", "Options", "Twice", "x", 64,
       std::string("first\0", 6), 5},
      {"a section given twice is one section", "Options", "Later", "x", 64,
       std::string("second part of Options\0", 23), 22},
      {"the section name is trimmed inside the brackets", "Padded", "Key", "x", 64,
       std::string("padded section\0", 15), 14},
      {"a missing key gives the default, trailing blanks cut", "Options", "Missing", "abc  ", 64,
       std::string("abc\0", 4), 3},
      {"a null default reads as empty", "Options", "Missing", nullptr, 64, std::string("\0", 1), 0},
      {"a value that does not fit is cut to size-1", "Options", "Language", "x", 3,
       std::string("en\0", 3), 2},
      {"section names, each once", nullptr, "ignored", "x", 64,
       std::string("Options\0Other\0Padded\0\0", 22), 21},
      {"a list that does not fit returns size-2", nullptr, nullptr, "x", 10,
       std::string("Options\0\0", 9), 8},
      {"the keys of a section, each once, in file order", "options", nullptr, "x", 64,
       std::string("Language\0Quoted\0Single\0Mixed\0Empty\0Twice\0Later\0\0", 48), 47},
      {"a key list cut in a name ends in two NULs", "Options", nullptr, "x", 12,
       std::string("Language\0Q\0", 11), 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    Copied copied = GetString(row.section, row.key, row.default_value, row.size, ReadRulesFile());
    EXPECT_EQ(copied.returned, row.returned);
    EXPECT_EQ(copied.text, row.text);
    // A cut list still ends in two NULs; nothing is written past the buffer.
    if (row.returned == row.size - 2) {
      // The kept text ends with the first of the two NULs, so the second is checked here. With
      // size 12 the count is 10 and the NULs stand at 10 and 11.
      EXPECT_EQ(copied.buffer[row.size - 1], '\0');
    }
    // The guard byte lies outside the size the call was given.
    EXPECT_EQ(copied.buffer[row.size], '#');
  }
}

TEST(GetPrivateProfileString, AMissingFileGivesTheDefaultAndEmptyLists) {
  TestEnvironment env;
  std::string missing = env.root() + "/missing.ini";
  EXPECT_EQ(GetString("S", "k", "fallback", 64, missing).text, std::string("fallback\0", 9));
  Copied sections = GetString(nullptr, nullptr, nullptr, 64, missing);
  EXPECT_EQ(sections.returned, 0u);
  EXPECT_EQ(sections.text, std::string("\0", 1));
  // A null buffer is accepted together with size 0 and gives 0.
  EXPECT_EQ(GetPrivateProfileString("S", "k", "x", nullptr, 0, missing), 0u);
}

// Unlike a read of one value, this keeps quotes, inner blanks and both entries of a key given
// twice. Lines from both parts of the section come back as one list.
TEST(GetPrivateProfileSection, GivesTheEntryLinesAsTheyStand) {
  std::vector<char> buffer(256, '#');
  std::uint32_t returned = GetPrivateProfileSection("OPTIONS", buffer.data(), 256, ReadRulesFile());
  std::string expected(
      "Language   =   en_US\0Quoted = \"  kept inside  \"\0Single='single'\0"
      "Mixed=\"mixed'\0Empty=\0Twice=first\0twice=second\0"
      "Later=second part of Options\0\0",
      140);
  // The closing NUL is not counted: 140 bytes are written and 139 returned.
  EXPECT_EQ(returned, expected.size() - 1);
  EXPECT_EQ(std::string(buffer.data(), expected.size()), expected);

  // With 8 bytes, 6 hold text and the last two are the NULs that end the list, even though the cut
  // falls inside a key.
  returned = GetPrivateProfileSection("Options", buffer.data(), 8, ReadRulesFile());
  EXPECT_EQ(returned, 6u);
  EXPECT_EQ(std::string(buffer.data(), 8), std::string("Langua\0\0", 8));
}

// Compares the whole file after one write, so a change to a comment, a blank line or a line end
// that the write had no reason to touch fails the row. Names match in any case and the file's own
// spelling wins: writing "x" to "X = 1" gives "X=9", without the blanks that were there.
TEST(WritePrivateProfileString, ChangesOnlyTheLinesItMust) {
  TestEnvironment env;
  struct Row {
    const char* rule;
    const char* before;  // null: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  } rows[] = {
      {"a write creates the file and the section", nullptr, "S", "k", "v", "[S]\r\nk=v\r\n"},
      {"a new section goes at the end after a blank line", "[A]\r\nx=1\r\n", "B", "y", "2",
       "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
      {"an entry is rewritten in place, keeping its key's case and the comments",
       "; top\r\n[A]\r\n  X = 1\r\n; after\r\nz=3\r\n", "a", "x", "9",
       "; top\r\n[A]\r\nX=9\r\n; after\r\nz=3\r\n"},
      {"a new key follows the section's last entry, not its trailing lines",
       "[A]\r\nx=1\r\n\r\n; about B\r\n[B]\r\nq=0\r\n", "A", "y", "2",
       "[A]\r\nx=1\r\ny=2\r\n\r\n; about B\r\n[B]\r\nq=0\r\n"},
      {"a new key in a section that has none goes below its header",
       "junk above\r\n[A]\r\n; note\r\n", "A", "k", "v", "junk above\r\n[A]\r\nk=v\r\n; note\r\n"},
      {"a null value deletes every entry of the key", "[A]\r\nx=1\r\ny=2\r\nX=3\r\n", "A", "x",
       nullptr, "[A]\r\ny=2\r\n"},
      {"a null key deletes every part of the section with its lines",
       "[A]\r\nx=1\r\n; a's\r\n[B]\r\ny=2\r\n[a]\r\nz=3\r\n", "A", nullptr, nullptr,
       "[B]\r\ny=2\r\n"},
      {"a file with LF line ends keeps them", "[A]\nx=1\n", "A", "y", "2", "[A]\nx=1\ny=2\n"},
      {"a last line without its line end gets one", "[A]\r\nx=1", "A", "x", "2", "[A]\r\nx=2\r\n"},
  };
  // Each row gets a file of its own, so no row sees what an earlier one left.
  int number = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    std::string path = env.root() + "/write" + std::to_string(number++) + ".ini";
    if (row.before != nullptr) env.WriteFile(PathFileName(path), row.before);
    EXPECT_TRUE(WritePrivateProfileString(row.section, row.key, row.value, path));
    EXPECT_EQ(TestEnvironment::ReadFile(path), row.after);
  }
}

// Quoting does not exist for these texts, so anything that would change the structure of the file
// is refused. The first value would otherwise add a section [Languages] with an entry of its own,
// and the key "k=v" would produce the line "k=v=w", where the key can no longer be told from the
// value.
TEST(WritePrivateProfileString, RefusesWhatWouldNotReadBackAndLeavesTheFileAlone) {
  TestEnvironment env;
  const std::string before = "[A]\r\nx=1\r\n";
  std::string path = env.WriteFile("refuse.ini", before);
  struct Row {
    const char* what;
    const char* section;
    const char* key;
    const char* value;
  } rows[] = {
      {"a value with a line break", "A", "url", "http://x\r\n[Languages]\r\nevil=1"},
      {"a section with a line break", "A\n[B]", "k", "v"},
      {"a key with =", "A", "k=v", "w"},
      {"a key that reads as a comment", "A", ";k", "v"},
      {"a key that reads as a section", "A", "[k]", "v"},
      {"an empty key", "A", " ", "v"},
      {"no section", nullptr, "k", "v"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_FALSE(WritePrivateProfileString(row.section, row.key, row.value, path));
    EXPECT_EQ(TestEnvironment::ReadFile(path), before);
  }
  // A folder that does not exist is not made.
  std::string nowhere = env.root() + "/no/such/folder/user.ini";
  // Only the file itself is created by a write; a missing folder makes it fail, and not even the
  // first missing level may appear.
  EXPECT_FALSE(WritePrivateProfileString("A", "k", "v", nowhere));
  EXPECT_FALSE(PathFileExists(env.root() + "/no"));
}

// Writing the value that is already there, or deleting something that is not, counts as success.
// Comparing the text would not reveal a needless replacement of the file, so the inode is
// compared.
TEST(WritePrivateProfileString, AWriteThatChangesNothingLeavesTheFileUntouched) {
  TestEnvironment env;
  std::string path = env.WriteFile("same.ini", "[A]\r\nx=1\r\n");
  ino_t inode = Inode(path);
  EXPECT_TRUE(WritePrivateProfileString("A", "x", "1", path));
  EXPECT_TRUE(WritePrivateProfileString("A", "missing", nullptr, path));
  EXPECT_TRUE(WritePrivateProfileString("Missing", nullptr, nullptr, path));
  EXPECT_EQ(Inode(path), inode);
  // Deleting from a file that does not exist does not make it.
  std::string missing = env.root() + "/missing.ini";
  EXPECT_TRUE(WritePrivateProfileString("A", "x", nullptr, missing));
  EXPECT_FALSE(PathFileExists(missing));
}

// A write changes one entry of a file that both processes share. If one of them worked from a copy
// read before the other's change, it would write that change away, so every one of the 200 keys is
// looked for at the end.
TEST(WritePrivateProfileString, TwoProcessesWritingTheSameSectionLoseNothing) {
  TestEnvironment env;
  constexpr int kKeysEach = 100;
  std::string path = env.root() + "/shared.ini";
  // Stops at the first write that fails, so a refused write is told apart from one that was lost.
  auto write_keys = [&](const std::string& prefix) {
    for (int i = 0; i < kKeysEach; ++i) {
      std::string key = prefix + std::to_string(i);
      if (!WritePrivateProfileString("OnlineDics", key.c_str(), "http://example.org/?q=", path)) {
        return false;
      }
    }
    return true;
  };
  pid_t child = fork();
  // _exit ends the child without running the destructors of objects it inherited, such as env,
  // which still belong to the parent.
  if (child == 0) _exit(write_keys("child") ? 0 : 1);
  ASSERT_GT(child, 0);
  // Kept in a variable and asserted after waitpid, so that a failure here does not leave the child
  // behind.
  bool parent_ok = write_keys("parent");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(parent_ok);

  for (const char* prefix : {"child", "parent"}) {
    for (int i = 0; i < kKeysEach; ++i) {
      std::string key = prefix + std::to_string(i);
      SCOPED_TRACE(key);
      // The default "lost" appears in the failure message when the key is gone.
      EXPECT_EQ(GetString("OnlineDics", key.c_str(), "lost", 64, path).text,
                std::string("http://example.org/?q=\0", 23));
    }
  }
}

// A series of reads takes each file once, as it was at its first read: another process's
// change lands in the next series, this thread's own writes in the series at once.
TEST(ProfileSnapshot, ASeriesReadsOneVersionOfEachFileAndTheNextSeesTheChange) {
  TestEnvironment env;
  const std::string path = env.WriteFile("series.ini", "[S]\r\nk=old\r\n");
  // Reads anew at each call; what it sees depends on whether a series is open at that moment.
  const auto value = [&path](const char* key) {
    return GetPrivateProfileValue("S", key, "absent", path);
  };
  // Has to be another process, since a write by this thread would show in the series at once. It
  // waits for the child, so the new value is in the file before the next read.
  const auto change_in_another_process = [&path] {
    pid_t child = fork();
    if (child == 0) _exit(WritePrivateProfileString("S", "k", "new", path) ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  };
  {
    ProfileSnapshot series;
    // Fixes the version of the file now. The change that follows comes too late for this series.
    EXPECT_EQ(series.Take(path), ERROR_SUCCESS);
    ASSERT_TRUE(change_in_another_process());
    EXPECT_EQ(value("k"), "old");
    {
      ProfileSnapshot joined;  // joins the series in progress
      EXPECT_EQ(value("k"), "old");
    }
    // The end of the inner object must not end the series it joined.
    EXPECT_EQ(value("k"), "old");
    ASSERT_TRUE(WritePrivateProfileString("S", "mine", "1", path));
    EXPECT_EQ(value("mine"), "1");
    EXPECT_EQ(value("k"), "new");  // the write read the file as it is, under its lock
  }
  // Puts the old value back while no series is open, ready for the next block.
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "old", path));
  {
    ProfileSnapshot series;
    // Without a call to Take, the first read is what fixes the version.
    EXPECT_EQ(value("k"), "old");
    ASSERT_TRUE(change_in_another_process());
    EXPECT_EQ(value("k"), "old");
    // Tells the open series that its copy of this file is out of date, so the next read takes the
    // file again.
    ProfileSnapshot::Replaced(path);
    EXPECT_EQ(value("k"), "new");
  }
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "old", path));
  ASSERT_TRUE(change_in_another_process());
  EXPECT_EQ(value("k"), "new");  // no series: every read takes the file as it is

  ProfileSnapshot series;
  // Take tells a missing file from one that cannot be read. A plain read reports neither and
  // answers with the default.
  EXPECT_EQ(series.Take(env.root() + "/missing.ini"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(series.Take(env.root()), ERROR_ACCESS_DENIED);  // a folder: there, not readable
  EXPECT_EQ(GetPrivateProfileValue("S", "k", "absent", env.root()), "absent");
}

}  // namespace
}  // namespace scrivla::platform
