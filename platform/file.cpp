#include "platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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
  int flags = mode | O_CLOEXEC | O_NOCTTY;

  int fd = -1;
  bool created = false;
  auto open_plain = [&](int extra) {
    int opened = ::open(native.c_str(), flags | extra, 0666);
    if (opened < 0 && errno == EACCES && access == FileAccess::Write) {
      opened = ::open(native.c_str(), (flags & ~O_RDWR) | O_WRONLY | extra, 0666);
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
  if (S_ISDIR(info.st_mode) || (writes && !created && NoWritePermission(info))) {
    SetStatus(status, ERROR_ACCESS_DENIED);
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

bool ReadWholeFile(std::string_view path, std::string& contents, Status* status) {
  // Only regular files: a device (/dev/zero) would be read forever and a FIFO would block the
  // open until some writer came along.
  struct stat info {};
  if (::stat(NativePath(path).c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    SetStatus(status, ERROR_ACCESS_DENIED);
    return false;
  }
  Status opened = ERROR_SUCCESS;
  File file = File::Open(path, FileAccess::Read, FileShare::ReadWrite,
                         FileDisposition::OpenExisting, &opened);
  if (!file.IsOpen()) {
    SetStatus(status, opened);
    return false;
  }
  std::string result;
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

bool WriteFileAtomically(std::string_view path, std::string_view contents, Status* status) {
  std::string target = NativePath(path);
  if (target.empty()) {
    SetStatus(status, ERROR_PATH_NOT_FOUND);
    return false;
  }
  // Through a symbolic link the file it names is replaced, and the link stays.
  struct stat link_info {};
  if (::lstat(target.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
    if (char* resolved = ::realpath(target.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }
  mode_t mode = 0600;
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode) || NoWritePermission(info) ||
        ::access(target.c_str(), W_OK) != 0) {
      SetStatus(status, ERROR_ACCESS_DENIED);
      return false;
    }
    mode = info.st_mode & 07777;
  } else if (errno != ENOENT) {
    SetStatus(status, OpenStatus(errno, target));
    return false;
  }

  std::string folder = target;
  if (!PathRemoveFileSpec(folder) || folder.empty()) folder = ".";
  std::string temporary = folder + "/." + PathFileName(target) + ".XXXXXX";
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    SetStatus(status, errno == ENOENT ? ERROR_PATH_NOT_FOUND : StatusFromErrno(errno));
    return false;
  }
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
  if (::close(fd) != 0) {
    int error_number = errno;
    ::unlink(temporary.c_str());
    SetStatus(status, StatusFromErrno(error_number));
    return false;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    int error_number = errno;
    ::unlink(temporary.c_str());
    SetStatus(status, StatusFromErrno(error_number));
    return false;
  }
  // The rename itself is durable once the folder is.
  int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  SetStatus(status, ERROR_SUCCESS);
  return true;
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
  int fd = ::open(key_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    // An existing lock file in a folder we may not write still serves: flock needs no
    // write access.
    fd = ::open(key_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  }
  if (fd < 0) {
    status_ = OpenStatus(errno, key_);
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
