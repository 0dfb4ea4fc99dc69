#include "platform/profile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/profile_document.h"

namespace scrivla::platform {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// What stat says of a file: when any of it differs from what it said at the last read, the
// file has changed (or was touched) and is read afresh without comparing it with the old bytes;
// when all of it is the same, the bytes are still compared, since a change can keep the size
// and fall within one tick of the file system's clock.
struct FileIdentity {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;

  static FileIdentity Of(const std::string& path) {
    struct stat info {};
    FileIdentity identity;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return identity;
    identity.known = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    identity.modified_ns = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    identity.changed_ns = info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec;
    return identity;
  }
  bool operator==(const FileIdentity&) const = default;
};

// The last parse of each file with the bytes it came from: a read takes the file as it is now
// and parses it again only when its bytes changed, so that the many reads of one settings load
// cost one parse (a value of a megabyte, or thousands of keys, are parsed once).
class ProfileCache {
 public:
  static ProfileCache& Instance() {
    static ProfileCache cache;
    return cache;
  }

  // The file's document; a file that is missing or cannot be read reads as empty (`status`
  // tells which).
  std::shared_ptr<const CProfileDocument> Read(const std::string& path, Status* status = nullptr) {
    std::shared_ptr<const std::string> known;
    std::shared_ptr<const CProfileDocument> document;
    // Taken before the read: a change in between makes the next read's identity differ.
    const FileIdentity identity = FileIdentity::Of(path);
    {
      std::lock_guard<std::mutex> guard(mutex_);
      auto found = entries_.find(path);
      if (found != entries_.end() && identity.known && found->second.identity == identity) {
        known = found->second.contents;
        document = found->second.document;
      }
    }
    std::string contents;
    bool same = false;
    const bool read = known ? ReadWholeFileIfChanged(path, *known, contents, same, status)
                            : ReadWholeFile(path, contents, status);
    if (!read) {
      contents.clear();
      same = false;
    }
    if (same && document) return document;
    return Parsed(path, std::move(contents), identity);
  }

  // The document of `contents`, which `path` holds now (as `identity` says), read or written.
  std::shared_ptr<const CProfileDocument> Parsed(const std::string& path, std::string contents,
                                                 const FileIdentity& identity) {
    auto document = std::make_shared<const CProfileDocument>(contents);
    std::lock_guard<std::mutex> guard(mutex_);
    if (entries_.size() >= kMaxCachedFiles && entries_.find(path) == entries_.end()) {
      entries_.erase(entries_.begin());
    }
    entries_[path] =
        Entry{std::make_shared<const std::string>(std::move(contents)), document, identity};
    return document;
  }

