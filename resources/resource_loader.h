#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "resources/resource_table.h"

// Loading resources by id. Two groups:
// - the user interface's own resources (strings, dialog templates, bitmaps, pages) come from
//   the current resource source (resources/resource_source.h), and from the built-in table
//   when that source lacks the id (a translation is checked for completeness when it is built,
//   so this only covers a library from another build);
// - the module's own resources (icons, the lookup template, the registration script, the
//   version record) always come from the built-in table, whatever the resource source.
// Pointers into a table stay valid while the source does: the built-in table for the whole
// process, a resource library until the last settings record is released.

namespace scrivla::resources {

// Lookups in one table, without falling back.
const StringResource* FindString(const ResourceTable& table, int id);
const DialogTemplate* FindDialog(const ResourceTable& table, int id);
// By name (compared ignoring ASCII case, as resource names are) or by number.
const DataResource* FindData(const ResourceTable& table, std::string_view type,
                             std::string_view name);
const DataResource* FindData(const ResourceTable& table, std::string_view type, int number);
const ImageResource* FindImage(const ResourceTable& table, ImageKind kind, int id);
// The first control with `id` in a template; null when there is none.
const DialogControl* FindControl(const DialogTemplate& dialog, int id);

// A string of the current source as stored (UTF-8); nullopt when no table has it.
std::optional<std::string> LoadStringUtf8(int id);
// A string of the current source in the ANSI code page; empty when no table has it.
std::string LoadString(int id);
// The same, with the literal text to use when no table has the id (UTF-8 too, converted).
std::string LoadString(int id, std::string_view fallback);
const DialogTemplate* LoadDialogTemplate(int id);
const ImageResource* LoadBitmap(int id);
// A page (type "HTML") by name or number; its bytes exactly as the source file holds them.
std::optional<std::string_view> LoadHtml(std::string_view name);
std::optional<std::string_view> LoadHtml(int number);

// The module's own resources.
const ImageResource* LoadIcon(int id);
// The page template a "Lookup on" menu entry's file is written from (HTML 216); empty when
// missing, so that an empty file is written.
std::string_view LoadLookupTemplate();
inline constexpr int kLookupTemplateId = 216;
// The registration script (type "REGISTRY"), with %MODULE% where the module's path goes.
std::string_view LoadRegistrationScript();
inline constexpr int kRegistrationScriptId = 101;
// The module's version record; null only in a build without one.
const VersionRecord* OwnVersionRecord();
// A string of a version record's table; empty when it has no such key.
std::string VersionString(const VersionRecord& record, std::string_view key);
// The product version as "major.minor.build.revision" ("%u.%u.%u.%u").
std::string ProductVersionText(const VersionRecord& record);
// The version as the package and `scrivla --version` give it: "major.minor.build", with
// ".revision" only when the revision is not 0.
std::string PackageVersionText(const VersionRecord& record);
// The maker's name and web address, as the build set them (UTF-8).
std::string MakerName();
std::string MakerUrl();

}  // namespace scrivla::resources
