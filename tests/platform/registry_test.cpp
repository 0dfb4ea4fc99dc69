/*
 * Checks the registry layer from outside: each test sets up a TestEnvironment, works on keys
 * through the Reg functions, and judges the result by status codes, by what is read back, or by
 * the bytes of the hive file itself. Small helpers wrap the raw calls, collect names by
 * enumeration and run work in a forked child, which stands in for another program sharing the same
 * hive files. Hive locations come from environment variables, so a test can move a root to another
 * file halfway through. The machine hive takes writes only while a scope object allows them, so
 * tests fill it inside a block and check it afterwards.
 */
#include "platform/registry.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/modal.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tests/support/test_environment.h"

namespace scrivla::platform {
namespace {

using testing::TestEnvironment;

// The spelling matters although lookups ignore case: the first test searches the hive file for
// this path exactly as written here.
constexpr std::string_view kProductKey = "SOFTWARE\\Tallowmere co\\Scrivla";

// Builds the four bytes of a REG_DWORD lowest byte first, whatever the host's byte order. For 42
// (0x2A) the shifts by 0, 8, 16 and 24 give 2a 00 00 00, which the hive file shows as
// dword:0000002a.
std::string Le32(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// Passes exactly the bytes of `data` and adds nothing, so a string that should end in a NUL must
// bring it along. That is why callers write std::string("x\0", 2): a plain "x" would be stored
// without its terminator.
Status Set(const RegKey& key, std::string_view name, std::uint32_t type, const std::string& data) {
  return RegSetValue(key, name, type, data.data(), static_cast<std::uint32_t>(data.size()));
}

// Outcome of a Query. When asking for the size already fails, `status` holds that error and `data`
// stays empty.
struct Read {
  Status status = ERROR_SUCCESS;
  std::uint32_t type = 0;
  std::string data;
};

// The callers' way: ask for the size, then read into a buffer of exactly that size.
Read Query(const RegKey& key, std::string_view name) {
  Read read;
  std::uint32_t size = 0;
  read.status = RegQueryValue(key, name, &read.type, nullptr, &size);
  if (read.status != ERROR_SUCCESS) return read;
  // The buffer is made exactly as large as the first call said, so a second call that needed more
  // room than it had announced would show up as ERROR_MORE_DATA in `status`.
  read.data.assign(size, '\0');
  read.status = RegQueryValue(key, name, &read.type, read.data.data(), &size);
  // The second call writes the length again, and the data is cut to that figure, so a comparison
  // also catches a wrong length reported while copying.
  read.data.resize(size);
  return read;
}

// Makes the key or opens it if it is there. It uses EXPECT because ASSERT needs a function
// returning void; after a failure the test runs on with a key that was never opened, and later
// calls on it report their own errors. Dropping the returned handle leaves the key in the hive,
// which tests use to lay out trees.
RegKey Create(RootKey root, std::string_view path,
              std::uint32_t access = KEY_READ | KEY_SET_VALUE) {
  RegKey key;
  EXPECT_EQ(RegCreateKey(RegKey::Root(root), path, access, key), ERROR_SUCCESS) << path;
  return key;
}

// Walks the indexes from 0 until a call does not succeed. Only ERROR_NO_MORE_ITEMS is a proper
// end; a missing access right or a name too long for the buffer also ends the loop, but fails the
// test as well.
std::vector<std::string> ValueNames(const RegKey& key) {
  std::vector<std::string> names;
  for (std::uint32_t index = 0;; ++index) {
    char name[256];
    // Set anew on each round because the call uses it both ways: room in the buffer going in,
    // length of the name coming out. Left alone, a short name would shrink the room offered to the
    // next one.
    std::uint32_t length = sizeof name;
    Status status = RegEnumValue(key, index, name, &length, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) {
      EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
      return names;
    }
    names.emplace_back(name, length);
  }
}

// Works like ValueNames, for direct children only. The key needs read access: one opened with just
// KEY_SET_VALUE gets ERROR_ACCESS_DENIED, which fails the expectation and gives an empty list.
std::vector<std::string> SubkeyNames(const RegKey& key) {
  std::vector<std::string> names;
  for (std::uint32_t index = 0;; ++index) {
    char name[256];
    std::uint32_t length = sizeof name;
    Status status = RegEnumKey(key, index, name, &length);
    if (status != ERROR_SUCCESS) {
      EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
      return names;
    }
    names.emplace_back(name, length);
  }
}

// Points the user's root at a copy of its hive file: the next reads parse the file afresh, as
// another process would.
void ReadUserHiveAfresh(TestEnvironment& env, const std::string& copy_name) {
  std::string copy = env.Path("copies/" + copy_name + ".reg");
  // Without options copy_file throws if the target exists, so each call within a test needs its
  // own `copy_name`.
  std::filesystem::copy_file(HivePath(RootKey::CurrentUser), copy);
  env.SetVariable("SCRIVLA_HKCU", copy);
}

// Runs `work` in a child process; true when it exited with 0.
bool RunInChild(const std::function<bool()>& work, pid_t* started = nullptr) {
  // The child gets a copy of the parent's memory, so `work` can use the captured variables, but
  // nothing it changes there comes back. Only the exit code does, so `work` must return its result
  // rather than rely on gtest expectations.
  pid_t pid = fork();
  // _exit ends the child at once, without exit handlers, destructors or flushing of output buffers
  // inherited from the parent. A plain return would let the child carry on with the rest of the
  // test.
  if (pid == 0) _exit(work() ? 0 : 1);
  // With `started` the child is left running beside the caller, and the result says only whether
  // fork worked. The caller must then collect it with ChildSucceeded.
  if (started != nullptr) {
    *started = pid;
    return pid > 0;
  }
  int status = 0;
  // The test for pid > 0 has to come first: after a failed fork pid is -1, and waitpid(-1) would
  // wait for some other child. A child killed by a signal counts as failed, since WIFEXITED is
  // false then.
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Waits for a child started through RunInChild's `started` and collects it. Call it once per
// child, and only after RunInChild returned true, for a pid of -1 would mean whichever child ends
// first.
bool ChildSucceeded(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Lets the test write the machine hive for the length of a block. The destructor sets the
// permission to false instead of restoring what it was, so an inner scope would also end the
// permission of an outer one.
class ScopedMachineWrites {
 public:
  ScopedMachineWrites() { AllowMachineWrites(true); }
  ~ScopedMachineWrites() { AllowMachineWrites(false); }
};

// Writes one value per row, then checks both sides: the hive file must hold the row's line
// literally, and a fresh parse of a copy must give back the same type and bytes. Reading through
// the first handle alone would not prove that the text form loses nothing.
TEST(Registry, EveryTypeIsWrittenInItsFormAndReadBackExactly) {
  TestEnvironment env;
  struct Row {
    const char* name;
    std::uint32_t type;
    // Data with NULs inside is built with an explicit length, because a string made from the bare
    // literal would stop at the first NUL. "a\0b\0" with 4 gives 61 00 62 00, the bytes of its
    // hex(1) line.
    std::string data;
    std::string line;  // the value's line in the hive file
  } rows[] = {
      {"Text", REG_SZ, std::string("a \"quoted\" C:\\path\0", 19),
       R"("Text"="a \"quoted\" C:\\path")"},
      {"EmptyText", REG_SZ, std::string("\0", 1), R"("EmptyText"="")"},
      {"Ansi", REG_SZ, std::string("caf\xE9\0", 5), "\"Ansi\"=\"caf\xE9\""},
      // Strings the quoted form cannot say exactly keep their bytes as hex(1).
      {"NoNul", REG_SZ, "ab", R"("NoNul"=hex(1):61,62)"},
      {"InnerNul", REG_SZ, std::string("a\0b\0", 4), R"("InnerNul"=hex(1):61,00,62,00)"},
      {"Lines", REG_SZ, std::string("a\r\nb\0", 5), R"("Lines"=hex(1):61,0d,0a,62,00)"},
      {"NoBytes", REG_SZ, "", R"("NoBytes"=hex(1):)"},
      {"Expand", REG_EXPAND_SZ, std::string("%HOME%\0", 7),
       R"("Expand"=hex(2):25,48,4f,4d,45,25,00)"},
      {"Count", REG_DWORD, Le32(42), R"("Count"=dword:0000002a)"},
      {"Big", REG_DWORD, Le32(0xFEDCBA98), R"("Big"=dword:fedcba98)"},
      {"ShortDword", REG_DWORD, "\x01\x02", R"("ShortDword"=hex(4):01,02)"},
      {"Blob", REG_BINARY, std::string("\x00\xff", 2), R"("Blob"=hex:00,ff)"},
      {"Multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5), R"("Multi"=hex(7):61,00,62,00,00)"},
      {"Nothing", REG_NONE, "", R"("Nothing"=hex(0):)"},
      {"", REG_SZ, std::string("default\0", 8), R"(@="default")"},
      {"@", REG_SZ, std::string("named at\0", 9), R"("@"="named at")"},
  };
  RegKey key = Create(RootKey::CurrentUser, kProductKey);
  for (const Row& row : rows) ASSERT_EQ(Set(key, row.name, row.type, row.data), ERROR_SUCCESS);
  // A long value is wrapped over continuation lines.
  std::string placement(44, '\0');
  // Gives varied bytes, including 0 and values above 0x7F: index 19 gives 133, and from index 37
  // on the product passes 255 and wraps, 259 becoming 3. As hex, 44 bytes take over 130
  // characters, enough to force a wrapped line.
  for (std::size_t i = 0; i < placement.size(); ++i) placement[i] = static_cast<char>(i * 7);
  ASSERT_EQ(Set(key, "validator_wp", REG_BINARY, placement), ERROR_SUCCESS);

  std::string file = TestEnvironment::ReadFile(HivePath(RootKey::CurrentUser));
  // rfind with position 0 can only match at the very start, so this asks whether the file begins
  // with the header.
  EXPECT_EQ(file.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
  EXPECT_NE(file.find("[HKEY_CURRENT_USER\\SOFTWARE\\Tallowmere co\\Scrivla]\r\n"),
            std::string::npos);
  // The mark of a wrapped value: a comma, a backslash, the line end, then two spaces before the
  // next byte.
  EXPECT_NE(file.find(",\\\r\n  "), std::string::npos) << file;

  ReadUserHiveAfresh(env, "fresh");
  RegKey fresh;
  ASSERT_EQ(RegOpenKey(RegKey::Root(RootKey::CurrentUser), kProductKey, KEY_READ, fresh),
            ERROR_SUCCESS);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    // The line end is part of the search, so the value must stop there. Without it, a row such as
    // "NoBytes"=hex(1): would also match a line on which bytes follow.
    EXPECT_NE(file.find(row.line + "\r\n"), std::string::npos);
    Read read = Query(fresh, row.name);
    ASSERT_EQ(read.status, ERROR_SUCCESS);
    EXPECT_EQ(read.type, row.type);
    EXPECT_EQ(read.data, row.data);
  }
  EXPECT_EQ(Query(fresh, "validator_wp").data, placement);
}

// Names are chosen so that creation order differs from sorted order with or without regard to
// case; an implementation that sorted them would fail. The checks run on a reparsed copy, so the
// order must survive in the file.
TEST(Registry, ValuesAndSubkeysEnumerateInCreationOrderAcrossAFreshRead) {
  TestEnvironment env;
  RegKey key = Create(RootKey::CurrentUser, "Software\\Order", KEY_ALL_ACCESS);
  for (const char* name : {"zeta", "alpha", "Mid"}) {
    ASSERT_EQ(Set(key, name, REG_SZ, std::string("x\0", 2)), ERROR_SUCCESS);
  }
  // Replacing keeps the value's place and the case it was created with.
  ASSERT_EQ(Set(key, "ALPHA", REG_DWORD, Le32(1)), ERROR_SUCCESS);
  for (const char* name : {"b", "a", "C"}) {
    RegKey subkey;
    ASSERT_EQ(RegCreateKey(key, name, KEY_READ, subkey), ERROR_SUCCESS);
  }
  ReadUserHiveAfresh(env, "order");
  RegKey fresh;
  ASSERT_EQ(RegOpenKey(RegKey::Root(RootKey::CurrentUser), "software\\ORDER", KEY_READ, fresh),
            ERROR_SUCCESS);
  // The path was opened as software\ORDER, yet the handle reports the case in which the keys were
  // created, not the case asked for.
  EXPECT_EQ(fresh.path(), "Software\\Order");
  EXPECT_EQ(ValueNames(fresh), (std::vector<std::string>{"zeta", "alpha", "Mid"}));
  EXPECT_EQ(Query(fresh, "alpha").type, REG_DWORD);
  EXPECT_EQ(SubkeyNames(fresh), (std::vector<std::string>{"b", "a", "C"}));

  ASSERT_EQ(RegDeleteValue(key, "zeta"), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"alpha", "Mid"}));
}

// The first call must make all three levels, as none exists in the new environment. The second
// names the same key in lower case and must find it.
TEST(Registry, CreateReportsWhetherItMadeTheKey) {
  TestEnvironment env;
  bool created = false;
  RegKey key;
  ASSERT_EQ(RegCreateKey(RegKey::Root(RootKey::CurrentUser), "A\\B\\C", KEY_READ, key, &created),
            ERROR_SUCCESS);
  EXPECT_TRUE(created);
  EXPECT_EQ(key.path(), "A\\B\\C");
  // A single separator at the end of a path is accepted and does not become part of the key's
  // path; a doubled one in the middle is refused, as the misuse test shows.
  ASSERT_EQ(RegCreateKey(RegKey::Root(RootKey::CurrentUser), "a\\b\\c\\", KEY_READ, key, &created),
            ERROR_SUCCESS);
  EXPECT_FALSE(created);
  EXPECT_EQ(key.path(), "A\\B\\C");
  // The handle given as parent may also receive the result.
  ASSERT_EQ(RegOpenKey(key, "", KEY_READ, key), ERROR_SUCCESS);
  EXPECT_EQ(key.path(), "A\\B\\C");
}

TEST(Registry, QueryTellsTheSizeFirstAndMoreDataWhenTheBufferIsShort) {
  TestEnvironment env;
  RegKey key = Create(RootKey::CurrentUser, kProductKey);
  ASSERT_EQ(Set(key, "Language", REG_SZ, std::string("en_US\0", 6)), ERROR_SUCCESS);

  std::uint32_t type = 0;
  std::uint32_t size = 0;
  EXPECT_EQ(RegQueryValue(key, "language", &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 6u);

  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  // Three bytes of room for a value of six: the call must fail, but still replace 3 by the size
  // needed, so that a caller can enlarge its buffer and try again.
  size = 3;
  EXPECT_EQ(RegQueryValue(key, "Language", &type, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 6u);
  size = sizeof buffer;
  EXPECT_EQ(RegQueryValue(key, "Language", &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(std::string(buffer, 6), std::string("en_US\0", 6));
  // The '#' filled in beforehand is still there, so the call wrote no further than the six bytes
  // of the value, though the buffer had room for sixteen.
  EXPECT_EQ(buffer[6], '#');

  EXPECT_EQ(RegQueryValue(key, "Missing", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // A key without a default value: the empty name is not found either.
  EXPECT_EQ(RegQueryValue(key, "", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // A buffer without a size is refused, as the call could not know how much it may write.
  EXPECT_EQ(RegQueryValue(key, "Language", &type, buffer, nullptr), ERROR_INVALID_PARAMETER);
}

TEST(Registry, EnumerationStopsOnANameThatDoesNotFitTheBuffer) {
  TestEnvironment env;
  RegKey key = Create(RootKey::CurrentUser, "Software\\CustomDics");
  // The two lengths sit on either side of the limit for a buffer of 128: 127 characters and the
  // NUL fill it exactly, 128 and the NUL would need 129.
  std::string fits(127, 'f');
  std::string too_long(128, 't');
  ASSERT_EQ(Set(key, fits, REG_SZ, std::string("a\0", 2)), ERROR_SUCCESS);
  ASSERT_EQ(Set(key, too_long, REG_SZ, std::string("b\0", 2)), ERROR_SUCCESS);

  // The stores' buffer: 128 characters, room for the NUL included.
  char name[128];
  std::uint32_t length = sizeof name;
  EXPECT_EQ(RegEnumValue(key, 0, name, &length, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(length, 127u);
  EXPECT_EQ(std::string(name), fits);
  length = sizeof name;
  EXPECT_EQ(RegEnumValue(key, 1, name, &length, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  EXPECT_EQ(length, sizeof name);

  // A name that fits with data that does not: the size needed comes back.
  char data[1];
  std::uint32_t size = sizeof data;
  std::uint32_t type = 0;
  // Reset before each call, because the one before may have replaced it with a name's length.
  length = sizeof name;
  EXPECT_EQ(RegEnumValue(key, 0, name, &length, &type, data, &size), ERROR_MORE_DATA);
  // The value holds "a" and its NUL, so one byte of room is too little and 2 is reported. The type
  // is filled in even though the data did not fit.
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(type, REG_SZ);
  length = sizeof name;
  EXPECT_EQ(RegEnumValue(key, 2, name, &length, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  RegKey parent = Create(RootKey::CurrentUser, "Software", KEY_READ);
  // "CustomDics" is the only subkey of Software here, and its ten letters cannot fit in four
  // characters.
  char short_name[4];
  length = sizeof short_name;
  EXPECT_EQ(RegEnumKey(parent, 0, short_name, &length), ERROR_MORE_DATA);
}

// Each row makes one call that must be refused with one particular code. The handles opened first
// differ only in their access rights, so a row shows which right the call needs. All rows share
// the same tree, so a call that wrongly succeeded would also disturb the checks at the end.
TEST(Registry, EachMisuseGivesItsErrorCode) {
  TestEnvironment env;
  RegKey root = RegKey::Root(RootKey::CurrentUser);
  RegKey writable = Create(RootKey::CurrentUser, "Software\\Example", KEY_ALL_ACCESS);
  ASSERT_EQ(Set(writable, "Value", REG_DWORD, Le32(1)), ERROR_SUCCESS);
  RegKey child;
  ASSERT_EQ(RegCreateKey(writable, "Child", KEY_READ, child), ERROR_SUCCESS);
  RegKey read_only;
  ASSERT_EQ(RegOpenKey(root, "Software\\Example", KEY_READ, read_only), ERROR_SUCCESS);
  RegKey set_only;
  ASSERT_EQ(RegOpenKey(root, "Software\\Example", KEY_SET_VALUE, set_only), ERROR_SUCCESS);
  // Left as constructed and never opened, which is what the closed key row needs.
  RegKey closed;
  std::string one = Le32(1);
  char name[64];
  std::uint32_t length = sizeof name;
  std::uint32_t size = 0;

  struct Row {
    const char* what;
    std::function<Status()> call;
    Status expected;
  } rows[] = {
      {"open a missing key",
       [&] {
         RegKey k;
         return RegOpenKey(root, "Software\\Missing", KEY_READ, k);
       },
       ERROR_FILE_NOT_FOUND},
      {"set through KEY_READ", [&] { return Set(read_only, "Value", REG_DWORD, one); },
       ERROR_ACCESS_DENIED},
      {"delete a value through KEY_READ", [&] { return RegDeleteValue(read_only, "Value"); },
       ERROR_ACCESS_DENIED},
      {"query through KEY_SET_VALUE",
       [&] { return RegQueryValue(set_only, "Value", nullptr, nullptr, &size); },
       ERROR_ACCESS_DENIED},
      {"enumerate keys through KEY_SET_VALUE",
       [&] {
         length = sizeof name;
         return RegEnumKey(set_only, 0, name, &length);
       },
       ERROR_ACCESS_DENIED},
      {"create below a key without KEY_CREATE_SUB_KEY",
       [&] {
         RegKey k;
         return RegCreateKey(read_only, "New", KEY_READ, k);
       },
       ERROR_ACCESS_DENIED},
      {"delete a key that has subkeys", [&] { return RegDeleteKey(root, "Software\\Example"); },
       ERROR_ACCESS_DENIED},
      {"delete a missing key", [&] { return RegDeleteKey(root, "Software\\Missing"); },
       ERROR_FILE_NOT_FOUND},
      {"delete a missing value", [&] { return RegDeleteValue(writable, "Missing"); },
       ERROR_FILE_NOT_FOUND},
      {"delete a missing tree", [&] { return RegDeleteTree(root, "Software\\Missing"); },
       ERROR_FILE_NOT_FOUND},
      {"enumerate past the last value",
       [&] {
         // The key holds a single value, at index 0, so 1 is the first index past the end.
         length = sizeof name;
         return RegEnumValue(writable, 1, name, &length, nullptr, nullptr, nullptr);
       },
       ERROR_NO_MORE_ITEMS},
      {"use a closed key", [&] { return Set(closed, "Value", REG_DWORD, one); },
       ERROR_INVALID_HANDLE},
      {"a value name with a line break", [&] { return Set(writable, "a\nb", REG_DWORD, one); },
       ERROR_INVALID_PARAMETER},
      {"a path with a doubled separator",
       [&] {
         RegKey k;
         return RegCreateKey(root, "Software\\\\X", KEY_READ, k);
       },
       ERROR_INVALID_PARAMETER},
      {"export a missing key",
       [&] {
         std::string text;
         return ExportHive(RootKey::CurrentUser, "Nope", text);
       },
       ERROR_FILE_NOT_FOUND},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.call(), row.expected);
  }
  // None of the refusals changed anything.
  EXPECT_EQ(Query(writable, "Value").data, one);
  // Child must still be there: it is also what makes the plain delete of Software\Example fail in
  // the table.
  EXPECT_EQ(SubkeyNames(writable), std::vector<std::string>{"Child"});
}

TEST(Registry, AKeyDeletedByAnotherProcessGivesKeyDeletedOnUse) {
  TestEnvironment env;
  RegKey key = Create(RootKey::CurrentUser, "Software\\Doomed\\Leaf", KEY_ALL_ACCESS);
  ASSERT_EQ(Set(key, "Value", REG_DWORD, Le32(1)), ERROR_SUCCESS);
  // The deletion happens in another process, so the handle held here is not told of it; the next
  // use has to find out from the hive file. The child removes Doomed together with Leaf, the key
  // the handle stands for.
  ASSERT_TRUE(RunInChild([] {
    return RegDeleteTree(RegKey::Root(RootKey::CurrentUser), "Software\\Doomed") == ERROR_SUCCESS;
  }));
  std::uint32_t size = 0;
  EXPECT_EQ(RegQueryValue(key, "Value", nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(Set(key, "Value", REG_DWORD, Le32(2)), ERROR_KEY_DELETED);
  RegKey below;
  EXPECT_EQ(RegCreateKey(key, "Below", KEY_READ, below), ERROR_KEY_DELETED);
  // The deleted key was not brought back by the refused writes.
  RegKey software;
  // Software itself lies above the deleted tree and must survive, now without subkeys. A write
  // that recreated the missing path would make Doomed appear here.
  ASSERT_EQ(RegOpenKey(RegKey::Root(RootKey::CurrentUser), "Software", KEY_READ, software),
            ERROR_SUCCESS);
  EXPECT_TRUE(SubkeyNames(software).empty());
}

TEST(Registry, DeleteKeyTakesALeafAndDeleteTreeAWholeTree) {
  TestEnvironment env;
  RegKey root = RegKey::Root(RootKey::CurrentUser);
  Create(RootKey::CurrentUser, "Software\\Tree\\A\\Deep");
  Create(RootKey::CurrentUser, "Software\\Tree\\B");
  RegKey tree = Create(RootKey::CurrentUser, "Software\\Tree", KEY_ALL_ACCESS);
  ASSERT_EQ(Set(tree, "Kept", REG_DWORD, Le32(3)), ERROR_SUCCESS);

  // B is a leaf, so the plain delete is enough, and the lower-case name finds it. A still has Deep
  // below it and needs the tree delete.
  EXPECT_EQ(RegDeleteKey(tree, "b"), ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(tree), std::vector<std::string>{"A"});
  EXPECT_EQ(RegDeleteTree(tree, "A"), ERROR_SUCCESS);
  EXPECT_TRUE(SubkeyNames(tree).empty());
  EXPECT_EQ(Query(tree, "Kept").status, ERROR_SUCCESS);

  // An empty subkey empties the key and keeps it.
  Create(RootKey::CurrentUser, "Software\\Tree\\C");
  EXPECT_EQ(RegDeleteTree(tree, ""), ERROR_SUCCESS);
  EXPECT_TRUE(SubkeyNames(tree).empty());
  EXPECT_TRUE(ValueNames(tree).empty());
  RegKey still;
  EXPECT_EQ(RegOpenKey(root, "Software\\Tree", KEY_READ, still), ERROR_SUCCESS);
}

TEST(Registry, TheMachineHiveIsReadOnlyUnlessWritesAreAllowed) {
  TestEnvironment env;
  {
    // The permission ends with this block, so everything below runs against a machine hive that
    // exists but may not be written.
    ScopedMachineWrites allowed;
    RegKey key = Create(RootKey::LocalMachine, kProductKey);
    ASSERT_EQ(Set(key, "useINI", REG_DWORD, Le32(0)), ERROR_SUCCESS);
  }
  std::string before = TestEnvironment::ReadFile(HivePath(RootKey::LocalMachine));
  RegKey machine = RegKey::Root(RootKey::LocalMachine);
  RegKey key;
  ASSERT_EQ(RegOpenKey(machine, kProductKey, KEY_READ, key), ERROR_SUCCESS);
  EXPECT_EQ(Query(key, "useINI").data, Le32(0));

  struct Row {
    const char* what;
    std::function<Status()> call;
  } rows[] = {
      {"open for writing",
       [&] {
         RegKey k;
         return RegOpenKey(machine, kProductKey, KEY_WRITE, k);
       }},
      {"create for reading",
       [&] {
         // Asking for KEY_READ does not help: making the key is itself a write to the hive.
         RegKey k;
         return RegCreateKey(machine, "New", KEY_READ, k);
       }},
      {"set through the root", [&] { return Set(machine, "x", REG_DWORD, Le32(1)); }},
      {"delete a key", [&] { return RegDeleteTree(machine, kProductKey); }},
      {"import",
       [&] {
         return ImportHive(RootKey::LocalMachine,
                           "Windows Registry Editor Version 5.00\r\n[HKEY_LOCAL_MACHINE\\X]\r\n");
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.call(), ERROR_ACCESS_DENIED);
  }
  // Compares the whole file, so even a refused call that merely rewrote the hive in another form
  // would be noticed.
  EXPECT_EQ(TestEnvironment::ReadFile(HivePath(RootKey::LocalMachine)), before);
}

// Found by a new user: classes.reg made by a registration as root was 0600, so that no other
// user could create the object. The machine-wide hives are for everyone, the user's is not.
TEST(Registry, NewMachineHivesAreReadableByEveryoneTheUserHiveByItsOwnerOnly) {
  TestEnvironment env;
  {
    ScopedMachineWrites allowed;
    Create(RootKey::LocalMachine, kProductKey);
    Create(RootKey::ClassesRoot, "Scrivla.ScrivlaExtension");
  }
  Create(RootKey::CurrentUser, kProductKey);
  struct Row {
    RootKey root;
    unsigned mode;
  } rows[] = {
      {RootKey::LocalMachine, 0644}, {RootKey::ClassesRoot, 0644}, {RootKey::CurrentUser, 0600}};
  for (const Row& row : rows) {
    SCOPED_TRACE(HivePath(row.root));
    struct stat info {};
    ASSERT_EQ(::stat(HivePath(row.root).c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries and keeps the permissions along
    // with the setuid, setgid and sticky bits, so none of those may be set either.
    EXPECT_EQ(info.st_mode & 07777, row.mode);
  }
}

// Parent and child write 120 values each into one key at the same time. If a process saved a hive
// it had read before the other's last write, that write would vanish, and a name would be missing
// from the 240 at the end.
TEST(Registry, TwoProcessesWritingTheSameKeyLoseNothing) {
  TestEnvironment env;
  constexpr int kValuesEach = 120;
  // Must come before the fork: the writers only open the key and would fail if it were not there.
  Create(RootKey::CurrentUser, kProductKey);
  auto write_values = [](const std::string& prefix) {
    RegKey key;
    if (RegOpenKey(RegKey::Root(RootKey::CurrentUser), kProductKey, KEY_SET_VALUE, key) !=
        ERROR_SUCCESS) {
      return false;
    }
    for (int i = 0; i < kValuesEach; ++i) {
      std::string data = Le32(static_cast<std::uint32_t>(i));
      if (Set(key, prefix + std::to_string(i), REG_DWORD, data) != ERROR_SUCCESS) return false;
    }
    return true;
  };
  pid_t child = 0;
  ASSERT_TRUE(RunInChild([&] { return write_values("child"); }, &child));
  // The result is kept and asserted only after the child has been collected, so a failure here
  // does not leave the child running behind the test.
  bool parent_ok = write_values("parent");
  ASSERT_TRUE(ChildSucceeded(child));
  ASSERT_TRUE(parent_ok);

  RegKey key;
  ASSERT_EQ(RegOpenKey(RegKey::Root(RootKey::CurrentUser), kProductKey, KEY_READ, key),
            ERROR_SUCCESS);
  std::vector<std::string> names = ValueNames(key);
  std::set<std::string> unique(names.begin(), names.end());
  // The count and the lookups belong together: 240 entries, with 240 different names each found,
  // leave no room for a value stored twice.
  EXPECT_EQ(names.size(), 2u * kValuesEach);
  for (int i = 0; i < kValuesEach; ++i) {
    EXPECT_EQ(unique.count("child" + std::to_string(i)), 1u) << i;
    EXPECT_EQ(unique.count("parent" + std::to_string(i)), 1u) << i;
  }
}

TEST(Registry, ADamagedHiveIsReportedOnceReadAroundTheBadLineAndNeverWritten) {
  TestEnvironment env;
  std::string path = HivePath(RootKey::CurrentUser);
  // The damaged file is put in place before any registry call, so the very first read of this hive
  // meets it.
  std::filesystem::copy_file(TestEnvironment::FixturesFolder() + "/registry/corrupt.reg", path);
  std::string original = TestEnvironment::ReadFile(path);
  auto answerer = std::make_shared<ScriptedAnswerer>();
  answerer->AnswerBox(IDOK);
  ScopedModalAnswerer scoped(answerer);

  RegKey root = RegKey::Root(RootKey::CurrentUser);
  // The second round repeats everything to show that the refusals last and that the message box
  // does not come up again.
  for (int round = 0; round < 2; ++round) {
    RegKey before;
    // Opening with KEY_SET_VALUE succeeds even on a damaged hive; the refusal comes only when
    // something is written.
    ASSERT_EQ(RegOpenKey(root, "Software\\Before", KEY_READ | KEY_SET_VALUE, before),
              ERROR_SUCCESS);
    EXPECT_EQ(Query(before, "Kept").data, std::string("before the bad line\0", 20));
    RegKey after;
    ASSERT_EQ(RegOpenKey(root, "Software\\After", KEY_READ, after), ERROR_SUCCESS);
    EXPECT_EQ(Query(after, "Kept").data, Le32(7));
    EXPECT_EQ(Query(before, "Unterminated").status, ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(Set(before, "New", REG_DWORD, Le32(1)), ERROR_REGISTRY_CORRUPT);
    RegKey made;
    EXPECT_EQ(RegCreateKey(root, "Software\\Made", KEY_READ, made), ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(RegDeleteTree(root, "Software\\Before"), ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(ImportHive(RootKey::CurrentUser,
                         "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\X]\r\n"),
              ERROR_REGISTRY_CORRUPT);
  }
  EXPECT_EQ(TestEnvironment::ReadFile(path), original);

  ASSERT_EQ(answerer->Boxes().size(), 1u);
  const ScriptedAnswerer::ShownBox& box = answerer->Boxes().front();
  EXPECT_EQ(box.caption, "Scrivla");
  EXPECT_EQ(box.icon(), MessageIcon::Error);
  EXPECT_NE(box.text.find(path), std::string::npos) << box.text;
  EXPECT_NE(box.text.find("line 8"), std::string::npos) << box.text;
  EXPECT_TRUE(answerer->Unexpected().empty());
}

// A hive file that has been left alone for a while is taken as read from what stat says of it:
// a replacement by another process and an edit in place that keeps the size are still seen by
// the next read, and a damaged hive is still reported once and never written.
TEST(Registry, HivesLeftAloneForAWhileStillShowEveryChange) {
  TestEnvironment env;
  const std::string damaged = HivePath(RootKey::CurrentUser);
  std::filesystem::copy_file(TestEnvironment::FixturesFolder() + "/registry/corrupt.reg", damaged);
  const std::string original = TestEnvironment::ReadFile(damaged);
  // Unlike the machine hive below, the classes hive takes this write without ScopedMachineWrites.
  RegKey classes = Create(RootKey::ClassesRoot, "Scrivla.Settled", KEY_ALL_ACCESS);
  ASSERT_EQ(Set(classes, "Value", REG_DWORD, Le32(1)), ERROR_SUCCESS);
  RegKey machine;
  {
    ScopedMachineWrites writes;
    machine = Create(RootKey::LocalMachine, kProductKey);
    ASSERT_EQ(Set(machine, "Value", REG_DWORD, Le32(1)), ERROR_SUCCESS);
  }
  auto answerer = std::make_shared<ScriptedAnswerer>();
  answerer->AnswerBox(IDOK);
  ScopedModalAnswerer scoped(answerer);
  RegKey before;
  ASSERT_EQ(RegOpenKey(RegKey::Root(RootKey::CurrentUser), "Software\\Before",
                       KEY_READ | KEY_SET_VALUE, before),
            ERROR_SUCCESS);

  // Longer than a file must lie unchanged before its stat alone vouches for its bytes.
  std::this_thread::sleep_for(std::chrono::milliseconds(3200));
  // These reads come after the wait and before the changes, so that the next reads must notice a
  // change to hives already found settled.
  EXPECT_EQ(Query(classes, "Value").data, Le32(1));
  EXPECT_EQ(Query(machine, "Value").data, Le32(1));

  ASSERT_TRUE(RunInChild([] {
    RegKey key;
    return RegOpenKey(RegKey::Root(RootKey::ClassesRoot), "Scrivla.Settled", KEY_SET_VALUE, key) ==
               ERROR_SUCCESS &&
           Set(key, "Value", REG_DWORD, Le32(2)) == ERROR_SUCCESS;
  }));
  EXPECT_EQ(Query(classes, "Value").data, Le32(2));

  const std::string machine_path = HivePath(RootKey::LocalMachine);
  std::string text = TestEnvironment::ReadFile(machine_path);
  const std::size_t at = text.find("dword:00000001");
  ASSERT_NE(at, std::string::npos) << text;
  // Both texts are 14 characters long, six for "dword:" and eight digits, so the edit leaves the
  // file's size as it was and the size cannot give the change away.
  text.replace(at, 14, "dword:00000003");
  struct stat unedited {};
  ASSERT_EQ(::stat(machine_path.c_str(), &unedited), 0);
  // Opening with both in and out keeps the existing file and overwrites it from the start, where
  // out alone would truncate it first. The temporary stream is closed at the end of the statement,
  // so the bytes are written before the stat and the read that follow.
  std::ofstream(machine_path, std::ios::binary | std::ios::in | std::ios::out) << text;
  struct stat edited {};
  ASSERT_EQ(::stat(machine_path.c_str(), &edited), 0);
  ASSERT_EQ(edited.st_ino, unedited.st_ino);  // the same file, not a new one
  EXPECT_EQ(Query(machine, "Value").data, Le32(3));

  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(Query(before, "Kept").data, std::string("before the bad line\0", 20));
    EXPECT_EQ(Set(before, "New", REG_DWORD, Le32(1)), ERROR_REGISTRY_CORRUPT);
  }
  EXPECT_EQ(TestEnvironment::ReadFile(damaged), original);
  EXPECT_EQ(answerer->Boxes().size(), 1u);
  EXPECT_TRUE(answerer->Unexpected().empty());
}

// A series of reads sees one version of each hive: another process's change only after the
// series, its own thread's changes at once.
TEST(Registry, ASnapshotSeesOneVersionOfAHiveAndItsOwnChanges) {
  TestEnvironment env;
  RegKey key = Create(RootKey::CurrentUser, kProductKey, KEY_ALL_ACCESS);
  ASSERT_EQ(Set(key, "Theirs", REG_DWORD, Le32(1)), ERROR_SUCCESS);
  // The child opens its own handle and writes Theirs. The steps below use it to change the file
  // between reads.
  auto change_in_child = [](std::uint32_t value) {
    return RunInChild([value] {
      RegKey theirs;
      return RegOpenKey(RegKey::Root(RootKey::CurrentUser), kProductKey, KEY_SET_VALUE, theirs) ==
                 ERROR_SUCCESS &&
             Set(theirs, "Theirs", REG_DWORD, Le32(value)) == ERROR_SUCCESS;
    });
  };
  {
    RegistrySnapshot snapshot;
    EXPECT_EQ(Query(key, "Theirs").data, Le32(1));
    ASSERT_TRUE(change_in_child(2));
    {
      // If this inner object began a series of its own, the read would give 2, the value the child
      // has just written.
      RegistrySnapshot joined;  // the same series
      EXPECT_EQ(Query(key, "Theirs").data, Le32(1));
    }
    // Still 1 after the inner object is gone: its end must not end the outer series.
    EXPECT_EQ(Query(key, "Theirs").data, Le32(1));
    ASSERT_EQ(Set(key, "Mine", REG_DWORD, Le32(5)), ERROR_SUCCESS);
    EXPECT_EQ(Query(key, "Mine").data, Le32(5));
    // The change worked on the file as it was: the other process's value is kept, and the
    // series now sees it too.
    EXPECT_EQ(Query(key, "Theirs").data, Le32(2));
    ASSERT_TRUE(change_in_child(3));
    // The file holds 3 by now, but the series stays at the version its own write left behind, in
    // which Theirs is 2. The 3 shows only once the outer snapshot has ended.
    EXPECT_EQ(Query(key, "Theirs").data, Le32(2));
  }
  EXPECT_EQ(Query(key, "Theirs").data, Le32(3));
  EXPECT_EQ(Query(key, "Mine").data, Le32(5));
}

TEST(Registry, ImportMergesEveryFormAndExportWritesItBack) {
  TestEnvironment env;
  RegKey example = Create(RootKey::CurrentUser, "Software\\Example");
  // Stale and the tree under Software\Old are made only to be removed: neither is there after the
  // import, so the imported text has to delete as well as add.
  ASSERT_EQ(Set(example, "Stale", REG_DWORD, Le32(9)), ERROR_SUCCESS);
  Create(RootKey::CurrentUser, "Software\\Old\\Deep");

  std::string text =
      TestEnvironment::ReadFile(TestEnvironment::FixturesFolder() + "/registry/import.reg");
  // Starts with some text in it to show that a successful import clears the message.
  std::string error = "left over";
  ASSERT_EQ(ImportHive(RootKey::CurrentUser, text, &error), ERROR_SUCCESS);
  EXPECT_EQ(error, "");

  std::string exported;
  ASSERT_EQ(ExportHive(RootKey::CurrentUser, "software\\example", exported), ERROR_SUCCESS);
  EXPECT_EQ(exported,
            "Windows Registry Editor Version 5.00\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Example]\r\n"
            "@=\"default text\"\r\n"
            "\"Path\"=\"C:\\\\Program Files\\\\Example\"\r\n"
            "\"Count\"=dword:0000002a\r\n"
            "\"Blob\"=hex:de,ad,be,ef\r\n"
            "\"Expand\"=hex(2):25,48,4f,4d,45,25,00\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Example\\Child]\r\n"
            "\"Lone\"=\"\"\r\n"
            "\r\n");
  RegKey old;
  EXPECT_EQ(RegOpenKey(RegKey::Root(RootKey::CurrentUser), "Software\\Old", KEY_READ, old),
            ERROR_FILE_NOT_FOUND);

  // The export imports into another hive as the same tree.
  env.SetVariable("SCRIVLA_HKCU", env.Path("other/user.reg"));
  // The root now points to a file that does not exist yet, so what the second export finds can
  // only come from the exported text.
  ASSERT_EQ(ImportHive(RootKey::CurrentUser, exported), ERROR_SUCCESS);
  std::string again;
  ASSERT_EQ(ExportHive(RootKey::CurrentUser, "Software\\Example", again), ERROR_SUCCESS);
  EXPECT_EQ(again, exported);
}

TEST(Registry, AnImportThatDoesNotParseNamesTheLineAndChangesNothing) {
  TestEnvironment env;
  RegKey key = Create(RootKey::CurrentUser, "Software\\Example");
  ASSERT_EQ(Set(key, "Kept", REG_DWORD, Le32(1)), ERROR_SUCCESS);
  std::string path = HivePath(RootKey::CurrentUser);
  std::string before = TestEnvironment::ReadFile(path);
  const std::string header = "Windows Registry Editor Version 5.00\r\n";
  const std::string good = "[HKEY_CURRENT_USER\\Software\\Example]\r\n\"New\"=dword:1\r\n";
  struct Row {
    std::string text;
    std::string error;
  } rows[] = {
      {good, "line 1: the first line is not"},
      {header + "\"x\"=\"y\"\r\n", "line 2: a value outside any key"},
      {header + "[HKEY_LOCAL_MACHINE\\Software]\r\n",
       "line 2: the key belongs to HKEY_LOCAL_MACHINE, not to HKEY_CURRENT_USER"},
      {header + "[HKEY_NOWHERE\\Software]\r\n", "line 2: \"HKEY_NOWHERE\" is not a root key"},
      {header + "[HKEY_CURRENT_USER\\Software\r\n", "line 2: a key line without its closing"},
      {header + good + "\"Bad\"=dword:123456789\r\n", "line 4: a dword needs"},
      {header + good + "\"Bad\"=hex:01,zz\r\n", "line 4: \"zz\" is not a hexadecimal byte"},
      {header + good + "\"Bad\"=hex:01,\\\r\n", "line 4: the value goes on past the end"},
      {header + good + "\"Bad\"=\"open\r\n", "line 4: a string without its closing quote"},
      {header + good + "\"Bad\"=12\r\n", "line 4: the data is none of"},
      {header + good + "\"Bad\" \"x\"\r\n", "line 4: \"=\" expected"},
      {std::string("\xFF\xFE", 2) + header, "line 1: the text is UTF-16"},
  };
  // Several rows have a valid key and value before the bad line. That these leave no trace is
  // shown by the unchanged file after the loop: a text is either imported whole or not at all.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    std::string error;
    EXPECT_EQ(ImportHive(RootKey::CurrentUser, row.text, &error), ERROR_INVALID_DATA);
    // Only the start of the message is compared, so the rows need not repeat its full wording.
    EXPECT_EQ(error.rfind(row.error, 0), 0u) << error;
  }
  EXPECT_EQ(TestEnvironment::ReadFile(path), before);
  // The good part alone imports.
  EXPECT_EQ(ImportHive(RootKey::CurrentUser, header + good), ERROR_SUCCESS);
  // The short form dword:1 is read as the full number 1, and the handle opened before the import
  // sees the new value.
  EXPECT_EQ(Query(key, "New").data, Le32(1));
}

TEST(Registry, HivePathsFollowTheEnvironment) {
  TestEnvironment env;
  env.UseInstallFolder(env.Path("install"));
  EXPECT_EQ(HivePath(RootKey::CurrentUser), env.RegistryFolder() + "/user.reg");
  EXPECT_EQ(HivePath(RootKey::LocalMachine), env.RegistryFolder() + "/machine.reg");
  EXPECT_EQ(HivePath(RootKey::ClassesRoot), env.RegistryFolder() + "/classes.reg");
  // A variable for a single hive wins over the common registry folder.
  env.SetVariable("SCRIVLA_HKCR", env.root() + "/elsewhere/classes.reg");
  EXPECT_EQ(HivePath(RootKey::ClassesRoot), env.root() + "/elsewhere/classes.reg");

  // Without the common folder the roots part ways: the user's hive goes below the per-user folder,
  // the machine's below the install folder set at the start.
  env.SetVariable("SCRIVLA_REGISTRY_DIR", std::nullopt);
  EXPECT_EQ(HivePath(RootKey::CurrentUser), env.PerUserFolder() + "/registry/user.reg");
  EXPECT_EQ(HivePath(RootKey::LocalMachine), env.root() + "/install/registry/machine.reg");

  // A write makes the hive's folder.
  RegKey key = Create(RootKey::CurrentUser, "Software\\First");
  EXPECT_TRUE(PathFileExists(env.PerUserFolder() + "/registry/user.reg"));
}

}  // namespace
}  // namespace scrivla::platform

namespace scrivla::platform {
namespace {

// Found by the outside attack: 10,000 sibling keys made every command take 0.84 s (each key
// of the hive file was looked up among all before it). A key with many names is searched
// through an index now; the lookups must stay the case-insensitive ones of the code page in
// force, before and after a change of it, and keep the order of creation.
TEST(RegistryManyNames, AreFoundAsFewAre) {
  TestEnvironment env;
  ASSERT_TRUE(SetCodePage(1252));
  const RegKey user = RegKey::Root(RootKey::CurrentUser);
  RegKey parent;
  ASSERT_EQ(RegCreateKey(user, "Software\\Many", KEY_ALL_ACCESS, parent), ERROR_SUCCESS);
  RegKey child;
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(RegCreateKey(parent, "Key" + std::to_string(i), KEY_ALL_ACCESS, child),
              ERROR_SUCCESS);
    ASSERT_EQ(Set(parent, "Value" + std::to_string(i), REG_SZ, std::to_string(i) + '\0'),
              ERROR_SUCCESS);
  }
  ASSERT_EQ(RegCreateKey(parent, "a\xFF", KEY_ALL_ACCESS, child), ERROR_SUCCESS);  // upper: \x9F
  bool created = true;
  // `created` starts as true, so the false expected next proves that the call writes it when the
  // key already exists.
  ASSERT_EQ(RegCreateKey(parent, "KEY57", KEY_ALL_ACCESS, child, &created), ERROR_SUCCESS);
  EXPECT_FALSE(created);
  EXPECT_EQ(RegOpenKey(parent, "kEy99", KEY_READ, child), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKey(parent, "A\x9F", KEY_READ, child), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKey(parent, "Key100", KEY_READ, child), ERROR_FILE_NOT_FOUND);
  std::uint32_t type = 0;
  char data[8] = {};
  std::uint32_t size = sizeof data;
  ASSERT_EQ(RegQueryValue(parent, "VALUE42", &type, data, &size), ERROR_SUCCESS);
  EXPECT_STREQ(data, "42");

  EXPECT_EQ(RegDeleteKey(parent, "key3"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(parent, "value3"), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKey(parent, "Key3", KEY_READ, child), ERROR_FILE_NOT_FOUND);
  size = sizeof data;
  EXPECT_EQ(RegQueryValue(parent, "Value3", &type, data, &size), ERROR_FILE_NOT_FOUND);
  char name[64];
  std::uint32_t length = sizeof name;
  // With Key3 gone the order is Key0, Key1, Key2, Key4, so index 3 now gives Key4. The removal
  // moves every later name up by one, and the lookup of value4 below checks that names are still
  // matched to the right entries afterwards.
  ASSERT_EQ(RegEnumKey(parent, 3, name, &length), ERROR_SUCCESS);
  EXPECT_EQ(std::string(name, length), "Key4") << "the order of creation stays";
  size = sizeof data;
  ASSERT_EQ(RegQueryValue(parent, "value4", &type, data, &size), ERROR_SUCCESS);
  EXPECT_STREQ(data, "4");

  // In ISO-8859-1 \xFF has no upper case: an index made under 1252 must not answer.
  ASSERT_TRUE(SetCodePage(28591));
  EXPECT_EQ(RegOpenKey(parent, "A\x9F", KEY_READ, child), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKey(parent, "a\xFF", KEY_READ, child), ERROR_SUCCESS);
  // Under 1252 this name equals the existing a\xFF and would only open it. Under ISO-8859-1 the
  // two are different names, so a second key is made.
  ASSERT_EQ(RegCreateKey(parent, "A\x9F", KEY_ALL_ACCESS, child, &created), ERROR_SUCCESS);
  EXPECT_TRUE(created);
  EXPECT_EQ(RegOpenKey(parent, "key57", KEY_READ, child), ERROR_SUCCESS);
  // Goes back to the code page set at the start, so that the change does not outlast the test.
  ASSERT_TRUE(SetCodePage(1252));
}

}  // namespace
}  // namespace scrivla::platform
