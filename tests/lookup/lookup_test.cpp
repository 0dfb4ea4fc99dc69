/*
 * Checks what the lookups send to the host window and which message boxes they raise, with the
 * fixture's cases run over both the registry store and the INI store. The fixture sets up a test
 * environment, a scripted answerer and a store holding two dictionaries, then lends the tests a
 * window that records its open calls. A test calls Lookup or LookupMeaning, then reads the calls
 * through Opened and the messages through the answerer's Boxes. Lookup's result tells whether a
 * URL was found for the name, not whether a window opened. The plain tests at the end cover a
 * registry user without dictionaries and the URL and white-space helpers.
 */
#include "lookup/lookup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/modal.h"
#include "settings/spell_options_ini.h"
#include "settings/spell_options_registry.h"
#include "tests/lookup/fake_host_window.h"
#include "tests/support/test_environment.h"

namespace scrivla::lookup {
namespace {

using testing::FakeHostWindow;
using testing::TestEnvironment;

// The fixture's parameter: it selects which CSpellOptions subclass a test runs against.
enum class Store { Registry, INI };

// Whatever is not INI gets the registry store, so a new enumerator would run the registry tests a
// second time until it has a branch here. The store comes back without Load having been called;
// that is left to the caller.
std::unique_ptr<settings::CSpellOptions> MakeStore(Store store) {
  if (store == Store::INI) return std::make_unique<settings::CSpellOptionsINI>();
  return std::make_unique<settings::CSpellOptionsRegistry>();
}

// Lookup is given this handle and its message box must name it as owner. It has to differ from
// kNoWindow, or the registry test below could not tell the store's box from Lookup's.
constexpr platform::WindowHandle kBrowserWindow = 0x5150;
// Compared as one whole string, so the order of the features and the commas between them count
// too.
constexpr std::u16string_view kFeatures =
    u"resizable=yes,scrollbars=yes,location=no,menubar=no,status=no,titlebar=no";

// The lookups over each real store, whose per-user online dictionaries the test writes.
class LookupTest : public ::testing::TestWithParam<Store> {
 protected:
  // The body runs after the members are built, so the environment and the answerer are already in
  // place when the store is loaded and written. "Merriam Webster" becomes the chosen dictionary,
  // which LookupMeaning and a Lookup with an empty name use.
  LookupTest() {
    options_->Load();
    EXPECT_TRUE(options_->WriteOnlineDic("Merriam Webster",
                                         "http://www.merriam-webster.com/dictionary?va="));
    // This one is stored but not chosen: a URL on its host shows that Lookup went by the name it
    // was given and not by the default.
    EXPECT_TRUE(options_->WriteOnlineDic("Dictionary", "https://dictionary.example.org/browse?q="));
    options_->SetOnlineDic("Merriam Webster");
  }

  // The URLs the window was asked to open, each checked for the target and the features.
  std::vector<std::u16string> Opened() const {
    // A failed EXPECT does not end the loop, so the URLs come back complete, in the order of the
    // calls, even when a target or a feature string is wrong.
    std::vector<std::u16string> urls;
    for (const FakeHostWindow::OpenCall& call : window_->opened) {
      EXPECT_EQ(call.name, u"_blank");
      EXPECT_EQ(call.features, kFeatures);
      EXPECT_FALSE(call.replace);
      urls.push_back(call.url);
    }
    return urls;
  }

