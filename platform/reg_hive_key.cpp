/*
 * Holds one registry hive in memory as a tree of keys and resolves key paths and root names
 * against it. Calls that look up before changing or returning a mutable subkey first bring the
 * lowered-name indexes into the current code page, then find a position, then change the vector
 * and the index together. Const lookups cannot rebuild an index, so they fall back to a scan when
 * it is stale. The path functions split a path into views and descend one FindSubkey call per
 * component.
 */
#include "platform/reg_hive_key.h"

#include <algorithm>

#include "platform/text.h"

namespace scrivla::platform {

namespace {

// Below this many values or subkeys a key is searched name by name, which is as fast and
// spares most keys (one value, no subkeys) an index of their own.
constexpr std::size_t kIndexFrom = 16;

}  // namespace

// Each subkey is cloned in turn, so the two trees share no node and a change to the copy cannot
// reach the source.
std::unique_ptr<CRegHiveKey> CRegHiveKey::Clone() const {
  // The copy's indexes are made when it is first searched for a change (index_code_page_ 0).
  auto copy = std::make_unique<CRegHiveKey>(name_);
  copy->values_ = values_;
  copy->subkeys_.reserve(subkeys_.size());
  for (const auto& subkey : subkeys_) copy->subkeys_.push_back(subkey->Clone());
  return copy;
}

void CRegHiveKey::Reindex() {
  // Stamped even when both lists are too short to index, so that the next call in the same code
  // page does not come back here.
  index_code_page_ = CodePage();
  value_index_.clear();
  subkey_index_.clear();
  if (values_.size() >= kIndexFrom) {
    // emplace keeps the first position when two names lower to the same text, which is also the
    // one the name-by-name scan would return.
    for (std::size_t i = 0; i < values_.size(); ++i)
      value_index_.emplace(AnsiToLower(values_[i].name), i);
  }
  if (subkeys_.size() >= kIndexFrom) {
    for (std::size_t i = 0; i < subkeys_.size(); ++i) {
      subkey_index_.emplace(AnsiToLower(subkeys_[i]->name_), i);
    }
  }
}

void CRegHiveKey::IndexInCurrentCodePage() {
  if (index_code_page_ != CodePage()) Reindex();
}

std::optional<std::size_t> CRegHiveKey::SubkeyPosition(std::string_view name) const {
  // Both conditions matter: below kIndexFrom the map is empty and would report every name as
  // missing, and in another code page its lowered names may not match. Either case drops to the
  // scan.
  if (subkeys_.size() >= kIndexFrom && index_code_page_ == CodePage()) {
    auto found = subkey_index_.find(AnsiToLower(name));
    if (found == subkey_index_.end()) return std::nullopt;
    return found->second;
  }
  for (std::size_t i = 0; i < subkeys_.size(); ++i) {
    if (AnsiEqualNoCase(subkeys_[i]->name_, name)) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> CRegHiveKey::ValuePosition(std::string_view name) const {
  if (values_.size() >= kIndexFrom && index_code_page_ == CodePage()) {
    auto found = value_index_.find(AnsiToLower(name));
    if (found == value_index_.end()) return std::nullopt;
    return found->second;
  }
  for (std::size_t i = 0; i < values_.size(); ++i) {
    if (AnsiEqualNoCase(values_[i].name, name)) return i;
  }
  return std::nullopt;
}

CRegHiveKey* CRegHiveKey::FindSubkey(std::string_view name) {
  IndexInCurrentCodePage();
  std::optional<std::size_t> at = SubkeyPosition(name);
  return at ? subkeys_[*at].get() : nullptr;
}

const CRegHiveKey* CRegHiveKey::FindSubkey(std::string_view name) const {
  std::optional<std::size_t> at = SubkeyPosition(name);
  return at ? subkeys_[*at].get() : nullptr;
}

CRegHiveKey& CRegHiveKey::CreateSubkey(std::string_view name, bool* created) {
  if (CRegHiveKey* existing = FindSubkey(name)) {
    if (created != nullptr) *created = false;
    return *existing;
  }
  // The vector holds pointers, so growing it moves no key, and references handed out earlier stay
  // valid until their key is removed.
  subkeys_.push_back(std::make_unique<CRegHiveKey>(std::string(name)));
  // The 16th subkey triggers a full build, since nothing was indexed before it; the 17th adds just
  // its own entry, at position 16. FindSubkey above has already refreshed the index, so the new
  // name is lowered in the same code page as the rest.
  if (subkeys_.size() == kIndexFrom) {
    Reindex();
  } else if (subkeys_.size() > kIndexFrom) {
    subkey_index_.emplace(AnsiToLower(name), subkeys_.size() - 1);
  }
  if (created != nullptr) *created = true;
  return *subkeys_.back();
}

bool CRegHiveKey::RemoveSubkey(std::string_view name) {
  IndexInCurrentCodePage();
  std::optional<std::size_t> at = SubkeyPosition(name);
  if (!at) return false;
  subkeys_.erase(subkeys_.begin() + static_cast<std::ptrdiff_t>(*at));
  // Erasing position 3 moves the old 4 to 3 and so on, so the stored positions after it are wrong
  // until rebuilt. Falling from 16 to 15 entries also empties the map here.
  Reindex();
  return true;
}

const RegHiveValue* CRegHiveKey::FindValue(std::string_view name) const {
  std::optional<std::size_t> at = ValuePosition(name);
  // Points into values_, so appending or removing a value can leave it dangling.
  return at ? &values_[*at] : nullptr;
}

void CRegHiveKey::SetValue(std::string_view name, std::uint32_t type, std::string data) {
  IndexInCurrentCodePage();
  if (std::optional<std::size_t> at = ValuePosition(name)) {
    values_[*at].type = type;
    values_[*at].data = std::move(data);
    return;
  }
  // Follows the same steps as CreateSubkey: a full build at the 16th value, single entries after
  // that.
  values_.push_back(RegHiveValue{std::string(name), type, std::move(data)});
  if (values_.size() == kIndexFrom) {
    Reindex();
  } else if (values_.size() > kIndexFrom) {
    value_index_.emplace(AnsiToLower(name), values_.size() - 1);
  }
}

bool CRegHiveKey::RemoveValue(std::string_view name) {
  IndexInCurrentCodePage();
  std::optional<std::size_t> at = ValuePosition(name);
  if (!at) return false;
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(*at));
  Reindex();
  return true;
}

void CRegHiveKey::Clear() {
  values_.clear();
  subkeys_.clear();
  // Without this the maps would keep positions into the emptied vectors.
  Reindex();
}

namespace {

bool HasForbiddenCharacter(std::string_view name) {
  // The length 3 is given because the literal starts with a NUL; measured as a C string it would
  // be empty and match nothing.
  return name.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos;
}

}  // namespace

// The components are views into `path`, so the caller's text must outlive them. "A\B\" gives A and
// B.
std::optional<std::vector<std::string_view>> SplitRegKeyPath(std::string_view path) {
  std::vector<std::string_view> components;
  if (path.empty()) return components;
  // Just one separator is dropped: a lone "\" becomes an empty component below and is refused, as
  // is a path ending in two.
  if (path.back() == '\\') path.remove_suffix(1);
  std::size_t start = 0;
  while (true) {
    std::size_t end = path.find('\\', start);
    std::string_view component =
        path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (component.empty() || HasForbiddenCharacter(component)) return std::nullopt;
    components.push_back(component);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return components;
}

bool IsValidRegValueName(std::string_view name) { return !HasForbiddenCharacter(name); }

// No components gives `start` itself. `stored_path` is appended to, not cleared, and after a miss
// it holds the part of the way that was found.
CRegHiveKey* FindRegKey(CRegHiveKey& start, const std::vector<std::string_view>& components,
                        std::string* stored_path) {
  CRegHiveKey* key = &start;
  for (std::string_view component : components) {
    key = key->FindSubkey(component);
    if (key == nullptr) return nullptr;
    if (stored_path != nullptr) {
      if (!stored_path->empty()) stored_path->push_back('\\');
      stored_path->append(key->name());
    }
  }
  return key;
}

const CRegHiveKey* FindRegKey(const CRegHiveKey& start,
                              const std::vector<std::string_view>& components,
                              std::string* stored_path) {
  return FindRegKey(const_cast<CRegHiveKey&>(start), components, stored_path);
}

// Null stands both for a malformed path and for a missing key.
CRegHiveKey* FindRegKeyByPath(CRegHiveKey& root, std::string_view path) {
  auto components = SplitRegKeyPath(path);
  if (!components) return nullptr;
  return FindRegKey(root, *components);
}

const CRegHiveKey* FindRegKeyByPath(const CRegHiveKey& root, std::string_view path) {
  return FindRegKeyByPath(const_cast<CRegHiveKey&>(root), path);
}

std::string_view RegRootName(RootKey root) {
  switch (root) {
    case RootKey::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case RootKey::CurrentUser: return "HKEY_CURRENT_USER";
    case RootKey::LocalMachine: return "HKEY_LOCAL_MACHINE";
  }
  // Reached just for a value outside the three enumerators.
  return "HKEY_CURRENT_USER";
}

std::optional<RootKey> RegRootFromName(std::string_view name) {
  struct Name {
    std::string_view long_name;
    std::string_view short_name;
    RootKey root;
  };
  static constexpr Name kNames[] = {
      {"HKEY_LOCAL_MACHINE", "HKLM", RootKey::LocalMachine},
      {"HKEY_CURRENT_USER", "HKCU", RootKey::CurrentUser},
      {"HKEY_CLASSES_ROOT", "HKCR", RootKey::ClassesRoot},
  };
  for (const Name& entry : kNames) {
    if (AnsiEqualNoCase(name, entry.long_name) || AnsiEqualNoCase(name, entry.short_name)) {
      return entry.root;
    }
  }
  return std::nullopt;
}

}  // namespace scrivla::platform
