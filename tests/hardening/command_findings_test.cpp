// Findings of an attack from outside on the built scrivla command: a hostile folder (links
// where the command writes), two checks of one page at once. Each test runs the real program
// in a private registry and per-user folder (TestEnvironment's variables, which the children
// inherit).
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_environment.h"

extern char** environ;

namespace scrivla::hardening {
namespace {

using scrivla::testing::TestEnvironment;

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

// A started scrivla process, its output going to files of its own.
class Child {
 public:
  Child(const TestEnvironment& env, const std::vector<std::string>& arguments,
        const std::string& name)
      : out_(env.root() + "/" + name + ".out"), err_(env.root() + "/" + name + ".err") {
    std::vector<std::string> all{SCRIVLA_COMMAND};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }

  Outcome Wait() {
    Outcome outcome;
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) {
      outcome.code = WEXITSTATUS(status);
    }
    pid_ = -1;
    outcome.out = TestEnvironment::ReadFile(out_);
    outcome.err = TestEnvironment::ReadFile(err_);
    return outcome;
  }

  ~Child() {
    if (pid_ > 0) Wait();
  }

 private:
  std::string out_;
  std::string err_;
  pid_t pid_ = -1;
};

class CommandFindingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.SetVariable("QT_QPA_PLATFORM", std::nullopt);
    env_.SetVariable("DISPLAY", std::nullopt);
    env_.SetVariable("WAYLAND_DISPLAY", std::nullopt);
    const Outcome imported =
        Run({"hive", "import", "HKLM", TestEnvironment::BinFolder() + "/registry/machine.reg"});
    ASSERT_EQ(imported.code, 0) << imported.err;
    const Outcome registered = Run({"register"});
    ASSERT_EQ(registered.code, 0) << registered.err;
  }

  Outcome Run(const std::vector<std::string>& arguments) {
    return Child(env_, arguments, "run").Wait();
  }

  std::string Answers(const std::string& name, const std::string& text) {
    return env_.WriteFile(name, text);
  }

  static bool IsLink(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
  }

  TestEnvironment env_;
};

constexpr char kPage[] = "<html><body><textarea id=\"a\">Teh cat</textarea></body></html>\n";
constexpr char kChanged[] = "<html><body><textarea id=\"a\">The cat</textarea></body></html>\n";

// Found by the outside attack: with "page.checked.html" a link to another file, the check
// renamed its copy over the file the link named.
TEST_F(CommandFindingsTest, ALinkWhereTheCheckedCopyGoesIsReplacedNotFollowed) {
  const std::string page = env_.WriteFile("site/page.html", kPage);
  const std::string precious = env_.WriteFile("site/precious.txt", "precious\n");
  const std::string checked = env_.root() + "/site/page.checked.html";
  ASSERT_EQ(symlink("precious.txt", checked.c_str()), 0);

  const Outcome outcome = Run({"check", "--answers", Answers("a.ans", "change The\nok\n"), page});
  ASSERT_EQ(outcome.code, 0) << outcome.out << outcome.err;
  EXPECT_EQ(outcome.out, "Wrote " + checked + "\n");
  EXPECT_EQ(TestEnvironment::ReadFile(precious), "precious\n") << "the link's target is untouched";
  EXPECT_FALSE(IsLink(checked)) << "the link itself was replaced";
  EXPECT_EQ(TestEnvironment::ReadFile(checked), kChanged);
}

// The same for a page checked in place through a link: the name is written, the file the
// link named keeps its bytes.
TEST_F(CommandFindingsTest, APageCheckedInPlaceThroughALinkReplacesTheLink) {
  const std::string real = env_.WriteFile("site/real.html", kPage);
  const std::string page = env_.root() + "/site/page.html";
  ASSERT_EQ(symlink("real.html", page.c_str()), 0);

  const Outcome outcome =
      Run({"check", "--in-place", "--answers", Answers("a.ans", "change The\nok\n"), page});
  ASSERT_EQ(outcome.code, 0) << outcome.out << outcome.err;
  EXPECT_EQ(TestEnvironment::ReadFile(real), kPage);
  EXPECT_FALSE(IsLink(page));
  EXPECT_EQ(TestEnvironment::ReadFile(page), kChanged);
}

// Found by the outside attack: two in-place checks of one page, each correcting another
// element, both said "Wrote" while one correction was lost (the re-read of the file and the
// rename were not under one lock). Now both land, or the later one says the file changed and
// writes nothing.
TEST_F(CommandFindingsTest, TwoInPlaceChecksOfOnePageNeverLoseACorrectionSilently) {
  const std::string original =
      "<html><body><textarea id=\"a\">Teh a</textarea><textarea id=\"b\">Teh b</textarea>"
      "</body></html>\n";
  const std::string answers_a = Answers("a.ans", "change Tha\n");
  const std::string answers_b = Answers("b.ans", "change Thb\n");
  const std::string page = env_.root() + "/p.html";
  int both = 0;
  int refused = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    env_.WriteFile("p.html", original);
    Child a(env_, {"check", "--silent", "--in-place", "--element", "a", "--answers", answers_a, page}, "a");
    Child b(env_, {"check", "--silent", "--in-place", "--element", "b", "--answers", answers_b, page}, "b");
    const Outcome done_a = a.Wait();
    const Outcome done_b = b.Wait();
    const std::string now = TestEnvironment::ReadFile(page);
    const bool has_a = now.find(">Tha a<") != std::string::npos;
    const bool has_b = now.find(">Thb b<") != std::string::npos;
    const bool wrote_a = done_a.code == 0 && done_a.out == "Wrote " + page + "\n";
    const bool wrote_b = done_b.code == 0 && done_b.out == "Wrote " + page + "\n";
    EXPECT_EQ(has_a, wrote_a) << done_a.out << done_a.err << now;
    EXPECT_EQ(has_b, wrote_b) << done_b.out << done_b.err << now;
    EXPECT_TRUE(wrote_a || wrote_b) << "one of them writes";
    for (const Outcome* done : {&done_a, &done_b}) {
      const bool wrote = done == &done_a ? wrote_a : wrote_b;
      if (!wrote) {
        EXPECT_EQ(done->code, 2);
        EXPECT_NE(done->err.find("the file changed since it was loaded"), std::string::npos)
            << done->err;
      }
    }
    (wrote_a && wrote_b ? both : refused) += 1;
  }
  RecordProperty("both_written", both);
  RecordProperty("one_refused", refused);
}

}  // namespace
}  // namespace scrivla::hardening
