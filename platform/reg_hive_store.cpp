#include "platform/reg_hive_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/file.h"
#include "platform/modal.h"
#include "platform/paths.h"
#include "platform/reg_text.h"

namespace scrivla::platform {
namespace {

// Enough for the three roots, with room for tests and tools that move them around.
constexpr std::size_t kMaxCachedHives = 16;

// How long after its last change a file's stat identity is trusted alone. A change made after a
// read is stamped by the kernel's coarse clock, which lags the read's clock by at most a
// scheduler tick (a few milliseconds): on a file system that keeps fine times, a file last
// changed this long before the read cannot be changed again without a new modification or
// change time.
constexpr std::int64_t kSettledNs = 100'000'000LL;
// The same for stamps in whole seconds: a file system that keeps coarse times (FAT keeps two
// seconds, some others one).
constexpr std::int64_t kCoarseSettledNs = 3'000'000'000LL;

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000LL + time.tv_nsec;
}

// What stat says of a hive file. Every write through the store renames a new file over the
// hive (a new inode), and any other change moves the modification or change time; so while
// all of this is as it was at a read, and the read came well after the file's last change
// (`settled`), the file holds the bytes of that read and is neither opened nor read again.
// Otherwise the bytes are compared as they are read, which is always sound.
struct HiveIdentity {
  bool missing = false;  // no file at the path: an empty hive until one is made
  bool known = false;    // stat told about a regular file
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool settled = false;

  static HiveIdentity Of(const std::string& path) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat info {};
    HiveIdentity identity;
    if (::stat(path.c_str(), &info) != 0) {
      identity.missing = errno == ENOENT || errno == ENOTDIR;
      return identity;
    }
    if (!S_ISREG(info.st_mode)) return identity;
    identity.known = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    identity.modified_ns = Nanoseconds(info.st_mtim);
    identity.changed_ns = Nanoseconds(info.st_ctim);
    const bool coarse = info.st_mtim.tv_nsec == 0 && info.st_ctim.tv_nsec == 0;
    identity.settled = std::max(identity.modified_ns, identity.changed_ns) +
                           (coarse ? kCoarseSettledNs : kSettledNs) <
                       Nanoseconds(now);
    return identity;
  }

  // Whether a file that showed `this` at its read still holds that read's bytes when it shows
  // `now`.
  bool Vouches(const HiveIdentity& now) const {
    if (missing) return now.missing;
    return known && settled && now.known && device == now.device && inode == now.inode &&
           size == now.size && modified_ns == now.modified_ns && changed_ns == now.changed_ns;
  }
};

struct Parsed {
  Status status = ERROR_SUCCESS;
  // Shared, not copied: a hive of many thousands of keys is megabytes, read at every call.
  std::shared_ptr<const std::string> contents = std::make_shared<const std::string>();
  std::shared_ptr<const CRegHiveKey> root;
  std::optional<RegTextError> first_error;
  std::size_t error_count = 0;
};

class CHiveCache {
 public:
  static CHiveCache& Instance() {
    static CHiveCache cache;
    return cache;
  }

  // The file's current bytes, parsed (from the cache when they are the bytes last parsed).
  Parsed Load(const std::string& path, RootKey root) {
    Parsed parsed;
    Status status = ERROR_SUCCESS;
    std::string contents;
    std::optional<Parsed> cached;
    // Taken before the read: a change in between makes the next read's identity differ.
    HiveIdentity identity = HiveIdentity::Of(path);
    {
      std::lock_guard<std::mutex> guard(mutex_);
      auto it = entries_.find(path);
      if (it != entries_.end() && it->second.root_key == root) {
        if (it->second.identity.Vouches(identity)) return it->second.parsed;
        cached = it->second.parsed;
      }
    }
    bool same = false;
    const bool read = ReadWholeFileIfChanged(
        path, cached ? std::string_view(*cached->contents) : std::string_view(), contents, same,
        &status);
    // A file made between the stat and the read: its bytes are known, its identity is not.
    if (read && identity.missing) identity = HiveIdentity();
    if (read) {
      if (same && cached) {
        Remember(path, root, *cached, identity);
        return *cached;
      }
    } else {
      if (status != ERROR_FILE_NOT_FOUND && status != ERROR_PATH_NOT_FOUND) {
        parsed.status = status != ERROR_SUCCESS ? status : ERROR_CANTREAD;
        return parsed;
      }
      contents.clear();  // a missing hive is an empty one
    }
    {
      std::lock_guard<std::mutex> guard(mutex_);
      auto it = entries_.find(path);
      if (it != entries_.end() && it->second.root_key == root &&
          *it->second.parsed.contents == contents) {
        it->second.identity = identity;
        return it->second.parsed;
      }
    }
    parsed.contents = std::make_shared<const std::string>(std::move(contents));
    RegTextParse text = ParseRegText(*parsed.contents, root);
    auto tree = std::make_shared<CRegHiveKey>();
    ApplyRegTextChanges(*tree, text.changes);
    parsed.root = std::move(tree);
    parsed.error_count = text.errors.size();
    if (!text.errors.empty()) parsed.first_error = text.errors.front();
    Remember(path, root, parsed, identity);
    return parsed;
  }

