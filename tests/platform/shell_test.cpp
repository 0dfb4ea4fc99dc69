/*
 * Exercises ShellOpen end to end by letting it start a small shell script that writes down its
 * arguments, then reading what the script left behind. The tests steer it through
 * SCRIVLA_OPEN_COMMAND: a full path, a bare name looked up on PATH, "none", or a path that does
 * not exist. The opener is a separate process that finishes in its own time, so its output and its
 * reaping are polled for with Eventually. The request log outlives a single test and is therefore
 * cleared before and after each one.
 */
#include "platform/shell.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_environment.h"

namespace scrivla::platform {
namespace {

using testing::TestEnvironment;

// An opener that writes the number of its arguments and each argument in brackets to a file
// of its own in $OPENED_DIR, named after its process, moved into place when complete.
const char kOpener[] =
    "#!/bin/sh\n"
    "out=\"$OPENED_DIR/opened.$$\"\n"
    "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$out.tmp\"\n"
    "mv \"$out.tmp\" \"$out\"\n";

// Names ending in .tmp are passed over, so a file the opener is still writing does not count yet.
// A folder that cannot be opened gives an empty list, the same as no opener having finished.
std::vector<std::string> OpenedFiles(const std::string& folder) {
  std::vector<std::string> files;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name.rfind("opened.", 0) == 0 && name.find(".tmp") == std::string::npos) {
        files.push_back(std::string(folder).append("/").append(name));
      }
    }
    closedir(dir);
  }
  return files;
}

// Children of this process that ended and were never reaped.
int ZombieChildren() {
  int zombies = 0;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return 0;
  while (dirent* entry = readdir(proc)) {
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The command name stands in parentheses and may hold spaces or parentheses itself, so parsing
    // starts after the last one: from "12 (a) b) Z 7" the scan reads Z and 7.
    std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) == 2 && state == 'Z' &&
        parent == getpid()) {
      ++zombies;
    }
  }
  closedir(proc);
  return zombies;
}

// Waits (up to a generous deadline, never as a measurement) for `done` to hold.
template <typename Condition>
bool Eventually(Condition done) {
  // The condition is tested before the clock, so one that already holds returns at once. The
  // steady clock keeps changes of the system time from moving the deadline.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class ShellOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearShellOpenRequests();
    opener_ = env_.WriteFile("bin/opener", kOpener);
    ASSERT_EQ(chmod(opener_.c_str(), 0755), 0);
    opened_dir_ = env_.Path("opened/x");  // makes the folder "opened"
    // Cuts off the "/x" again, leaving the folder that the script receives as OPENED_DIR.
    opened_dir_.resize(opened_dir_.rfind('/'));
    env_.SetVariable("OPENED_DIR", opened_dir_);
  }
  void TearDown() override { ClearShellOpenRequests(); }

  TestEnvironment env_;
  std::string opener_;
  std::string opened_dir_;
};

TEST_F(ShellOpenTest, PassesTheTargetAsOneArgumentThatNothingInterprets) {
  env_.SetVariable("SCRIVLA_OPEN_COMMAND", opener_);
  // Run through a shell, this text would be split, expanded or executed. The first line of the
  // output, "1", shows that it stayed one argument.
  const std::string target =
      "http://example.org/look?w=it's \"quoted\"; touch pwned $(id) `id` | x & y > z * ~ \\n";
  // Starts at a value other than ERROR_SUCCESS, so a call that does not write the status is
  // noticed.
  Status status = 1;
  EXPECT_TRUE(ShellOpen(target, &status));
  EXPECT_EQ(status, ERROR_SUCCESS);
  ASSERT_TRUE(Eventually([&] { return OpenedFiles(opened_dir_).size() == 1; }));
  EXPECT_EQ(TestEnvironment::ReadFile(OpenedFiles(opened_dir_)[0]), "1\n[" + target + "]\n");
  EXPECT_EQ(access((opened_dir_ + "/pwned").c_str(), F_OK), -1);
  EXPECT_EQ(ShellOpenRequests(), std::vector<std::string>{target});
  // The file is moved into place before the script exits, so the end of the process needs a wait
  // of its own.
  EXPECT_TRUE(Eventually([] { return ZombieChildren() == 0; })) << "the opener was reaped";
}

TEST_F(ShellOpenTest, FindsTheOpenerOnThePath) {
  // The system folders stay on PATH because the script itself calls mv.
  env_.SetVariable("PATH", env_.root() + "/bin:/usr/bin:/bin");
  env_.SetVariable("SCRIVLA_OPEN_COMMAND", "opener");
  EXPECT_TRUE(ShellOpen("http://example.org/"));
  ASSERT_TRUE(Eventually([&] { return OpenedFiles(opened_dir_).size() == 1; }));
  EXPECT_EQ(TestEnvironment::ReadFile(OpenedFiles(opened_dir_)[0]), "1\n[http://example.org/]\n");
}

TEST_F(ShellOpenTest, RecordsEveryRequestEvenWhenNothingStarts) {
  env_.SetVariable("SCRIVLA_OPEN_COMMAND", "none");
  Status status = 1;
  EXPECT_TRUE(ShellOpen("http://example.org/a", &status));
  EXPECT_EQ(status, ERROR_SUCCESS);

  env_.SetVariable("SCRIVLA_OPEN_COMMAND", env_.root() + "/bin/missing-opener");
  EXPECT_FALSE(ShellOpen("http://example.org/b", &status));
  EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);

  // Refused targets: an option for the opener, and nothing at all.
  env_.SetVariable("SCRIVLA_OPEN_COMMAND", opener_);
  EXPECT_FALSE(ShellOpen("--help", &status));
  EXPECT_EQ(status, ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(ShellOpen("", &status));
  EXPECT_EQ(status, ERROR_INVALID_PARAMETER);
  // A valid request comes last, so that waiting for its file also gives an opener wrongly started
  // for an earlier target time to show up in the count below.
  EXPECT_TRUE(ShellOpen("http://example.org/c", &status));
  ASSERT_TRUE(Eventually([&] { return !OpenedFiles(opened_dir_).empty(); }));
  EXPECT_TRUE(Eventually([] { return ZombieChildren() == 0; }));
  // Only the last one reached the opener.
  ASSERT_EQ(OpenedFiles(opened_dir_).size(), 1u);
  EXPECT_EQ(TestEnvironment::ReadFile(OpenedFiles(opened_dir_)[0]), "1\n[http://example.org/c]\n");

  // Failed and refused targets are logged too, in call order, including the empty one.
  EXPECT_EQ(ShellOpenRequests(),
            (std::vector<std::string>{"http://example.org/a", "http://example.org/b", "--help", "",
                                      "http://example.org/c"}));
  ClearShellOpenRequests();
  EXPECT_TRUE(ShellOpenRequests().empty());
}

}  // namespace
}  // namespace scrivla::platform
