#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/export.h"

namespace scrivla::platform {

// The registry stand-in. Each root is a hive: a text file in the ".reg" format ("Windows
// Registry Editor Version 5.00"), human-readable, with value order kept as the enumeration
// order; its texts are bytes of the ANSI code page (docs/registry.md has the format). Files:
//   SCRIVLA_HKLM, SCRIVLA_HKCU, SCRIVLA_HKCR   the file of one root, when set;
//   SCRIVLA_REGISTRY_DIR                       else machine.reg, user.reg, classes.reg in it;
//   otherwise machine.reg and classes.reg in MachineHiveFolder() of the platform library's
//   folder, and
//   user.reg in "Scrivla/registry" of UserApplicationDataFolder() (paths.h), which falls back
//   to the library's "registry" folder when there is no home.
// Every change is a locked read-modify-write of the hive that ends in an atomic replace, so
// two processes never lose each other's changes and a crash leaves the old file whole; a change
// rewrites the file in its canonical form (comments in it are not kept). Every read sees the
// file as it is now. A hive that cannot be parsed is reported once (a message box naming its
// path and first bad line), read in every line that parses, and never written: writes fail
// with ERROR_REGISTRY_CORRUPT.
// Names of keys and values are compared case-insensitively (by the code page's rules), and
// keep the case they were created with. A name may not hold NUL, CR or LF, and a key path may
// not have an empty component (a leading or doubled separator): ERROR_INVALID_PARAMETER.
// An open key is known by its path: once that key is deleted (by this process or another),
// every use of the handle gives ERROR_KEY_DELETED, until a key of that path exists again.

enum class RootKey { ClassesRoot, CurrentUser, LocalMachine };

// Access rights (REGSAM).
inline constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr std::uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr std::uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr std::uint32_t KEY_READ = 0x20019;
inline constexpr std::uint32_t KEY_WRITE = 0x20006;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;

// Value types.
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;

// The local-machine hive is read-only at run time: a key of it opened or created with a write
// right fails with ERROR_ACCESS_DENIED, and so does every change through any of its keys.
// Registration and install tools lift that for the process.
SCRIVLA_PLATFORM_API void AllowMachineWrites(bool allow);

// The file that holds a root.
SCRIVLA_PLATFORM_API std::string HivePath(RootKey root);

// The folder of an installation's machine-wide hives: "registry" in its install folder; for
// the Debian package (an install folder <root>/usr/lib/scrivla without one),
// <root>/var/lib/scrivla/registry, the state folder its maintainer scripts fill.
SCRIVLA_PLATFORM_API std::string MachineHiveFolder(std::string_view install_folder);

// An open key (HKEY). Move-only; closing (RegCloseKey) happens in the destructor.
class SCRIVLA_PLATFORM_API RegKey {
 public:
  RegKey() = default;
  // A root as a key that is always open, with all rights (subject to AllowMachineWrites).
  static RegKey Root(RootKey root);
  RegKey(RegKey&& other) noexcept;
  RegKey& operator=(RegKey&& other) noexcept;
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  ~RegKey();

  bool IsOpen() const { return open_; }
  void Close();
  RootKey root() const { return root_; }
  // The key's path below its root, "" for the root itself, components joined by "\".
  const std::string& path() const { return path_; }
  std::uint32_t access() const { return access_; }

