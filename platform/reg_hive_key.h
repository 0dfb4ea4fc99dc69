#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/registry.h"

namespace scrivla::platform {

// One value of a hive key: its name as created ("" is the key's default value), its type and
// its bytes exactly as stored (a string keeps whatever terminating NUL its writer gave it).
struct RegHiveValue {
  std::string name;
  std::uint32_t type = REG_NONE;
  std::string data;
};

// One key of a parsed hive, owning its subkeys. Values and subkeys keep the order in which
// they were first created: that order is the enumeration order and the order of the hive file.
// Names are looked up case-insensitively by the code page's rules and keep their first case.
// Lookups go through an index of the lowered names, so that a key with many thousands of values
// or subkeys is read and written in time linear in its size; the index is kept in the code page
// it was made in, and a lookup under another one (after SetCodePage) compares name by name.
class CRegHiveKey {
 public:
  explicit CRegHiveKey(std::string name = {}) : name_(std::move(name)) {}
  // A deep copy, for a write that works on a private copy of the hive.
  std::unique_ptr<CRegHiveKey> Clone() const;

  const std::string& name() const { return name_; }
  const std::vector<RegHiveValue>& values() const { return values_; }
  std::size_t subkey_count() const { return subkeys_.size(); }
  const CRegHiveKey& subkey(std::size_t index) const { return *subkeys_[index]; }

  CRegHiveKey* FindSubkey(std::string_view name);
  const CRegHiveKey* FindSubkey(std::string_view name) const;
  // The subkey of that name, created (last in order) when missing.
  CRegHiveKey& CreateSubkey(std::string_view name, bool* created = nullptr);
  // Removes a subkey with everything below it; false when there is none.
  bool RemoveSubkey(std::string_view name);

  const RegHiveValue* FindValue(std::string_view name) const;
  // Replaces type and data of an existing value in place (its name keeps its case and its
  // position), or appends a new value.
  void SetValue(std::string_view name, std::uint32_t type, std::string data);
  bool RemoveValue(std::string_view name);
  // Drops every value and subkey (the key itself stays).
  void Clear();

 private:
  // Remakes both indexes in the current code page when they were made in another one.
  void IndexInCurrentCodePage();
  void Reindex();
  std::optional<std::size_t> SubkeyPosition(std::string_view name) const;
  std::optional<std::size_t> ValuePosition(std::string_view name) const;

  std::string name_;
  std::vector<RegHiveValue> values_;
  std::vector<std::unique_ptr<CRegHiveKey>> subkeys_;
  // Lowered name -> position in values_ / subkeys_, lowered in index_code_page_.
  std::unordered_map<std::string, std::size_t> value_index_;
  std::unordered_map<std::string, std::size_t> subkey_index_;
  int index_code_page_ = 0;
};

// The deepest a key may lie below its root, the original platform's limit. The hive's own walks
// (copying, writing, freeing a tree) recurse once per level, so a deeper key from a damaged or
// hostile hive file would exhaust the stack: the parser refuses such a key line and RegCreateKey
// such a key.
inline constexpr std::size_t kMaxRegKeyDepth = 512;

// A key path below a root, split at "\". A single trailing separator is allowed; an empty
// component (a leading or doubled separator) and a name holding NUL, CR or LF are not, and
// give nullopt. "" is the root itself (no components).
std::optional<std::vector<std::string_view>> SplitRegKeyPath(std::string_view path);
// Whether a value name can be stored (and written to the hive file): no NUL, CR or LF.
bool IsValidRegValueName(std::string_view name);

// Walks `components` from `start`; null when a key on the way is missing. `stored_path`, when
// given, receives the path in the keys' own case, joined by "\".
const CRegHiveKey* FindRegKey(const CRegHiveKey& start,
                              const std::vector<std::string_view>& components,
                              std::string* stored_path = nullptr);
CRegHiveKey* FindRegKey(CRegHiveKey& start, const std::vector<std::string_view>& components,
                        std::string* stored_path = nullptr);
// The same for a joined path as RegKey::path() holds it.
const CRegHiveKey* FindRegKeyByPath(const CRegHiveKey& root, std::string_view path);
CRegHiveKey* FindRegKeyByPath(CRegHiveKey& root, std::string_view path);

// "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT".
std::string_view RegRootName(RootKey root);
// The long names and HKLM, HKCU, HKCR, in any case.
std::optional<RootKey> RegRootFromName(std::string_view name);

}  // namespace scrivla::platform
