// Findings of an attack from outside on the built scrivla command: a hostile folder (links
// where the command writes), two checks of one page at once. Each test runs the real program
// in a private registry and per-user folder (TestEnvironment's variables, which the children
// inherit).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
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
  // With `pipes`, the child's standard input and output are pipes: `to_child` and
  // `from_child` get this side's ends.
  Child(const TestEnvironment& env, const std::vector<std::string>& arguments,
        const std::string& name, bool pipes = false)
      : out_(env.root() + "/" + name + ".out"), err_(env.root() + "/" + name + ".err") {
    int in_pipe[2] = {-1, -1};
    int out_pipe[2] = {-1, -1};
    if (pipes && (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0)) return;
    std::vector<std::string> all{SCRIVLA_COMMAND};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(all.size() + 1);
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (pipes) {
      posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
      posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    } else {
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0600);
    }
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pipes) {
      close(in_pipe[0]);
      close(out_pipe[1]);
      to_child = in_pipe[1];
      from_child = out_pipe[0];
    }
  }

  // Waits at most `seconds` for the child to end; kills it when it has not. True when it
  // ended by itself.
  bool EndsWithin(int seconds) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < give_up) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid_, SIGKILL);
    return false;
  }

  int to_child = -1;
  int from_child = -1;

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
    if (to_child >= 0) close(to_child);
    if (from_child >= 0) close(from_child);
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
    Child a(env_,
            {"check", "--silent", "--in-place", "--element", "a", "--answers", answers_a, page},
            "a");
    Child b(env_,
            {"check", "--silent", "--in-place", "--element", "b", "--answers", answers_b, page},
            "b");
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

