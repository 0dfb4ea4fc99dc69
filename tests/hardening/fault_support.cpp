/*
 * Produces real faults through Linux system calls: mounts that fill up or refuse writes, a child
 * killed at a chosen system call, and several children released at one moment. Both kinds of mount
 * first pass the one-time setup in CanMount, and ScopedMount remembers the mounted path for its
 * release. The kill rests on a ptrace loop that moves a forked child from one system-call stop to
 * the next and counts matching entries.
 */
#include "tests/hardening/fault_support.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace scrivla::hardening {
namespace {

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

// The outcome is cached in statics, so unshare runs once per process and later calls repeat the
// same reason. Making "/" recursively private matters because a new namespace can inherit shared
// propagation, which would carry the tests' mounts back outside.
bool CanMount(std::string* why) {
  static int state = 0;  // 0 not tried, 1 done, -1 refused
  static std::string reason;
  if (state == 0) {
    if (geteuid() != 0) {
      state = -1;
      reason = "the fault needs root (to mount a file system of its own)";
    } else if (unshare(CLONE_NEWNS) != 0) {
      state = -1;
      reason = Errno("this machine allows no private mount namespace (unshare)");
    } else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      state = -1;
      reason = Errno("the mounts cannot be made private");
    } else {
      state = 1;
    }
  }
  if (state < 0 && why != nullptr) *why = reason;
  return state > 0;
}

bool ScopedMount::Tmpfs(const std::string& folder, std::size_t bytes, ScopedMount& m,
                        std::string* why) {
  if (!CanMount(why)) return false;
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  if (mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    if (why != nullptr) *why = Errno("this machine does not allow a tmpfs mount");
    return false;
  }
  // Pass an `m` that holds no mount: this overwrites its path, and only the stored path gets
  // unmounted.
  m.path_ = folder;
  return true;
}

bool ScopedMount::ReadOnly(const std::string& path, ScopedMount& m, std::string* why) {
  if (!CanMount(why)) return false;
  if (mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    if (why != nullptr) *why = Errno("this machine does not allow a bind mount");
    return false;
  }
  // A plain bind ignores the read-only flag, hence the second mount call. The path is stored
  // before it so that Release can undo the bind if the remount fails.
  m.path_ = path;
  if (mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    if (why != nullptr) *why = Errno("this machine does not allow a read-only remount");
    m.Release();
    return false;
  }
  return true;
}

ScopedMount::~ScopedMount() { Release(); }

void ScopedMount::Release() {
  // MNT_DETACH takes the mount out of the tree even while files on it are open. Clearing the path
  // afterwards makes a second Release, or the destructor, do nothing.
  if (!path_.empty()) umount2(path_.c_str(), MNT_DETACH);
  path_.clear();
}

bool FillDisk(const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  std::vector<char> block(4096, 'x');
  // Big blocks first, then single bytes, until nothing more fits.
  for (std::size_t size = block.size(); size > 0; size /= 2) {
    // A short or failed write ends this loop and the size halves: 4096, 2048, down to 1, then 0
    // stops the outer loop.
    while (write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
    }
  }
  close(fd);
  return true;
}

const std::set<long>& FileSystemCalls() {
  static const std::set<long> calls = {SYS_open,      SYS_openat,    SYS_write,    SYS_pwrite64,
                                       SYS_fsync,     SYS_fdatasync, SYS_rename,   SYS_renameat,
                                       SYS_renameat2, SYS_unlink,    SYS_unlinkat, SYS_ftruncate};
  return calls;
}

ChildEnd RunAndKillAtCall(const std::function<void()>& work, const std::set<long>& calls, int nth,
                          std::string* why) {
  const pid_t child = fork();
  if (child < 0) {
    *why = Errno("fork");
    return ChildEnd::Failed;
  }
  if (child == 0) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    // Stops before `work` so that the parent can set its ptrace options before any call is
    // counted.
    raise(SIGSTOP);
    work();
    // _exit skips the exit handlers and stdio buffers inherited from the test process.
    _exit(0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
    *why = "the child did not stop for its tracer";
    return ChildEnd::Failed;
  }
  // NOLINTNEXTLINE(performance-no-int-to-ptr): ptrace takes its data as a pointer
  void* const options = reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  // TRACESYSGOOD marks system-call stops as SIGTRAP | 0x80, which tells them from a real SIGTRAP;
  // EXITKILL ends the child if the tracer dies.
  if (ptrace(PTRACE_SETOPTIONS, child, nullptr, options) != 0) {
    *why = Errno("ptrace (this machine does not allow tracing a child)");
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return ChildEnd::Failed;
  }
  bool in_call = false;
  int seen = 0;
  int deliver = 0;
  for (;;) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): ptrace takes the signal as a pointer
    ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
    // Cleared so that a signal is passed on once only.
    deliver = 0;
    if (waitpid(child, &status, 0) != child) {
      *why = Errno("waitpid");
      return ChildEnd::Failed;
    }
    if (WIFEXITED(status)) {
      if (WEXITSTATUS(status) == 0) return ChildEnd::Finished;
      *why = "the child failed with status " + std::to_string(WEXITSTATUS(status));
      return ChildEnd::Failed;
    }
    if (WIFSIGNALED(status)) {
      *why = "the child died of signal " + std::to_string(WTERMSIG(status));
      return ChildEnd::Failed;
    }
    if (!WIFSTOPPED(status)) continue;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      deliver = WSTOPSIG(status);  // an ordinary signal: pass it on
      continue;
    }
    in_call = !in_call;
    if (!in_call) continue;  // the exit of a call
    user_regs_struct regs{};
    ptrace(PTRACE_GETREGS, child, nullptr, &regs);
    // The call number is read from orig_rax because rax is reused for the result. This ties the
    // code to x86-64.
    if (calls.count(static_cast<long>(regs.orig_rax)) == 0) continue;
    // With `nth` 3, two matching calls are let through and the child dies entering the third.
    if (++seen == nth) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return ChildEnd::Killed;
    }
  }
}

bool CanTrace(std::string* why) {
  std::string reason;
  // The count is far out of reach, so empty work should run to its end.
  const ChildEnd end = RunAndKillAtCall([] {}, FileSystemCalls(), 1 << 30, &reason);
  if (end == ChildEnd::Finished) return true;
  *why = "this machine does not let a process trace its child: " + reason;
  return false;
}

bool RunTogether(const std::vector<std::function<bool()>>& works, std::string* why) {
  int gate[2];
  if (pipe(gate) != 0) {
    *why = Errno("pipe");
    return false;
  }
  std::vector<pid_t> children;
  for (const auto& work : works) {
    const pid_t child = fork();
    if (child < 0) {
      *why = Errno("fork");
      // Leaves the loop instead of returning, so children already forked are still released and
      // reaped; the size comparison below then yields false.
      break;
    }
    if (child == 0) {
      // Without this the child would hold the write end itself, and its read would never see end
      // of file.
      close(gate[1]);
      char byte;
      // Waits for the gate to open: the parent closes its end once every child exists.
      while (read(gate[0], &byte, 1) < 0 && errno == EINTR) {
      }
      _exit(work() ? 0 : 1);
    }
    children.push_back(child);
  }
  close(gate[0]);
  close(gate[1]);
  bool ok = children.size() == works.size();
  for (pid_t child : children) {
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ok = false;
      if (why->empty()) *why = "a child process failed";
    }
  }
  return ok;
}

}  // namespace scrivla::hardening
