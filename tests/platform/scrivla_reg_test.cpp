// Runs the scrivla-reg command the way an installer or a person would, against the hives of a
// TestEnvironment (the command inherits its environment).

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "tests/support/test_environment.h"

namespace scrivla::platform {
namespace {

using testing::TestEnvironment;

struct ToolRun {
  // Stays -1 when the shell could not be started or did not exit normally, so such a run matches
  // none of the exit codes the tests expect.
  int exit_code = -1;
  std::string out;
  std::string err;
};

// `arguments` are passed to the shell as they stand: the tests give only plain words and the
// temporary folder's paths.
ToolRun RunTool(const TestEnvironment& env, const std::string& arguments) {
  // Each run in the same environment overwrites these two files, so the results are read back into
  // the ToolRun before returning.
  std::string out = env.root() + "/tool.out";
  std::string err = env.root() + "/tool.err";
  // The single quotes keep spaces in the paths from splitting them, but a path must not itself
  // contain a single quote. Input comes from /dev/null so that a command that reads it meets end
  // of file instead of waiting on the terminal.
  std::string command = "'" + TestEnvironment::BinFolder() + "/scrivla-reg' " + arguments + " >'" +
                        out + "' 2>'" + err + "' </dev/null";
  int status = std::system(command.c_str());
  ToolRun run;
  // std::system returns a wait status, not the exit code, so the code has to be extracted with the
  // macros before it can be compared with 0, 1 or 2.
  if (status != -1 && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  run.out = TestEnvironment::ReadFile(out);
  run.err = TestEnvironment::ReadFile(err);
  return run;
}

// Returns the stored bytes unchanged, or a marker telling whether opening the key or reading the
// value failed.
std::string QueryString(RootKey root, std::string_view key_path, std::string_view name) {
  RegKey key;
  if (RegOpenKey(RegKey::Root(root), key_path, KEY_READ, key) != ERROR_SUCCESS) return "<no key>";
  char data[256];
  // Goes in as the buffer's capacity, 256, and is afterwards taken as the length of the data, so a
  // terminating null that was stored stays in the result.
  std::uint32_t size = sizeof data;
  std::uint32_t type = 0;
  if (RegQueryValue(key, name, &type, data, &size) != ERROR_SUCCESS) return "<no value>";
  return std::string(data, size);
}

TEST(ScrivlaReg, ExportPrintsWhatTheLibraryExports) {
  TestEnvironment env;
  ASSERT_EQ(ImportHive(RootKey::CurrentUser,
                       "Windows Registry Editor Version 5.00\r\n"
                       "[HKEY_CURRENT_USER\\Software\\Example]\r\n\"Name\"=\"value\"\r\n"
                       "[HKEY_CURRENT_USER\\Software\\Other]\r\n"),
            ERROR_SUCCESS);
  std::string whole;
  ASSERT_EQ(ExportHive(RootKey::CurrentUser, "", whole), ERROR_SUCCESS);
  // With no key given, the output has to equal the library's export for an empty key path, byte
  // for byte.
  ToolRun run = RunTool(env, "export HKCU");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, whole);

  std::string one_key;
  ASSERT_EQ(ExportHive(RootKey::CurrentUser, "Software\\Example", one_key), ERROR_SUCCESS);
  // Covers the long root name in lower case and output to a file in place of standard output.
  run = RunTool(env,
                "export hkey_current_user 'Software\\Example' -o '" + env.root() + "/example.reg'");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(TestEnvironment::ReadFile(env.root() + "/example.reg"), one_key);

  run = RunTool(env, "export HKCU 'Software\\Missing'");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("cannot export HKCU\\Software\\Missing"), std::string::npos) << run.err;
}

TEST(ScrivlaReg, ImportIntoTheMachineHiveLiftsItsGuard) {
  TestEnvironment env;
  std::string file =
      env.WriteFile("install.reg",
                    "Windows Registry Editor Version 5.00\r\n\r\n"
                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tallowmere co\\Scrivla\\Languages]\r\n"
                    "\"English\"=\"en_US\"\r\n");
  ToolRun run = RunTool(env, "import HKLM '" + file + "'");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // The explicit length 6 counts the five letters and the stored null; without it the expected
  // string would end at five and the comparison would fail.
  EXPECT_EQ(
      QueryString(RootKey::LocalMachine, "SOFTWARE\\Tallowmere co\\Scrivla\\Languages", "English"),
      std::string("en_US\0", 6));
  // This process keeps its own guard.
  RegKey key;
  EXPECT_EQ(RegCreateKey(RegKey::Root(RootKey::LocalMachine), "SOFTWARE", KEY_WRITE, key),
            ERROR_ACCESS_DENIED);
}

TEST(ScrivlaReg, AFileThatDoesNotParseIsNamedWithItsLineAndImportsNothing) {
  TestEnvironment env;
  std::string file = env.WriteFile("bad.reg",
                                   "Windows Registry Editor Version 5.00\r\n"
                                   "[HKEY_CURRENT_USER\\Software\\Example]\r\n"
                                   "\"Good\"=\"value\"\r\n"
                                   "\"Bad\"=dword:nothex\r\n");
  ToolRun run = RunTool(env, "import HKCU '" + file + "'");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find(file + ": line 4: a dword needs"), std::string::npos) << run.err;
  // Expecting "<no key>" and not "<no value>" shows that even the key named before the bad line
  // was not created.
  EXPECT_EQ(QueryString(RootKey::CurrentUser, "Software\\Example", "Good"), "<no key>");
}

TEST(ScrivlaReg, ACommandLineItCannotUseIsAUsageError) {
  TestEnvironment env;
  // Exit code 2 stands for a command line that cannot be used; 1 is for a well-formed command that
  // fails, as in the last row, where the file cannot be read.
  struct Row {
    const char* arguments;
    int exit_code;
    const char* says;
  } rows[] = {
      {"", 2, ""},
      {"export HKXX", 2, "\"HKXX\" is not a root"},
      {"import HKCU", 2, "FILE"},
      {"frobnicate HKCU", 2, ""},
      {"import HKCU '/no/such/file.reg'", 1, "cannot read \"/no/such/file.reg\""},
  };
  for (const Row& row : rows) {
    // Adds the row's arguments to a failure message, since all rows share the same checks.
    SCOPED_TRACE(row.arguments);
    ToolRun run = RunTool(env, row.arguments);
    EXPECT_EQ(run.exit_code, row.exit_code);
    EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
  }
  ToolRun help = RunTool(env, "--help");
  EXPECT_EQ(help.exit_code, 0);
  for (const char* word : {"export", "import", "ROOT", "SCRIVLA_REGISTRY_DIR"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
  ToolRun path = RunTool(env, "path HKCR");
  EXPECT_EQ(path.exit_code, 0);
  // HivePath runs in this process and the command in another, so equality shows that both resolve
  // the root to the same path.
  EXPECT_EQ(path.out, HivePath(RootKey::ClassesRoot) + "\n");
}

}  // namespace
}  // namespace scrivla::platform
