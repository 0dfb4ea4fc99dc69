/*
 * Carries out registry calls on hives that are text files. An open handle holds no file and no
 * lock, just a root, a path below it and an access mask, so the path has to be found again on each
 * use. Reads go through Resolve, which checks the handle and looks the path up in a fresh
 * snapshot, and the answer is copied into the caller's buffers. Changes test the handle and the
 * machine guard first, then look the path up again inside CRegHiveStore::Modify, where the tree
 * can no longer shift under them. The one piece of state shared here is the process-wide flag that
 * lifts the machine guard.
 */
#include "platform/registry.h"

#include <algorithm>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/paths.h"
#include "platform/reg_hive_key.h"
#include "platform/reg_hive_store.h"
#include "platform/reg_text.h"

namespace scrivla::platform {

// Fills the private fields of a RegKey as its friend. Make checks nothing, so a caller must first
// have settled that the key exists and that the access may be granted.
struct RegKeyAccess {
  static RegKey Make(RootKey root, std::string path, std::uint32_t access) {
    RegKey key;
    key.open_ = true;
    key.root_ = root;
    key.path_ = std::move(path);
    key.access_ = access;
    return key;
  }
};

namespace {

// Rights that change a key: values, subkeys, the key itself or its security.
constexpr std::uint32_t kDeleteRight = 0x10000;
// Tested for any common bit, not for all of them: KEY_WRITE (0x20006) meets it through 0x0002 and
// 0x0004, while KEY_READ (0x20019) shares no bit with it.
constexpr std::uint32_t kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY |
                                       0x0020 /* create link */ | kDeleteRight |
                                       0x40000 /* write DAC */ | 0x80000 /* write owner */;

// Off until AllowMachineWrites turns it on; atomic because a thread may test it while another sets
// it.
std::atomic<bool> g_machine_writes{false};

// Asked when a key is opened or created with write rights and again at each change, so switching
// the flag off also stops handles that were opened while it was on.
bool MachineGuarded(RootKey root) {
  return root == RootKey::LocalMachine && !g_machine_writes.load();
}

// An unset variable and one set to nothing both come back empty, so HivePath passes over either in
// the same way.
std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// The separator goes in only between two non-empty parts: "" and "Software" give "Software", not
// "\Software", whose empty first component would make the path invalid.
std::string JoinPath(std::string_view base, std::string_view more) {
  if (base.empty()) return std::string(more);
  if (more.empty()) return std::string(base);
  std::string path(base);
  path.push_back('\\');
  path.append(more);
  return path;
}

// Copies a name the way the enumeration calls do: it must fit with its NUL.
Status CopyName(std::string_view source, char* name, std::uint32_t* name_length) {
  if (name == nullptr || name_length == nullptr) return ERROR_INVALID_PARAMETER;
  // The NUL counts: "Count" needs a buffer of 6, and with 5 nothing is written.
  if (source.size() + 1 > *name_length) return ERROR_MORE_DATA;
  std::memcpy(name, source.data(), source.size());
  name[source.size()] = '\0';
  *name_length = static_cast<std::uint32_t>(source.size());
  return ERROR_SUCCESS;
}

// The size-first protocol of RegQueryValueEx.
Status CopyData(const RegHiveValue& value, std::uint32_t* type, void* data, std::uint32_t* size) {
  if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  // Set before the size is checked, so the caller learns the type even when the answer is
  // ERROR_MORE_DATA.
  if (type != nullptr) *type = value.type;
  std::uint32_t needed = static_cast<std::uint32_t>(value.data.size());
  // With `size` null as well, the call still succeeds and serves as a plain test that the value
  // exists.
  if (data == nullptr) {
    if (size != nullptr) *size = needed;
    return ERROR_SUCCESS;
  }
  // A buffer that is too small is left untouched; no partial data are copied.
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (needed > 0) std::memcpy(data, value.data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

// The key behind an open handle in a fresh read of its hive.
struct OpenedKey {
  Status status = ERROR_SUCCESS;
  // Owns the tree that `key` points into, so an OpenedKey must outlive every use of `key` and of
  // the values reached through it.
  CRegHiveStore::Snapshot snapshot;
  const CRegHiveKey* key = nullptr;
};

// `needed_rights` of 0 accepts any open handle, which is how open and create treat their parent.
// The handle is judged before the hive is read, so a bad one costs no file access.
OpenedKey Resolve(const RegKey& handle, std::uint32_t needed_rights) {
  OpenedKey opened;
  if (!handle.IsOpen()) {
    opened.status = ERROR_INVALID_HANDLE;
    return opened;
  }
  // All needed bits must be present, unlike the test against kWriteRights, where one is enough.
  if ((handle.access() & needed_rights) != needed_rights) {
    opened.status = ERROR_ACCESS_DENIED;
    return opened;
  }
  opened.snapshot = CRegHiveStore::Read(handle.root());
  if (opened.snapshot.status != ERROR_SUCCESS) {
    opened.status = opened.snapshot.status;
    return opened;
  }
  opened.key = FindRegKeyByPath(*opened.snapshot.root, handle.path());
  // The hive itself was read, so a path that is not found means the key went away after the handle
  // was made.
  if (opened.key == nullptr) opened.status = ERROR_KEY_DELETED;
  return opened;
}

// The checks every change through a handle makes before it takes the hive's lock.
Status CheckWritable(const RegKey& handle, std::uint32_t needed_rights) {
  if (!handle.IsOpen()) return ERROR_INVALID_HANDLE;
  if ((handle.access() & needed_rights) != needed_rights) return ERROR_ACCESS_DENIED;
  // Rights in the handle are not enough for the machine hive: RegKey::Root gives KEY_ALL_ACCESS
  // without asking the guard.
  if (MachineGuarded(handle.root())) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

}  // namespace

void AllowMachineWrites(bool allow) { g_machine_writes.store(allow); }

std::string MachineHiveFolder(std::string_view install_folder) {
  std::string folder = PathJoin(install_folder, "registry");
  // A system package's files under /usr are read-only: its machine-wide state is kept in
  // /var/lib/scrivla/registry instead, below the same root (the root dpkg unpacked into).
  // The install folder is often reached through the command's run path (usr/bin/../lib).
  constexpr std::string_view kPackageFolder = "/usr/lib/scrivla";
  // An existing "registry" folder wins, even in an install folder that has the package's layout.
  if (PathFileExists(folder)) return folder;
  // Resolves links and ".." so that the ending can be compared as text. It fails for a folder that
  // does not exist, and the plain "registry" path is then the answer. The result is allocated with
  // malloc, hence the free once it is copied.
  char* resolved = realpath(std::string(install_folder).c_str(), nullptr);
  if (resolved == nullptr) return folder;
  const std::string base(resolved);
  std::free(resolved);
  // The length test keeps the subtraction from wrapping round on a short path.
  // "/srv/usr/lib/scrivla" leaves "/srv" and gives "/srv/var/lib/scrivla/registry";
  // "/usr/lib/scrivla" leaves nothing and gives "/var/lib/scrivla/registry".
  if (base.size() >= kPackageFolder.size() &&
      std::string_view(base).substr(base.size() - kPackageFolder.size()) == kPackageFolder) {
    return base.substr(0, base.size() - kPackageFolder.size()) + "/var/lib/scrivla/registry";
  }
  return folder;
}

std::string HivePath(RootKey root) {
  const char* variable = "SCRIVLA_HKCU";
  const char* file = "user.reg";
  if (root == RootKey::LocalMachine) {
    variable = "SCRIVLA_HKLM";
    file = "machine.reg";
  } else if (root == RootKey::ClassesRoot) {
    variable = "SCRIVLA_HKCR";
    file = "classes.reg";
  }
  // The environment is looked up on each call, and a variable for the single root comes before the
  // folder for all of them.
  std::string path = EnvironmentValue(variable);
  if (!path.empty()) return NativePath(path);
  std::string folder = EnvironmentValue("SCRIVLA_REGISTRY_DIR");
  if (!folder.empty()) return PathJoin(NativePath(folder), file);
  if (root == RootKey::CurrentUser) {
    std::string user_folder = UserApplicationDataFolder();
    if (!user_folder.empty()) return PathJoin(PathJoin(user_folder, "Scrivla/registry"), file);
  }
  // The address of this very function tells which loaded library to find the folder of, rather
  // than that of the running program.
  return PathJoin(MachineHiveFolder(InstallFolderOf(reinterpret_cast<const void*>(&HivePath))),
                  file);
}

// Reads no hive, so it cannot fail; trouble with the file shows at the first use of the key.
RegKey RegKey::Root(RootKey root) {
  return RegKeyAccess::Make(root, std::string(), KEY_ALL_ACCESS);
}

RegKey::RegKey(RegKey&& other) noexcept
    : open_(other.open_),
      root_(other.root_),
      path_(std::move(other.path_)),
      access_(other.access_) {
  // Moving a bool or an integer merely copies it, so without this the source would still claim to
  // be open.
  other.Close();
}

RegKey& RegKey::operator=(RegKey&& other) noexcept {
  // Without this test a self-move would end in Close and lose the key.
  if (this != &other) {
    open_ = other.open_;
    root_ = other.root_;
    path_ = std::move(other.path_);
    access_ = other.access_;
    other.Close();
  }
  return *this;
}

RegKey::~RegKey() = default;

// Leaves `root_` as it was and may be called again on a closed key.
void RegKey::Close() {
  open_ = false;
  path_.clear();
  access_ = 0;
}

Status RegOpenKey(const RegKey& parent, std::string_view subkey, std::uint32_t access,
                  RegKey& result) {
  // `result` may be `parent` itself: everything needed of the parent is read first.
  const RootKey root = parent.root();
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): a copy, `result` may overwrite it
  const std::string parent_path = parent.path();
  OpenedKey base = Resolve(parent, 0);
  // The components are views into `subkey`, whose text must stay alive until they have been used.
  std::optional<std::vector<std::string_view>> components = SplitRegKeyPath(subkey);
  Status status = base.status;
  std::string below;
  if (status == ERROR_SUCCESS && !components) status = ERROR_INVALID_PARAMETER;
  // Reached with `components` set, since the line above turned a bad path into a status. `below`
  // receives the path as the hive spells it, so the new handle carries the stored case and not the
  // caller's.
  if (status == ERROR_SUCCESS && FindRegKey(*base.key, *components, &below) == nullptr) {
    status = ERROR_FILE_NOT_FOUND;
  }
  if (status == ERROR_SUCCESS && (access & kWriteRights) != 0 && MachineGuarded(root)) {
    status = ERROR_ACCESS_DENIED;
  }
  if (status != ERROR_SUCCESS) {
    // A failure closes `result`, so a caller that passes the parent as `result` loses the parent
    // too.
    result.Close();
    return status;
  }
  result = RegKeyAccess::Make(root, JoinPath(parent_path, below), access);
  return ERROR_SUCCESS;
}

Status RegCreateKey(const RegKey& parent, std::string_view subkey, std::uint32_t access,
                    RegKey& result, bool* created) {
  if (created != nullptr) *created = false;
  // `result` may be `parent` itself: everything needed of the parent is read first.
  const RootKey root = parent.root();
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): a copy, `result` may overwrite it
  const std::string parent_path = parent.path();
  const std::uint32_t parent_access = parent.access();
  OpenedKey base = Resolve(parent, 0);
  std::optional<std::vector<std::string_view>> components = SplitRegKeyPath(subkey);
  Status status = base.status;
  if (status == ERROR_SUCCESS && !components) status = ERROR_INVALID_PARAMETER;
  // Depth of the key asked for: "Software\Example" has one separator and counts 2, and "A\B" below
  // it makes 4. Tested before the lookup, so a path that is too deep is refused without taking the
  // lock.
  if (status == ERROR_SUCCESS &&
      components->size() + (parent_path.empty() ? 0 : 1) +
              static_cast<std::size_t>(std::count(parent_path.begin(), parent_path.end(), '\\')) >
          kMaxRegKeyDepth) {
    status = ERROR_INVALID_PARAMETER;
  }
  if (status == ERROR_SUCCESS && (access & kWriteRights) != 0 && MachineGuarded(root)) {
    status = ERROR_ACCESS_DENIED;
  }
  std::string below;
  // A key that is already there is simply opened: no lock, no write and no need for
  // KEY_CREATE_SUB_KEY on the parent.
  bool exists = status == ERROR_SUCCESS && FindRegKey(*base.key, *components, &below) != nullptr;
  bool made = false;
  if (status == ERROR_SUCCESS && !exists) {
    // Something on the path has to be made.
    if ((parent_access & KEY_CREATE_SUB_KEY) == 0 || MachineGuarded(root)) {
      status = ERROR_ACCESS_DENIED;
    } else {
      status = CRegHiveStore::Modify(root, [&](CRegHiveKey& hive) {
        // Looked up again under the lock, because the parent may have been deleted since the read
        // above.
        CRegHiveKey* key = FindRegKeyByPath(hive, parent_path);
        if (key == nullptr) return ERROR_KEY_DELETED;
        below.clear();
        for (std::string_view component : *components) {
          // The same flag is passed for each component, so what remains at the end speaks of the
          // last one. `below` is rebuilt from the names in the tree: "software\New" under an
          // existing "Software" becomes "Software\New".
          key = &key->CreateSubkey(component, &made);
          if (!below.empty()) below.push_back('\\');
          below.append(key->name());
        }
        return ERROR_SUCCESS;
      });
    }
  }
  if (status != ERROR_SUCCESS) {
    result.Close();
    return status;
  }
  if (created != nullptr) *created = made;
  result = RegKeyAccess::Make(root, JoinPath(parent_path, below), access);
  return ERROR_SUCCESS;
}

Status RegQueryValue(const RegKey& key, std::string_view name, std::uint32_t* type, void* data,
                     std::uint32_t* size) {
  OpenedKey opened = Resolve(key, KEY_QUERY_VALUE);
  if (opened.status != ERROR_SUCCESS) return opened.status;
  const RegHiveValue* value = opened.key->FindValue(name);
  if (value == nullptr) return ERROR_FILE_NOT_FOUND;
  return CopyData(*value, type, data, size);
}

Status RegSetValue(const RegKey& key, std::string_view name, std::uint32_t type, const void* data,
                   std::uint32_t size) {
  Status status = CheckWritable(key, KEY_SET_VALUE);
  if (status != ERROR_SUCCESS) return status;
  // Null data with size 0 is allowed and stores an empty value.
  if (!IsValidRegValueName(name) || (data == nullptr && size > 0)) return ERROR_INVALID_PARAMETER;
  std::string bytes;
  if (size > 0) bytes.assign(static_cast<const char*>(data), size);
  return CRegHiveStore::Modify(key.root(), [&](CRegHiveKey& root) {
    CRegHiveKey* target = FindRegKeyByPath(root, key.path());
    if (target == nullptr) return ERROR_KEY_DELETED;
    // The bytes are moved into the tree, so this change can be run only once.
    target->SetValue(name, type, std::move(bytes));
    return ERROR_SUCCESS;
  });
}

Status RegDeleteValue(const RegKey& key, std::string_view name) {
  Status status = CheckWritable(key, KEY_SET_VALUE);
  if (status != ERROR_SUCCESS) return status;
  return CRegHiveStore::Modify(key.root(), [&](CRegHiveKey& root) {
    CRegHiveKey* target = FindRegKeyByPath(root, key.path());
    if (target == nullptr) return ERROR_KEY_DELETED;
    // A failing status from the change leaves the file untouched, so a missing value causes no
    // rewrite.
    return target->RemoveValue(name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

Status RegEnumValue(const RegKey& key, std::uint32_t index, char* name, std::uint32_t* name_length,
                    std::uint32_t* type, void* data, std::uint32_t* size) {
  OpenedKey opened = Resolve(key, KEY_QUERY_VALUE);
  if (opened.status != ERROR_SUCCESS) return opened.status;
  // The index counts in the hive as it is at this call. After value 0 is deleted the former value
  // 1 is at 0, so a loop that deletes as it goes must ask for 0 again.
  if (index >= opened.key->values().size()) return ERROR_NO_MORE_ITEMS;
  const RegHiveValue& value = opened.key->values()[index];
  // Once the name is copied, `name_length` holds the name's length even if the data then do not
  // fit. For "Count" it is 5, too small for a second try, so the caller must set it back to the
  // buffer's size.
  Status status = CopyName(value.name, name, name_length);
  if (status != ERROR_SUCCESS) return status;
  return CopyData(value, type, data, size);
}

Status RegEnumKey(const RegKey& key, std::uint32_t index, char* name, std::uint32_t* name_length) {
  OpenedKey opened = Resolve(key, KEY_ENUMERATE_SUB_KEYS);
  if (opened.status != ERROR_SUCCESS) return opened.status;
  if (index >= opened.key->subkey_count()) return ERROR_NO_MORE_ITEMS;
  return CopyName(opened.key->subkey(index).name(), name, name_length);
}

namespace {

// Deletes `subkey` of the handle's key; with `whole_tree` false only a key without subkeys.
// An empty `subkey` with `whole_tree` empties the handle's key itself (RegDeleteTree's rule).
Status DeleteKey(const RegKey& parent, std::string_view subkey, bool whole_tree) {
  if (!parent.IsOpen()) return ERROR_INVALID_HANDLE;
  std::optional<std::vector<std::string_view>> components = SplitRegKeyPath(subkey);
  if (!components) return ERROR_INVALID_PARAMETER;
  // Without `whole_tree` an empty path would mean deleting the handle's own key, which is refused.
  if (components->empty() && !whole_tree) return ERROR_INVALID_PARAMETER;
  if (MachineGuarded(parent.root())) return ERROR_ACCESS_DENIED;
  return CRegHiveStore::Modify(parent.root(), [&](CRegHiveKey& root) {
    CRegHiveKey* base = FindRegKeyByPath(root, parent.path());
    if (base == nullptr) return ERROR_KEY_DELETED;
    if (components->empty()) {
      base->Clear();
      return ERROR_SUCCESS;
    }
    // A key is removed through the one that holds it, so "A\B\C" is split into "A\B" and "C". With
    // a single component `above` is empty and the holder is `base`; the empty path has already
    // returned, so end() - 1 is valid.
    std::vector<std::string_view> above(components->begin(), components->end() - 1);
    CRegHiveKey* holder = FindRegKey(*base, above);
    CRegHiveKey* target = holder != nullptr ? holder->FindSubkey(components->back()) : nullptr;
    if (target == nullptr) return ERROR_FILE_NOT_FOUND;
    // Tested under the lock, so no other process can add a subkey between this test and the
    // removal.
    if (!whole_tree && target->subkey_count() > 0) return ERROR_ACCESS_DENIED;
    holder->RemoveSubkey(components->back());
    return ERROR_SUCCESS;
  });
}

}  // namespace

Status RegDeleteKey(const RegKey& parent, std::string_view subkey) {
  return DeleteKey(parent, subkey, false);
}

Status RegDeleteTree(const RegKey& parent, std::string_view subkey) {
  return DeleteKey(parent, subkey, true);
}

Status ExportHive(RootKey root, std::string_view key_path, std::string& text) {
  // Cleared first, so a failed export leaves no old text behind.
  text.clear();
  std::optional<std::vector<std::string_view>> components = SplitRegKeyPath(key_path);
  if (!components) return ERROR_INVALID_PARAMETER;
  CRegHiveStore::Snapshot snapshot = CRegHiveStore::Read(root);
  if (snapshot.status != ERROR_SUCCESS) return snapshot.status;
  std::string stored_path;
  // An empty path finds the root and exports the whole hive; `stored_path` gives the key lines the
  // hive's own case.
  const CRegHiveKey* key = FindRegKey(*snapshot.root, *components, &stored_path);
  if (key == nullptr) return ERROR_FILE_NOT_FOUND;
  text = WriteRegText(*key, root, stored_path);
  return ERROR_SUCCESS;
}

Status ImportHive(RootKey root, std::string_view text, std::string* error_message) {
  if (error_message != nullptr) error_message->clear();
  if (MachineGuarded(root)) return ERROR_ACCESS_DENIED;
  RegTextParse parse = ParseRegText(RegTextToAnsi(text), root);
  // The parser also returns the lines it understood, but one bad line rejects the whole text.
  if (!parse.errors.empty()) {
    if (error_message != nullptr) {
      const RegTextError& first = parse.errors.front();
      *error_message = "line " + std::to_string(first.line) + ": " + first.message;
    }
    return ERROR_INVALID_DATA;
  }
  // "[-HKEY_CURRENT_USER]" would empty the whole hive: no import deletes a root.
  for (const RegTextChange& change : parse.changes) {
    // All changes are looked through before the first is applied, so a refusal here leaves the
    // hive as it was.
    if (change.kind == RegTextChange::Kind::DeleteKey && change.path.empty()) {
      if (error_message != nullptr) {
        *error_message = "it deletes the root " + std::string(RegRootName(root)) +
                         " itself, which is refused; delete the keys below it instead";
      }
      return ERROR_ACCESS_DENIED;
    }
  }
  return CRegHiveStore::Modify(root, [&](CRegHiveKey& hive) {
    // Order matters: "[-key]" followed by "[key]" and its values replaces the key's old content,
    // while the reverse order would end with the key gone.
    ApplyRegTextChanges(hive, parse.changes);
    return ERROR_SUCCESS;
  });
}

}  // namespace scrivla::platform
