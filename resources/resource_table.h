#pragma once

#include <cstddef>
#include <cstdint>

// The compiled form of one resource source: what the generator (resources/tools) makes of a
// language's resource file, linked into the component (the built-in resources) or into a
// resource library (a translated copy with the same ids). Plain data only, so that a table is
// constant-initialised and a resource library needs no code of ours besides its entry point.
// Every text is UTF-8 and NUL-terminated; LoadString and friends convert to the ANSI code page.
// A change of any struct below must raise kResourceTableVersion, so that a stale resource
// library is refused instead of misread.

namespace scrivla::resources {

inline constexpr std::uint32_t kResourceTableVersion = 1;

// The C entry point of a resource library: `extern "C" const ResourceTable*
// ScrivlaResourceTable()`, exported with default visibility.
inline constexpr char kResourceTableSymbol[] = "ScrivlaResourceTable";

struct StringResource {
  int id;
  const char* text;
};

// The kinds of control a dialog template holds, named after the window classes and button
// styles of the original toolkit.
enum class ControlKind : std::uint8_t {
  kLabel,  // static text (left-aligned unless kStyleCenter / kStyleRight)
  kIcon,   // static icon; `resource_id` names the icon
  kGroupBox,
  kPushButton,
  kDefaultPushButton,  // the button that Enter presses
  kCheckBox,           // automatic two-state check box
  kAuto3State,         // automatic three-state check box
  kRadioButton,        // automatic radio button
  kEdit,
  kListBox,
  kComboDropDownList,  // combo box that only selects (no typing)
  kComboDropDown,      // combo box with an edit
  kTab,
  kLink,  // static text that a link control attaches to
};

// Control styles. The generator resolves the kind's defaults (buttons, edits, lists and
// combo boxes are tab stops) before the modifiers of the source apply.
enum ControlStyle : std::uint32_t {
  kStyleTabStop = 1u << 0,
  kStyleGroup = 1u << 1,
  kStyleDisabled = 1u << 2,
  kStyleHidden = 1u << 3,
  kStyleReadOnly = 1u << 4,     // edit
  kStyleAutoHScroll = 1u << 5,  // edit: scrolls horizontally as text is typed
  kStyleMultiline = 1u << 6,    // edit
  kStyleSorted = 1u << 7,       // list box, combo box: sorted ignoring case
  kStyleVScroll = 1u << 8,      // vertical scroll bar
  kStyleHScroll = 1u << 9,      // horizontal scroll bar
  kStyleNotify = 1u << 10,      // list box: selection changes and double clicks reported
  kStyleOwnerDraw = 1u << 11,   // list box: items drawn by the owner (the check list)
  kStyleHasStrings = 1u << 12,  // owner-drawn list box that still keeps item strings
  kStyleNoIntegralHeight = 1u << 13,
  kStyleCenter = 1u << 14,  // label: centred text
  kStyleRight = 1u << 15,   // label: right-aligned text
  kStyleBorder = 1u << 16,
};

struct DialogControl {
  int id;  // -1 for a label nobody addresses
  ControlKind kind;
  const char* text;           // "" when none
  std::int16_t x, y, cx, cy;  // dialog units
  std::uint32_t style;        // ControlStyle bits
  int resource_id;            // kIcon: the icon's id; otherwise 0
  const char* const* items;   // initial items of a list or combo box, in order
  std::uint32_t item_count;
};

enum DialogStyle : std::uint32_t {
  kDialogModalFrame = 1u << 0,
  kDialogCaption = 1u << 1,  // title bar
  kDialogSystemMenu = 1u << 2,
  kDialogSetForeground = 1u << 3,  // brought to the foreground when shown
  kDialogCentered = 1u << 4,       // centred over its owner when created
  kDialogContextHelp = 1u << 5,    // a context-help button in the caption
  kDialogChild = 1u << 6,          // a page of a property sheet (caption = tab label)
  kDialogDisabled = 1u << 7,
};

struct DialogTemplate {
  int id;
  const char* caption;
  const char* font_name;
  int font_size;                  // points
  std::int16_t x, y, cx, cy;      // dialog units
  std::uint32_t style;            // DialogStyle bits
  const DialogControl* controls;  // in tab (creation) order
  std::uint32_t control_count;
};

// A block of bytes of a named type ("HTML", "REGISTRY"), found by name or by number.
struct DataResource {
  const char* type;
  const char* name;            // null for a numbered resource
  int number;                  // 0 for a named resource
  const unsigned char* bytes;  // exactly the file's bytes; NUL-terminated for convenience
  std::size_t size;            // without that NUL
};

enum class ImageKind : std::uint8_t { kIcon, kBitmap };

struct ImageResource {
  ImageKind kind;
  int id;
  std::uint16_t width, height;
  const std::uint32_t* pixels;  // width * height, row by row from the top, 0xAARRGGBB
};

struct VersionString {
  const char* key;
  const char* value;
};

// The version record: a fixed part and one string table (language 0x0409, code page 0x04B0).
struct VersionRecord {
  std::uint16_t file_version[4];  // major, minor, build, revision
  std::uint16_t product_version[4];
  std::uint16_t language;
  std::uint16_t code_page;
  const VersionString* strings;
  std::uint32_t string_count;
};

struct ResourceTable {
  std::uint32_t version;          // kResourceTableVersion
  std::uint32_t size;             // sizeof(ResourceTable)
  const char* language_tag;       // the source's language, e.g. "en-US", "de-DE"
  std::uint16_t language_id;      // its LANGID
  const StringResource* strings;  // ascending ids
  std::uint32_t string_count;
  const DialogTemplate* dialogs;  // ascending ids
  std::uint32_t dialog_count;
  const DataResource* data;
  std::uint32_t data_count;
  const ImageResource* images;
  std::uint32_t image_count;
  const VersionRecord* version_record;  // null when the source has none
};

// The table of the resources compiled into this library (made by the generator).
const ResourceTable& BuiltinResourceTable();

}  // namespace scrivla::resources
