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

// Replaces a file atomically: writes a temporary file in the same folder, fsyncs it, renames it
// over `path`, and fsyncs the folder. A crash at any point leaves either the old file whole or
// the new one. The new file keeps the old one's permission bits (0600 for a new file).
SCRIVLA_PLATFORM_API bool WriteFileAtomically(std::string_view path, std::string_view contents,
                                              Status* status = nullptr);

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

}  // namespace scrivla::platform
