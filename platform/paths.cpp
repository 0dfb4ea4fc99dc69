/*
 * Handles paths written with either slash or backslash, including drive and UNC forms, on a file
 * system that knows only the slash. The editing functions work on text alone, while the queries
 * and directory functions convert with NativePath just before each system call. PathAppend is the
 * central joining step: it resolves dots through Normalize and enforces the length limit. The
 * folder functions at the end try an environment variable first and then fall back, returning an
 * empty string when no source gives a path.
 */
#include "platform/paths.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace scrivla::platform {
namespace {

// Results must be shorter than this; PathAppend refuses one of exactly this length.
constexpr std::size_t kPathLimit = 4096;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsDriveForm(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Splits `path` into its root ("/", "C:/", "//" for the UNC form, or "" for a relative path)
// and resolves the rest: empty and "." components go, ".." drops the component before it and
// never climbs above the root. The result uses "/" throughout.
std::string Normalize(std::string_view path) {
  // For "C:\a\.\b\..\c" the root is "C:/", the parts become a, then a and b, then a again, then a
  // and c, and the result is "C:/a/c".
  std::string root;
  std::size_t i = 0;
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    root = "//";
    i = 2;
  } else if (IsDriveForm(path)) {
    root = std::string(path.substr(0, 2)) + "/";
    i = 2;
  } else if (!path.empty() && IsSeparator(path[0])) {
    root = "/";
    i = 1;
  }
  // The parts are views into the argument, which must stay alive until the result is built.
  std::vector<std::string_view> parts;
  while (i < path.size()) {
    std::size_t end = i;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string_view part = path.substr(i, end - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    // Steps over the separator; after the last part this goes past the end, which stops the loop.
    i = end + 1;
  }
  std::string result = root;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) result.push_back('/');
    result.append(parts[k]);
  }
  return result;
}

bool Stat(std::string_view path, struct stat& info) {
  if (path.empty()) return false;
  // stat follows symbolic links, so a link is judged by its target and a dangling one counts as
  // missing.
  return ::stat(NativePath(path).c_str(), &info) == 0;
}

// The absolute value of an environment variable, or empty.
std::string AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  // A relative value is ignored, as it would make the folder depend on the current directory.
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

}  // namespace

bool PathIsFullyQualified(std::string_view path) {
  if (path.empty()) return false;
  if (path[0] == '/') return true;
  if (IsDriveForm(path)) return true;
  return path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
}

