/*
 * Turns failures into readable text in two steps: an errno value becomes a status code, and a
 * status code becomes an English sentence. File operations run the first step right after a failed
 * system call, and the text is looked up only when somebody asks for it. Both steps are plain
 * switches without shared state. The first one loses detail, since several errno values can end in
 * one status, so the text can't always tell which call result caused it.
 */
#include "platform/error.h"

#include <cerrno>

namespace scrivla::platform {

// The texts a person on Linux knows: the C library's strerror() texts wherever a status has
// an errno of its own (StatusFromErrno), plain words for the registry's own statuses.
std::string FormatSystemMessage(Status code) {
  switch (code) {
    case ERROR_SUCCESS: return "Success";
    // Same text as the next status: a missing file and a missing folder differ only in the code,
    // which OpenStatus picks by looking for the parent folder.
    case ERROR_FILE_NOT_FOUND: return "No such file or directory";
    case ERROR_PATH_NOT_FOUND: return "No such file or directory";
    case ERROR_ACCESS_DENIED: return "Permission denied";
    case ERROR_INVALID_HANDLE: return "Bad file descriptor";
    case ERROR_NOT_ENOUGH_MEMORY: return "Cannot allocate memory";
    case ERROR_INVALID_DATA: return "Invalid data";
    case ERROR_WRITE_PROTECT: return "Read-only file system";
    case ERROR_SHARING_VIOLATION: return "Device or resource busy";
    case ERROR_LOCK_VIOLATION: return "The file is locked by another process";
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return "No space left on device";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return "File exists";
    case ERROR_INVALID_PARAMETER: return "Invalid argument";
    case ERROR_INSUFFICIENT_BUFFER: return "The buffer is too small for the data";
    case ERROR_INVALID_NAME: return "Invalid file or folder name";
    case ERROR_MOD_NOT_FOUND: return "Cannot open the shared library";
    case ERROR_PROC_NOT_FOUND: return "Undefined symbol in the shared library";
    case ERROR_NEGATIVE_SEEK: return "Invalid seek before the start of the file";
    case ERROR_DIR_NOT_EMPTY: return "Directory not empty";
    case ERROR_FILENAME_EXCED_RANGE: return "File name too long";
    case ERROR_MORE_DATA: return "More data is available";
    case ERROR_NO_MORE_ITEMS: return "No more data is available";
    case ERROR_CANTOPEN: return "The registry key could not be opened";
    case ERROR_CANTREAD: return "The registry key could not be read";
    case ERROR_CANTWRITE: return "The registry key could not be written";
    case ERROR_REGISTRY_CORRUPT: return "The registry hive file is corrupt";
    case ERROR_KEY_DELETED: return "The registry key has been deleted";
    case ERROR_CANT_RESOLVE_FILENAME: return "Too many levels of symbolic links";
    // Keeps the number so an unlisted code can still be traced: 5000 gives "Unknown error
    // (5000).".
    default: return "Unknown error (" + std::to_string(code) + ").";
  }
}

Status StatusFromErrno(int error_number) {
  switch (error_number) {
    // Callers come here after a failure, so an errno of 0 must still yield a failing status.
    case 0: return ERROR_INVALID_DATA;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    // A folder opened for writing thus reads "Permission denied"; FileFailureText inspects the
    // path first to say it is a folder.
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    // EWOULDBLOCK equals EAGAIN on Linux, so a separate case for it would not compile.
    case EAGAIN:
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case ENOSPC:
    // An exhausted quota is reported as a full disk: EDQUOT gives 112, then "No space left on
    // device".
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
