/*
 * Checks that strings, dialog templates, images, pages and version data come out of the loader as
 * the user interface expects, both from the tables built into the binary and from the German
 * resource library. Tables of expected values drive the first tests, and one comparison helper
 * serves both languages, dropping the checks that a translation may change. The fixture holds one
 * settings record, because the chosen resource source and the library cache last until the record
 * count falls to zero. Tests that release that record themselves must add one again before they
 * end. The later tests cover switching sources, unloading, and libraries that cannot be used.
 */
#include "resources/resource_loader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/modal.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "resources/mui_language.h"
#include "resources/resource_source.h"
#include "tests/support/test_environment.h"

namespace scrivla::resources {
namespace {

// File name under which the module list is asked whether the library is in memory. It has to match
// the name in the settings entries, or the checks for a null handle would pass without showing
// anything.
constexpr char kGermanLibrary[] = "ScrivlaDEU.so";

// Every numbered string the user interface uses, in English.
struct StringRow {
  int id;
  // Plain ASCII in each row, so the same literal can be compared with the code page result and
  // with the UTF-8 result.
  const char* text;
};
// Works in both directions: each row must load, and the number of rows must equal the number of
// built-in strings with an id below 1000. A new string in that range therefore needs a row here,
// and a German text that differs from the English one.
const StringRow kEnglishStrings[] = {
    {113, "Add Custom Dictionary"},
    {115, "Finished checking the selection. Do you want to check the rest of the document?"},
    {116, "(default)"},
    {118, "Select Custom Dictionary Location"},
    {119,
     "This custom dictionary is marked as READ ONLY. \nYou can view its content but you "
     "will not be able to add words to it."},
    {120, "The file <%s> cannot be removed!\n"},
    {121,
     "The file location for this custom dictionary has changed. Would you like to remove "
     "the file at the old location?"},
    {127, "Dictionary Files"},
    {128, "The dictionary name you have specified already exist!\r\nPlease choose another name."},
    {129, "Failed to initialize engine!"},
    {131, "Fast but less accurate"},
    {132, "Normal speed and accuracy"},
    {133, "Slow but accurate"},
    {134, "Ultra fast but least accurate"},
    {135, "The browser's right click menu shows the changes you have made at once."},
    {136, "Options"},
    {142, "Create Custom Dictionary"},
    {143, "Please select at least one custom dictionary!"},
    {144, "<No Suggestions>"},
    {145, "You must specify a name for the online dictionary!"},
    {146,
     "The URL for the online dictionary is not well formed! (i.e. must starts with "
     "\"HTTP://\" and ends with a \"=\")"},
    {150, "The Spelling check is complete."},
    {152, "Visit %s's homepage for the latest updates!"},
    {153, "No text selected. Please select some text before calling this function."},
    {154, "(not installed)"},
    {155,
     "No online dictionary is chosen for \"Look up Meaning\". Choose one in Scrivla's options, "
     "on the Others page (\"Edit List\" adds your own)."},
};

// What the dialogs rely on, control by control in template order. A position of -1 is one
// the layout is free to choose; a null text is not checked.
struct ControlRow {
  // Several labels share the id -1, so rows are matched to controls by their position in the
  // template, and the id is then compared like any other field.
  int id;
  ControlKind kind;
  const char* text;
  // In dialog units. x alone decides whether the position is checked: if it is F, the other three
  // are ignored too, so a row should fix all four or none.
  int x, y, cx, cy;
  // Style bits named in neither mask are not checked. The list box 265, for example, must be
  // sorted and send notifications, must not be owner-drawn, and may carry other bits as well.
  std::uint32_t styles = 0;     // must all be set
  std::uint32_t no_styles = 0;  // must all be clear
  // Compared in number, order and content. An empty list is a demand too: combo box 280 has to
  // come with no items in its template.
  std::vector<std::string> items = {};
};
struct DialogRow {
  int id;
  const char* caption;
  // UTF-8, as the template itself stores it; captions are compared without conversion to the code
  // page.
  const char* german_caption;
  // Compared for the built-in templates only, since longer German texts may need a larger dialog.
  int cx, cy;
  std::uint32_t styles;
  std::vector<ControlRow> controls;
};

using K = ControlKind;
// Has the same value as the id -1 of the labels, but stands only in the position columns, so the
// two are not confused.
constexpr int F = -1;  // free position

// Built on the first call and then shared. The rows own vectors, so the table cannot be a plain
// constant array like the strings above.
const std::vector<DialogRow>& EnglishDialogs() {
  static const std::vector<DialogRow> dialogs = {
      {102,
       "Editing Online Dictionary",
       "Online-Wörterbuch bearbeiten",
       229,
       193,
       kDialogModalFrame | kDialogCentered | kDialogContextHelp,
       {
           {-1, K::kLabel, "O&nline Dictionary List:", F, F, F, F},
           {265, K::kListBox, "", F, F, F, F, kStyleSorted | kStyleNotify, kStyleOwnerDraw},
           {262, K::kPushButton, "&Add", F, F, F, F},
           {264, K::kPushButton, "&Edit", F, F, F, F},
           {263, K::kPushButton, "&Delete", F, F, F, F},
           {-1, K::kLabel, "D&ictionary Name:", F, F, F, F},
           {267, K::kEdit, "", F, F, F, F, kStyleAutoHScroll},
           {-1, K::kLabel, "&URL:", F, F, F, F},
           {268, K::kEdit, "", F, F, F, F, kStyleAutoHScroll},
           {1, K::kDefaultPushButton, "&OK", F, F, F, F},
           {2, K::kPushButton, "&Cancel", F, F, F, F},
           {286, K::kCheckBox, "Show in the browser's right click menu", F, F, F, F},
       }},
      {103,
       "Scrivla",
       "Scrivla",
       262,
       121,
       kDialogModalFrame | kDialogCaption | kDialogSystemMenu | kDialogSetForeground,
       {
           {-1, K::kLabel, "Not in Dictionary:", 7, 7, 62, 9},
           {261, K::kEdit, "", 7, 16, 142, 12, kStyleReadOnly, kStyleTabStop},
           {-1, K::kLabel, "&Replace with:", 7, 30, 62, 9},
           {272, K::kEdit, "", 7, 40, 142, 12, 0, kStyleAutoHScroll | kStyleMultiline},
           {-1, K::kLabel, "S&uggestions:", 7, 55, 62, 9},
           {259, K::kLink, "Look up meaning", 83, 55, 66, 9},
           {279, K::kListBox, "", 7, 64, 142, 50, kStyleVScroll | kStyleNotify, kStyleSorted},
           {248, K::kPushButton, "&Ignore", 155, 15, 48, 15},
           {247, K::kPushButton, "I&gnore All", 207, 15, 48, 15},
           {225, K::kDefaultPushButton, "&Change", 155, 31, 48, 15},
           {224, K::kPushButton, "C&hange All", 207, 31, 48, 15},
           {220, K::kPushButton, "&Add", 155, 47, 48, 15},
           {269, K::kPushButton, "&Options...", 155, 98, 48, 15},
           {2, K::kPushButton, "Ca&ncel", 207, 98, 48, 15},
       }},
      {104,
       "About",
       "Info",
       215,
       146,
       kDialogChild,
       {
           {-1, K::kIcon, "", 20, 11, 21, 20},
           {285, K::kLabel, "version", 52, 8, 156, 10},
           {227, K::kLabel, nullptr, 52, 17, 156, 10},
           {246, K::kLink, "website", 52, 26, 156, 10},
           {-1, K::kLabel, nullptr, F, F, F, F},
       }},
      {106,
       "Language && Dictionaries",
       "Sprache && Wörterbücher",
       215,
       146,
       kDialogChild,
       {
           {-1, K::kLabel, "Current &Language:", F, F, F, F},
           {256,
            K::kComboDropDownList,
            "",
            F,
            F,
            F,
            F,
            kStyleSorted,
            0,
            {"English (US)", "English (UK)", "English (Canadian)"}},
           {-1, K::kGroupBox, "&Custom Dictionaries", F, F, F, F},
           {242, K::kListBox, "", F, F, F, F,
            kStyleSorted | kStyleOwnerDraw | kStyleHasStrings | kStyleNotify},
           {229, K::kPushButton, "&Edit", F, F, F, F, kStyleDisabled},
           {232, K::kPushButton, "&Make Default", F, F, F, F, kStyleDisabled},
           {234, K::kPushButton, "&New", F, F, F, F, 0, kStyleDisabled},
           {228, K::kPushButton, "&Add", F, F, F, F, 0, kStyleDisabled},
           {235, K::kPushButton, "&Remove", F, F, F, F, kStyleDisabled},
       }},
      {107,
       "General",
       "Allgemein",
       215,
       146,
       kDialogChild,
       {
           {-1, K::kGroupBox, "Spell Check Options:", F, F, F, F},
           {253, K::kCheckBox, "Ignore words in &UPPERCASE", F, F, F, F},
           {251, K::kCheckBox, "Ignore words in &MixedCase", F, F, F, F},
           {255, K::kCheckBox, "Ignore words with &Numbers", F, F, F, F},
           {252, K::kCheckBox, "Ignore words with Un&derscore", F, F, F, F},
           {254, K::kCheckBox, "Ignore internet && email &addresses", F, F, F, F},
           {250, K::kCheckBox, "Ignore Markup &tags and escape sequences", F, F, F, F},
           {223, K::kCheckBox, "Spell check is &case sensitive", F, F, F, F},
           {-1, K::kLabel, "&Suggestion Mode:", F, F, F, F},
           {280, K::kComboDropDownList, "", F, F, F, F, 0, kStyleSorted},
       }},
      {108,
       "Others",
       "Weitere",
       215,
       146,
       kDialogChild,
       {
           {-1, K::kGroupBox, "Miscellaneous Options:", F, F, F, F},
           {273, K::kCheckBox, "Show items in the browser's &right click menu", F, F, F, F},
           {271, K::kCheckBox, "Remember Spell Checker window's placement", F, F, F, F},
           {-1, K::kLabel, "\"&Look up Meaning\" uses:", F, F, F, F},
           {244, K::kPushButton, "&Edit List", F, F, F, F},
           {266,
            K::kComboDropDownList,
            "",
            F,
            F,
            F,
            F,
            kStyleSorted,
            0,
            {"Lexicon", "Merriam Webster"}},
       }},
      {148,
       "Editing Custom Dictionary",
       "Benutzerwörterbuch bearbeiten",
       177,
       241,
       kDialogModalFrame | kDialogCaption | kDialogSystemMenu,
       {
           {-1, K::kLabel, "&Word:", 6, 3, 21, 8},
           {239, K::kEdit, "", 7, 12, 162, 12, kStyleAutoHScroll},
           {236, K::kPushButton, "&Add", 73, 29, 43, 14},
           {238, K::kPushButton, "&Delete", 126, 29, 43, 14},
           {-1, K::kLabel, "W&ord List:", 6, 43, 34, 8},
           {241, K::kListBox, "", 7, 52, 162, 104, kStyleSorted | kStyleVScroll},
           {-1, K::kLabel, "D&ictionary Name:", 6, 160, 56, 8},
           {233, K::kEdit, "", 7, 170, 162, 12, 0, kStyleReadOnly},
           {-1, K::kLabel, "&File Path:", 6, 194, 31, 8},
           {237, K::kPushButton, "C&hange Location", 99, 188, 70, 14},
           {230, K::kEdit, "", 7, 204, 162, 12, kStyleReadOnly},
           {1, K::kDefaultPushButton, "&OK", 34, 222, 43, 14},
           {2, K::kPushButton, "&Cancel", 100, 222, 43, 14},
       }},
  };
  return dialogs;
}

// Binary mode keeps line endings as they are on disk, which the byte-for-byte comparisons depend
// on. A file that cannot be opened yields an empty string, not an error, so a wrong path shows up
// as a mismatch with the loaded text.
std::string ReadSourceFile(const std::string& relative) {
  std::ifstream in(std::string(SCRIVLA_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

// The folder of the binary that holds the resources, as the settings record finds it: the
// build's bin folder, where the German library is built.
std::string InstallFolder() {
  // The address of a function inside that binary is enough to identify it, so the tests need no
  // configured path for the German library.
  return platform::InstallFolderOf(reinterpret_cast<const void*>(&BuiltinResourceTable));
}

// Every test starts and ends with the own resources and no settings record alive.
class ResourceLoaderTest : public ::testing::Test {
 protected:
  ResourceLoaderTest() {
    // LC_ALL and LC_MESSAGES take precedence over LANG, so both are cleared to let en_US decide.
    // The tests that expect 1033 as the default language rely on this, whatever the machine's own
    // locale is.
    environment_.SetVariable("LC_ALL", std::nullopt);
    environment_.SetVariable("LC_MESSAGES", std::nullopt);
    environment_.SetVariable("LANG", "en_US.UTF-8");
    // A record left over from an earlier test would keep the count above zero after the release in
    // the destructor, and its resource source would leak into this test.
    EXPECT_EQ(SettingsRecordCount(), 0);
    AddSettingsRecord();
  }
  // Runs before the members are destroyed, so the record is released while the test environment
  // and the scripted answerer are still in place. EXPECT is used because the ASSERT macros return
  // from the function and cannot stand in a destructor.
  ~ResourceLoaderTest() override {
    ReleaseSettingsRecord();
    EXPECT_TRUE(CurrentResourceSourceIsOwn());
    EXPECT_EQ(CachedResourceLibraryCount(), 0u);
  }

  // The entry is "library;language id". The blanks around both parts are deliberate: they must be
  // ignored for the library to load. The function returns void because ASSERT needs that; a failed
  // ASSERT leaves this helper, not the test that called it.
  void UseGerman() {
    ApplyResourceLibraryEntry(InstallFolder(), " ScrivlaDEU.so ; 1031 ");
    ASSERT_FALSE(CurrentResourceSourceIsOwn()) << "the German library did not load";
    ASSERT_STREQ(CurrentResourceSource().table->language_tag, "de-DE");
  }

  scrivla::testing::TestEnvironment environment_;
  std::shared_ptr<platform::ScriptedAnswerer> answerer_ =
      std::make_shared<platform::ScriptedAnswerer>();
  // Has to be declared after answerer_, which it takes when it is constructed. Message boxes
  // raised during a test go to the answerer, so a test can show that none appeared by looking at
  // its list.
  platform::ScopedModalAnswerer scoped_answerer_{answerer_};
};

TEST_F(ResourceLoaderTest, EveryStringLoadsFromTheBuiltInSource) {
  for (const StringRow& row : kEnglishStrings) {
    SCOPED_TRACE(row.id);
    EXPECT_EQ(LoadString(row.id), row.text);
    EXPECT_EQ(LoadStringUtf8(row.id), row.text);
  }
  // Strings 1000-1099 are the terminal's and the command's (tests/ui/terminal, tests/app).
  const ResourceTable& table = BuiltinResourceTable();
  std::size_t below = 0;
  for (std::uint32_t i = 0; i < table.string_count; ++i)
    below += table.strings[i].id < 1000 ? 1 : 0;
  // Together with the loop above, which finds each expected id, an equal count rules out extra
  // strings that nobody listed here.
  EXPECT_EQ(below, std::size(kEnglishStrings)) << "the table holds exactly the strings above";
  // A missing id has three outcomes: LoadString gives an empty string, LoadStringUtf8 gives no
  // value, and LoadString with a second argument gives that text back.
  EXPECT_EQ(LoadString(999), "");
  EXPECT_EQ(LoadStringUtf8(999), std::nullopt);
  EXPECT_EQ(LoadString(999, "<No Suggestions>"), "<No Suggestions>");
}

TEST_F(ResourceLoaderTest, EveryStringLoadsFromTheGermanLibraryInTheCodePage) {
  UseGerman();
  for (const StringRow& row : kEnglishStrings) {
    SCOPED_TRACE(row.id);
    const std::optional<std::string> german = LoadStringUtf8(row.id);
    ASSERT_TRUE(german.has_value());
    EXPECT_NE(*german, row.text) << "not translated";
    // Looks the id up directly in the current table. The loader could also have answered from the
    // built-in table, and this comparison tells the two apart.
    EXPECT_EQ(FindString(*CurrentResourceSource().table, row.id)->text, *german)
        << "taken from the German library, not from the fallback";
  }
  // The table holds UTF-8; LoadString hands out the ANSI code page (Windows-1252 here).
  EXPECT_EQ(LoadString(144), "<Keine Vorschl\xE4ge>");
  // In UTF-8 the ö would be the two bytes C3 B6; the code page has the single byte F6. The escape
  // ends there because the following s is not a hex digit. The %s stays in the text for the caller
  // to fill.
  EXPECT_EQ(LoadString(120), "Die Datei <%s> kann nicht gel\xF6scht werden!\n");
  EXPECT_EQ(LoadString(116), "(Standard)");
  // The second argument is used only if the string is missing, so the German text wins here.
  EXPECT_EQ(LoadString(144, "<No Suggestions>"), "<Keine Vorschl\xE4ge>");
}

// With german set, the size, the control texts and the positions are left out. Caption, font,
// styles, ids, kinds, order and list items must hold in both languages, because the dialog code
// depends on them.
void ExpectDialogMatches(const DialogTemplate& dialog, const DialogRow& row, bool german) {
  EXPECT_STREQ(dialog.caption, german ? row.german_caption : row.caption);
  EXPECT_STREQ(dialog.font_name, "MS Shell Dlg");
  EXPECT_EQ(dialog.font_size, 8);
  if (!german) {
    EXPECT_EQ(dialog.cx, row.cx);
    EXPECT_EQ(dialog.cy, row.cy);
  }
  EXPECT_EQ(dialog.style & row.styles, row.styles);
  // Must be fatal: the loop below indexes the template with the number of expected rows and would
  // read past its end if it had fewer controls.
  ASSERT_EQ(dialog.control_count, row.controls.size());
  for (std::size_t i = 0; i < row.controls.size(); ++i) {
    const ControlRow& expected = row.controls[i];
    const DialogControl& control = dialog.controls[i];
    SCOPED_TRACE("control " + std::to_string(i) + " (id " + std::to_string(expected.id) + ")");
    EXPECT_EQ(control.id, expected.id);
    EXPECT_EQ(control.kind, expected.kind);
    EXPECT_EQ(control.style & expected.styles, expected.styles);
    // For a row without forbidden styles the mask is 0, so the result is 0 and the check passes.
    EXPECT_EQ(control.style & expected.no_styles, 0u);
    // Fatal for the same reason as the control count, as the next loop indexes the items.
    ASSERT_EQ(control.item_count, expected.items.size());
    for (std::size_t j = 0; j < expected.items.size(); ++j) {
      EXPECT_EQ(control.items[j], expected.items[j]) << "language names and services stay";
    }
    // Placed after the item checks on purpose, so that the language names and services are
    // compared for German as well.
    if (german) continue;
    if (expected.text != nullptr) {
      EXPECT_STREQ(control.text, expected.text);
    }
    if (expected.x != F) {
      EXPECT_EQ(control.x, expected.x);
      EXPECT_EQ(control.y, expected.y);
      EXPECT_EQ(control.cx, expected.cx);
      EXPECT_EQ(control.cy, expected.cy);
    }
  }
}

TEST_F(ResourceLoaderTest, EveryTemplateLoadsFromTheBuiltInSource) {
  for (const DialogRow& row : EnglishDialogs()) {
    SCOPED_TRACE("dialog " + std::to_string(row.id));
    const DialogTemplate* dialog = LoadDialogTemplate(row.id);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->id, row.id);
    ExpectDialogMatches(*dialog, row, false);
  }
  // Each listed id was found above, so an equal count means there is no template without a row in
  // the table.
  EXPECT_EQ(BuiltinResourceTable().dialog_count, EnglishDialogs().size());
  EXPECT_EQ(LoadDialogTemplate(105), nullptr);
  // The validator's Enter key and the icon of the About page.
  EXPECT_EQ(FindControl(*LoadDialogTemplate(103), 225)->kind, ControlKind::kDefaultPushButton);
  EXPECT_EQ(LoadDialogTemplate(104)->controls[0].resource_id, 201);
}

TEST_F(ResourceLoaderTest, EveryTemplateLoadsFromTheGermanLibrary) {
  UseGerman();
  for (const DialogRow& row : EnglishDialogs()) {
    SCOPED_TRACE("dialog " + std::to_string(row.id));
    const DialogTemplate* dialog = LoadDialogTemplate(row.id);
    ASSERT_NE(dialog, nullptr);
    // Compares addresses, not contents, which proves that the template lies in the German table
    // and is not the built-in one served as a fallback.
    EXPECT_EQ(dialog, FindDialog(*CurrentResourceSource().table, row.id));
    ExpectDialogMatches(*dialog, row, true);
  }
  const DialogTemplate* validator = LoadDialogTemplate(103);
  // The shared helper skips control texts for German, so a few are checked here. They are UTF-8,
  // unlike what LoadString returns.
  EXPECT_STREQ(FindControl(*validator, 248)->text, "&Ignorieren");
  EXPECT_STREQ(FindControl(*validator, 259)->text, "Bedeutung nachschlagen");
  EXPECT_STREQ(FindControl(*LoadDialogTemplate(148), 237)->text, "&Speicherort ändern");
}

TEST_F(ResourceLoaderTest, TheCheckBoxBitmapComesFromTheCurrentSource) {
  // The built-in pass must come first, because UseGerman stays in effect for the rest of the test.
  for (bool german : {false, true}) {
    SCOPED_TRACE(german ? "German" : "built-in");
    if (german) UseGerman();
    const ImageResource* bitmap = LoadBitmap(215);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap, FindImage(*CurrentResourceSource().table, ImageKind::kBitmap, 215));
    EXPECT_EQ(bitmap->width, 33);
    EXPECT_EQ(bitmap->height, 11);
    // Three 11 x 11 cells: the ticked one differs from the unticked one inside the box, the
    // third state from both.
    auto cell = [&](int index) {
      std::vector<std::uint32_t> pixels;
      for (int y = 0; y < 11; ++y) {
        // Pixels are stored row by row, 33 to a row, and each cell starts 11 pixels after the one
        // before. Cell 2, y = 1, x = 0 is pixel 33 + 22 + 0 = 55.
        for (int x = 0; x < 11; ++x) pixels.push_back(bitmap->pixels[y * 33 + index * 11 + x]);
      }
      return pixels;
    };
    EXPECT_NE(cell(0), cell(1));
    EXPECT_NE(cell(1), cell(2));
    EXPECT_NE(cell(0), cell(2));
    // The top byte of a pixel is its alpha value, so a shift by 24 bits must leave 0xFF.
    for (std::uint32_t pixel : cell(0)) EXPECT_EQ(pixel >> 24, 0xFFu) << "opaque";
  }
}

TEST_F(ResourceLoaderTest, TheModulesOwnResourcesIgnoreTheResourceSource) {
  // German is switched on first, so a loader that asked the current source would return something
  // other than the built-in image and fail the address comparison below.
  UseGerman();
  for (int id : {201, 207, 208}) {
    SCOPED_TRACE(id);
    const ImageResource* icon = LoadIcon(id);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon, FindImage(BuiltinResourceTable(), ImageKind::kIcon, id));
    EXPECT_EQ(icon->width, id == 201 ? 32 : 16);
    EXPECT_EQ(icon->width, icon->height);
  }
  EXPECT_EQ(LoadLookupTemplate(), ReadSourceFile("resources/pages/lookup.htm")) << "byte for byte";
  EXPECT_EQ(LoadHtml(kLookupTemplateId), LoadLookupTemplate());
  // The last row repeats a page in lower case to show that page names are found regardless of
  // case.
  const struct {
    const char* name;
    const char* file;
  } pages[] = {{"SPELLCHECK.HTM", "spellcheck.htm"},
               {"SPELLOPTION.HTM", "spelloption.htm"},
               {"LOOKUPMEANING.HTM", "lookupmeaning.htm"},
               {"lookupmeaning.htm", "lookupmeaning.htm"}};
  for (const auto& page : pages) {
    SCOPED_TRACE(page.name);
    EXPECT_EQ(LoadHtml(page.name), ReadSourceFile(std::string("resources/pages/") + page.file));
  }
  EXPECT_EQ(LoadHtml("MISSING.HTM"), std::nullopt);
  EXPECT_EQ(LoadRegistrationScript(), ReadSourceFile("resources/registry/scrivla.rgs"));
  // The script must be handed out with its %MODULE% placeholder still in place, not yet replaced
  // by a path.
  EXPECT_NE(LoadRegistrationScript().find("InprocServer32 = s '%MODULE%'"), std::string::npos);
}

TEST_F(ResourceLoaderTest, TheVersionRecordCarriesTheBuildSettings) {
  const VersionRecord* record = OwnVersionRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(ProductVersionText(*record), SCRIVLA_TEST_VERSION);
  EXPECT_EQ(record->language, 0x0409);
  EXPECT_EQ(record->code_page, 0x04B0);
  EXPECT_FALSE(VersionString(*record, "LegalCopyright").empty());
  EXPECT_EQ(VersionString(*record, "ProductName"), "Scrivla");
  EXPECT_EQ(VersionString(*record, "NoSuchKey"), "");
  EXPECT_EQ(MakerName(), SCRIVLA_TEST_MAKER_NAME);
  EXPECT_EQ(MakerUrl(), SCRIVLA_TEST_MAKER_URL);

  const VersionRecord other{{0, 0, 0, 0}, {1, 2, 3, 4}, 0x0409, 0x04B0, nullptr, 0};
  EXPECT_EQ(ProductVersionText(other), "1.2.3.4");
  EXPECT_EQ(PackageVersionText(other), "1.2.3.4");
  const VersionRecord release{{0, 0, 0, 0}, {1, 0, 0, 0}, 0x0409, 0x04B0, nullptr, 0};
  EXPECT_EQ(PackageVersionText(release), "1.0.0");
}

TEST_F(ResourceLoaderTest, SwitchingBackAndForthLoadsTheGermanLibraryOnce) {
  // If the library were already in memory, the rounds below could not show that this test loaded
  // it or that the last release unloads it.
  ASSERT_EQ(platform::GetModuleHandle(kGermanLibrary), nullptr);
  const std::string bin = InstallFolder();
  void* first = nullptr;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ApplyResourceLibraryEntry(bin, "ScrivlaDEU.so;1031");
    EXPECT_EQ(LoadString(136), "Optionen");
    EXPECT_EQ(GetMUILanguage(), 1031);
    void* module = CurrentResourceSource().module;
    EXPECT_EQ(module, platform::GetModuleHandle(kGermanLibrary));
    if (round == 0) first = module;
    // The same handle in each round shows that going back to German reuses the cached library.
    EXPECT_EQ(module, first);

    // An empty entry selects the own resources but does not unload anything: the count below stays
    // at 1 until the last record is released.
    ApplyResourceLibraryEntry(bin, "");
    EXPECT_EQ(LoadString(136), "Options");
    EXPECT_EQ(GetMUILanguage(), 1033) << "the user's default language (LANG=en_US)";
    EXPECT_EQ(CachedResourceLibraryCount(), 1u);
  }
  // Held once: the last release unloads it.
  ReleaseSettingsRecord();
  // The system counts how often a library is opened. Had the three rounds opened it three times,
  // one release would leave it in memory and this handle would not be null.
  EXPECT_EQ(platform::GetModuleHandle(kGermanLibrary), nullptr);
  EXPECT_EQ(CachedResourceLibraryCount(), 0u);
  // Replaces the record released above, since the fixture's destructor releases one as well.
  AddSettingsRecord();
  EXPECT_TRUE(answerer_->Boxes().empty());
}

TEST_F(ResourceLoaderTest, ReleaseAtZeroRestoresTheOwnResources) {
  // Raises the count to two, so the first release below leaves one record and German stays; the
  // second reaches zero and restores the own resources.
  AddSettingsRecord();
  UseGerman();
  ReleaseSettingsRecord();
  EXPECT_EQ(LoadString(150), platform::Utf8ToAnsi("Die Rechtschreibprüfung ist abgeschlossen."))
      << "one record is still alive";
  ReleaseSettingsRecord();
  EXPECT_TRUE(CurrentResourceSourceIsOwn());
  EXPECT_EQ(LoadString(150), "The Spelling check is complete.");
  EXPECT_EQ(platform::GetModuleHandle(kGermanLibrary), nullptr);
  AddSettingsRecord();
}

TEST_F(ResourceLoaderTest, LibrariesThatCannotServeFallBackWithoutAMessage) {
  const std::string modules = SCRIVLA_TEST_MODULES_DIR;
  const std::string garbage_folder = environment_.Path("install");
  environment_.WriteFile("install/ScrivlaGarbage.so", "this is not a shared object\n");
  environment_.WriteFile("install/ScrivlaEmpty.so", "");
  struct Row {
    const char* name;
    std::string folder;
    const char* entry;
  };
  // The language ids 1040 and 1031 both differ from the default 1033, so the check on
  // GetMUILanguage below would notice if the id of a rejected entry were still applied.
  const Row rows[] = {
      {"not there", modules, "ScrivlaITA.so;1040"},
      {"not a shared object", garbage_folder, "ScrivlaGarbage.so;1040"},
      {"an empty file", garbage_folder, "ScrivlaEmpty.so;1040"},
      {"no entry point", modules, "ScrivlaNoEntry.so;1040"},
      {"a table of another version", modules, "ScrivlaStale.so;1040"},
      {"a path out of the install folder", modules, "../../../bin/ScrivlaDEU.so;1031"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from German, so the English texts below prove a real switch back and not
    // merely that nothing changed.
    UseGerman();
    ApplyResourceLibraryEntry(row.folder, row.entry);
    EXPECT_TRUE(CurrentResourceSourceIsOwn());
    EXPECT_EQ(LoadString(144), "<No Suggestions>");
    // Index 7 is the Ignore button, counting the labels. Wrapping the literal in std::string makes
    // this a comparison of contents, not of pointers.
    EXPECT_EQ(LoadDialogTemplate(103)->controls[7].text, std::string("&Ignore"));
    EXPECT_EQ(GetMUILanguage(), 1033);
    EXPECT_EQ(CachedResourceLibraryCount(), 1u) << "only the German library is kept";
  }
  EXPECT_EQ(platform::GetModuleHandle("ScrivlaNoEntry.so"), nullptr) << "freed at once";
  EXPECT_EQ(platform::GetModuleHandle("ScrivlaStale.so"), nullptr) << "freed at once";
  EXPECT_TRUE(answerer_->Boxes().empty());
}

}  // namespace
}  // namespace scrivla::resources