std::string NativePath(std::string_view path) {
  std::string native(path);
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

bool PathAppend(std::string& path, std::string_view more) {
  // A fully qualified second path replaces the first and is stored as given, without normalizing.
  // A single leading backslash does not qualify, so it is stripped below and "\x" is joined under
  // the path.
  if (PathIsFullyQualified(more)) {
    if (more.size() >= kPathLimit) return false;
    path.assign(more);
    return true;
  }
  while (!more.empty() && IsSeparator(more.front())) more.remove_prefix(1);
  std::string joined = path;
  if (!joined.empty() && !more.empty() && !IsSeparator(joined.back())) joined.push_back('/');
  joined.append(more);
  // Working on a copy leaves the caller's path unchanged on failure. For "/a/b" and "..\c" the
  // joined text is "/a/b/..\c" and the result "/a/c".
  std::string result = Normalize(joined);
  if (result.size() >= kPathLimit) return false;
  path = std::move(result);
  return true;
}

std::string PathJoin(std::string_view path, std::string_view more) {
  std::string result(path);
  // The result is not checked: when the joined path would be too long, the first path comes back
  // unchanged.
  PathAppend(result, more);
  return result;
}

bool PathRemoveFileSpec(std::string& path) {
  std::size_t last = path.find_last_of("/\\");
  if (last == std::string::npos) {
    // A bare file name is removed entirely, leaving an empty path, but "C:" alone is kept and
    // reported as unchanged.
    bool removed = !path.empty() && !(IsDriveForm(path) && path.size() == 2);
    if (removed) path.clear();
    return removed;
  }
  // Keep the root: "/", "C:/" or "C:\".
  std::size_t keep = last;
  // The separator itself is kept only where it belongs to the root: "/x" becomes "/" and "C:\x"
  // becomes "C:\", while "/a/x" becomes "/a".
  if (last == 0) {
    keep = 1;
  } else if (last == 2 && IsDriveForm(path)) {
    keep = 3;
  }
  // A bare root has nothing left to remove.
  bool removed = keep < path.size();
  path.resize(keep);
  return removed;
}

void PathRemoveExtension(std::string& path) {
  std::size_t last_separator = path.find_last_of("/\\");
  std::size_t start = last_separator == std::string::npos ? 0 : last_separator + 1;
  std::size_t dot = path.rfind('.');
  // The dot must lie in the last component, so "/a.b/c" is left alone. A leading dot counts too:
  // "/x/.profile" becomes "/x/".
  if (dot != std::string::npos && dot >= start) path.resize(dot);
}

std::string PathFileName(std::string_view path) {
  // A path ending in a separator gives an empty name.
  std::size_t last = path.find_last_of("/\\");
  return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

bool PathFileExists(std::string_view path) {
  struct stat info;
  return Stat(path, info);
}

bool PathIsDirectory(std::string_view path) {
  struct stat info;
  return Stat(path, info) && S_ISDIR(info.st_mode);
}

bool PathIsReadOnly(std::string_view path) {
  struct stat info;
  // A path that cannot be examined is reported as not read-only, so false does not prove that it
  // exists.
  if (!Stat(path, info)) return false;
  // The permission check alone would call nothing read-only for the superuser; a file with
  // no write permission for anybody is read-only as the original attribute was.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return ::access(NativePath(path).c_str(), W_OK) != 0;
}

bool CreateDirectory(std::string_view path) {
  if (path.empty()) return false;
  // Only the owner gets access. A directory that already exists gives false here, unlike in
  // CreateDirectories.
  return ::mkdir(NativePath(path).c_str(), 0700) == 0;
}

bool CreateDirectories(std::string_view path) {
  if (path.empty()) return false;
  std::string native = NativePath(path);
  // Each i that ends a component makes one prefix: "/a//b" creates "/a" at i = 2 and "/a//b" at i
  // = 5. The second test skips the root and repeated slashes, and starting at 1 keeps native[i -
  // 1] in range.
  for (std::size_t i = 1; i <= native.size(); ++i) {
    if (i != native.size() && native[i] != '/') continue;
    if (native[i - 1] == '/') continue;
    std::string prefix = native.substr(0, i);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also reported when a plain file has the name, so the final check decides whether a
  // directory is really there.
  return PathIsDirectory(native);
}

std::string InstallFolderOf(const void* address) {
  // The override is returned as given, neither resolved nor checked for existence.
  if (const char* overridden = std::getenv("SCRIVLA_INSTALL_DIR");
      overridden != nullptr && overridden[0] != '\0') {
    return overridden;
  }
  Dl_info info{};
  std::string file;
  if (address != nullptr && ::dladdr(address, &info) != 0 && info.dli_fname != nullptr &&
      info.dli_fname[0] != '\0') {
    file = info.dli_fname;
  }
  // The executable itself may be known only by the name it was started with.
  if (file.empty() || file.find('/') == std::string::npos) {
    char buffer[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) return {};
    // Without a slash the name cannot be tied to a folder, so the running executable's path is
    // used instead.
    file.assign(buffer, static_cast<std::size_t>(length));
  } else if (file[0] != '/') {
    if (char* resolved = ::realpath(file.c_str(), nullptr)) {
      file = resolved;
      std::free(resolved);
    }
  }
  // Up to here file names the binary itself; dropping the last component leaves its folder.
  PathRemoveFileSpec(file);
  return file;
}

namespace {
// An address that is always inside this library (a function with internal linkage).
void InstallFolderAnchor() {}
}  // namespace

std::string InstallFolder() {
  // dladdr maps the function to the binary that contains it, so the folder is this library's own
  // even when the executable lives elsewhere.
  return InstallFolderOf(reinterpret_cast<const void*>(&InstallFolderAnchor));
}

std::string UserApplicationDataFolder() {
  // The program's own variable wins over XDG_CONFIG_HOME, and ".config" under HOME comes last. The
  // folder is only named here, not created.
  if (std::string folder = AbsoluteVariable("SCRIVLA_USER_DATA_DIR"); !folder.empty()) {
    return folder;
  }
  if (std::string folder = AbsoluteVariable("XDG_CONFIG_HOME"); !folder.empty()) return folder;
  if (std::string home = AbsoluteVariable("HOME"); !home.empty()) {
    return PathJoin(home, ".config");
  }
  return {};
}

}  // namespace scrivla::platform
