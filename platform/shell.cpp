#include "platform/shell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

extern char** environ;

namespace scrivla::platform {
namespace {

std::mutex requests_mutex;
std::vector<std::string>& Requests() {
  static std::vector<std::string> requests;
  return requests;
}

// Reaps the opener when it ends so that no zombie stays, without touching SIGCHLD, which
// belongs to the program that loaded us.
void ReapLater(pid_t child) {
  std::thread([child] {
    int ignored = 0;
    while (waitpid(child, &ignored, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// A child's clean signal state whatever ours is: nothing blocked, and the signals a caller of
// ours may ignore or catch back at their defaults. `flags` adds spawn flags (its own session).
void CleanSignals(posix_spawnattr_t& attributes, short flags) {
  sigset_t no_signals, defaults;
  sigemptyset(&no_signals);
  sigemptyset(&defaults);
  for (int signal_number : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) {
    sigaddset(&defaults, signal_number);
  }
  posix_spawnattr_setsigmask(&attributes, &no_signals);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(
      &attributes, static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
}

// A program to start: a name, and no argument holding a NUL (it would cut the argument short).
bool Spawnable(const std::vector<std::string>& arguments) {
  if (arguments.empty() || arguments.front().empty()) return false;
  for (const std::string& argument : arguments) {
    if (argument.find('\0') != std::string::npos) return false;
  }
  return true;
}

// The argv of `arguments`, which must outlive it.
std::vector<char*> ArgumentVector(std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

bool ShellOpen(std::string_view target, Status* status) {
  auto finish = [status](Status code) {
    if (status != nullptr) *status = code;
    return code == ERROR_SUCCESS;
  };
  {
    std::lock_guard<std::mutex> guard(requests_mutex);
    Requests().emplace_back(target);
  }
  // An empty target opens nothing; one that starts with "-" would be read by the opener as
  // an option of its own.
  if (target.empty() || target.front() == '-' || target.find('\0') != std::string_view::npos) {
    return finish(ERROR_INVALID_PARAMETER);
  }
  const char* configured = std::getenv("SCRIVLA_OPEN_COMMAND");
  std::string opener = configured != nullptr && configured[0] != '\0' ? configured : "xdg-open";
  if (opener == "none") return finish(ERROR_SUCCESS);

  // Started as any program is (StartProgram): no shell, its own session, /dev/null for its
  // standard input and output (ours may be the channel to the browser), reaped when it ends.
  return StartProgram({opener, std::string(target)}, status);
}

bool StartProgram(const std::vector<std::string>& arguments, Status* status) {
  auto finish = [status](Status code) {
    if (status != nullptr) *status = code;
    return code == ERROR_SUCCESS;
  };
  if (!Spawnable(arguments)) return finish(ERROR_INVALID_PARAMETER);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // The program reads nothing and writes nothing into our standard streams: standard output
  // may be the channel to the browser.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // Its own session, so that what it starts outlives a Ctrl-C at our terminal; and a clean
  // signal state whatever ours is.
  CleanSignals(attributes, POSIX_SPAWN_SETSID);
  std::vector<std::string> copies = arguments;
  const std::vector<char*> argv = ArgumentVector(copies);
  pid_t child = -1;
  int error_number = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error_number != 0) {
    return finish(error_number == ENOENT ? ERROR_FILE_NOT_FOUND : StatusFromErrno(error_number));
  }
  ReapLater(child);
  return finish(ERROR_SUCCESS);
}

bool RunProgram(const std::vector<std::string>& arguments, int* exit_code, std::string* errors,
                Status* status) {
  auto finish = [status](Status code) {
    if (status != nullptr) *status = code;
    return code == ERROR_SUCCESS;
  };
  if (!Spawnable(arguments)) return finish(ERROR_INVALID_PARAMETER);
  int error_pipe[2];
  if (pipe2(error_pipe, O_CLOEXEC) != 0) return finish(StatusFromErrno(errno));
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, error_pipe[1], STDERR_FILENO);
  CleanSignals(attributes, 0);
  std::vector<std::string> copies = arguments;
  const std::vector<char*> argv = ArgumentVector(copies);
  // The terminal's interrupt reaches the whole foreground group: it ends the program, and
  // we stay to clean up after it.
  struct sigaction ignore {
  }, old_interrupt{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_interrupt);
  sigaction(SIGQUIT, &ignore, &old_quit);
  pid_t child = -1;
  int error_number = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(error_pipe[1]);
  if (error_number != 0) {
    sigaction(SIGINT, &old_interrupt, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    close(error_pipe[0]);
    return finish(error_number == ENOENT ? ERROR_FILE_NOT_FOUND : StatusFromErrno(error_number));
  }
  constexpr std::size_t kKept = 4096;
  std::string kept;
  bool open_pipe = true;
  int wait_status = 0;
  bool ended = false;
  while (!ended) {
    if (open_pipe) {
      pollfd readable{error_pipe[0], POLLIN, 0};
      if (poll(&readable, 1, 100) > 0) {
        char buffer[4096];
        const ssize_t got = read(error_pipe[0], buffer, sizeof(buffer));
        if (got > 0) {
          kept.append(buffer, static_cast<std::size_t>(got));
          if (kept.size() > kKept) kept.erase(0, kept.size() - kKept);
        } else if (got == 0 || errno != EINTR) {
          open_pipe = false;
        }
      }
    }
    const pid_t waited = waitpid(child, &wait_status, open_pipe ? WNOHANG : 0);
    if (waited == child || (waited < 0 && errno != EINTR)) ended = true;
  }
  // What it and the programs it started write until they close the pipe: they usually end
  // with it, but what outlives it by more than two seconds is not waited for.
  for (int waited_ms = 0; open_pipe && waited_ms < 2000; waited_ms += 100) {
    pollfd readable{error_pipe[0], POLLIN, 0};
    if (poll(&readable, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(error_pipe[0], buffer, sizeof(buffer));
    if (got > 0) {
      kept.append(buffer, static_cast<std::size_t>(got));
      if (kept.size() > kKept) kept.erase(0, kept.size() - kKept);
    } else if (got == 0 || errno != EINTR) {
      open_pipe = false;
    }
  }
  close(error_pipe[0]);
  sigaction(SIGINT, &old_interrupt, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  if (exit_code != nullptr) {
    *exit_code = WIFEXITED(wait_status)     ? WEXITSTATUS(wait_status)
                 : WIFSIGNALED(wait_status) ? 128 + WTERMSIG(wait_status)
                                            : 1;
  }
  if (errors != nullptr) *errors = kept;
  return finish(ERROR_SUCCESS);
}

bool RunningAsRoot() { return geteuid() == 0; }

const std::vector<std::string>& ShellOpenRequests() {
  std::lock_guard<std::mutex> guard(requests_mutex);
  return Requests();
}

void ClearShellOpenRequests() {
  std::lock_guard<std::mutex> guard(requests_mutex);
  Requests().clear();
}

}  // namespace scrivla::platform