  // Members are built in the order they are declared and destroyed in reverse, so the store is
  // made inside the environment and gone before it ends. Keep env_ first.
  TestEnvironment env_;
  std::shared_ptr<platform::ScriptedAnswerer> answerer_ =
      std::make_shared<platform::ScriptedAnswerer>();
  // Needs answerer_ built before it. The fixture keeps its own pointer to the answerer so that the
  // tests can read Boxes.
  platform::ScopedModalAnswerer scoped_answerer_{answerer_};
  // GetParam works in a member initialiser because GoogleTest sets the parameter before it
  // constructs the fixture.
  std::unique_ptr<settings::CSpellOptions> options_ = MakeStore(GetParam());
  settings::CSpellOptions& options() { return *options_; }
  std::shared_ptr<FakeHostWindow> window_ = std::make_shared<FakeHostWindow>();
};

// Every TEST_P of LookupTest runs once for each store.
INSTANTIATE_TEST_SUITE_P(Stores, LookupTest, ::testing::Values(Store::Registry, Store::INI),
                         [](const ::testing::TestParamInfo<Store>& info) {
                           // The name ends up in the test's name, so it must be unique in the
                           // suite and free of spaces and punctuation.
                           return info.param == Store::INI ? "INI" : "Registry";
                         });

// Each word goes through both calls against the same dictionary. LookupMeaning escapes the word as
// it stands, while Lookup trims its ends first: "teh " gives "teh%20" from the one and "teh" from
// the other. A percent sign in the word is escaped like other reserved characters, so "%20" typed
// by the user goes out as "%2520" and is not taken for a space.
TEST_P(LookupTest, BothLookupsAppendTheWordWithSpacesAsPercent20) {
  const struct {
    const char* name;
    const char* word;  // UTF-8, as the scriptable method hands it on
    std::u16string_view meaning_url;
    std::u16string_view lookup_url;
  } rows[] = {
      {"two words after the equals sign", "tele phone",
       u"http://www.merriam-webster.com/dictionary?va=tele%20phone",
       u"http://www.merriam-webster.com/dictionary?va=tele%20phone"},
      {"a trailing space stays for LookupMeaning only", "teh ",
       u"http://www.merriam-webster.com/dictionary?va=teh%20",
       u"http://www.merriam-webster.com/dictionary?va=teh"},
      {"Lookup trims all six white-space characters", "\t\r\n teh\v\f",
       u"http://www.merriam-webster.com/dictionary?va=%09%0D%0A%20teh%0B%0C",
       u"http://www.merriam-webster.com/dictionary?va=teh"},
      {"white space inside the word is escaped", "a\tb  c",
       u"http://www.merriam-webster.com/dictionary?va=a%09b%20%20c",
       u"http://www.merriam-webster.com/dictionary?va=a%09b%20%20c"},
      // Found by the outside attack: "&", "#", "?" and line breaks went into the address raw,
      // adding parameters, a fragment or a second line to it.
      {"what would change the address is escaped", "R&D #1?x=%20&y\nz",
       u"http://www.merriam-webster.com/dictionary?va=R%26D%20%231%3Fx%3D%2520%26y%0Az",
       u"http://www.merriam-webster.com/dictionary?va=R%26D%20%231%3Fx%3D%2520%26y%0Az"},
      {"letters, digits and -._~ stay", "Ab9-._~",
       u"http://www.merriam-webster.com/dictionary?va=Ab9-._~",
       u"http://www.merriam-webster.com/dictionary?va=Ab9-._~"},
      {"a letter beyond ASCII goes out as its UTF-8 bytes", "caf\xC3\xA9",
       u"http://www.merriam-webster.com/dictionary?va=caf%C3%A9",
       u"http://www.merriam-webster.com/dictionary?va=caf%C3%A9"},
      {"so does a letter no code page holds", "\xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE",
       u"http://www.merriam-webster.com/dictionary?va=%D1%81%D0%BB%D0%BE%D0%B2%D0%BE",
       u"http://www.merriam-webster.com/dictionary?va=%D1%81%D0%BB%D0%BE%D0%B2%D0%BE"},
      {"blanks only", "  ", u"http://www.merriam-webster.com/dictionary?va=%20%20",
       u"http://www.merriam-webster.com/dictionary?va="},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The window is shared by all rows; without this, the URLs of earlier rows would still be in
    // the list and the match on two elements would fail.
    window_->opened.clear();
    LookupMeaning(options(), window_.get(), row.word);
    // The name as a menu page passes it: its spaces written as "%20".
    EXPECT_TRUE(Lookup(options(), window_.get(), kBrowserWindow, "Merriam%20Webster", row.word));
    // ElementsAre compares in order, so LookupMeaning has to be called before Lookup above.
    EXPECT_THAT(Opened(), ::testing::ElementsAre(row.meaning_url, row.lookup_url));
  }
  // The boxes pile up over the whole loop, so one check at the end covers all rows.
  EXPECT_THAT(answerer_->Boxes(), ::testing::IsEmpty());
}

// An empty name falls back to the dictionary the constructor chose with SetOnlineDic, and a given
// name is unescaped before the store is asked for it.
TEST_P(LookupTest, LookupTakesTheNamedDictionaryAndAnEmptyNameMeansOnlineDic) {
  EXPECT_TRUE(Lookup(options(), window_.get(), kBrowserWindow, "Dictionary", "word"));
  EXPECT_TRUE(Lookup(options(), window_.get(), kBrowserWindow, "", "word"));
  // The store compares names as its keys are compared: without regard to case.
  EXPECT_TRUE(Lookup(options(), window_.get(), kBrowserWindow, "merriam%20WEBSTER", "word"));
  EXPECT_THAT(Opened(),
              ::testing::ElementsAre(u"https://dictionary.example.org/browse?q=word",
                                     u"http://www.merriam-webster.com/dictionary?va=word",
                                     u"http://www.merriam-webster.com/dictionary?va=word"));
}

// A name without a URL gives false and one error box owned by the browser window.
// "Merriam%2520Webster" holds no "%20", so unescaping leaves it as it is and no stored name
// matches it.
TEST_P(LookupTest, LookupOfANameWithoutAURLShowsTheMessageAndOpensNothing) {
  const struct {
    const char* row;
    const char* name;
    const char* online_dic;
  } rows[] = {
      {"an unknown name", "Nowhere", "Merriam Webster"},
      {"%20 is not turned into anything else", "Merriam%2520Webster", "Merriam Webster"},
      {"an empty name and no dictionary for Look up Meaning", "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    // Set anew for each row: the last row needs the choice cleared, and the others must fail
    // although a dictionary is chosen.
    options_->SetOnlineDic(row.online_dic);
    // A new answerer for each row starts with no boxes, so the count below is that of this one
    // call. It stands in for the fixture's answerer until the end of the row.
    auto answerer = std::make_shared<platform::ScriptedAnswerer>();
    platform::ScopedModalAnswerer scoped(answerer);
    EXPECT_FALSE(Lookup(options(), window_.get(), kBrowserWindow, row.name, "teh"));
    // An ASSERT because the next line takes element 0, which must exist.
    ASSERT_EQ(answerer->Boxes().size(), 1u);
    const platform::ScriptedAnswerer::ShownBox& box = answerer->Boxes()[0];
    EXPECT_EQ(box.text, "Online Dic URL not found!");
    EXPECT_EQ(box.caption, "Scrivla");
    EXPECT_EQ(box.type, platform::MB_OK | platform::MB_ICONERROR);
    EXPECT_EQ(box.owner, kBrowserWindow);
  }
  // The window is not cleared between rows, so this covers every call above.
  EXPECT_THAT(window_->opened, ::testing::IsEmpty());
}

// Found by a new user: with no online dictionary chosen, Look up Meaning did nothing and said
// nothing. It says how to choose one, and opens nothing that is no web address.
TEST_P(LookupTest, LookupMeaningWithoutAURLOpensTheSelectionOnlyWhenItIsAWebAddress) {
  // With no dictionary chosen, LookupMeaning has only the selection itself to go by.
  options_->SetOnlineDic("");
  const char* const not_web[] = {"javascript:alert(document.cookie)", "teh", "file:///etc/passwd"};
  for (const char* word : not_web) {
    answerer_->AnswerBox(platform::IDOK);
    LookupMeaning(options(), window_.get(), word);
  }
  // Here the selection is the whole address, so its colon and slashes stay and only the space is
  // escaped. It raises no box, which is why four calls leave three.
  LookupMeaning(options(), window_.get(), "https://example.org/a b");
  EXPECT_THAT(Opened(), ::testing::ElementsAre(u"https://example.org/a%20b"));
  ASSERT_EQ(answerer_->Boxes().size(), 3u);
  for (const platform::ScriptedAnswerer::ShownBox& box : answerer_->Boxes()) {
    EXPECT_EQ(box.text,
              "No online dictionary is chosen for \"Look up Meaning\". Choose one in Scrivla's "
              "options, on the Others page (\"Edit List\" adds your own).");
    EXPECT_EQ(box.caption, "Scrivla");
    // A hint and not an error, hence the information icon, where Lookup's missing URL shows the
    // error icon.
    EXPECT_EQ(box.type, platform::MB_OK | platform::MB_ICONINFORMATION);
  }
}

// The scheme is checked when a URL is about to be opened, not when it is stored: both writes below
// succeed.
TEST_P(LookupTest, AStoredURLOfAnotherSchemeOpensNothing) {
  // Entries seeded from the machine-wide list were never checked by the editor.
  ASSERT_TRUE(options_->WriteOnlineDic("Script", "javascript:alert('"));
  ASSERT_TRUE(options_->WriteOnlineDic("Local", "file:///etc/"));
  // True because the name has a URL, even though its scheme keeps the window from being asked. A
  // caller cannot take true to mean that something opened.
  EXPECT_TRUE(Lookup(options(), window_.get(), kBrowserWindow, "Script", "x')"));
  EXPECT_TRUE(Lookup(options(), window_.get(), kBrowserWindow, "Local", "passwd"));
  // The same entry as the chosen dictionary, so that LookupMeaning meets the stored scheme too.
  options_->SetOnlineDic("Script");
  LookupMeaning(options(), window_.get(), "x')");
  EXPECT_THAT(window_->opened, ::testing::IsEmpty());
  EXPECT_THAT(answerer_->Boxes(), ::testing::IsEmpty());
}

// The target may be null or an object that is no window; both lookups then do nothing, and Lookup
// still answers true.
TEST_P(LookupTest, OnlyAWindowOpensAndWhatOpenAnswersIsNotLookedAt) {
  const std::shared_ptr<document::IHostObject> not_a_window =
      std::make_shared<document::IHostObject>();
  EXPECT_TRUE(Lookup(options(), not_a_window.get(), kBrowserWindow, "Dictionary", "teh"));
  EXPECT_TRUE(Lookup(options(), nullptr, kBrowserWindow, "Dictionary", "teh"));
  LookupMeaning(options(), not_a_window.get(), "teh");
  LookupMeaning(options(), nullptr, "teh");

  // The fake records the call and then answers null. Neither the result nor the boxes change, so a
  // window that could not be opened goes unreported.
  window_->open_fails = true;
  EXPECT_TRUE(Lookup(options(), window_.get(), kBrowserWindow, "Dictionary", "teh"));
  // Exactly one URL: the four calls before this left no trace in the window.
  EXPECT_THAT(Opened(), ::testing::ElementsAre(u"https://dictionary.example.org/browse?q=teh"));
  EXPECT_THAT(answerer_->Boxes(), ::testing::IsEmpty());
}

// Does not use the fixture, whose constructor would write dictionaries. Here the per-user list is
// missing, so the store reports its own failure first, without an owner, and Lookup's message
// follows with the browser window as owner.
TEST(LookupRegistryTest, AUserWithoutOnlineDictionariesSeesTheStoreErrorThenTheMessage) {
  TestEnvironment env;
  auto answerer = std::make_shared<platform::ScriptedAnswerer>();
  platform::ScopedModalAnswerer scoped(answerer);
  settings::CSpellOptionsRegistry options;
  options.Load();
  const auto window = std::make_shared<FakeHostWindow>();
  EXPECT_FALSE(Lookup(options, window.get(), kBrowserWindow, "Merriam%20Webster", "teh"));
  ASSERT_EQ(answerer->Boxes().size(), 2u);
  EXPECT_EQ(answerer->Boxes()[0].owner, platform::kNoWindow);  // the system's text for the key
  EXPECT_EQ(answerer->Boxes()[1].text, "Online Dic URL not found!");
  EXPECT_EQ(answerer->Boxes()[1].owner, kBrowserWindow);
  EXPECT_THAT(window->opened, ::testing::IsEmpty());
}

TEST(LookupURLTest, OnlyHttpAndHttpsAreWebURLs) {
  const struct {
    const char* url;
    bool web;
  } rows[] = {
      {"http://example.org/?q=", true},
      {"https://example.org/?q=", true},
      {"HTTP://EXAMPLE.ORG/", true},
      {"hTtPs://example.org/", true},
      {"http://", true},
      {"javascript:alert(1)", false},
      {"JavaScript:alert(1)", false},
      {" http://example.org/", false},  // what a browser strips first is not looked past
      {"\thttp://example.org/", false},
      {"data:text/html,<script>alert(1)</script>", false},
      {"file:///etc/passwd", false},
      {"ftp://example.org/", false},
      {"http:example.org", false},
      {"https:/example.org", false},
      {"httpx://example.org", false},
      {"vbscript:msgbox", false},
      {"//example.org/", false},
      {"", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.url);
    EXPECT_EQ(IsWebURL(row.url), row.web);
  }
}

// Only the exact three characters "%20" turn into a space. In "%2%200%20" the leading "%2" is left
// alone, the next three characters become a space, "0" stays and the last three become a space:
// "%2 0 ". A percent sign at the very end is kept.
TEST(LookupURLTest, SpacesAndWhiteSpace) {
  EXPECT_EQ(UnescapeSpaces("Merriam%20Webster%20"), "Merriam Webster ");
  EXPECT_EQ(UnescapeSpaces("%2%200%20"), "%2 0 ");
  EXPECT_EQ(UnescapeSpaces("100%"), "100%");
  // Each space is written out by itself; runs are not collapsed and the ends are not trimmed.
  EXPECT_EQ(EscapeSpaces(" a  b "), "%20a%20%20b%20");
  // A selection that is the address itself: its letters beyond ASCII as an address writes them.
  EXPECT_EQ(EscapeSpaces("https://ru.example.org/\xD1\x81\xD0\xBB"),
            "https://ru.example.org/%D1%81%D0%BB");
  // Text made up of white space alone trims to the empty string.
  EXPECT_EQ(TrimWhiteSpace(" \t\n\v\f\r"), "");
  EXPECT_EQ(TrimWhiteSpace("\xA0word\xA0"), "\xA0word\xA0");  // a no-break space is no blank
}

}  // namespace
}  // namespace scrivla::lookup
