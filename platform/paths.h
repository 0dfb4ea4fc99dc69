#pragma once

#include <string>
#include <string_view>

#include "platform/export.h"

namespace scrivla::platform {

// Path rules of the original platform mapped to POSIX, all in one place:
// - "/" separates folders; a backslash in a path read from storage is read as "/" too.
// - A path is fully qualified when it is an absolute POSIX path ("/..."), or in the stored
//   Windows forms a drive letter and colon ("C:...") or two leading backslashes ("\\server").
// - Joining uses "/".

// PathAppend: a `more` that is fully qualified comes out unchanged. Any other `more` loses its
// leading separators ("\" or "/") and is joined to `path` with one "/"; "." and ".." components
// of the result are resolved (".." never climbs above the root). Returns false, leaving `path`
// unchanged, when the result would exceed the platform's path limit (4096 bytes).
SCRIVLA_PLATFORM_API bool PathAppend(std::string& path, std::string_view more);
// The joined path, or `path` unchanged when PathAppend refused.
SCRIVLA_PLATFORM_API std::string PathJoin(std::string_view path, std::string_view more);

// PathRemoveFileSpec: drops the last component and its separator ("/a/b.txt" -> "/a",
// "/a" -> "/", "b.txt" -> ""). Returns true when something was removed.
SCRIVLA_PLATFORM_API bool PathRemoveFileSpec(std::string& path);
// PathRemoveExtension: drops the last "." and what follows it in the last component.
SCRIVLA_PLATFORM_API void PathRemoveExtension(std::string& path);
// The last component ("/a/b.txt" -> "b.txt"), reading "\" as a separator too.
SCRIVLA_PLATFORM_API std::string PathFileName(std::string_view path);

SCRIVLA_PLATFORM_API bool PathIsFullyQualified(std::string_view path);
// A stored path as the file system wants it: backslashes become "/".
SCRIVLA_PLATFORM_API std::string NativePath(std::string_view path);

// PathFileExists: true for an existing file or folder.
SCRIVLA_PLATFORM_API bool PathFileExists(std::string_view path);
SCRIVLA_PLATFORM_API bool PathIsDirectory(std::string_view path);
// The read-only attribute: the file exists and this process may not write it (access(W_OK)),
// or it has no write permission for anybody (which the superuser's access check would pass).
SCRIVLA_PLATFORM_API bool PathIsReadOnly(std::string_view path);
// CreateDirectory: one level, mode 0700 for the per-user folder's privacy; false when it could
// not be made (an existing folder also gives false, as on the original platform).
SCRIVLA_PLATFORM_API bool CreateDirectory(std::string_view path);
// Makes every missing folder on the way; true when the folder exists afterwards.
SCRIVLA_PLATFORM_API bool CreateDirectories(std::string_view path);

// The folder of the binary (executable or shared object) that contains `address`: the
// install folder is InstallFolderOf(some function of the component).
// SCRIVLA_INSTALL_DIR, when set, overrides it for every caller (tests, a relocated install).
SCRIVLA_PLATFORM_API std::string InstallFolderOf(const void* address);
// The folder of this platform library: the install folder of the build tree (its bin folder)
// and of an installation (lib/scrivla), also for a command that lives elsewhere (bin/).
SCRIVLA_PLATFORM_API std::string InstallFolder();

// The user's application-data folder, the stand-in for the roaming folder:
// SCRIVLA_USER_DATA_DIR when set, else $XDG_CONFIG_HOME, else $HOME/.config; empty when none
// of them gives an absolute path (callers then fall back to the install folder). The product
// appends "Scrivla" itself.
SCRIVLA_PLATFORM_API std::string UserApplicationDataFolder();

}  // namespace scrivla::platform