// Found by the outside attack: a folder, a FIFO or /dev/null given as the page or the answers
// file said "Access is denied.", a loop of links "The data is invalid.". The message says what
// the path is, and nothing waits for a FIFO's writer.
TEST_F(CommandFindingsTest, APageOrAnswersFileThatIsNoFileSaysWhatItIs) {
  const std::string page = env_.WriteFile("page.html", kPage);
  const std::string answers = Answers("a.ans", "ok\n");
  const std::string fifo = env_.root() + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string loop = env_.root() + "/loop.html";
  ASSERT_EQ(symlink("loop.html", loop.c_str()), 0);
  const std::string folder = env_.root() + "/folder";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  struct Case {
    std::string path;
    std::string says;
  } cases[] = {
      {folder, "It is a folder, not a file."},
      {fifo, "It is a named pipe (FIFO), not a file."},
      {"/dev/null", "It is a device, not a file."},
      {loop, "Its symbolic links lead round in a circle and never reach a file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Outcome outcome = Run({"check", "--answers", answers, c.path});
    EXPECT_EQ(outcome.code, 2);
    EXPECT_NE(outcome.err.find(c.path + ": cannot read the page: " + c.says), std::string::npos)
        << outcome.err;
    outcome = Run({"check", "--answers", c.path, page});
    EXPECT_EQ(outcome.code, 2);
    EXPECT_NE(outcome.err.find(c.path + ": " + c.says), std::string::npos) << outcome.err;
  }
}

// Found by the outside attack: a NUL in a replacement was written into the page (which was then
// refused as binary), and bytes that are no UTF-8 became "?". Such an answer is an error of
// its line, and nothing is checked or written.
TEST_F(CommandFindingsTest, AReplacementWithANulOrNoUtf8IsAnErrorOfItsLine) {
  const std::string page = env_.WriteFile("page.html", kPage);
  struct Case {
    std::string answers;
    std::string says;
  } cases[] = {
      {std::string("# first\nchange T\0he\nok\n", 22), ":2: a replacement may not hold a NUL"},
      {"\nchange Th\xE9\nok\n", ":2: the replacement is not UTF-8 text"},
      {"change \xC3\x28\n", ":1: the replacement is not UTF-8 text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const std::string answers = Answers("bad.ans", c.answers);
    const Outcome outcome = Run({"check", "--answers", answers, page});
    EXPECT_EQ(outcome.code, 2);
    EXPECT_NE(outcome.err.find(answers + c.says), std::string::npos) << outcome.err;
    EXPECT_NE(access((env_.root() + "/page.checked.html").c_str(), F_OK), 0);
  }
}

// Found by the outside attack: a replacement outside windows-1252 was written as "?" even into
// a UTF-8 page ("change 日本ĉ€" gave "???€"). The engine sees the code page's form; the page gets
// the user's text whole, as characters its encoding holds, else as numeric references; Change
// All's later occurrences too.
TEST_F(CommandFindingsTest, AReplacementOutsideTheCodePageReachesThePageWhole) {
  struct Case {
    const char* name;
    std::string page;
    std::string answers;
    std::string checked;
  } cases[] = {
      {"a UTF-8 page", "<html><body><textarea id=\"a\">Teh cat</textarea></body></html>\n",
       "change \xE6\x97\xA5\xE6\x9C\xAC\xC4\x89\xE2\x82\xAC\nok\n",
       "<html><body><textarea id=\"a\">\xE6\x97\xA5\xE6\x9C\xAC\xC4\x89\xE2\x82\xAC "
       "cat</textarea></body></html>\n"},
      {"a windows-1252 page",
       "<html><head><meta charset=\"windows-1252\"></head><body><textarea id=\"a\">Teh "
       "cat</textarea></body></html>\n",
       "change \xE6\x97\xA5\xE6\x9C\xAC\xC4\x89\xE2\x82\xAC\nok\n",
       "<html><head><meta charset=\"windows-1252\"></head><body><textarea "
       "id=\"a\">&#26085;&#26412;&#265;\x80 cat</textarea></body></html>\n"},
      {"Change All", "<html><body><textarea id=\"a\">Teh cat, Teh dog</textarea></body></html>\n",
       "change-all \xC4\x89"
       "a\nok\n",
       "<html><body><textarea id=\"a\">\xC4\x89"
       "a cat, \xC4\x89"
       "a dog</textarea></body></html>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string page = env_.WriteFile("page.html", c.page);
    const Outcome outcome = Run({"check", "--answers", Answers("a.ans", c.answers), page});
    ASSERT_EQ(outcome.code, 0) << outcome.out << outcome.err;
    EXPECT_EQ(TestEnvironment::ReadFile(env_.root() + "/page.checked.html"), c.checked);
  }
}

// One native-messaging frame: the length in the machine's byte order, then the text.
bool SendFrame(int fd, const std::string& text) {
  std::string frame(4, '\0');
  const std::uint32_t length = static_cast<std::uint32_t>(text.size());
  std::memcpy(frame.data(), &length, 4);
  frame += text;
  return write(fd, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
}

// Reads exactly `size` bytes, waiting at most a few seconds for them.
bool ReadExactly(int fd, char* data, std::size_t size) {
  while (size > 0) {
    struct pollfd ready {
      fd, POLLIN, 0
    };
    if (poll(&ready, 1, 5000) <= 0) return false;
    const ssize_t got = read(fd, data, size);
    if (got <= 0) return false;
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

std::optional<std::string> ReceiveFrame(int fd) {
  std::uint32_t length = 0;
  if (!ReadExactly(fd, reinterpret_cast<char*>(&length), 4) || length > (1u << 24))
    return std::nullopt;
  std::string text(length, '\0');
  if (!ReadExactly(fd, text.data(), length)) return std::nullopt;
  return text;
}

// Found by the outside attack: the native host walked for ever over a snapshot in which frame 0
// holds an iframe showing frame 0, and stayed alive (100% CPU, growing) after its standard
// input closed. Through the real message stream of the built program: the check is asked for,
// the host's first snapshot request is answered with that page, and the browser goes away.
TEST_F(CommandFindingsTest, TheNativeHostCutsAFrameCycleAndEndsWhenItsInputCloses) {
  Child host(env_, {"chrome-extension://pomfifdiknipofganejjdlbiggodgdpd/"}, "host", true);
  ASSERT_GE(host.to_child, 0);
  ASSERT_TRUE(SendFrame(host.to_child,
                        R"({"kind":"request","id":1,"op":"invoke","args":{"tab":1,"frame":0,)"
                        R"("method":"CheckAllLinkedDocuments","args":[{"window":0}]}})"));
  std::optional<std::string> request;
  std::string seen;
  while ((request = ReceiveFrame(host.from_child))) {
    seen += *request + "\n";
    if (request->find(R"("op":"snapshot")") != std::string::npos) break;
  }
  ASSERT_TRUE(request.has_value()) << "no snapshot asked for; the host said:\n" << seen;
  const std::size_t id_at = request->find(R"("id":)");
  ASSERT_NE(id_at, std::string::npos);
  const long id = std::stol(request->substr(id_at + 5));
  ASSERT_TRUE(SendFrame(
      host.to_child,
      R"({"kind":"response","id":)" + std::to_string(id) +
          R"(,"ok":true,"result":{"url":"https://example.org/","designMode":"off","body":1,)"
          R"("selection":{"type":"None","element":null,"start":0,"end":0},"elements":[)"
          R"({"id":1,"parent":null,"tag":"BODY","kind":"body","attrs":{},"display":"block","visibility":"visible"},)"
          R"({"id":2,"parent":1,"tag":"IFRAME","kind":"iframe","attrs":{},"display":"inline","visibility":"visible","frame":0}],)"
          R"("next":null}})"));
  close(host.to_child);
  host.to_child = -1;
  EXPECT_TRUE(host.EndsWithin(10)) << "the host was still running 10 s after its input closed";
}

// The host ends when the browser goes even while a dialog waits for a person: the options
// sheet, shown by the Qt front end on an offscreen display where nobody will ever answer it.
TEST_F(CommandFindingsTest, TheNativeHostEndsWhenItsInputClosesUnderADialog) {
  env_.SetVariable("QT_QPA_PLATFORM", "offscreen");
  Child host(env_, {"chrome-extension://pomfifdiknipofganejjdlbiggodgdpd/"}, "host", true);
  ASSERT_GE(host.to_child, 0);
  ASSERT_TRUE(SendFrame(host.to_child,
                        R"({"kind":"request","id":1,"op":"invoke","args":{"tab":1,"frame":0,)"
                        R"("method":"ShowOptions","args":[{"window":0}]}})"));
  // The sheet is up once the host has gone quiet; any request it sends first stays unanswered.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  close(host.to_child);
  host.to_child = -1;
  EXPECT_TRUE(host.EndsWithin(10)) << "the host was still running 10 s after its input closed";
}

}  // namespace
}  // namespace scrivla::hardening