  // `parsed` is what `path` held when it showed `identity`.
  void Remember(const std::string& path, RootKey root, const Parsed& parsed,
                const HiveIdentity& identity) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (entries_.size() >= kMaxCachedHives && entries_.find(path) == entries_.end()) {
      entries_.erase(entries_.begin());
    }
    entries_[path] = Entry{root, parsed, identity};
  }

  // Shows the damage of a hive once, until the file parses again.
  void Report(const std::string& path, const Parsed& parsed) {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (!parsed.first_error) {
        reported_.erase(path);
        return;
      }
      if (!reported_.insert(path).second) return;
    }
    // Outside the lock: the answerer in force may itself read the registry.
    std::string text = "The registry file \"" + path + "\" is damaged at line " +
                       std::to_string(parsed.first_error->line) + ": " +
                       parsed.first_error->message + ".";
    if (parsed.error_count > 1) {
      text += " " + std::to_string(parsed.error_count - 1) + " more line" +
              (parsed.error_count > 2 ? "s do" : " does") + " not parse either.";
    }
    text += "\nThe rest of it is read; changes to it are refused until the file is repaired.";
    MessageBox(kNoWindow, text, "Scrivla", MB_OK | MB_ICONERROR);
  }

 private:
  struct Entry {
    RootKey root_key;
    Parsed parsed;
    HiveIdentity identity;
  };
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  std::set<std::string> reported_;
};

}  // namespace

struct RegistrySnapshot::Hives {
  // By path: a root moved to another file in the middle of a series is read there.
  std::map<std::string, std::shared_ptr<const CRegHiveKey>> taken;
};

namespace {

// The hives of the series in progress on this thread, if any.
thread_local RegistrySnapshot::Hives* current_hives = nullptr;

}  // namespace

RegistrySnapshot::RegistrySnapshot()
    : hives_(current_hives != nullptr ? current_hives : new Hives),
      owner_(current_hives == nullptr) {
  current_hives = hives_;
}

RegistrySnapshot::~RegistrySnapshot() {
  if (!owner_) return;
  current_hives = nullptr;
  delete hives_;
}

CRegHiveStore::Snapshot CRegHiveStore::Read(RootKey root) {
  std::string path = HivePath(root);
  if (current_hives != nullptr) {
    auto found = current_hives->taken.find(path);
    if (found != current_hives->taken.end()) return Snapshot{ERROR_SUCCESS, found->second};
  }
  CHiveCache& cache = CHiveCache::Instance();
  Parsed parsed = cache.Load(path, root);
  if (parsed.status != ERROR_SUCCESS) return Snapshot{parsed.status, nullptr};
  cache.Report(path, parsed);
  // A hive that could not be read is not kept: the next read of the series tries again.
  if (current_hives != nullptr) current_hives->taken[path] = parsed.root;
  return Snapshot{ERROR_SUCCESS, parsed.root};
}

Status CRegHiveStore::Modify(RootKey root, const std::function<Status(CRegHiveKey&)>& change) {
  std::string path = HivePath(root);
  std::string folder = path;
  if (PathRemoveFileSpec(folder) && !folder.empty() && !PathIsDirectory(folder)) {
    CreateDirectories(folder);  // a failure shows as the lock's or the write's status
  }
  CHiveCache& cache = CHiveCache::Instance();
  Parsed parsed;
  Status result = ERROR_SUCCESS;
  {
    FileLock lock(path);
    if (!lock.Held()) return lock.status() != ERROR_SUCCESS ? lock.status() : ERROR_CANTWRITE;
    parsed = cache.Load(path, root);
    if (parsed.status != ERROR_SUCCESS) return parsed.status;
    if (parsed.first_error) {
      result = ERROR_REGISTRY_CORRUPT;
    } else {
      std::unique_ptr<CRegHiveKey> copy = parsed.root->Clone();
      result = change(*copy);
      if (result == ERROR_SUCCESS) {
        Parsed written;
        written.contents = std::make_shared<const std::string>(WriteRegText(*copy, root, ""));
        if (*written.contents != *parsed.contents) {
          Status status = ERROR_SUCCESS;
          // The machine-wide hives are read by every user's sessions; the user's own is
          // private.
          const unsigned mode = root == RootKey::CurrentUser ? 0600 : 0644;
          if (WriteFileAtomically(path, *written.contents, &status, AtomicLinks::FollowOwnLinks,
                                  mode)) {
            written.root = std::move(copy);
            // Just written, so not settled: the next read compares the bytes.
            cache.Remember(path, root, written, HiveIdentity::Of(path));
          } else {
            result = status != ERROR_SUCCESS ? status : ERROR_CANTWRITE;
          }
        }
      }
    }
  }
  // The series in progress on this thread, if any, reads the hive as it is now.
  if (current_hives != nullptr) current_hives->taken.erase(path);
  // The lock is released before a box is shown: a person reading it must not hold up other
  // processes' writes.
  cache.Report(path, parsed);
  return result;
}

}  // namespace scrivla::platform
