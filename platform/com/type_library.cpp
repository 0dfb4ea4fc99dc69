/*
 * Writes, removes and looks up the classes-root entries that tie a type library's identifier,
 * version and locale to a file path. The three public functions build the version key through the
 * same helper, so removal and lookup find what registration wrote. Registration gathers its
 * entries before it writes the first one; removal takes the interface keys first and the library's
 * own keys last. No state is kept between calls, and std::bad_alloc is turned into E_OUTOFMEMORY
 * in each public function.
 */
#include "platform/com/type_library.h"

#include <cstdio>
#include <new>

#include "platform/com/classes_root.h"
#include "platform/registry.h"

namespace scrivla::com {
namespace {

using platform::RegKey;
using platform::RootKey;
using platform::Status;

// Lower-case digits without prefix or padding: 10 gives "a" and 1033 gives "409".
std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

std::string VersionKey(REFGUID libid, WORD major, WORD minor) {
  return "TypeLib\\" + GuidToString(libid) + "\\" + Hex(major) + "." + Hex(minor);
}

// The platform word of the library file's key: the pointer size of this build.
constexpr const char* kPlatformKey = sizeof(void*) == 8 ? "win64" : "win32";

// Both kinds of slash count as separators. "/opt/app/x.tlb" gives "/opt/app", "/x.tlb" keeps its
// slash and gives "/", and a bare "x.tlb" gives an empty string.
std::string FolderOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string_view::npos) return {};
  return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

bool KeyExists(const std::string& path) {
  RegKey key;
  return platform::RegOpenKey(RegKey::Root(RootKey::ClassesRoot), path, platform::KEY_READ, key) ==
         platform::ERROR_SUCCESS;
}

bool HasSubkeys(const std::string& path) {
  RegKey key;
  if (platform::RegOpenKey(RegKey::Root(RootKey::ClassesRoot), path, platform::KEY_READ, key) !=
      platform::ERROR_SUCCESS) {
    return false;
  }
  char name[256];
  std::uint32_t length = sizeof name;
  const Status status = platform::RegEnumKey(key, 0, name, &length);
  // ERROR_MORE_DATA also means yes: a first subkey exists, but its name does not fit the buffer.
  return status == platform::ERROR_SUCCESS || status == platform::ERROR_MORE_DATA;
}

// A key that is already gone counts as deleted, so callers need not check for it first.
Status DeleteTree(const std::string& path) {
  const Status status = platform::RegDeleteTree(RegKey::Root(RootKey::ClassesRoot), path);
  return status == platform::ERROR_FILE_NOT_FOUND ? platform::ERROR_SUCCESS : status;
}

}  // namespace

HRESULT RegisterTypeLib(const TypeLibraryDescription& library, std::string_view path) {
  try {
    const std::string version =
        VersionKey(library.libid, library.major_version, library.minor_version);
    const std::string version_text = Hex(library.major_version) + "." + Hex(library.minor_version);
    const std::string libid = GuidToString(library.libid);
    struct Entry {
      std::string key;
      std::string name;
      std::string value;
    };
    std::vector<Entry> entries = {
        {version, "", library.help.empty() ? library.name : library.help},
        {version + "\\FLAGS", "", "0"},
        {version + "\\HELPDIR", "", FolderOf(path)},
        {version + "\\" + Hex(library.lcid) + "\\" + kPlatformKey, "", std::string(path)},
    };
    for (const InterfaceDescription& itf : library.interfaces) {
      if (!itf.dual) continue;
      const std::string key = "Interface\\" + GuidToString(itf.iid);
      entries.push_back({key, "", itf.name});
      entries.push_back({key + "\\ProxyStubClsid", "", GuidToString(CLSID_PSOAInterface)});
      entries.push_back({key + "\\ProxyStubClsid32", "", GuidToString(CLSID_PSOAInterface)});
      entries.push_back({key + "\\TypeLib", "", libid});
      entries.push_back({key + "\\TypeLib", "Version", version_text});
    }
    for (const Entry& entry : entries) {
      // The first failed write ends the loop; entries written before it stay in place.
      if (classes_root::WriteString(entry.key, entry.name, entry.value) !=
          platform::ERROR_SUCCESS) {
        return TYPE_E_REGISTRYACCESS;
      }
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT UnRegisterTypeLib(const TypeLibraryDescription& library) {
  try {
    const std::string libid = GuidToString(library.libid);
    // Interface keys go only when they still name this library: another library may have
    // registered the interface since.
    for (const InterfaceDescription& itf : library.interfaces) {
      const std::string key = "Interface\\" + GuidToString(itf.iid);
      std::string named;
      // An interface without a readable TypeLib entry is passed over, which covers the non-dual
      // ones that registration skips.
      if (classes_root::ReadString(key + "\\TypeLib", "", &named) != platform::ERROR_SUCCESS)
        continue;
      const std::optional<GUID> named_libid = GuidFromString(named);
      // Text that does not parse as a GUID leaves the interface key alone, just like another
      // library's identifier.
      if (!named_libid || *named_libid != library.libid) continue;
      if (DeleteTree(key) != platform::ERROR_SUCCESS) return TYPE_E_REGISTRYACCESS;
    }
    const std::string version =
        VersionKey(library.libid, library.major_version, library.minor_version);
    // DeleteTree reports a missing key as success, so without this check an unregistered version
    // would end in S_OK.
    if (!KeyExists(version)) return TYPE_E_LIBNOTREGISTERED;
    if (DeleteTree(version) != platform::ERROR_SUCCESS) return TYPE_E_REGISTRYACCESS;
    const std::string library_key = "TypeLib\\" + libid;
    // This must follow the deletion of the version key, which is itself a subkey. With versions
    // 1.0 and 2.0 registered, removing 1.0 leaves 2.0 behind and the library key stays.
    if (!HasSubkeys(library_key) && DeleteTree(library_key) != platform::ERROR_SUCCESS) {
      return TYPE_E_REGISTRYACCESS;
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT QueryPathOfRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, std::string* path) {
  if (path == nullptr) return E_POINTER;
  try {
    const std::string key =
        VersionKey(libid, major, minor) + "\\" + Hex(lcid) + "\\" + kPlatformKey;
    if (classes_root::ReadString(key, "", path) != platform::ERROR_SUCCESS) {
      // A failed lookup leaves the caller an empty path, not an earlier or partial one.
      path->clear();
      return TYPE_E_LIBNOTREGISTERED;
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace scrivla::com
