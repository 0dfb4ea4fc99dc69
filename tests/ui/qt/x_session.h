#pragma once

// Programs around the Qt tests that need a real X display: children started in process groups
// of their own, a private Xvfb server and a window manager on it. Every child dies with this
// process and is killed when its owner ends, however a test ends. Nothing here waits on a clock
// for a result: a wait polls what the X server shows and gives up after a minute.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace scrivla::ui::qt::testing {

// Variables to set (a value) or remove (nullopt) for a child, over this process's environment.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// A started program. Its standard input is /dev/null; its standard output and error go to the
// descriptors given (or /dev/null). It runs in a process group of its own and gets SIGTERM
// when this process dies (so Xvfb still removes its lock); the destructor kills the group and
// reaps the child if it still runs.
class ChildProcess {
 public:
  struct Launch {
    std::vector<std::string> arguments;  // the program (looked up in PATH) and its arguments
    EnvironmentChanges environment;
    int output_fd = -1;
    int error_fd = -1;
    int display_fd = -1;  // handed to the child as descriptor 3
  };

  explicit ChildProcess(const Launch& launch) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      const std::size_t equals = text.find('=');
      if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : launch.environment) {
      if (value) {
        variables[name] = *value;
      } else {
        variables.erase(name);
      }
    }
    // Everything the child needs is made before the fork: after it, only calls that are safe
    // in a copy of a threaded process.
    std::vector<std::string> entries;
    entries.reserve(variables.size());
    for (const auto& [name, value] : variables)
      entries.push_back(std::string(name).append("=").append(value));
    std::vector<char*> envp;
    envp.reserve(entries.size() + 1);
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = launch.arguments;
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t parent = getpid();

    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(126);
      dup2(null_fd, 0);
      dup2(launch.output_fd >= 0 ? launch.output_fd : null_fd, 1);
      dup2(launch.error_fd >= 0 ? launch.error_fd : null_fd, 2);
      int keep = 2;
      if (launch.display_fd >= 0) {
        dup2(launch.display_fd, 3);
        keep = 3;
      }
      close_range(keep + 1, ~0U, 0);
      execvpe(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    if (null_fd >= 0) close(null_fd);
    if (pid_ > 0) setpgid(pid_, pid_);  // whichever of the two runs first
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Kill(SIGKILL); }

  bool started() const { return pid_ > 0; }

  // The exit code once the child has ended (128 + the signal that ended it), else nullopt.
  std::optional<int> Poll() {
    if (status_) return status_;
    if (pid_ <= 0) return status_ = 127;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    return status_ = Decode(status);
  }
  int Wait() {
    if (status_) return *status_;
    if (pid_ <= 0) return *(status_ = 127);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    return *(status_ = Decode(status));
  }
  // Ends the child's process group with `signal` and reaps the child.
  void Kill(int signal) {
    if (pid_ <= 0 || status_) return;
    kill(-pid_, signal);
    Wait();
  }

 private:
  static int Decode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  pid_t pid_ = -1;
  std::optional<int> status_;
};

struct Outcome {
  int code = -1;
  std::string out;  // standard output and error together
};

// Runs a program to its end and collects what it printed.
inline Outcome RunToEnd(std::vector<std::string> arguments,
                        const EnvironmentChanges& environment = {}) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  ChildProcess child({std::move(arguments), environment, pipe_fds[1], pipe_fds[1]});
  close(pipe_fds[1]);
  Outcome outcome;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    outcome.out.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_fds[0]);
  outcome.code = child.Wait();
  return outcome;
}

inline std::string Describe(const Outcome& outcome) {
  return "exit " + std::to_string(outcome.code) + ": " + outcome.out;
}

