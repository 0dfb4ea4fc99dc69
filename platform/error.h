#pragma once

#include <string>

#include "platform/export.h"

namespace scrivla::platform {

// Status codes of the stand-ins: the original platform's error numbers, so that callers
// compare with the same values (ERROR_NO_MORE_ITEMS ends an enumeration normally).
using Status = long;

inline constexpr Status ERROR_SUCCESS = 0;
inline constexpr Status ERROR_FILE_NOT_FOUND = 2;
inline constexpr Status ERROR_PATH_NOT_FOUND = 3;
inline constexpr Status ERROR_ACCESS_DENIED = 5;
inline constexpr Status ERROR_INVALID_HANDLE = 6;
inline constexpr Status ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr Status ERROR_INVALID_DATA = 13;
inline constexpr Status ERROR_WRITE_PROTECT = 19;
inline constexpr Status ERROR_SHARING_VIOLATION = 32;
inline constexpr Status ERROR_LOCK_VIOLATION = 33;
inline constexpr Status ERROR_HANDLE_DISK_FULL = 39;
inline constexpr Status ERROR_FILE_EXISTS = 80;
inline constexpr Status ERROR_INVALID_PARAMETER = 87;
inline constexpr Status ERROR_DISK_FULL = 112;
inline constexpr Status ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr Status ERROR_INVALID_NAME = 123;
inline constexpr Status ERROR_MOD_NOT_FOUND = 126;
inline constexpr Status ERROR_PROC_NOT_FOUND = 127;
inline constexpr Status ERROR_NEGATIVE_SEEK = 131;
inline constexpr Status ERROR_DIR_NOT_EMPTY = 145;
inline constexpr Status ERROR_ALREADY_EXISTS = 183;
inline constexpr Status ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr Status ERROR_MORE_DATA = 234;
inline constexpr Status ERROR_NO_MORE_ITEMS = 259;
inline constexpr Status ERROR_CANTOPEN = 1011;
inline constexpr Status ERROR_CANTREAD = 1012;
inline constexpr Status ERROR_CANTWRITE = 1013;
inline constexpr Status ERROR_REGISTRY_CORRUPT = 1015;
inline constexpr Status ERROR_KEY_DELETED = 1018;
inline constexpr Status ERROR_CANT_RESOLVE_FILENAME = 1921;

// The system's readable text for a status code (the FormatMessage "from system" text), in
// English, ending without a line break. Unknown codes give a generic text that names the number.
SCRIVLA_PLATFORM_API std::string FormatSystemMessage(Status code);

// Maps an errno value to the nearest status code above (ENOENT -> 2, EACCES/EPERM/EROFS -> 5,
// ENOSPC -> 112, ...); unmapped values give ERROR_INVALID_DATA... never ERROR_SUCCESS.
SCRIVLA_PLATFORM_API Status StatusFromErrno(int error_number);

}  // namespace scrivla::platform
