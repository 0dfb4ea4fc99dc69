#include "lookup/lookup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/modal.h"
#include "tests/lookup/fake_host_window.h"
#include "tests/settings/fake_spell_options.h"
#include "tests/support/test_environment.h"

namespace scrivla::lookup {
namespace {

using testing::FakeHostWindow;
using testing::FakeSpellOptions;
using testing::TestEnvironment;

constexpr platform::WindowHandle kBrowserWindow = 0x5150;
constexpr std::u16string_view kFeatures =
    u"resizable=yes,scrollbars=yes,location=no,menubar=no,status=no,titlebar=no";

class LookupTest : public ::testing::Test {
 protected:
  LookupTest() {
    options_.online_dics = {{"Merriam Webster", "http://www.merriam-webster.com/dictionary?va="},
                            {"Dictionary", "https://dictionary.example.org/browse?q="}};
    options_.SetOnlineDic("Merriam Webster");
  }

  // The URLs the window was asked to open, each checked for the target and the features.
  std::vector<std::u16string> Opened() const {
    std::vector<std::u16string> urls;
    for (const FakeHostWindow::OpenCall& call : window_->opened) {
      EXPECT_EQ(call.name, u"_blank");
      EXPECT_EQ(call.features, kFeatures);
      EXPECT_FALSE(call.replace);
      urls.push_back(call.url);
    }
    return urls;
  }

  TestEnvironment env_;
  FakeSpellOptions options_;
  std::shared_ptr<platform::ScriptedAnswerer> answerer_ =
      std::make_shared<platform::ScriptedAnswerer>();
  platform::ScopedModalAnswerer scoped_answerer_{answerer_};
  std::shared_ptr<FakeHostWindow> window_ = std::make_shared<FakeHostWindow>();
};

TEST_F(LookupTest, BothLookupsAppendTheWordWithSpacesAsPercent20) {
  const struct {
    const char* name;
    const char* word;  // ANSI, as the scriptable method hands it on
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
       u"http://www.merriam-webster.com/dictionary?va=\t\r\n%20teh\v\f",
       u"http://www.merriam-webster.com/dictionary?va=teh"},
      {"white space inside the word stays", "a\tb  c",
       u"http://www.merriam-webster.com/dictionary?va=a\tb%20%20c",
       u"http://www.merriam-webster.com/dictionary?va=a\tb%20%20c"},
      {"nothing but spaces is escaped", "R&D #1?x=%20&y",
       u"http://www.merriam-webster.com/dictionary?va=R&D%20#1?x=%20&y",
       u"http://www.merriam-webster.com/dictionary?va=R&D%20#1?x=%20&y"},
      {"a letter of the code page goes out in UTF-16", "caf\xE9",
       u"http://www.merriam-webster.com/dictionary?va=caf\u00E9",
       u"http://www.merriam-webster.com/dictionary?va=caf\u00E9"},
      {"blanks only", "  ", u"http://www.merriam-webster.com/dictionary?va=%20%20",
       u"http://www.merriam-webster.com/dictionary?va="},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    window_->opened.clear();
    LookupMeaning(options_, window_.get(), row.word);
    // The name as a menu page passes it: its spaces written as "%20".
    EXPECT_TRUE(Lookup(options_, window_.get(), kBrowserWindow, "Merriam%20Webster", row.word));
    EXPECT_THAT(Opened(), ::testing::ElementsAre(row.meaning_url, row.lookup_url));
  }
  EXPECT_THAT(answerer_->Boxes(), ::testing::IsEmpty());
}

TEST_F(LookupTest, LookupTakesTheNamedDictionaryAndAnEmptyNameMeansOnlineDic) {
  EXPECT_TRUE(Lookup(options_, window_.get(), kBrowserWindow, "Dictionary", "word"));
  EXPECT_TRUE(Lookup(options_, window_.get(), kBrowserWindow, "", "word"));
  EXPECT_THAT(Opened(), ::testing::ElementsAre(u"https://dictionary.example.org/browse?q=word",
                                               u"http://www.merriam-webster.com/dictionary?va=word"));
}

TEST_F(LookupTest, LookupOfANameWithoutAURLShowsTheMessageAndOpensNothing) {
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
    options_.SetOnlineDic(row.online_dic);
    auto answerer = std::make_shared<platform::ScriptedAnswerer>();
    platform::ScopedModalAnswerer scoped(answerer);
    EXPECT_FALSE(Lookup(options_, window_.get(), kBrowserWindow, row.name, "teh"));
    ASSERT_EQ(answerer->Boxes().size(), 1u);
    const platform::ScriptedAnswerer::ShownBox& box = answerer->Boxes()[0];
    EXPECT_EQ(box.text, "Online Dic URL not found!");
    EXPECT_EQ(box.caption, "Scrivla");
    EXPECT_EQ(box.type, platform::MB_OK | platform::MB_ICONERROR);
    EXPECT_EQ(box.owner, kBrowserWindow);
  }
  EXPECT_THAT(window_->opened, ::testing::IsEmpty());
}