// An Xvfb server of its own, on a display number no other server holds. The number is tried
// from a random base, so that test programs started at once rarely meet; a server that loses
// the race for a number exits, and the next one is tried. The server tells on descriptor 3 when
// it accepts connections, so nothing waits on a clock.
class VirtualDisplay {
 public:
  static std::unique_ptr<VirtualDisplay> Start(std::string* why_not) {
    std::random_device random;
    const int base = 200 + static_cast<int>(random() % 700);
    std::string last_error;
    for (int number = base; number < base + 40; ++number) {
      const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
      if (access(lock.c_str(), F_OK) == 0 || access(socket.c_str(), F_OK) == 0) continue;

      int ready[2];
      if (pipe2(ready, O_CLOEXEC) != 0) break;
      std::FILE* errors = std::tmpfile();
      auto server = std::make_unique<ChildProcess>(
          ChildProcess::Launch{{"Xvfb", ":" + std::to_string(number), "-screen", "0", "1280x900x24",
                                "-nolisten", "tcp", "-displayfd", "3"},
                               {},
                               -1,
                               errors != nullptr ? fileno(errors) : -1,
                               ready[1]});
      close(ready[1]);
      std::string said;
      char buffer[64];
      for (ssize_t n; (n = read(ready[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        said.append(buffer, static_cast<std::size_t>(n));
        if (said.find('\n') != std::string::npos) break;
      }
      close(ready[0]);
      if (said == std::to_string(number) + "\n") {
        if (errors != nullptr) std::fclose(errors);
        return std::unique_ptr<VirtualDisplay>(new VirtualDisplay(number, std::move(server)));
      }
      const int code = server->Wait();
      last_error = "Xvfb :" + std::to_string(number) + " exited with " + std::to_string(code);
      if (errors != nullptr) {
        std::rewind(errors);
        std::string text;
        for (int c; (c = std::fgetc(errors)) != EOF;) text += static_cast<char>(c);
        std::fclose(errors);
        if (!text.empty()) last_error += ": " + text;
      }
      if (code == 127) {
        *why_not = "Xvfb cannot be started (is it installed? scripts/bootstrap.sh installs it)";
        return nullptr;
      }
    }
    *why_not = "no Xvfb server could start: " + last_error;
    return nullptr;
  }

  ~VirtualDisplay() { server_->Kill(SIGTERM); }

  std::string Name() const { return ":" + std::to_string(number_); }

 private:
  VirtualDisplay(int number, std::unique_ptr<ChildProcess> server)
      : number_(number), server_(std::move(server)) {}

  int number_;
  std::unique_ptr<ChildProcess> server_;
};

// A window manager that draws frames (openbox) on a display, started with a configuration of
// its own in `home` (nothing of the user's is read or written). Ready once it has announced
// itself on the root window.
class WindowManager {
 public:
  static std::unique_ptr<WindowManager> Start(const std::string& display, const std::string& home,
                                              std::string* why_not) {
    auto manager =
        std::make_unique<ChildProcess>(ChildProcess::Launch{{"openbox", "--sm-disable"},
                                                            {{"DISPLAY", display},
                                                             {"HOME", home},
                                                             {"XDG_CONFIG_HOME", home + "/config"},
                                                             {"XDG_CACHE_HOME", home + "/cache"},
                                                             {"XDG_DATA_HOME", home + "/data"}}});
    for (int turn = 0; turn < 1200; ++turn) {
      if (const std::optional<int> code = manager->Poll()) {
        *why_not = code == 127 ? "openbox cannot be started (is it installed? "
                                 "scripts/bootstrap.sh installs it)"
                               : "openbox exited with " + std::to_string(*code);
        return nullptr;
      }
      const Outcome said =
          RunToEnd({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, {{"DISPLAY", display}});
      if (said.code == 127) {
        *why_not = "xprop is missing (x11-utils; scripts/bootstrap.sh installs it)";
        return nullptr;
      }
      if (said.code == 0 && said.out.find("window id #") != std::string::npos) {
        return std::unique_ptr<WindowManager>(new WindowManager(std::move(manager)));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    *why_not = "openbox did not take over the display";
    return nullptr;
  }

  ~WindowManager() { manager_->Kill(SIGTERM); }

 private:
  explicit WindowManager(std::unique_ptr<ChildProcess> manager) : manager_(std::move(manager)) {}

  std::unique_ptr<ChildProcess> manager_;
};

// Faults of system libraries that a program meets on a real display, lifted for this program
// alone (before it starts, by starting it again) under the address sanitizer:
// libxkbcommon-x11 (Qt's xcb platform) copies counted names with strndup from buffers without a
// terminating NUL, which the strict string check reads past; fontconfig's configuration and
// libdbus's reads on the xcb platform's bus connection are not given back before the process
// exits. Stacks are unwound whole, so that the suppressions (`suppressions`, a file) see the
// library that made an allocation. Returns only when nothing is to be lifted or the program
// could not be started again (then false).
inline bool LiftSystemLibraryFaults(char** argv, const char* suppressions) {
#if defined(__SANITIZE_ADDRESS__)
  if (std::getenv("SCRIVLA_XCB_FAULTS_LIFTED") != nullptr) return true;
  const char* asan = std::getenv("ASAN_OPTIONS");
  const char* lsan = std::getenv("LSAN_OPTIONS");
  setenv(
      "ASAN_OPTIONS",
      (std::string(asan != nullptr ? asan : "") + ":strict_string_checks=0:fast_unwind_on_malloc=0")
          .c_str(),
      1);
  setenv("LSAN_OPTIONS",
         (std::string(lsan != nullptr ? lsan : "") + ":suppressions=" + suppressions).c_str(), 1);
  setenv("SCRIVLA_XCB_FAULTS_LIFTED", "1", 1);
  execv("/proc/self/exe", argv);
  return false;
#else
  (void)argv;
  (void)suppressions;
  return true;
#endif
}

}  // namespace scrivla::ui::qt::testing