 private:
  static constexpr std::size_t kMaxCachedFiles = 8;
  struct Entry {
    std::shared_ptr<const std::string> contents;
    std::shared_ptr<const CProfileDocument> document;
    FileIdentity identity;
  };
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace

struct ProfileSnapshot::Files {
  struct Taken {
    std::shared_ptr<const CProfileDocument> document;
    Status status = ERROR_SUCCESS;
  };
  std::map<std::string, Taken> taken;
};

namespace {

// The files of the series in progress on this thread, if any.
thread_local ProfileSnapshot::Files* current_files = nullptr;

ProfileSnapshot::Files::Taken& TakeFile(ProfileSnapshot::Files& files, const std::string& path) {
  auto found = files.taken.find(path);
  if (found != files.taken.end()) return found->second;
  ProfileSnapshot::Files::Taken taken;
  taken.document = ProfileCache::Instance().Read(path, &taken.status);
  return files.taken.emplace(path, std::move(taken)).first->second;
}

std::shared_ptr<const CProfileDocument> ReadProfile(std::string_view file) {
  const std::string path = NativePath(file);
  if (current_files != nullptr) return TakeFile(*current_files, path).document;
  return ProfileCache::Instance().Read(path);
}

std::uint32_t CopyString(std::string_view text, char* buffer, std::uint32_t size) {
  std::size_t count = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<std::uint32_t>(count);
}

// NUL-terminated names and one more NUL. A list that does not fit is cut, its last name
// ends in two NULs, and the result is size-2, as the original platform does.
std::uint32_t CopyList(const std::vector<std::string>& names, char* buffer, std::uint32_t size) {
  std::string list;
  for (const std::string& name : names) {
    list += name;
    list.push_back('\0');
  }
  if (list.size() + 1 <= size) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    if (list.empty() && size >= 2) buffer[1] = '\0';
    return static_cast<std::uint32_t>(list.size());
  }
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

}  // namespace

std::uint32_t GetPrivateProfileString(const char* section, const char* key,
                                      const char* default_value, char* buffer, std::uint32_t size,
                                      std::string_view file) {
  if (buffer == nullptr || size == 0) return 0;
  std::shared_ptr<const CProfileDocument> document = ReadProfile(file);
  if (section == nullptr) return CopyList(document->SectionNames(), buffer, size);
  std::string_view section_name = TrimBlanks(section);
  if (key == nullptr) return CopyList(document->KeyNames(section_name), buffer, size);
  return CopyString(GetPrivateProfileValue(section, key, default_value, file), buffer, size);
}

std::string GetPrivateProfileValue(const char* section, const char* key, const char* default_value,
                                   std::string_view file) {
  std::string value;
  if (section != nullptr && key != nullptr &&
      ReadProfile(file)->Value(TrimBlanks(section), TrimBlanks(key), value)) {
    return value;
  }
  // The original platform cuts trailing blanks off the default, too.
  std::string_view fallback = default_value != nullptr ? default_value : "";
  while (!fallback.empty() && (fallback.back() == ' ' || fallback.back() == '\t')) {
    fallback.remove_suffix(1);
  }
  return std::string(fallback);
}

std::vector<std::string> GetPrivateProfileSectionLines(const char* section, std::string_view file) {
  if (section == nullptr) return {};
  return ReadProfile(file)->EntryLines(TrimBlanks(section));
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               std::string_view file) {
  // All three null only asks to flush a cache, which there is not.
  if (section == nullptr) return key == nullptr && value == nullptr;
  std::string_view section_name = TrimBlanks(section);
  std::string_view key_name = key != nullptr ? TrimBlanks(key) : std::string_view();
  // A line break would end the line early and let the rest pose as a section or an entry of
  // its own; a key with "=" or a leading "[" or ";" would not read back as that key.
  if (HasLineBreak(section_name)) return false;
  if (key != nullptr &&
      (key_name.empty() || HasLineBreak(key_name) || key_name.find('=') != std::string_view::npos ||
       key_name.front() == '[' || key_name.front() == ';')) {
    return false;
  }
  if (value != nullptr && HasLineBreak(value)) return false;

  std::string path = NativePath(file);
  FileLock lock(path);
  if (!lock.Held()) return false;
  std::string contents;
  Status status = ERROR_SUCCESS;
  if (!ReadWholeFile(path, contents, &status)) {
    // Never replace a file that exists but could not be read.
    if (status != ERROR_FILE_NOT_FOUND) return false;
    contents.clear();
  }
  CProfileDocument document(contents);
  bool changed = false;
  if (key == nullptr) {
    changed = document.DeleteSection(section_name);
  } else if (value == nullptr) {
    changed = document.DeleteKey(section_name, key_name);
  } else {
    changed = document.SetValue(section_name, key_name, value);
  }
  if (!changed) return true;
  std::string text = document.Text();
  if (!WriteFileAtomically(path, text, nullptr, AtomicLinks::FollowOwnLinks)) return false;
  std::shared_ptr<const CProfileDocument> written =
      ProfileCache::Instance().Parsed(path, std::move(text), FileIdentity::Of(path));
  if (current_files != nullptr) {
    auto found = current_files->taken.find(path);
    if (found != current_files->taken.end()) found->second = {std::move(written), ERROR_SUCCESS};
  }
  return true;
}

std::uint32_t GetPrivateProfileSection(const char* section, char* buffer, std::uint32_t size,
                                       std::string_view file) {
  if (buffer == nullptr || size == 0) return 0;
  if (section == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  return CopyList(GetPrivateProfileSectionLines(section, file), buffer, size);
}

ProfileSnapshot::ProfileSnapshot()
    : files_(current_files != nullptr ? current_files : new Files),
      owner_(current_files == nullptr) {
  current_files = files_;
}

ProfileSnapshot::~ProfileSnapshot() {
  if (!owner_) return;
  current_files = nullptr;
  delete files_;
}

Status ProfileSnapshot::Take(std::string_view file) {
  return TakeFile(*files_, NativePath(file)).status;
}

void ProfileSnapshot::Replaced(std::string_view file) {
  if (current_files != nullptr) current_files->taken.erase(NativePath(file));
}

}  // namespace scrivla::platform
