/*
 * Exercises the file layer on real files in a test folder: share modes, reading and seeking,
 * deleting, whole-file reads, atomic replacement, failure texts and lock files. Many tests open
 * through OpenWith with one of the named modes, then compare the Status and the bytes that ReadAll
 * or TestEnvironment reads back. Sharing and locking are also tried between two processes, where
 * the child is forked before either side takes the file or the lock and pipes keep the two in
 * step. Two tests depend on the user they run as and skip a part with or without root.
 */
#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_environment.h"

namespace scrivla::platform {
namespace {

using testing::TestEnvironment;

// What an opener does with the file and what it lets others do meanwhile. Two openers get along
// only when the access of each is allowed by the share mode of the other, whichever came first.
struct Mode {
  FileAccess access;
  FileShare share;
};
// The openers the system has.
constexpr Mode kLoad{FileAccess::Read, FileShare::ReadWrite};        // loading a dictionary
// Writes but shares only reading, so two of these exclude each other, while kLoad fits beside one
// in either order.
constexpr Mode kAddWord{FileAccess::ReadWrite, FileShare::Read};     // appending a word; New
// Shares nothing, so it keeps out even a plain load and cannot open while one is under way.
constexpr Mode kEditorSave{FileAccess::ReadWrite, FileShare::None};  // writing a list back
// Differs from kLoad only in refusing writers.
constexpr Mode kReadSharingRead{FileAccess::Read, FileShare::Read};
// Shares everything itself, so when it is refused beside kReadSharingRead the reader's share mode
// must be the cause.
constexpr Mode kWriteSharingAll{FileAccess::ReadWrite, FileShare::ReadWrite};

// The default disposition creates a missing file. Tests that need the file to be there already
// pass OpenExisting, or a mistyped path would pass as an empty file.
File OpenWith(const std::string& path, Mode mode, Status* status = nullptr,
              FileDisposition disposition = FileDisposition::OpenAlways) {
  return File::Open(path, mode.access, mode.share, disposition, status);
}

// Reads from the current position, not from the start, and leaves the pointer at the end. A failed
// read ends the loop just as the end of the file does, so it shows as text that is too short.
std::string ReadAll(File& file) {
  std::string text;
  char buffer[7];  // small, so reads come in several pieces
  std::size_t got = 0;
  while (file.Read(buffer, sizeof(buffer), got) && got > 0) text.append(buffer, got);
  return text;
}

// The names come in the order readdir gives them, so a caller that expects several must sort
// first. A folder that cannot be opened gives an empty list.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

// Each row opens the file twice and checks both directions of the rule. For a word being added and
// then a reader not sharing writing, the first shares the reading that the second wants, but the
// second does not share the writing the first is doing, so it is refused.
TEST(File, ShareModesFollowTheOriginalRule) {
  struct Row {
    const char* what;
    Mode held;
    Mode second;
    bool opens;
  } rows[] = {
      {"a load while a word is added", kAddWord, kLoad, true},
      {"a word added while loading", kLoad, kAddWord, true},
      {"two writers that share only reading", kAddWord, kAddWord, false},
      {"a load while the editor saves", kEditorSave, kLoad, false},
      {"the editor saves while loading", kLoad, kEditorSave, false},
      {"two loads", kLoad, kLoad, true},
      {"a reader not sharing writing, then a writer", kReadSharingRead, kWriteSharingAll, false},
      {"a writer, then a reader not sharing writing", kAddWord, kReadSharingRead, false},
      {"two readers sharing reading", kReadSharingRead, kReadSharingRead, true},
      {"a reader not sharing writing, then a load", kReadSharingRead, kLoad, true},
  };
  // One file serves all rows, since OpenAlways keeps what is there.
  TestEnvironment env;
  std::string path = env.WriteFile("CUSTOM.DIC", "word\r\n");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Status status = ERROR_SUCCESS;
    File held = OpenWith(path, row.held, &status);
    ASSERT_TRUE(held.IsOpen()) << status;
    File second = OpenWith(path, row.second, &status);
    EXPECT_EQ(second.IsOpen(), row.opens);
    EXPECT_EQ(status, row.opens ? ERROR_SUCCESS : ERROR_SHARING_VIOLATION);
    // Both handles must be gone before the third open below, which asks for the same mode as the
    // second. If it fails, one of them left its hold on the file behind.
    second.Close();
    held.Close();
    // Closing gives the file back.
    File after = OpenWith(path, row.second, &status);
    EXPECT_TRUE(after.IsOpen()) << status;
  }
}

// CreateAlways empties the file, so the share modes have to be settled before anything is cut.
// Truncating as part of the open itself would lose the contents even though the opener is refused.
TEST(File, ARefusedOpenerTruncatesNothing) {
  TestEnvironment env;
  std::string path = env.WriteFile("CUSTOM.DIC", "kept\r\n");
  File reader = OpenWith(path, kReadSharingRead, nullptr, FileDisposition::OpenExisting);
  ASSERT_TRUE(reader.IsOpen());
  Status status = ERROR_SUCCESS;
  File writer = OpenWith(path, kEditorSave, &status, FileDisposition::CreateAlways);
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_EQ(status, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(TestEnvironment::ReadFile(path), "kept\r\n");
}

TEST(File, ShareModesHoldAcrossProcesses) {
  TestEnvironment env;
  std::string path = env.WriteFile("CUSTOM.DIC", "word\r\n");
  // The child reports through "ready" that it holds the file, and waits on "done" until the parent
  // has tried to open it.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child opens the file itself: a forked descriptor would share the parent's locks.
    File saving = OpenWith(path, kEditorSave, nullptr, FileDisposition::OpenExisting);
    // A failed open is reported as well, so the parent stops at its check on 'y' and is not left
    // waiting for a byte.
    char signal = saving.IsOpen() ? 'y' : 'n';
    // The child leaves with _exit throughout, so it runs neither the rest of the test program nor
    // its exit handlers. Codes 2 and 3 tell which pipe step went wrong.
    if (write(ready[1], &signal, 1) != 1) _exit(2);
    // Blocks with the file still open, which keeps the child's hold in place during the parent's
    // attempt.
    if (read(done[0], &signal, 1) != 1) _exit(3);
    _exit(0);
  }
  char signal = 0;
  ASSERT_EQ(read(ready[0], &signal, 1), 1);
  ASSERT_EQ(signal, 'y');
  Status status = ERROR_SUCCESS;
  File load = OpenWith(path, kLoad, &status, FileDisposition::OpenExisting);
  EXPECT_FALSE(load.IsOpen());
  EXPECT_EQ(status, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(write(done[1], "x", 1), 1);
  int child_status = 0;
  // Once the child has been waited for, the system has closed its descriptors, so the next open
  // must succeed without any Close having run in the child.
  ASSERT_EQ(waitpid(child, &child_status, 0), child);
  EXPECT_TRUE(WIFEXITED(child_status) && WEXITSTATUS(child_status) == 0);
  load = OpenWith(path, kLoad, &status, FileDisposition::OpenExisting);
  EXPECT_TRUE(load.IsOpen());
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

// A missing file and a missing folder give different statuses, and this holds for creating as well
// as for opening. The rows run in order on a shared old.dic: the one that empties it has to come
// after those that expect "old".
TEST(File, DispositionsCreateOpenAndTruncate) {
  TestEnvironment env;
  std::string existing = env.WriteFile("old.dic", "old\r\n");
  struct Row {
    const char* what;
    std::string path;
    FileDisposition disposition;
    Status status;
    std::string contents_after;  // when it opened
  } rows[] = {
      {"open existing, there", existing, FileDisposition::OpenExisting, ERROR_SUCCESS, "old\r\n"},
      {"open existing, missing", env.root() + "/none.dic", FileDisposition::OpenExisting,
       ERROR_FILE_NOT_FOUND, ""},
      {"open existing, missing folder", env.root() + "/no/none.dic", FileDisposition::OpenExisting,
       ERROR_PATH_NOT_FOUND, ""},
      {"open always keeps the contents", existing, FileDisposition::OpenAlways, ERROR_SUCCESS,
       "old\r\n"},
      {"open always creates", env.root() + "/new1.dic", FileDisposition::OpenAlways, ERROR_SUCCESS,
       ""},
      {"create always creates", env.root() + "/new2.dic", FileDisposition::CreateAlways,
       ERROR_SUCCESS, ""},
      {"create always in a missing folder", env.root() + "/no/new.dic",
       FileDisposition::CreateAlways, ERROR_PATH_NOT_FOUND, ""},
      {"create always empties", existing, FileDisposition::CreateAlways, ERROR_SUCCESS, ""},
      {"a folder is no file", env.root(), FileDisposition::OpenExisting, ERROR_ACCESS_DENIED, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Starts as a value that no row expects, so an open that leaves the status unset is noticed on
    // success too.
    Status status = 12345;
    File file =
        File::Open(row.path, FileAccess::ReadWrite, FileShare::Read, row.disposition, &status);
    EXPECT_EQ(status, row.status);
    EXPECT_EQ(file.IsOpen(), row.status == ERROR_SUCCESS);
    if (file.IsOpen()) {
      // A fresh handle stands at the start of the file, so this reads all of it.
      EXPECT_EQ(ReadAll(file), row.contents_after);
    }
  }
  // A stored path's backslashes are separators.
  File stored = File::Open(env.root() + "\\old.dic", FileAccess::Read, FileShare::ReadWrite,
                           FileDisposition::OpenExisting);
  EXPECT_TRUE(stored.IsOpen());
}

// Neither writing opener gets in, and CreateAlways is refused before it empties the file. Reading
// stays possible.
TEST(File, AFileWithoutWritePermissionOpensOnlyForReading) {
  TestEnvironment env;
  std::string path = env.WriteFile("locked.dic", "w\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  Status status = ERROR_SUCCESS;
  File writer = OpenWith(path, kAddWord, &status);
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_EQ(status, ERROR_ACCESS_DENIED);
  writer = OpenWith(path, kEditorSave, &status, FileDisposition::CreateAlways);
  EXPECT_EQ(status, ERROR_ACCESS_DENIED);
  EXPECT_EQ(TestEnvironment::ReadFile(path), "w\r\n");
  File reader = OpenWith(path, kLoad, &status, FileDisposition::OpenExisting);
  EXPECT_TRUE(reader.IsOpen());
  EXPECT_EQ(ReadAll(reader), "w\r\n");
}

// The file holds six bytes: a, b, NUL, c, CR and LF. The length is given to the string by hand
// because a plain literal would end at the NUL.
TEST(File, WritesReadsAndSeeks) {
  TestEnvironment env;
  std::string path = env.root() + "/f.dic";
  File file = OpenWith(path, kAddWord, nullptr, FileDisposition::CreateAlways);
  ASSERT_TRUE(file.IsOpen());
  Status status = 1;
  EXPECT_TRUE(file.Write(std::string("ab\0c\r\n", 6), &status));
  EXPECT_EQ(status, ERROR_SUCCESS);
  EXPECT_TRUE(file.Flush());
  std::int64_t position = -1;
  // The write left the pointer at 6, so reading without this would return nothing.
  EXPECT_EQ(file.Seek(0, SeekOrigin::Begin, &position), ERROR_SUCCESS);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(ReadAll(file), std::string("ab\0c\r\n", 6));
  // Two back from the end of six bytes is position 4, where CR and LF remain to be read.
  EXPECT_EQ(file.Seek(-2, SeekOrigin::End, &position), ERROR_SUCCESS);
  EXPECT_EQ(position, 4);
  EXPECT_EQ(ReadAll(file), "\r\n");
  // ReadAll left the pointer at 6, so this lands on 3.
  EXPECT_EQ(file.Seek(-3, SeekOrigin::Current, &position), ERROR_SUCCESS);
  EXPECT_EQ(position, 3);
  // From 3 this would reach -1. The move is refused, and the zero move that follows serves to ask
  // for the unchanged position.
  EXPECT_EQ(file.Seek(-4, SeekOrigin::Current, &position), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(file.Seek(0, SeekOrigin::Current, &position), ERROR_SUCCESS);
  EXPECT_EQ(position, 3) << "a refused move leaves the pointer";
}

// With zero bytes or one, going back two from the end would reach -2 or -1. The refused move must
// leave the pointer at 0, so that the whole file is read afterwards.
TEST(File, SeekingBeforeTheStartOfAShortFileLeavesThePointerAtZero) {
  TestEnvironment env;
  for (std::string contents : {"", "x"}) {
    SCOPED_TRACE(contents.size());
    std::string path = env.WriteFile("short.dic", contents);
    File file = OpenWith(path, kAddWord);
    ASSERT_TRUE(file.IsOpen());
    std::int64_t position = -1;
    EXPECT_EQ(file.Seek(-2, SeekOrigin::End), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(file.Seek(0, SeekOrigin::Current, &position), ERROR_SUCCESS);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(ReadAll(file), contents);
  }
}

// Found by the outside attack: a custom dictionary path naming a FIFO hung the check (the
// open waited for a writer) and one naming a device was read without end. Only regular files
// open, at once.
TEST(File, OpensRegularFilesOnlyAndNeverWaits) {
  TestEnvironment env;
  std::string fifo = env.Path("pipe.dic");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The FIFO has no writer and /dev/zero has no end, so a plain open or read could hang here. The
  // folder is refused with the same status as the devices.
  for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/full"),
                                  std::string("/dev/null"), env.root()}) {
    // All three modes are tried because the system treats them differently: on Linux, opening a
    // FIFO only for reading waits for a writer, while opening it for both does not.
    for (Mode mode : {kLoad, kAddWord, kEditorSave}) {
      SCOPED_TRACE(path);
      Status status = ERROR_SUCCESS;
      File file = OpenWith(path, mode, &status, FileDisposition::OpenExisting);
      EXPECT_FALSE(file.IsOpen());
      EXPECT_EQ(status, ERROR_ACCESS_DENIED);
    }
  }
}

// Found by the outside attack: CUSTOM.DIC was made 0644 beside a 0600 user.ini.
TEST(File, AFileItCreatesIsTheUsersAlone) {
  TestEnvironment env;
  // With this mask a file asked for as 0666 would come out as 0644, so the 0600 below can only
  // come from the mode the open itself asks for.
  const mode_t old_mask = umask(022);
  std::string path = env.root() + "/CUSTOM.DIC";
  File file = OpenWith(path, kAddWord);
  // The mask belongs to the whole process, so it is put back before the ASSERT, which could leave
  // the test early.
  umask(old_mask);
  ASSERT_TRUE(file.IsOpen());
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// "apple" and its line break take seven bytes, so the cut falls exactly between the two words. The
// refused negative length leaves the file as the first cut made it.
TEST(File, SetLengthCutsTheFile) {
  TestEnvironment env;
  std::string path = env.WriteFile("words.dic", "apple\r\npear\r\n");
  File file = OpenWith(path, kAddWord);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.SetLength(7), ERROR_SUCCESS);
  EXPECT_EQ(file.SetLength(-1), ERROR_NEGATIVE_SEEK);
  file.Close();
  EXPECT_EQ(TestEnvironment::ReadFile(path), "apple\r\n");
}

// A default-constructed File is a closed one. Read has to set the count to 0 even when it fails,
// which is why "got" starts at 9.
TEST(File, AClosedHandleRefusesWork) {
  File file;
  std::size_t got = 9;
  char buffer[4];
  Status status = ERROR_SUCCESS;
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Read(buffer, sizeof(buffer), got));
  EXPECT_EQ(got, 0u);
  EXPECT_FALSE(file.Write("x", &status));
  EXPECT_EQ(status, ERROR_INVALID_HANDLE);
  EXPECT_EQ(file.Seek(0, SeekOrigin::Begin), ERROR_INVALID_HANDLE);
}

TEST(DeleteFile, RemovesAFileUnlessItIsHeldReadOnlyOrMissing) {
  TestEnvironment env;
  std::string path = env.WriteFile("gone.dic", "x");
  Status status = ERROR_SUCCESS;
  {
    // This holder shares both reading and writing, and deletion is still refused: no share mode
    // used here allows it. The end of the block closes the file, and the next attempt succeeds.
    File held = OpenWith(path, kLoad);
    EXPECT_FALSE(DeleteFile(path, &status));
    EXPECT_EQ(status, ERROR_SHARING_VIOLATION);
  }
  EXPECT_TRUE(DeleteFile(path, &status));
  EXPECT_EQ(status, ERROR_SUCCESS);
  EXPECT_EQ(access(path.c_str(), F_OK), -1);
  EXPECT_FALSE(DeleteFile(path, &status));
  EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
  // As with opening, a missing folder is told apart from a missing file.
  EXPECT_FALSE(DeleteFile(env.root() + "/no/such.dic", &status));
  EXPECT_EQ(status, ERROR_PATH_NOT_FOUND);

  std::string locked = env.WriteFile("locked.dic", "x");
  // On POSIX systems, removing a file asks for write permission on its folder and not on the file.
  // The refusal therefore has to come from a look at the file's own mode.
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  EXPECT_FALSE(DeleteFile(locked, &status));
  EXPECT_EQ(status, ERROR_ACCESS_DENIED);
  // A folder is not deleted through this call, and the status is the one used for a read-only
  // file.
  EXPECT_FALSE(DeleteFile(env.root(), &status));
  EXPECT_EQ(status, ERROR_ACCESS_DENIED);
}

TEST(ReadWholeFile, ReadsEveryByteOrSaysWhy) {
  TestEnvironment env;
  std::string big(200000, 'a');
  // A NUL in the middle shows that the contents are taken by length and not as a C string.
  big[100000] = '\0';
  std::string path = env.WriteFile("big.reg", big);
  // The old text must be replaced, not added to.
  std::string contents = "stale";
  Status status = 1;
  EXPECT_TRUE(ReadWholeFile(path, contents, &status));
  EXPECT_EQ(status, ERROR_SUCCESS);
  EXPECT_EQ(contents, big);

  EXPECT_FALSE(ReadWholeFile(env.root() + "/missing.reg", contents, &status));
  EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(contents, big) << "a failed read leaves the output alone";
}

TEST(ReadWholeFile, RefusesWhatIsNotARegularFile) {
  TestEnvironment env;
  std::string fifo = env.Path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Each of these would hang the read (a FIFO without writer, an endless device) or is no file.
  for (const std::string& path : {fifo, std::string("/dev/zero"), env.root()}) {
    SCOPED_TRACE(path);
    // The output must keep this value: it is touched only when the whole read succeeds.
    std::string contents = "kept";
    Status status = ERROR_SUCCESS;
    EXPECT_FALSE(ReadWholeFile(path, contents, &status));
    EXPECT_EQ(status, ERROR_ACCESS_DENIED);
    EXPECT_EQ(contents, "kept");
  }
}

TEST(WriteFileAtomically, ReplacesTheFileAndKeepsItsPermissions) {
  TestEnvironment env;
  std::string folder = env.Path("hives");
  // The test has this folder to itself, so the listing further down can require exactly one entry.
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  std::string path = folder + "/user.reg";

  Status status = 1;
  EXPECT_TRUE(WriteFileAtomically(path, "first", &status));
  EXPECT_EQ(status, ERROR_SUCCESS);
  EXPECT_EQ(TestEnvironment::ReadFile(path), "first");
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u) << "a new file is private";

  // 0640 differs from the 0600 of a new file, so it survives the next write only if the mode is
  // carried over from the file being replaced.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  EXPECT_TRUE(WriteFileAtomically(path, std::string("second\0line", 11)));
  EXPECT_EQ(TestEnvironment::ReadFile(path), std::string("second\0line", 11));
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"user.reg"})
      << "no temporary file stays behind";

  // A caller's mode for a new file; set-id bits are never given.
  const std::string shared = folder + "/classes.reg";
  // The mode counts here because the file does not exist yet. Of 04644 the set-user-ID bit is
  // dropped, which leaves 0644.
  EXPECT_TRUE(WriteFileAtomically(shared, "x", nullptr, AtomicLinks::ReplaceTheName, 04644));
  ASSERT_EQ(stat(shared.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

// The new contents arrive as another file under the same name. The reader's descriptor still
// belongs to the old file, so it reads "old contents" to the end and not a mixture.
TEST(WriteFileAtomically, AReaderKeepsTheOldContentsWhole) {
  TestEnvironment env;
  std::string path = env.WriteFile("user.reg", "old contents");
  File reader = OpenWith(path, kLoad, nullptr, FileDisposition::OpenExisting);
  ASSERT_TRUE(reader.IsOpen());
  ASSERT_TRUE(WriteFileAtomically(path, "new"));
  EXPECT_EQ(ReadAll(reader), "old contents");
  EXPECT_EQ(TestEnvironment::ReadFile(path), "new");
}

// Found by the outside attack: a link where a file is written made the replace overwrite the
// file the link named (a checked copy over "precious.txt", root's file through another user's
// link in a shared folder). By default the name is replaced and the link's file kept.
TEST(WriteFileAtomically, ReplacesALinkItselfAndNeverTheFileItNames) {
  TestEnvironment env;
  std::string precious = env.WriteFile("precious.txt", "precious");
  std::string link = env.root() + "/page.checked.html";
  // The target is relative, so it is looked up in the link's own folder, where precious.txt lies.
  ASSERT_EQ(symlink("precious.txt", link.c_str()), 0);
  EXPECT_TRUE(WriteFileAtomically(link, "page"));
  struct stat info {};
  // lstat looks at the name itself. stat would follow a link that was still there and report a
  // regular file in either case.
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(TestEnvironment::ReadFile(link), "page");
  EXPECT_EQ(TestEnvironment::ReadFile(precious), "precious");
}

// The per-user files follow the user's own links (a user.ini kept elsewhere and linked into
// the per-user folder stays a link), link by link; anybody else's link is replaced as a name.
TEST(WriteFileAtomically, FollowsOnlyTheUsersOwnLinksWhenAsked) {
  // Builds a chain of two links: user.reg leads to middle.reg, which leads to real/user.reg. One
  // target is absolute and the other relative, so both forms have to be resolved.
  TestEnvironment env;
  std::string target = env.WriteFile("real/user.reg", "old");
  std::string middle = env.root() + "/middle.reg";
  std::string link = env.root() + "/user.reg";
  ASSERT_EQ(symlink(target.c_str(), middle.c_str()), 0);
  ASSERT_EQ(symlink("middle.reg", link.c_str()), 0);
  EXPECT_TRUE(WriteFileAtomically(link, "new", nullptr, AtomicLinks::FollowOwnLinks));
  struct stat info {};
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
  EXPECT_EQ(TestEnvironment::ReadFile(target), "new");

  // Skipping returns from the test here; the checks above have run for every user.
  if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
  // lchown changes the owner of the link and not of the file it names.
  ASSERT_EQ(lchown(middle.c_str(), 65534, 65534), 0);
  // The first link is still the user's own and is followed. The second now belongs to somebody
  // else, so the write stops there and puts a regular file in its place, while real/user.reg keeps
  // "new".
  EXPECT_TRUE(WriteFileAtomically(link, "newer", nullptr, AtomicLinks::FollowOwnLinks));
  ASSERT_EQ(lstat(middle.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode)) << "the foreign link was replaced as a name";
  EXPECT_EQ(TestEnvironment::ReadFile(target), "new");
  EXPECT_EQ(TestEnvironment::ReadFile(middle), "newer");
}

TEST(WriteFileAtomically, RefusesWhatItMayNotWrite) {
  TestEnvironment env;
  std::string target = env.WriteFile("real/user.reg", "new");
  Status status = ERROR_SUCCESS;
  EXPECT_FALSE(WriteFileAtomically(env.root() + "/no/such/user.reg", "x", &status));
  EXPECT_EQ(status, ERROR_PATH_NOT_FOUND);

  // Renaming over a file needs no write permission on that file, so this refusal depends on the
  // target's mode being checked beforehand.
  ASSERT_EQ(chmod(target.c_str(), 0444), 0);
  EXPECT_FALSE(WriteFileAtomically(target, "newer", &status));
  EXPECT_EQ(status, ERROR_ACCESS_DENIED);
  EXPECT_EQ(TestEnvironment::ReadFile(target), "new");

  // A name that holds something other than a regular file is refused and not replaced, unlike a
  // link.
  std::string fifo = env.Path("pipe.reg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(WriteFileAtomically(fifo, "x", &status));
  EXPECT_EQ(status, ERROR_ACCESS_DENIED);
}

// Found by the outside attack: saves killed halfway left ".user.reg.XXXXXX" files behind for
// ever (43 MB after 100 kills). The next save of the file removes the stale ones of its own
// name; a writer still at work (its lock on the file) and a file just made are left alone, as
// is anything not of the pattern.
TEST(WriteFileAtomically, RemovesTheTemporaryFilesOfDeadSaves) {
  TestEnvironment env;
  std::string folder = env.root() + "/hive";
  std::string path = env.WriteFile("hive/user.reg", "old");
  // Makes a leftover in the hive folder. With "old" set, its access and modification times go back
  // one hour; otherwise it counts as just made.
  auto make = [&](const std::string& name, bool old) {
    std::string made = env.WriteFile("hive/" + name, "left over");
    if (old) {
      struct timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
      EXPECT_EQ(utimensat(AT_FDCWD, made.c_str(), times, 0), 0);
    }
    return made;
  };
  // This one and the next are the only two that must go: the right name, six characters after it,
  // old, and locked by nobody.
  make(".user.reg.Ab3xYz", true);
  make(".user.reg.000000", true);
  make(".user.reg.young1", false);
  // Old enough to be removed, but the lock taken below marks its writer as still at work.
  std::string live = make(".user.reg.live00", true);
  // Eight characters after the name do not fit the pattern of six, and the next file belongs to
  // another name.
  make(".user.reg.toolong1", true);
  make(".other.reg.Ab3xYz", true);
  int holder = open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // A flock lock goes with the opening of the file, not with the process, so it also stands
  // against the save made by this same process.
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  ASSERT_TRUE(WriteFileAtomically(path, "new"));
  // Closing drops the lock, so it has to wait until the save is done.
  close(holder);
  std::vector<std::string> entries = FolderEntries(folder);
  // readdir promises no order, and the expected list is in sorted order.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries,
            (std::vector<std::string>{".other.reg.Ab3xYz", ".user.reg.live00", ".user.reg.toolong1",
                                      ".user.reg.young1", "user.reg"}));
}

// Of two processes replacing one file they both read as "v1", the second sees the first's file
// and writes nothing.
TEST(ReplaceFileIfUnchanged, WritesOnlyOverWhatItExpects) {
  TestEnvironment env;
  std::string path = env.WriteFile("p.html", "v1");
  // Starts as true so that the successful call has to clear it.
  bool changed = true;
  Status status = 1;
  EXPECT_TRUE(ReplaceFileIfUnchanged(path, "v1", "v2", changed, &status));
  EXPECT_FALSE(changed);
  EXPECT_EQ(status, ERROR_SUCCESS);
  // Still expects "v1", but the call before left "v2" there. The answer is false with "changed"
  // set, and the file is not written.
  EXPECT_FALSE(ReplaceFileIfUnchanged(path, "v1", "v3", changed, &status));
  EXPECT_TRUE(changed);
  EXPECT_EQ(TestEnvironment::ReadFile(path), "v2");
  // A file that cannot be read also gives false, but with "changed" cleared and the reason in the
  // status. The flag is what separates a rival's write from a plain failure.
  EXPECT_FALSE(ReplaceFileIfUnchanged(env.root() + "/gone.html", "v1", "v3", changed, &status));
  EXPECT_FALSE(changed);
  EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
}

// Found by the outside attack: a folder, a FIFO or /dev/null given as a page said "Access is
// denied.", a loop of links "The data is invalid.".
TEST(FileFailureText, SaysWhatThePathIs) {
  TestEnvironment env;
  std::string fifo = env.Path("pipe.html");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string loop = env.root() + "/loop.html";
  // The link names itself, so following it never ends at a file.
  ASSERT_EQ(symlink("loop.html", loop.c_str()), 0);
  struct Case {
    std::string path;
    std::string text;
  } cases[] = {
      {env.root(), "It is a folder, not a file."},
      {fifo, "It is a named pipe (FIFO), not a file."},
      {"/dev/null", "It is a device, not a file."},
      {loop, "Its symbolic links lead round in a circle and never reach a file."},
      {env.root() + "/missing.html", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string contents;
    Status status = ERROR_SUCCESS;
    // The status of the failed read goes on to FileFailureText together with the path. A folder
    // and a FIFO both fail with ERROR_ACCESS_DENIED, so the status alone could not give them
    // different texts.
    EXPECT_FALSE(ReadWholeFile(c.path, contents, &status));
    EXPECT_EQ(FileFailureText(c.path, status), c.text);
  }
}

// True when somebody holds the lock file of `path` (tested without waiting).
bool LockFileIsHeld(const std::string& path) {
  int fd = open((path + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
  // Where no lock file can be opened, the path counts as not held.
  if (fd < 0) return false;
  // This descriptor comes from an opening of its own, so it meets a lock even when this process
  // holds it. Checking for EWOULDBLOCK keeps other flock failures from being taken for a holder.
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  // If the test did get the lock, closing gives it up again at once.
  close(fd);
  return held;
}

TEST(FileLock, HoldsTheLockFileForItsLifetime) {
  TestEnvironment env;
  std::string path = env.root() + "/user.reg";
  {
    FileLock lock(path);
    EXPECT_TRUE(lock.Held());
    EXPECT_EQ(lock.status(), ERROR_SUCCESS);
    EXPECT_TRUE(LockFileIsHeld(path));
    {
      // When the inner lock ends, the lock file must stay held: only the end of the outermost one
      // lets go.
      FileLock again(path);  // the same thread takes it again without waiting for itself
      EXPECT_TRUE(again.Held());
    }
    EXPECT_TRUE(LockFileIsHeld(path)) << "the outer holder still holds it";
  }
  EXPECT_FALSE(LockFileIsHeld(path));

  // The constructor reports a failure through Held and status, so a caller has to ask before
  // relying on the lock.
  FileLock nowhere(env.root() + "/no/such/user.reg");
  EXPECT_FALSE(nowhere.Held());
  EXPECT_EQ(nowhere.status(), ERROR_PATH_NOT_FOUND);
}

// Found by the outside attack: in a folder nobody may write, the lock's error was that of its
// second try (opening an existing lock file, which was not there): "The system cannot find the
// file specified." What stopped it is that the lock file could not be made.
TEST(FileLock, SaysWhyTheLockFileCouldNotBeMade) {
  TestEnvironment env;
  std::string folder = env.root() + "/locked";
  std::string path = env.WriteFile("locked/user.reg", "x");
  // Without write permission on the folder no lock file can be made in it, although user.reg
  // itself is there.
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  if (geteuid() == 0) {
    // Write permission is given back on both ways out of the test, since the folder's contents
    // cannot be removed without it.
    chmod(folder.c_str(), 0755);
    GTEST_SKIP() << "root may write every folder; the read-only medium is a fault test";
  }
  FileLock lock(path);
  chmod(folder.c_str(), 0755);
  EXPECT_FALSE(lock.Held());
  EXPECT_EQ(lock.status(), ERROR_ACCESS_DENIED);
}

TEST(FileLock, AnotherThreadWaitsForTheHolder) {
  TestEnvironment env;
  std::string path = env.root() + "/user.reg";
  std::atomic<bool> released{false};
  std::atomic<bool> saw_release{false};
  std::atomic<bool> started{false};
  // Held through a pointer so that the test can let go at a chosen moment while the waiter is
  // still running.
  auto holder = std::make_unique<FileLock>(path);
  ASSERT_TRUE(holder->Held());
  std::thread waiter([&] {
    started = true;
    FileLock lock(path);
    saw_release = released.load();
  });
  while (!started) std::this_thread::yield();
  // The yields only make it likely that the waiter is already blocked. If it is late, the test
  // still passes, as it then finds "released" set.
  for (int i = 0; i < 1000; ++i) std::this_thread::yield();  // let the waiter reach the lock
  // Must come before the holder lets go. Once the waiter has the lock it reads this flag, and
  // finds it false if it did not wait.
  released = true;
  holder.reset();
  waiter.join();
  EXPECT_TRUE(saw_release);
}

TEST(FileLock, AnotherProcessWaitsForTheHolder) {
  TestEnvironment env;
  std::string path = env.root() + "/user.reg";
  std::string marker = env.root() + "/order";
  int held[2];
  ASSERT_EQ(pipe(held), 0);
  // Forked before the lock is taken, so the child shares none of the parent's holdings.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char signal = 0;
    // The child goes for the lock only after the parent has said that it holds it; otherwise it
    // could win the race and write first.
    if (read(held[0], &signal, 1) != 1) _exit(2);
    FileLock lock(path);
    // Appends after the parent's line only if it really waited.
    int fd = open(marker.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    // Reached only with the lock in hand or refused, and a refusal makes the child exit with 1,
    // which the parent checks.
    bool ok = lock.Held() && fd >= 0 && write(fd, "child\n", 6) == 6;
    _exit(ok ? 0 : 1);
  }
  auto holder = std::make_unique<FileLock>(path);
  ASSERT_TRUE(holder->Held());
  ASSERT_EQ(write(held[1], "x", 1), 1);
  for (int i = 0; i < 1000; ++i) std::this_thread::yield();  // let the child reach the lock
  // Written while the lock is still held. Both sides open the file for appending and create it if
  // need be, so the order of the lines is the order of the writes.
  int fd = open(marker.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "parent\n", 7), 7);
  close(fd);
  // Has to come before waitpid: the child waits for this lock, and a parent waiting for the child
  // while holding it would never go on.
  holder.reset();
  int child_status = 0;
  ASSERT_EQ(waitpid(child, &child_status, 0), child);
  EXPECT_TRUE(WIFEXITED(child_status) && WEXITSTATUS(child_status) == 0);
  EXPECT_EQ(TestEnvironment::ReadFile(marker), "parent\nchild\n");
  close(held[0]);
  close(held[1]);
}

}  // namespace
}  // namespace scrivla::platform
