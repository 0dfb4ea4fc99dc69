#include "resources/resource_loader.h"

#include <algorithm>
#include <cstdio>

#include "platform/text.h"
#include "resources/resource_source.h"

namespace scrivla::resources {
namespace {

// This form of std::equal compares lengths too, so "HTM" does not match "HTML". Only A to Z are
// folded, independent of the C locale.
bool EqualNoCaseAscii(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

const ResourceTable& Current() { return *CurrentResourceSource().table; }
const ResourceTable& Own() { return BuiltinResourceTable(); }

// The lookup in the current source, then in the built-in table.
template <typename Find>
auto FromCurrent(Find find) -> decltype(find(Own())) {
  // The source is read once, because another thread may switch it. The search and the comparison
  // below then speak of the same table.
  const ResourceTable& current = Current();
  if (auto* found = find(current)) return found;
  // The built-in table has just been searched if it is the current one, so a second search would
  // find nothing new.
  if (&current == &Own()) return nullptr;
  return find(Own());
}

// A missing resource gives nullopt, which keeps it apart from a resource that exists with zero
// bytes.
std::optional<std::string_view> BytesOf(const DataResource* data) {
  if (data == nullptr) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(data->bytes), data->size);
}

}  // namespace

// A binary search, so the table's strings must be in ascending order of id; an entry out of order
// could be missed. An empty table gives null, as begin equals end.
const StringResource* FindString(const ResourceTable& table, int id) {
  const StringResource* begin = table.strings;
  const StringResource* end = begin + table.string_count;
  const StringResource* it = std::lower_bound(
      begin, end, id, [](const StringResource& s, int value) { return s.id < value; });
  // lower_bound stops at the first id that is not smaller: with ids 10, 20 and 30, a search for 15
  // lands on 20, so equality must still be tested.
  return it != end && it->id == id ? it : nullptr;
}

// Searched like the strings, so the dialogs must be sorted by id as well.
const DialogTemplate* FindDialog(const ResourceTable& table, int id) {
  const DialogTemplate* begin = table.dialogs;
  const DialogTemplate* end = begin + table.dialog_count;
  const DialogTemplate* it = std::lower_bound(
      begin, end, id, [](const DialogTemplate& d, int value) { return d.id < value; });
  return it != end && it->id == id ? it : nullptr;
}

const DataResource* FindData(const ResourceTable& table, std::string_view type,
                             std::string_view name) {
  for (std::uint32_t i = 0; i < table.data_count; ++i) {
    const DataResource& data = table.data[i];
    // A null name marks a resource known by number. It must be ruled out first, since a
    // string_view cannot be made from a null pointer.
    if (data.name != nullptr && EqualNoCaseAscii(data.type, type) &&
        EqualNoCaseAscii(data.name, name)) {
      return &data;
    }
  }
  return nullptr;
}

const DataResource* FindData(const ResourceTable& table, std::string_view type, int number) {
  for (std::uint32_t i = 0; i < table.data_count; ++i) {
    const DataResource& data = table.data[i];
    // Rows with a name are skipped even if their number field happens to match.
    if (data.name == nullptr && data.number == number && EqualNoCaseAscii(data.type, type)) {
      return &data;
    }
  }
  return nullptr;
}

// The kind is part of the key, so a bitmap and an icon may share an id. The scan is linear and
// needs no sorted order.
const ImageResource* FindImage(const ResourceTable& table, ImageKind kind, int id) {
  for (std::uint32_t i = 0; i < table.image_count; ++i) {
    if (table.images[i].kind == kind && table.images[i].id == id) return &table.images[i];
  }
  return nullptr;
}

const DialogControl* FindControl(const DialogTemplate& dialog, int id) {
  for (std::uint32_t i = 0; i < dialog.control_count; ++i) {
    if (dialog.controls[i].id == id) return &dialog.controls[i];
  }
  return nullptr;
}

// Returns a copy, which stays usable after the library it came from is unloaded.
std::optional<std::string> LoadStringUtf8(int id) {
  const StringResource* found =
      FromCurrent([id](const ResourceTable& t) { return FindString(t, id); });
  if (found == nullptr) return std::nullopt;
  return std::string(found->text);
}

std::string LoadString(int id) { return LoadString(id, {}); }

// The fallback is used only when no table has the id; a string stored as empty stays empty. Either
// text is converted from UTF-8 on the way out.
std::string LoadString(int id, std::string_view fallback) {
  const std::optional<std::string> text = LoadStringUtf8(id);
  return platform::Utf8ToAnsi(text ? std::string_view(*text) : fallback);
}

const DialogTemplate* LoadDialogTemplate(int id) {
  return FromCurrent([id](const ResourceTable& t) { return FindDialog(t, id); });
}

const ImageResource* LoadBitmap(int id) {
  return FromCurrent([id](const ResourceTable& t) { return FindImage(t, ImageKind::kBitmap, id); });
}

std::optional<std::string_view> LoadHtml(std::string_view name) {
  return BytesOf(FromCurrent([name](const ResourceTable& t) { return FindData(t, "HTML", name); }));
}

std::optional<std::string_view> LoadHtml(int number) {
  return BytesOf(
      FromCurrent([number](const ResourceTable& t) { return FindData(t, "HTML", number); }));
}

const ImageResource* LoadIcon(int id) { return FindImage(Own(), ImageKind::kIcon, id); }

std::string_view LoadLookupTemplate() {
  return BytesOf(FindData(Own(), "HTML", kLookupTemplateId)).value_or(std::string_view());
}

std::string_view LoadRegistrationScript() {
  return BytesOf(FindData(Own(), "REGISTRY", kRegistrationScriptId)).value_or(std::string_view());
}

const VersionRecord* OwnVersionRecord() { return Own().version_record; }

std::string VersionString(const VersionRecord& record, std::string_view key) {
  for (std::uint32_t i = 0; i < record.string_count; ++i) {
    // Keys are compared exactly, case included, unlike resource names; the first match wins.
    if (key == record.strings[i].key) return record.strings[i].value;
  }
  return {};
}

std::string ProductVersionText(const VersionRecord& record) {
  char buffer[32];
  // The braces reject a narrowing conversion at compile time, so each part really is the unsigned
  // int that %u expects.
  std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", unsigned{record.product_version[0]},
                unsigned{record.product_version[1]}, unsigned{record.product_version[2]},
                unsigned{record.product_version[3]});
  return buffer;
}

std::string PackageVersionText(const VersionRecord& record) {
  std::string text = ProductVersionText(record);
  if (record.product_version[3] == 0) text.erase(text.rfind('.'));
  return text;
}

std::string MakerName() {
  const VersionRecord* record = OwnVersionRecord();
  // Without a version record the name is empty, the same result as for a record that lacks the
  // key.
  return record ? VersionString(*record, "CompanyName") : std::string();
}

std::string MakerUrl() {
  const VersionRecord* record = OwnVersionRecord();
  return record ? VersionString(*record, "CompanyURL") : std::string();
}

}  // namespace scrivla::resources
