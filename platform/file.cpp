#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "platform/paths.h"

namespace scrivla::platform {
namespace {

// The share-mode lock bytes, far beyond any data a file will hold so that they never meet a
// lock somebody takes on the contents. Each open handle announces itself with read locks
// (which never conflict with each other) on the bytes that describe it; a conflict is then a
// lock another open file description holds on a byte that rules this handle out.
constexpr off_t kShareLockBase = static_cast<off_t>(0x7FFFFFFF00000000LL);
enum ShareByte : off_t { kReaders = 0, kWriters = 1, kDeniesReading = 2, kDeniesWriting = 3 };

bool Has(FileAccess access, FileAccess bit) {
  return (static_cast<unsigned>(access) & static_cast<unsigned>(bit)) != 0;
}
bool Has(FileShare share, FileShare bit) {
  return (static_cast<unsigned>(share) & static_cast<unsigned>(bit)) != 0;
}

struct flock LockRecord(short type, ShareByte byte) {
  struct flock record {};
  record.l_type = type;
  record.l_whence = SEEK_SET;
  record.l_start = kShareLockBase + byte;
  record.l_len = 1;
  record.l_pid = 0;  // required for open-file-description locks
  return record;
}

bool Announce(int fd, ShareByte byte) {
  struct flock record = LockRecord(F_RDLCK, byte);
  while (fcntl(fd, F_OFD_SETLK, &record) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// True when another open file description holds a lock on `byte`.
bool HeldByOthers(int fd, ShareByte byte) {
  struct flock record = LockRecord(F_WRLCK, byte);
  if (fcntl(fd, F_OFD_GETLK, &record) != 0) return false;
  return record.l_type != F_UNLCK;
}

// Takes this handle's share-mode locks and checks them against every other open handle of
// the file: the new handle's access must be shared by all of them, and their access must be
// shared by it. Every opener announces before it checks, so of two openers racing for
// conflicting modes at least one sees the other.
bool TakeShareLocks(int fd, FileAccess access, FileShare share, bool can_announce) {
  bool reads = Has(access, FileAccess::Read);
  bool writes = Has(access, FileAccess::Write);
  bool denies_reading = !Has(share, FileShare::Read);
  bool denies_writing = !Has(share, FileShare::Write);
  if (can_announce) {
    if ((reads && !Announce(fd, kReaders)) || (writes && !Announce(fd, kWriters)) ||
        (denies_reading && !Announce(fd, kDeniesReading)) ||
        (denies_writing && !Announce(fd, kDeniesWriting))) {
      return false;
    }
  }
  if (reads && HeldByOthers(fd, kDeniesReading)) return false;
  if (writes && HeldByOthers(fd, kDeniesWriting)) return false;
  if (denies_reading && HeldByOthers(fd, kReaders)) return false;
  if (denies_writing && HeldByOthers(fd, kWriters)) return false;
  return true;
}

bool ParentFolderExists(const std::string& native) {
  std::string folder = native;
  if (!PathRemoveFileSpec(folder)) return true;  // a bare name lives in the current folder
  if (folder.empty()) return true;
  return PathIsDirectory(folder);
}

// The status for a failed open or lookup of `native`, the way the original platform tells a
// missing file from a missing folder.
Status OpenStatus(int error_number, const std::string& native) {
  if (error_number == ENOENT) {
    return ParentFolderExists(native) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  }
  if (error_number == ENOTDIR) return ERROR_PATH_NOT_FOUND;
  return StatusFromErrno(error_number);
}

void SetStatus(Status* status, Status value) {
  if (status != nullptr) *status = value;
}

bool NoWritePermission(const struct stat& info) {
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool WriteAll(int fd, const char* data, std::size_t size, Status* status) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      SetStatus(status, StatusFromErrno(errno));
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  SetStatus(status, ERROR_SUCCESS);
  return true;
}

void CloseKeepingErrno(int fd) {
  int saved = errno;
  ::close(fd);
  errno = saved;
}

}  // namespace

File::File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

File::~File() { Close(); }

File File::Open(std::string_view path, FileAccess access, FileShare share,
                FileDisposition disposition, Status* status) {
  std::string native = NativePath(path);
  if (native.empty()) {
    SetStatus(status, ERROR_PATH_NOT_FOUND);
    return File();
  }
  bool writes = Has(access, FileAccess::Write);
  // A write-only handle is opened for reading too where the permissions allow, because the
  // read lock that announces it needs a readable descriptor.
  int mode = writes ? O_RDWR : O_RDONLY;
  bool can_announce = true;
  // Non-blocking only for the open itself: a FIFO would otherwise wait for a writer there.
  int flags = mode | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

  int fd = -1;
  bool created = false;
  auto open_plain = [&](int extra) {
    // Every file the system creates holds the user's own data: readable by the user alone.
    int opened = ::open(native.c_str(), flags | extra, 0600);
    if (opened < 0 && errno == EACCES && access == FileAccess::Write) {
      opened = ::open(native.c_str(), (flags & ~O_RDWR) | O_WRONLY | extra, 0600);
      if (opened >= 0) can_announce = false;
    }
    return opened;
  };
  if (disposition == FileDisposition::OpenExisting) {
    fd = open_plain(0);
  } else {
    // Created here or opened as it was: telling the two apart keeps a refused opener from
    // truncating a file somebody else holds.
    for (int attempt = 0; attempt < 3; ++attempt) {
      fd = open_plain(O_CREAT | O_EXCL);
      if (fd >= 0) {
        created = true;
        break;
      }
      if (errno != EEXIST) break;
      fd = open_plain(0);
      if (fd >= 0 || errno != ENOENT) break;  // else removed meanwhile: try again
    }
    // A dangling symbolic link keeps failing both ways: create the file it names.
    if (fd < 0 && errno == ENOENT) fd = open_plain(O_CREAT);
  }
  if (fd < 0) {
    SetStatus(status, OpenStatus(errno, native));
    return File();
  }
  File file(fd);

  struct stat info {};
  if (fstat(fd, &info) != 0) {
    SetStatus(status, StatusFromErrno(errno));
    return File();
  }
  // Regular files only: a device would be read forever and a FIFO would wait for a writer.
  if (!S_ISREG(info.st_mode) || (writes && !created && NoWritePermission(info))) {
    SetStatus(status, ERROR_ACCESS_DENIED);
    return File();
  }
  int file_flags = fcntl(fd, F_GETFL);
  if (file_flags < 0 || fcntl(fd, F_SETFL, file_flags & ~O_NONBLOCK) != 0) {
    SetStatus(status, StatusFromErrno(errno));
    return File();
  }
  if (!TakeShareLocks(fd, access, share, can_announce)) {
    // A file created just now and already refused is held by whoever opened it meanwhile;
    // it stays theirs.
    SetStatus(status, ERROR_SHARING_VIOLATION);
    return File();
  }
  if (disposition == FileDisposition::CreateAlways && !created) {
    if (::ftruncate(fd, 0) != 0) {
      SetStatus(status, StatusFromErrno(errno));
      return File();
    }
  }
  SetStatus(status, ERROR_SUCCESS);
  return file;
}

bool File::Read(void* buffer, std::size_t size, std::size_t& read) {
  read = 0;
  if (fd_ < 0) return false;
  for (;;) {
    ssize_t got = ::read(fd_, buffer, size);
    if (got >= 0) {
      read = static_cast<std::size_t>(got);
      return true;
    }
    if (errno != EINTR) return false;
  }
}

bool File::Write(const void* data, std::size_t size, Status* status) {
  if (fd_ < 0) {
    SetStatus(status, ERROR_INVALID_HANDLE);
    return false;
  }
  return WriteAll(fd_, static_cast<const char*>(data), size, status);
}

Status File::Seek(std::int64_t distance, SeekOrigin origin, std::int64_t* new_position) {
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  std::int64_t base = 0;
  if (origin == SeekOrigin::Current) {
    off_t here = ::lseek(fd_, 0, SEEK_CUR);
    if (here < 0) return StatusFromErrno(errno);
    base = here;
  } else if (origin == SeekOrigin::End) {
    struct stat info {};
    if (fstat(fd_, &info) != 0) return StatusFromErrno(errno);
    base = info.st_size;
  }
  std::int64_t target;
  if (__builtin_add_overflow(base, distance, &target)) return ERROR_INVALID_PARAMETER;
  if (target < 0) return ERROR_NEGATIVE_SEEK;
  off_t moved = ::lseek(fd_, static_cast<off_t>(target), SEEK_SET);
  if (moved < 0) return StatusFromErrno(errno);
  if (new_position != nullptr) *new_position = moved;
  return ERROR_SUCCESS;
}

Status File::SetLength(std::int64_t length) {
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  if (length < 0) return ERROR_NEGATIVE_SEEK;
  while (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return StatusFromErrno(errno);
  }
  return ERROR_SUCCESS;
}

bool File::Flush() { return fd_ >= 0 && ::fsync(fd_) == 0; }

void File::Close() {
  if (fd_ >= 0) {
    ::close(fd_);  // also drops the share-mode locks of this open file description
    fd_ = -1;
  }
}

bool DeleteFile(std::string_view path, Status* status) {
  std::string native = NativePath(path);
  struct stat info {};
  if (native.empty() || ::lstat(native.c_str(), &info) != 0) {
    SetStatus(status, native.empty() ? ERROR_PATH_NOT_FOUND : OpenStatus(errno, native));
    return false;
  }
  if (S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && NoWritePermission(info))) {
    SetStatus(status, ERROR_ACCESS_DENIED);
    return false;
  }
  // No handle shares deletion: a file that somebody holds open stays.
  if (S_ISREG(info.st_mode)) {
    int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd >= 0) {
      bool held = HeldByOthers(fd, kReaders) || HeldByOthers(fd, kWriters) ||
                  HeldByOthers(fd, kDeniesReading) || HeldByOthers(fd, kDeniesWriting);
      ::close(fd);
      if (held) {
        SetStatus(status, ERROR_SHARING_VIOLATION);
        return false;
      }
    }
  }
  if (::unlink(native.c_str()) != 0) {
    SetStatus(status, OpenStatus(errno, native));
    return false;
  }
  SetStatus(status, ERROR_SUCCESS);
  return true;
}

namespace {

// `path` opened for reading, regular files only: a device (/dev/zero) would be read forever and
// a FIFO would block the open until some writer came along. Not open, with the status set,
// otherwise. `size` gets the file's size as it was looked at (0 when unknown).
File OpenRegularForReading(std::string_view path, Status* status, std::size_t* size = nullptr) {
  struct stat info {};
  if (size != nullptr) *size = 0;
  const bool known = ::stat(NativePath(path).c_str(), &info) == 0;
  if (known && size != nullptr && info.st_size > 0) *size = static_cast<std::size_t>(info.st_size);
  if (known && !S_ISREG(info.st_mode)) {
    SetStatus(status, ERROR_ACCESS_DENIED);
    return File();
  }
  Status opened = ERROR_SUCCESS;
  File file = File::Open(path, FileAccess::Read, FileShare::ReadWrite,
                         FileDisposition::OpenExisting, &opened);
  if (!file.IsOpen()) SetStatus(status, opened);
  return file;
}

}  // namespace

bool ReadWholeFile(std::string_view path, std::string& contents, Status* status) {
  File file = OpenRegularForReading(path, status);
  if (!file.IsOpen()) return false;
  struct stat info {};
  // Sized from the file up front: a file of megabytes is not copied again and again as it grows.
  std::string result;
  if (::stat(NativePath(path).c_str(), &info) == 0 && info.st_size > 0) {
    result.reserve(static_cast<std::size_t>(info.st_size));
  }
  char buffer[65536];
  for (;;) {
    std::size_t got = 0;
    if (!file.Read(buffer, sizeof(buffer), got)) {
      SetStatus(status, errno != 0 ? StatusFromErrno(errno) : ERROR_CANTREAD);
      return false;
    }
    if (got == 0) break;
    result.append(buffer, got);
  }
  contents = std::move(result);
  SetStatus(status, ERROR_SUCCESS);
  return true;
}

namespace {

// The temporary files of WriteFileAtomically: "." + the file's name + "." + six letters or
// digits (mkostemp's).
constexpr std::size_t kTemporaryTail = 6;

bool IsTemporaryOf(std::string_view entry, std::string_view name) {
  if (entry.size() != 1 + name.size() + 1 + kTemporaryTail || entry.front() != '.' ||
      entry.substr(1, name.size()) != name || entry[1 + name.size()] != '.') {
    return false;
  }
  for (char c : entry.substr(entry.size() - kTemporaryTail)) {
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

// How long a temporary file may sit without its writer's lock before it counts as left by a
// save that died: the writer takes the lock right after it made the file, so only the moment
// between the two is covered by this.
constexpr time_t kStaleAfterSeconds = 10;

// Removes what saves of `name` that died (killed, power lost) left in `folder`: temporary files
// of our own pattern, owned by this user, old, and not locked by a writer that is still at work
// (a live writer holds an exclusive flock on its temporary file until it renamed it).
void RemoveStaleTemporaries(const std::string& folder, std::string_view name) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const time_t now = ::time(nullptr);
  while (struct dirent* entry = ::readdir(dir)) {
    if (!IsTemporaryOf(entry->d_name, name)) continue;
    std::string path = folder + "/" + entry->d_name;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        now - info.st_mtime >= kStaleAfterSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  ::closedir(dir);
}

// The file a write of `target` replaces. A symbolic link is replaced itself, not the file it
// names, unless links are to be followed and the link belongs to this user: then the chain is
// followed as long as each link in it does.
std::string ReplacedName(const std::string& target, AtomicLinks links) {
  if (links != AtomicLinks::FollowOwnLinks) return target;
  std::string current = target;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    if (info.st_uid != ::geteuid()) return current;
    std::string pointed(PATH_MAX, '\0');
    ssize_t length = ::readlink(current.c_str(), pointed.data(), pointed.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= pointed.size()) return current;
    pointed.resize(static_cast<std::size_t>(length));
    if (pointed.front() != '/') {
      std::string folder = current;
      if (PathRemoveFileSpec(folder) && !folder.empty())
        pointed = folder.append("/").append(pointed);
    }
    current = pointed;
  }
  return target;  // a loop: replace the name given
}

}  // namespace

bool WriteFileAtomically(std::string_view path, std::string_view contents, Status* status,
                         AtomicLinks links, unsigned new_file_mode) {
  std::string given = NativePath(path);
  if (given.empty()) {
    SetStatus(status, ERROR_PATH_NOT_FOUND);
    return false;
  }
  const std::string target = ReplacedName(given, links);
  mode_t mode = static_cast<mode_t>(new_file_mode & 0777);
  struct stat info {};
  if (::lstat(target.c_str(), &info) == 0) {
    if (S_ISLNK(info.st_mode)) {
      // Replaced as a name: nothing of the file it names (its bits, its contents) is kept.
    } else if (!S_ISREG(info.st_mode) || NoWritePermission(info) ||
               ::access(target.c_str(), W_OK) != 0) {
      SetStatus(status, ERROR_ACCESS_DENIED);
      return false;
    } else {
      mode = info.st_mode & 07777;
    }
  } else if (errno != ENOENT) {
    SetStatus(status, OpenStatus(errno, target));
    return false;
  }

  std::string folder = target;
  if (!PathRemoveFileSpec(folder) || folder.empty()) folder = ".";
  const std::string name = PathFileName(target);
  RemoveStaleTemporaries(folder, name);
  std::string temporary = folder + "/." + name + ".XXXXXX";
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    SetStatus(status, errno == ENOENT ? ERROR_PATH_NOT_FOUND : StatusFromErrno(errno));
    return false;
  }
  // Held until the rename: tells a later save that this temporary file is still being written.
  ::flock(fd, LOCK_EX | LOCK_NB);
  auto fail = [&](int error_number) {
    ::close(fd);
    ::unlink(temporary.c_str());
    SetStatus(status, StatusFromErrno(error_number));
    return false;
  };
  if (::fchmod(fd, mode) != 0) return fail(errno);
  Status written = ERROR_SUCCESS;
  if (!WriteAll(fd, contents.data(), contents.size(), &written)) {
    ::close(fd);
    ::unlink(temporary.c_str());
    SetStatus(status, written);
    return false;
  }
  if (::fsync(fd) != 0) return fail(errno);
  // rename(2) replaces the name `target` itself, a symbolic link included.
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(errno);
  ::close(fd);  // the data was synced before the rename
  // The rename itself is durable once the folder is.
  int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  SetStatus(status, ERROR_SUCCESS);
  return true;
}

bool ReadWholeFileIfChanged(std::string_view path, std::string_view known, std::string& contents,
                            bool& same, Status* status) {
  same = false;
  std::size_t size = 0;
  File file = OpenRegularForReading(path, status, &size);
  if (!file.IsOpen()) return false;
  // Compared with `known` block by block while it matches; copied only from where it differs.
  std::string result;
  bool matching = true;
  std::size_t offset = 0;
  // A small file takes a small block: a short run reads its settings files once each, and a
  // fresh 64 KB block is pages the kernel must hand over first.
  std::string block(std::clamp<std::size_t>(size + 1, 4096, 65536), '\0');
  for (;;) {
    std::size_t got = 0;
    if (!file.Read(block.data(), block.size(), got)) {
      SetStatus(status, errno != 0 ? StatusFromErrno(errno) : ERROR_CANTREAD);
      return false;
    }
    if (got == 0) break;
    std::string_view piece(block.data(), got);
    if (matching && known.substr(offset, got) == piece) {
      offset += got;
      continue;
    }
    if (matching) {
      matching = false;
      result.reserve(std::max<std::size_t>(size, offset + got));
      result.assign(known.substr(0, offset));
    }
    result.append(piece);
  }
  if (matching && offset == known.size()) {
    same = true;
  } else {
    if (matching) result.assign(known.substr(0, offset));
    contents = std::move(result);
  }
  SetStatus(status, ERROR_SUCCESS);
  return true;
}

bool ReplaceFileIfUnchanged(std::string_view path, std::string_view expected,
                            std::string_view contents, bool& changed, Status* status) {
  changed = false;
  const std::string native = NativePath(path);
  if (native.empty()) {
    SetStatus(status, ERROR_PATH_NOT_FOUND);
    return false;
  }
  for (;;) {
    int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
      SetStatus(status, OpenStatus(errno, native));
      return false;
    }
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        SetStatus(status, StatusFromErrno(errno));
        CloseKeepingErrno(fd);
        return false;
      }
    }
    // The lock is on the file the name showed when it was opened; a writer that held it may
    // have renamed a new file over the name meanwhile, whose lock is another one.
    struct stat locked {};
    struct stat now {};
    if (::fstat(fd, &locked) != 0 || ::stat(native.c_str(), &now) != 0 ||
        locked.st_dev != now.st_dev || locked.st_ino != now.st_ino) {
      ::close(fd);
      continue;
    }
    std::string disk;
    Status read = ERROR_SUCCESS;
    bool ok = ReadWholeFile(native, disk, &read);
    if (!ok) {
      ::close(fd);
      SetStatus(status, read);
      return false;
    }
    if (disk != expected) {
      ::close(fd);
      changed = true;
      SetStatus(status, ERROR_SUCCESS);
      return false;
    }
    ok = WriteFileAtomically(native, contents, status, AtomicLinks::ReplaceTheName);
    ::close(fd);  // unlocks, after the rename
    return ok;
  }
}

