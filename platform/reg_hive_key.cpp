#include "platform/reg_hive_key.h"

#include <algorithm>

#include "platform/text.h"

namespace scrivla::platform {

std::unique_ptr<RegHiveKey> RegHiveKey::Clone() const {
  auto copy = std::make_unique<RegHiveKey>(name_);
  copy->values_ = values_;
  copy->subkeys_.reserve(subkeys_.size());
  for (const auto& subkey : subkeys_) copy->subkeys_.push_back(subkey->Clone());
  return copy;
}

RegHiveKey* RegHiveKey::FindSubkey(std::string_view name) {
  for (const auto& subkey : subkeys_) {
    if (AnsiEqualNoCase(subkey->name_, name)) return subkey.get();
  }
  return nullptr;
}

const RegHiveKey* RegHiveKey::FindSubkey(std::string_view name) const {
  return const_cast<RegHiveKey*>(this)->FindSubkey(name);
}

RegHiveKey& RegHiveKey::CreateSubkey(std::string_view name, bool* created) {
  if (RegHiveKey* existing = FindSubkey(name)) {
    if (created != nullptr) *created = false;
    return *existing;
  }
  subkeys_.push_back(std::make_unique<RegHiveKey>(std::string(name)));
  if (created != nullptr) *created = true;
  return *subkeys_.back();
}

bool RegHiveKey::RemoveSubkey(std::string_view name) {
  auto it = std::find_if(subkeys_.begin(), subkeys_.end(), [&](const auto& subkey) {
    return AnsiEqualNoCase(subkey->name_, name);
  });
  if (it == subkeys_.end()) return false;
  subkeys_.erase(it);
  return true;
}

const RegHiveValue* RegHiveKey::FindValue(std::string_view name) const {
  for (const RegHiveValue& value : values_) {
    if (AnsiEqualNoCase(value.name, name)) return &value;
  }
  return nullptr;
}

void RegHiveKey::SetValue(std::string_view name, std::uint32_t type, std::string data) {
  for (RegHiveValue& value : values_) {
    if (AnsiEqualNoCase(value.name, name)) {
      value.type = type;
      value.data = std::move(data);
      return;
    }
  }
  values_.push_back(RegHiveValue{std::string(name), type, std::move(data)});
}

bool RegHiveKey::RemoveValue(std::string_view name) {
  auto it = std::find_if(values_.begin(), values_.end(), [&](const RegHiveValue& value) {
    return AnsiEqualNoCase(value.name, name);
  });
  if (it == values_.end()) return false;
  values_.erase(it);
  return true;
}

void RegHiveKey::Clear() {
  values_.clear();
  subkeys_.clear();
}

namespace {

bool HasForbiddenCharacter(std::string_view name) {
  return name.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos;
}

}  // namespace

std::optional<std::vector<std::string_view>> SplitRegKeyPath(std::string_view path) {
  std::vector<std::string_view> components;
  if (path.empty()) return components;
  if (path.back() == '\\') path.remove_suffix(1);
  std::size_t start = 0;
  while (true) {
    std::size_t end = path.find('\\', start);
    std::string_view component = path.substr(start, end == std::string_view::npos
                                                         ? std::string_view::npos
                                                         : end - start);
    if (component.empty() || HasForbiddenCharacter(component)) return std::nullopt;
    components.push_back(component);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return components;
}

bool IsValidRegValueName(std::string_view name) { return !HasForbiddenCharacter(name); }

RegHiveKey* FindRegKey(RegHiveKey& start, const std::vector<std::string_view>& components,
                       std::string* stored_path) {
  RegHiveKey* key = &start;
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

const RegHiveKey* FindRegKey(const RegHiveKey& start,
                             const std::vector<std::string_view>& components,
                             std::string* stored_path) {
  return FindRegKey(const_cast<RegHiveKey&>(start), components, stored_path);
}

RegHiveKey* FindRegKeyByPath(RegHiveKey& root, std::string_view path) {
  auto components = SplitRegKeyPath(path);
  if (!components) return nullptr;
  return FindRegKey(root, *components);
}

const RegHiveKey* FindRegKeyByPath(const RegHiveKey& root, std::string_view path) {
  return FindRegKeyByPath(const_cast<RegHiveKey&>(root), path);
}

std::string_view RegRootName(RootKey root) {
  switch (root) {
    case RootKey::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case RootKey::CurrentUser: return "HKEY_CURRENT_USER";
    case RootKey::LocalMachine: return "HKEY_LOCAL_MACHINE";
  }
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
