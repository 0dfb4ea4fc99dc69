#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/export.h"

namespace scrivla::platform {

// The CreateFile family, as far as the callers use it.
enum class FileAccess : unsigned { Read = 1, Write = 2, ReadWrite = 3 };
// What other openers of the same file may do while this handle is open.
enum class FileShare : unsigned { None = 0, Read = 1, Write = 2, ReadWrite = 3 };
enum class FileDisposition {
  OpenExisting,  // fails with ERROR_FILE_NOT_FOUND when missing
  OpenAlways,    // opens, or creates an empty file
  CreateAlways,  // creates, or truncates to empty
};
enum class SeekOrigin { Begin, Current, End };

// An open file. Move-only; the destructor closes it.
//
// Share modes are honoured between cooperating openers (every File of every process) with
// open-file-description locks (fcntl F_OFD_SETLK) on four bytes far beyond the data: each
// handle announces its access (reading, writing) and what it does not share, and an opener
// fails with ERROR_SHARING_VIOLATION, creating and truncating nothing, unless its access is
// shared by every open handle and theirs by it, the original platform's rule. Opening for
// writing a file with no write permission for anybody fails with ERROR_ACCESS_DENIED, like
// the read-only attribute. Programs that take no locks are not kept out (Linux has no
// mandatory sharing); docs/platform.md says so.
class SCRIVLA_PLATFORM_API File {
 public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // CreateFileA. On failure the returned file is not open and `status` (when given) holds the
  // reason (2, 3, 5, 32, ...). A stored path's backslashes are read as separators.
  static File Open(std::string_view path, FileAccess access, FileShare share,
                   FileDisposition disposition, Status* status = nullptr);

  bool IsOpen() const { return fd_ >= 0; }
  // ReadFile: up to `size` bytes; `read` gets the count (0 at end of file). False on error.
  bool Read(void* buffer, std::size_t size, std::size_t& read);
  // WriteFile: all bytes or false (the status says why: 112 when the disk is full).
  bool Write(const void* data, std::size_t size, Status* status = nullptr);
  bool Write(std::string_view bytes, Status* status = nullptr) {
    return Write(bytes.data(), bytes.size(), status);
  }
  // SetFilePointer: a move before the start of the file fails with ERROR_NEGATIVE_SEEK and
  // leaves the pointer where it was.
  Status Seek(std::int64_t distance, SeekOrigin origin, std::int64_t* new_position = nullptr);
  // SetEndOfFile at `length`: cuts the file there, or extends it with zero bytes.
  Status SetLength(std::int64_t length);
  // Makes the written bytes durable (fsync).
  bool Flush();
  void Close();

 private:
  explicit File(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// DeleteFileA: fails with ERROR_ACCESS_DENIED for a folder or a file with no write
// permission for anybody, and with ERROR_SHARING_VIOLATION while a File holds it open.
SCRIVLA_PLATFORM_API bool DeleteFile(std::string_view path, Status* status = nullptr);

// Reads a whole regular file; false (with the status) when it cannot be opened or read, and
// ERROR_ACCESS_DENIED for anything but a regular file (a folder, a device, a FIFO).
SCRIVLA_PLATFORM_API bool ReadWholeFile(std::string_view path, std::string& contents,
                                        Status* status = nullptr);

// What an atomic replace does with a symbolic link at the path it writes.
enum class AtomicLinks {
  // The name is replaced: the link goes, and the file it named is never touched. For every
  // file whose folder others may write (pages, their checked copies, exported hives).
  ReplaceTheName,
  // A link that belongs to this user is followed, link by link, and the file at its end is
  // replaced (the links stay); a link of anybody else is replaced as a name. For the per-user
  // files (user.reg, user.ini, custom dictionaries), which users link on purpose.
  FollowOwnLinks,
};

// ReadWholeFile for a file that is read again and again (a settings store at every call): when
// it holds exactly `known`, `same` is set and `contents` left alone; the bytes are compared as
// they are read, so an unchanged file of megabytes costs one pass and no copy.
SCRIVLA_PLATFORM_API bool ReadWholeFileIfChanged(std::string_view path, std::string_view known,
                                                 std::string& contents, bool& same,
                                                 Status* status = nullptr);

// Replaces a file atomically: writes a temporary file "." + name + ".XXXXXX" in the same
// folder, fsyncs it, renames it over `path`, and fsyncs the folder. A crash at any point leaves
// either the old file whole or the new one. The new file keeps the old one's permission bits
// (`new_file_mode`, 0600 unless the caller says otherwise, for a new file or one that replaces a
// link; only its permission bits count, never set-id bits). Temporary files of this name that saves
// which died left behind (older than a few seconds, no writer's lock on them) are removed
// first. Anything but a regular file or a link at `path` is refused with ERROR_ACCESS_DENIED.
SCRIVLA_PLATFORM_API bool WriteFileAtomically(std::string_view path, std::string_view contents,
                                              Status* status = nullptr,
                                              AtomicLinks links = AtomicLinks::ReplaceTheName,
                                              unsigned new_file_mode = 0600);

// Replaces `path` atomically (the name, as ReplaceTheName) only when it still holds exactly
// `expected`, under an exclusive flock on the file itself from the re-read to the rename: of
// two processes replacing one file, the second sees the first one's file and writes nothing.
// False with `changed` set when the file held something else; false with the status when it
// could not be read or written.
SCRIVLA_PLATFORM_API bool ReplaceFileIfUnchanged(std::string_view path, std::string_view expected,
                                                 std::string_view contents, bool& changed,
                                                 Status* status = nullptr);

// Why `path` could not be opened as a file, in words for the user: what it is when it is no
// regular file (a folder, a named pipe, a device, a socket, a loop of symbolic links),
// otherwise the system's text for `status`.
SCRIVLA_PLATFORM_API std::string FileFailureText(std::string_view path, Status status);

// An exclusive advisory lock on `path` + ".lock", held for the object's lifetime: the
// read-modify-write cycles of the registry hives and profile files run under it, so two
// processes never lose each other's changes. Waits for another holder (flock, exclusive).
// A thread that already holds the lock of the same path takes it again without waiting; the
// lock goes when the last of its holders ends. Destroy it on the thread that made it.
class SCRIVLA_PLATFORM_API FileLock {
 public:
  explicit FileLock(std::string_view path);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();
  // False when the lock file could not be made (a read-only folder): the caller goes on
  // unlocked for reads and fails its write with the status.
  bool Held() const { return fd_ >= 0; }
  Status status() const { return status_; }

 private:
  std::string key_;
  int fd_ = -1;
  Status status_ = ERROR_SUCCESS;
};

// Ends the process (exit status 0, at once, without running destructors) as soon as the other
// end of its standard input hangs up, whatever the process is doing then: for a program that
// serves the peer on its standard input and has no reason to live without it. Watches from a
// thread of its own; a standard input that cannot hang up (a file, /dev/null) never ends it.
SCRIVLA_PLATFORM_API void EndProcessWhenInputCloses();

}  // namespace scrivla::platform
