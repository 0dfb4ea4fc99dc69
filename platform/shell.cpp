#include "platform/shell.h"

#include <fcntl.h>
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
  if (target.empty() || target.front() == '-' ||
      target.find('\0') != std::string_view::npos) {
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
  if (arguments.empty() || arguments.front().empty()) return finish(ERROR_INVALID_PARAMETER);
  for (const std::string& argument : arguments) {
    if (argument.find('\0') != std::string::npos) return finish(ERROR_INVALID_PARAMETER);
  }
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
  sigset_t no_signals, defaults;
  sigemptyset(&no_signals);
  sigemptyset(&defaults);
  for (int signal_number : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) {
    sigaddset(&defaults, signal_number);
  }
  posix_spawnattr_setsigmask(&attributes, &no_signals);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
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