 private:
  friend struct RegKeyAccess;
  bool open_ = false;
  RootKey root_ = RootKey::CurrentUser;
  std::string path_;
  std::uint32_t access_ = 0;
};

// RegOpenKeyEx: ERROR_FILE_NOT_FOUND when the key does not exist.
SCRIVLA_PLATFORM_API Status RegOpenKey(const RegKey& parent, std::string_view subkey,
                                       std::uint32_t access, RegKey& result);
// RegCreateKeyEx (no class, non-volatile): creates every missing key on the path, which needs
// KEY_CREATE_SUB_KEY on `parent`; `created` tells whether the last key was made.
SCRIVLA_PLATFORM_API Status RegCreateKey(const RegKey& parent, std::string_view subkey,
                                         std::uint32_t access, RegKey& result,
                                         bool* created = nullptr);
// RegQueryValueEx: an empty name is the key's default value. With `data` null only `type` and
// `size` are filled in; with a buffer smaller than the value, ERROR_MORE_DATA and `size` holds
// the size needed. String data includes its terminating NUL as stored. Needs KEY_QUERY_VALUE.
SCRIVLA_PLATFORM_API Status RegQueryValue(const RegKey& key, std::string_view name,
                                          std::uint32_t* type, void* data, std::uint32_t* size);
// RegSetValueEx: stores the bytes as given (a REG_SZ caller passes the NUL). Needs KEY_SET_VALUE.
SCRIVLA_PLATFORM_API Status RegSetValue(const RegKey& key, std::string_view name,
                                        std::uint32_t type, const void* data, std::uint32_t size);
// RegDeleteValue: ERROR_FILE_NOT_FOUND when there is no such value. Needs KEY_SET_VALUE.
SCRIVLA_PLATFORM_API Status RegDeleteValue(const RegKey& key, std::string_view name);
// RegEnumValueA: the value at `index` in the key's own order. `name_length` holds the buffer's
// size in characters (with room for the NUL) on entry and the name's length without the NUL on
// return; a name that does not fit gives ERROR_MORE_DATA and leaves `name_length` as it was.
// `data` may be null as in RegQueryValue (a name that fits with data that does not: the name is
// copied, ERROR_MORE_DATA, and `size` holds the size needed). ERROR_NO_MORE_ITEMS past the last
// value. Needs KEY_QUERY_VALUE.
SCRIVLA_PLATFORM_API Status RegEnumValue(const RegKey& key, std::uint32_t index, char* name,
                                         std::uint32_t* name_length, std::uint32_t* type,
                                         void* data, std::uint32_t* size);
// RegEnumKeyEx: the subkey at `index`, in creation order; name buffer as in RegEnumValue.
// Needs KEY_ENUMERATE_SUB_KEYS.
SCRIVLA_PLATFORM_API Status RegEnumKey(const RegKey& key, std::uint32_t index, char* name,
                                       std::uint32_t* name_length);
// RegDeleteKey: deletes a subkey that has no subkeys of its own (ERROR_ACCESS_DENIED
// otherwise, as on the original platform); ERROR_FILE_NOT_FOUND when it does not exist. As
// there, the rights of `parent` do not matter (only the machine hive's guard does).
SCRIVLA_PLATFORM_API Status RegDeleteKey(const RegKey& parent, std::string_view subkey);

// Convenience for tools and tests, on top of the calls above.
// Deletes a key with all its subkeys, in one atomic change; an empty `subkey` deletes every
// value and subkey of `parent` but keeps the key itself. ERROR_FILE_NOT_FOUND when missing.
SCRIVLA_PLATFORM_API Status RegDeleteTree(const RegKey& parent, std::string_view subkey);
// Exports the whole hive of a root, or the tree below one key, in the ".reg" format.
SCRIVLA_PLATFORM_API Status ExportHive(RootKey root, std::string_view key_path, std::string& text);
// Merges ".reg" text into a root: keys and values are created or replaced, "[-key]" deletes a
// key tree and "name"=- deletes a value, all in one atomic change. Keys must belong to `root`.
// Parse errors change nothing: ERROR_INVALID_DATA, and `error_message` names the first bad
// line ("line 7: ..."). Into the local-machine hive only when AllowMachineWrites is on.
SCRIVLA_PLATFORM_API Status ImportHive(RootKey root, std::string_view text,
                                       std::string* error_message = nullptr);

// One consistent reading of the hives, for a series of reads that belong together (a settings
// load). While the object lives, every read on this thread takes each hive as it was at its
// first read since the object was made: the file is looked at once however many values are
// asked for, and the series never mixes two versions of a hive. A change made through these
// calls on this thread is seen by the series at once (the change itself always works on the
// file as it is, under the hive's lock). Reads on other threads, and every read after the
// object is gone, look at the files again, so another process's change is seen by the next
// series. An object made while another lives on the thread joins that one's series.
class SCRIVLA_PLATFORM_API RegistrySnapshot {
 public:
  RegistrySnapshot();
  RegistrySnapshot(const RegistrySnapshot&) = delete;
  RegistrySnapshot& operator=(const RegistrySnapshot&) = delete;
  ~RegistrySnapshot();

  struct Hives;

 private:
  Hives* hives_;
  bool owner_;
};

}  // namespace scrivla::platform