std::string FileFailureText(std::string_view path, Status status) {
  const std::string native = NativePath(path);
  struct stat info {};
  if (!native.empty() && ::stat(native.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return "It is a folder, not a file.";
    if (S_ISFIFO(info.st_mode)) return "It is a named pipe (FIFO), not a file.";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "It is a device, not a file.";
    if (S_ISSOCK(info.st_mode)) return "It is a socket, not a file.";
  } else if (!native.empty() && errno == ELOOP) {
    return "Its symbolic links lead round in a circle and never reach a file.";
  }
  return FormatSystemMessage(status);
}

void EndProcessWhenInputCloses() {
  static std::once_flag started;
  std::call_once(started, [] {
    std::thread([] {
      for (;;) {
        struct pollfd watched {};
        watched.fd = STDIN_FILENO;
        watched.events = 0;  // only hang-ups and errors, which poll reports always
        int ready = ::poll(&watched, 1, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return;
        if ((watched.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) ::_exit(0);
      }
    }).detach();
  });
}

namespace {

// The locks this process holds, so that a thread that already holds a path's lock (a store
// that saves from within its own update) takes it again instead of waiting for itself.
struct HeldLock {
  std::thread::id owner;
  int fd;
  int count;
};
std::mutex held_locks_mutex;
std::map<std::string, HeldLock>& HeldLocks() {
  static std::map<std::string, HeldLock> locks;
  return locks;
}

}  // namespace

FileLock::FileLock(std::string_view path) : key_(NativePath(path) + ".lock") {
  {
    std::lock_guard<std::mutex> guard(held_locks_mutex);
    auto found = HeldLocks().find(key_);
    if (found != HeldLocks().end() && found->second.owner == std::this_thread::get_id()) {
      ++found->second.count;
      fd_ = found->second.fd;
      return;
    }
  }
  int fd = ::open(key_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
  int refused = errno;
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    // An existing lock file in a folder we may not write still serves: flock needs no
    // write access.
    fd = ::open(key_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    // No lock file to fall back on: what stopped the lock is that it could not be made.
    if (fd < 0 && errno != ENOENT) refused = errno;
  }
  if (fd < 0) {
    status_ = OpenStatus(refused, key_);
    return;
  }
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      status_ = StatusFromErrno(errno);
      CloseKeepingErrno(fd);
      return;
    }
  }
  fd_ = fd;
  std::lock_guard<std::mutex> guard(held_locks_mutex);
  HeldLocks()[key_] = HeldLock{std::this_thread::get_id(), fd, 1};
}

FileLock::~FileLock() {
  if (fd_ < 0) return;
  {
    std::lock_guard<std::mutex> guard(held_locks_mutex);
    auto found = HeldLocks().find(key_);
    if (found != HeldLocks().end() && found->second.count > 1) {
      --found->second.count;
      return;
    }
    if (found != HeldLocks().end()) HeldLocks().erase(found);
  }
  ::close(fd_);  // releases the lock
}

}  // namespace scrivla::platform
