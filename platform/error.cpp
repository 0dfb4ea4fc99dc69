/*
 * Translates error codes in two independent steps: errno values from system calls become the
 * platform's Status codes, and Status codes become fixed English sentences. Both are plain
 * switches without shared state, and both have a default, so any input gives a result. The errno
 * mapping is many-to-one, so the original errno cannot be recovered from a Status.
 */
#include "platform/error.h"

#include <cerrno>

namespace scrivla::platform {

// The texts carry no trailing line break and do not depend on the locale. A new Status constant
// needs its own case here, or it is reported by number only.
std::string FormatSystemMessage(Status code) {
  switch (code) {
    case ERROR_SUCCESS: return "The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_INVALID_HANDLE: return "The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY:
      return "Not enough memory resources are available to process this command.";
    case ERROR_INVALID_DATA: return "The data is invalid.";
    case ERROR_WRITE_PROTECT: return "The media is write protected.";
    case ERROR_SHARING_VIOLATION:
      return "The process cannot access the file because it is being used by another process.";
    case ERROR_LOCK_VIOLATION:
      return "The process cannot access the file because another process has locked a portion of "
             "the file.";
    case ERROR_HANDLE_DISK_FULL: return "The disk is full.";
    case ERROR_FILE_EXISTS: return "The file exists.";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    case ERROR_DISK_FULL: return "There is not enough space on the disk.";
    case ERROR_INSUFFICIENT_BUFFER: return "The data area passed to a system call is too small.";
    case ERROR_INVALID_NAME:
      return "The filename, directory name, or volume label syntax is incorrect.";
    case ERROR_MOD_NOT_FOUND: return "The specified module could not be found.";
    case ERROR_PROC_NOT_FOUND: return "The specified procedure could not be found.";
    case ERROR_NEGATIVE_SEEK:
      return "An attempt was made to move the file pointer before the beginning of the file.";
    case ERROR_DIR_NOT_EMPTY: return "The directory is not empty.";
    case ERROR_ALREADY_EXISTS: return "Cannot create a file when that file already exists.";
    case ERROR_FILENAME_EXCED_RANGE: return "The filename or extension is too long.";
    case ERROR_MORE_DATA: return "More data is available.";
    case ERROR_NO_MORE_ITEMS: return "No more data is available.";
    case ERROR_CANTOPEN: return "The configuration registry key could not be opened.";
    case ERROR_CANTREAD: return "The configuration registry key could not be read.";
    case ERROR_CANTWRITE: return "The configuration registry key could not be written.";
    case ERROR_REGISTRY_CORRUPT:
      return "The structure of one of the files containing registry data is corrupt, or the "
             "system's memory image of the file is corrupt, or the file could not be recovered "
             "because the alternate copy or log was absent or corrupt.";
    case ERROR_KEY_DELETED:
      return "Illegal operation attempted on a registry key that has been marked for deletion.";
    case ERROR_CANT_RESOLVE_FILENAME:
      return "The name of the file cannot be resolved by the system.";
    // The decimal code stays in the text so that an unlisted error can still be identified.
    default: return "Unknown error (" + std::to_string(code) + ").";
  }
}

// Pass errno as saved right after the failing call, since later library calls may overwrite it.
Status StatusFromErrno(int error_number) {
  switch (error_number) {
    // An errno of 0 still gives an error: the function is for failures, and no input maps to
    // ERROR_SUCCESS.
    case 0: return ERROR_INVALID_DATA;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    // ENOTDIR means that a component used as a directory is not one, hence the path error and not
    // the missing-file error of ENOENT.
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    // Opening a directory for writing fails with EISDIR, which is reported as denied access like a
    // permission failure.
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    // EAGAIN is what a non-blocking lock attempt reports when another holder has the lock, so it
    // is grouped with EBUSY.
    case EAGAIN:
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case ENOSPC:
    // An exhausted quota looks the same to the caller as a full disk: in both cases no more space
    // can be allocated.
    case EDQUOT: return ERROR_DISK_FULL;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    default: return ERROR_INVALID_DATA;
  }
}

}  // namespace scrivla::platform
