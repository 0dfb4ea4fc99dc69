#include "platform/profile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/profile_document.h"

namespace scrivla::platform {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// The file's text; a file that is missing or cannot be read reads as empty.
std::string ReadProfile(std::string_view file) {
  std::string contents;
  if (!ReadWholeFile(NativePath(file), contents)) contents.clear();
  return contents;
}

std::uint32_t CopyString(std::string_view text, char* buffer, std::uint32_t size) {
  std::size_t count = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<std::uint32_t>(count);
}

// NUL-terminated names and one more NUL. A list that does not fit is cut, its last name
// ends in two NULs, and the result is size-2, as the original platform does.
std::uint32_t CopyList(const std::vector<std::string>& names, char* buffer, std::uint32_t size) {
  std::string list;
  for (const std::string& name : names) {
    list += name;
    list.push_back('\0');
  }
  if (list.size() + 1 <= size) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    if (list.empty() && size >= 2) buffer[1] = '\0';
    return static_cast<std::uint32_t>(list.size());
  }
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

}  // namespace

std::uint32_t GetPrivateProfileString(const char* section, const char* key,
                                      const char* default_value, char* buffer,
                                      std::uint32_t size, std::string_view file) {
  if (buffer == nullptr || size == 0) return 0;
  ProfileDocument document(ReadProfile(file));
  if (section == nullptr) return CopyList(document.SectionNames(), buffer, size);
  std::string_view section_name = TrimBlanks(section);
  if (key == nullptr) return CopyList(document.KeyNames(section_name), buffer, size);
  std::string value;
  if (!document.Value(section_name, TrimBlanks(key), value)) {
    // The original platform cuts trailing blanks off the default, too.
    std::string_view fallback = default_value != nullptr ? default_value : "";
    while (!fallback.empty() && (fallback.back() == ' ' || fallback.back() == '\t')) {
      fallback.remove_suffix(1);
    }
    value = std::string(fallback);
  }
  return CopyString(value, buffer, size);
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               std::string_view file) {
  // All three null only asks to flush a cache, which there is not.
  if (section == nullptr) return key == nullptr && value == nullptr;
  std::string_view section_name = TrimBlanks(section);
  std::string_view key_name = key != nullptr ? TrimBlanks(key) : std::string_view();
  // A line break would end the line early and let the rest pose as a section or an entry of
  // its own; a key with "=" or a leading "[" or ";" would not read back as that key.
  if (HasLineBreak(section_name)) return false;
  if (key != nullptr &&
      (key_name.empty() || HasLineBreak(key_name) ||
       key_name.find('=') != std::string_view::npos || key_name.front() == '[' ||
       key_name.front() == ';')) {
    return false;
  }
  if (value != nullptr && HasLineBreak(value)) return false;

  std::string path = NativePath(file);
  FileLock lock(path);
  if (!lock.Held()) return false;
  std::string contents;
  Status status = ERROR_SUCCESS;
  if (!ReadWholeFile(path, contents, &status)) {
    // Never replace a file that exists but could not be read.
    if (status != ERROR_FILE_NOT_FOUND) return false;
    contents.clear();
  }
  ProfileDocument document(contents);
  bool changed = false;
  if (key == nullptr) {
    changed = document.DeleteSection(section_name);
  } else if (value == nullptr) {
    changed = document.DeleteKey(section_name, key_name);
  } else {
    changed = document.SetValue(section_name, key_name, value);
  }
  if (!changed) return true;
  return WriteFileAtomically(path, document.Text(), nullptr, AtomicLinks::FollowOwnLinks);
}

std::uint32_t GetPrivateProfileSection(const char* section, char* buffer, std::uint32_t size,
                                       std::string_view file) {
  if (buffer == nullptr || size == 0) return 0;
  if (section == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  ProfileDocument document(ReadProfile(file));
  return CopyList(document.EntryLines(TrimBlanks(section)), buffer, size);
}

}  // namespace scrivla::platform
