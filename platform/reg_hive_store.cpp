#include "platform/reg_hive_store.h"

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
    {
      std::lock_guard<std::mutex> guard(mutex_);
      auto it = entries_.find(path);
      if (it != entries_.end() && it->second.root_key == root) cached = it->second.parsed;
    }
    bool same = false;
    if (ReadWholeFileIfChanged(path,
                               cached ? std::string_view(*cached->contents) : std::string_view(),
                               contents, same, &status)) {
      if (same && cached) return *cached;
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
    Remember(path, root, parsed);
    return parsed;
  }

  void Remember(const std::string& path, RootKey root, const Parsed& parsed) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (entries_.size() >= kMaxCachedHives && entries_.find(path) == entries_.end()) {
      entries_.erase(entries_.begin());
    }
    entries_[path] = Entry{root, parsed};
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
  };
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  std::set<std::string> reported_;
};

}  // namespace

CRegHiveStore::Snapshot CRegHiveStore::Read(RootKey root) {
  std::string path = HivePath(root);
  CHiveCache& cache = CHiveCache::Instance();
  Parsed parsed = cache.Load(path, root);
  if (parsed.status != ERROR_SUCCESS) return Snapshot{parsed.status, nullptr};
  cache.Report(path, parsed);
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
            cache.Remember(path, root, written);
          } else {
            result = status != ERROR_SUCCESS ? status : ERROR_CANTWRITE;
          }
        }
      }
    }
  }
  // The lock is released before a box is shown: a person reading it must not hold up other
  // processes' writes.
  cache.Report(path, parsed);
  return result;
}

}  // namespace scrivla::platform
