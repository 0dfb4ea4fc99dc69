#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace scrivla::hardening {

// Real faults for the fault tests. The mounts need root and a private mount namespace: the
// first call moves the whole test process into one of its own, so nothing it mounts is seen
// outside it and everything goes away with the process. Where the machine does not allow that
// (no root, no namespaces), the helpers return false and say why, and the test skips with that
// message.
bool CanMount(std::string* why);

// A mount that lasts as long as the object: a small tmpfs over a folder (a disk that fills up),
// or a read-only bind mount of a folder or file over itself (a read-only medium: even root
// cannot write there, unlike a file without write permission bits).
class ScopedMount {
 public:
  static bool Tmpfs(const std::string& folder, std::size_t bytes, ScopedMount& mount,
                    std::string* why);
  static bool ReadOnly(const std::string& path, ScopedMount& mount, std::string* why);
  ScopedMount() = default;
  ScopedMount(const ScopedMount&) = delete;
  ScopedMount& operator=(const ScopedMount&) = delete;
  ~ScopedMount();
  void Release();

 private:
  std::string path_;
};

// Fills the file system of `folder` up to the last byte with one file `name` in it.
bool FillDisk(const std::string& folder, const std::string& name);

// The system calls at which a child can be stopped: each call that opens, writes, syncs,
// renames or removes a file.
const std::set<long>& FileSystemCalls();

enum class ChildEnd { Killed, Finished, Failed };
// Whether this machine lets a process trace its child (some sandboxes forbid ptrace); `*why`
// says why not.
bool CanTrace(std::string* why);
// Runs `work` in a child process under ptrace and kills it with SIGKILL when it enters its
// `nth` call (1-based) among `calls`: no timing is involved, the child is stopped right at that
// call when the kill comes. Finished when the child ran to its end before (exit status 0);
// Failed when it could not be run, or ended otherwise. `*why` says what went wrong.
ChildEnd RunAndKillAtCall(const std::function<void()>& work, const std::set<long>& calls, int nth,
                          std::string* why);

// Runs each of `works` in a child process of its own, all at once, and waits for them; true
// when every work returned true. The children start together: each waits until all have been
// forked.
bool RunTogether(const std::vector<std::function<bool()>>& works, std::string* why);

}  // namespace scrivla::hardening