TEST_F(LookupTest, LookupMeaningWithoutAURLOpensTheSelectionOnlyWhenItIsAWebAddress) {
  options_.SetOnlineDic("");
  LookupMeaning(options_, window_.get(), "javascript:alert(document.cookie)");
  LookupMeaning(options_, window_.get(), "teh");
  LookupMeaning(options_, window_.get(), "file:///etc/passwd");
  LookupMeaning(options_, window_.get(), "https://example.org/a b");
  EXPECT_THAT(Opened(), ::testing::ElementsAre(u"https://example.org/a%20b"));
  EXPECT_THAT(answerer_->Boxes(), ::testing::IsEmpty());
}

TEST_F(LookupTest, AStoredURLOfAnotherSchemeOpensNothing) {
  // Machine-wide entries arrive unchecked.
  options_.online_dics = {{"Script", "javascript:alert('"}, {"Local", "file:///etc/"}};
  EXPECT_TRUE(Lookup(options_, window_.get(), kBrowserWindow, "Script", "x')"));
  EXPECT_TRUE(Lookup(options_, window_.get(), kBrowserWindow, "Local", "passwd"));
  options_.SetOnlineDic("Script");
  LookupMeaning(options_, window_.get(), "x')");
  EXPECT_THAT(window_->opened, ::testing::IsEmpty());
  EXPECT_THAT(answerer_->Boxes(), ::testing::IsEmpty());
}

TEST_F(LookupTest, OnlyAWindowOpensAndWhatOpenAnswersIsNotLookedAt) {
  const std::shared_ptr<document::IHostObject> not_a_window =
      std::make_shared<document::IHostObject>();
  EXPECT_TRUE(Lookup(options_, not_a_window.get(), kBrowserWindow, "Dictionary", "teh"));
  EXPECT_TRUE(Lookup(options_, nullptr, kBrowserWindow, "Dictionary", "teh"));
  LookupMeaning(options_, not_a_window.get(), "teh");
  LookupMeaning(options_, nullptr, "teh");

  window_->open_fails = true;
  EXPECT_TRUE(Lookup(options_, window_.get(), kBrowserWindow, "Dictionary", "teh"));
  EXPECT_THAT(Opened(), ::testing::ElementsAre(u"https://dictionary.example.org/browse?q=teh"));
  EXPECT_THAT(answerer_->Boxes(), ::testing::IsEmpty());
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

TEST(LookupURLTest, SpacesAndWhiteSpace) {
  EXPECT_EQ(UnescapeSpaces("Merriam%20Webster%20"), "Merriam Webster ");
  EXPECT_EQ(UnescapeSpaces("%2%200%20"), "%2 0 ");
  EXPECT_EQ(UnescapeSpaces("100%"), "100%");
  EXPECT_EQ(EscapeSpaces(" a  b "), "%20a%20%20b%20");
  EXPECT_EQ(TrimWhiteSpace(" \t\n\v\f\r"), "");
  EXPECT_EQ(TrimWhiteSpace("\xA0word\xA0"), "\xA0word\xA0");  // a no-break space is no blank
}

}  // namespace
}  // namespace scrivla::lookup
