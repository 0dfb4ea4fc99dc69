/*
 * Runs the speller engine against real dictionaries in a temporary environment and checks what it
 * reports, what it writes and what it tells the user. Options become a list of configuration
 * entries, from which the speller is opened; a text then goes through the loop of ProcessNextLine
 * and GetNextMisspelling. Filters and dictionaries take effect when the speller is opened, while
 * the ignore rules and the case rule are read from the shared options as the check goes on. That
 * is why some tests call Init for each row and others only once.
 */
#include "engine/spell_engine_aspell.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "platform/modal.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tests/settings/fake_spell_options.h"
#include "tests/support/test_environment.h"

namespace scrivla::engine {
namespace {

using checker::CSpellResult;
using ::testing::Contains;
using ::testing::ElementsAre;
using testing::FakeSpellOptions;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using testing::TestEnvironment;

// One result as the check loop meets it.
struct Found {
  // Counted from 0 by the calls to ProcessNextLine, so a blank line counts too.
  int line;
  // The raw value of CSpellResult's kind: 1 is a misspelling to ask about, 2 an automatic change.
  // The value 3, kLineDone, ends the loop and is not recorded.
  int kind;
  std::string word;
  // In bytes from the start of the line. On a line after the first, the line feed is byte 0 and
  // the first word starts at 1.
  int offset;
  // Filled for an automatic change; empty for a plain misspelling.
  std::string replacement;
  bool operator==(const Found&) const = default;
};

// Lets a failed comparison print the results in readable form. It has to stand in the namespace of
// Found, where the test library finds it by its argument.
std::ostream& operator<<(std::ostream& out, const Found& found) {
  return out << "{line " << found.line << ", kind " << found.kind << ", \"" << found.word
             << "\" at " << found.offset << ", \"" << found.replacement << "\"}";
}

class SpellEngineASpellTest : public ::testing::Test {
 protected:
  // "Three" starts with a dictionary that does not exist, to show that it is passed over. "Mixed"
  // joins two languages, which the library refuses, and so provides an opening that fails.
  SpellEngineASpellTest() {
    options_.languages = {{"English (US)", {"en_US.multi"}},
                          {"Three", {"xx_XX.multi", "en_US.multi", "en_GB.multi"}},
                          {"Mixed", {"en_US.multi", "de_DE.multi"}}};
    options_.Language = "English (US)";
  }

  // The engine keeps the address, not a copy, so a test can change options_ afterwards and the
  // engine sees it.
  bool Init() { return engine_.Init(&options_); }

  // Runs the check loop of one text and collects every result.
  std::vector<Found> Scan(const std::string& text) {
    // Starts a new text on the same engine. The lists of ignored and changed words stay, so an
    // earlier IgnoreAll or ChangeAll still counts in the scan.
    engine_.SetText(text);
    std::vector<Found> found;
    for (int line = 0; engine_.ProcessNextLine() >= 0; ++line) {
      for (CSpellResult result = engine_.GetNextMisspelling();
           result.GetKind() != CSpellResult::kLineDone; result = engine_.GetNextMisspelling()) {
        found.push_back({line, result.GetKind(), result.GetWord(), result.GetOffset(),
                         result.GetReplacement()});
      }
    }
    return found;
  }

  // Only the words reported, in order.
  std::vector<std::string> Reported(const std::string& text) {
    std::vector<std::string> words;
    for (const Found& found : Scan(text)) words.push_back(found.word);
    return words;
  }

  std::string DataFolder() const { return TestEnvironment::BinFolder() + "/data"; }
  std::string CustomDic() const { return env_.PerUserFolder() + "/CUSTOM.DIC"; }

  // The order of these members matters. The environment is set up before the engine is built, and
  // engine_ comes last so that it is destroyed while the options it points to still exist.
  TestEnvironment env_;
  std::shared_ptr<platform::ScriptedAnswerer> answerer_ =
      std::make_shared<platform::ScriptedAnswerer>();
  platform::ScopedModalAnswerer scoped_answerer_{answerer_};
  FakeSpellOptions options_;
  CSpellEngineASpell engine_;
};

// --- Configuration -----------------------------------------------------------------------

TEST_F(SpellEngineASpellTest, ConfigurationKeepsTheOrderOfItsSteps) {
  const std::string data = DataFolder();
  // ElementsAre compares the order as well as the entries, because the library is configured step
  // by step in this order. With the default options there is one filter, url, and one dictionary,
  // which is therefore the master and has no extras beside it.
  EXPECT_THAT(
      CSpellEngineASpell::Configuration(options_),
      ElementsAre(ConfigEntry{"conf", ""}, ConfigEntry{"per-conf", ""},
                  ConfigEntry{"filter-path", data}, ConfigEntry{"dict-dir", data},
                  ConfigEntry{"data-dir", data}, ConfigEntry{"home-dir", env_.PerUserFolder()},
                  ConfigEntry{"mode", "none"}, ConfigEntry{"ignore-case", "false"},
                  ConfigEntry{"add-filter", "url"}, ConfigEntry{"sug-mode", "normal"},
                  ConfigEntry{"master", "en_US.multi"}, ConfigEntry{"encoding", "utf-8"}));
}

TEST_F(SpellEngineASpellTest, ConfigurationFollowsTheRules) {
  // The entries from "mode" to "sug-mode": what the rules decide, in order.
  auto rule_entries = [this] {
    std::vector<ConfigEntry> entries;
    bool inside = false;
    for (const ConfigEntry& entry : CSpellEngineASpell::Configuration(options_)) {
      // Once "mode" has been met the flag stays set, and the loop leaves after "sug-mode" has been
      // stored. The slice therefore includes both ends and leaves out the folders, which are
      // different in each environment.
      inside = inside || entry.key == "mode";
      if (inside) entries.push_back(entry);
      if (entry.key == "sug-mode") break;
    }
    return entries;
  };
  struct Row {
    const char* name;
    int urls, markups, case_sensitive, suggest_mode;
    std::vector<ConfigEntry> expected;
  };
  // The suggestion modes 0 to 3 stand for ultra, fast, normal and bad-spellers; a number outside
  // that range falls back to normal. The case option is turned round on its way: CaseSensitive 0
  // gives ignore-case "true".
  const std::vector<Row> rows = {
      {"both filters, url first",
       1,
       1,
       1,
       2,
       {{"mode", "none"},
        {"ignore-case", "false"},
        {"add-filter", "url"},
        {"add-filter", "sgml"},
        {"sug-mode", "normal"}}},
      {"no filter",
       0,
       0,
       1,
       0,
       {{"mode", "none"}, {"ignore-case", "false"}, {"sug-mode", "ultra"}}},
      {"markup only, not case-sensitive",
       0,
       1,
       0,
       1,
       {{"mode", "none"}, {"ignore-case", "true"}, {"add-filter", "sgml"}, {"sug-mode", "fast"}}},
      {"bad spellers",
       0,
       0,
       1,
       3,
       {{"mode", "none"}, {"ignore-case", "false"}, {"sug-mode", "bad-spellers"}}},
      {"unknown mode 9 acts as normal",
       0,
       0,
       1,
       9,
       {{"mode", "none"}, {"ignore-case", "false"}, {"sug-mode", "normal"}}},
      {"unknown mode -1 acts as normal",
       0,
       0,
       1,
       -1,
       {{"mode", "none"}, {"ignore-case", "false"}, {"sug-mode", "normal"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // All four options are set for each row, so no row depends on the one before it.
    options_.IgnoreURLs = row.urls;
    options_.IgnoreMarkups = row.markups;
    options_.CaseSensitive = row.case_sensitive;
    options_.SuggestMode = row.suggest_mode;
    EXPECT_EQ(rule_entries(), row.expected);
  }
}

TEST_F(SpellEngineASpellTest, TheFirstPresentDictionaryIsTheMasterAndLaterOnesAreExtra) {
  options_.Language = "Three";
  // xx_XX.multi is not present, so the second name, en_US, moves up to be the master. A missing
  // first dictionary must not leave the speller without one.
  std::vector<ConfigEntry> dictionaries;
  for (const ConfigEntry& entry : CSpellEngineASpell::Configuration(options_)) {
    if (entry.key == "master" || entry.key == "add-extra-dicts") dictionaries.push_back(entry);
  }
  EXPECT_THAT(dictionaries, ElementsAre(ConfigEntry{"master", "en_US.multi"},
                                        ConfigEntry{"add-extra-dicts", "en_GB.multi"}));

  ASSERT_TRUE(Init());
  EXPECT_EQ(engine_.SpellerValue("master"), "en_US.multi");
  EXPECT_THAT(engine_.SpellerList("extra-dicts"), ElementsAre("en_GB.multi"));
  // "color" is known from the American master and "colour" from the British extra. Only a speller
  // that loaded both accepts the two.
  EXPECT_THAT(Reported("color colour teh"), ElementsAre("teh"));
  EXPECT_THAT(answerer_->Boxes(), IsEmpty());
}

TEST_F(SpellEngineASpellTest, TheOpenSpellerCarriesTheConfiguredValues) {
  // Set before Init, because these values are handed to the speller when it is opened. The test
  // then asks the open speller for them, not the list of entries.
  options_.CaseSensitive = 0;
  options_.IgnoreMarkups = 1;
  options_.SuggestMode = 3;
  ASSERT_TRUE(Init());
  EXPECT_EQ(engine_.SpellerValue("dict-dir"), DataFolder());
  EXPECT_EQ(engine_.SpellerValue("home-dir"), env_.PerUserFolder());
  EXPECT_EQ(engine_.SpellerValue("ignore-case"), "true");
  EXPECT_EQ(engine_.SpellerValue("sug-mode"), "bad-spellers");
  EXPECT_EQ(engine_.SpellerValue("encoding"), "utf-8");
  EXPECT_THAT(engine_.SpellerList("filter"), ElementsAre("url", "sgml"));
  EXPECT_THAT(engine_.SpellerList("extra-dicts"), IsEmpty());
}

TEST_F(SpellEngineASpellTest, FiltersDoWhatTheirRulesSay) {
  // Without filters, the tokenizer cuts the address at its periods and the tags at their brackets.
  // The url filter removes the whole first chunk; sgml also removes both "bxx" tags but leaves the
  // text between them, "tagg".
  const std::string text = "www.fooo.com <bxx>tagg</bxx>";
  struct Row {
    const char* name;
    int urls, markups;
    std::vector<std::string> reported;
  };
  const Row rows[] = {
      {"no filter", 0, 0, {"www", "fooo", "bxx", "tagg", "bxx"}},
      {"addresses", 1, 0, {"bxx", "tagg", "bxx"}},
      {"addresses and markup", 1, 1, {"tagg"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    options_.IgnoreURLs = row.urls;
    options_.IgnoreMarkups = row.markups;
    // The filters belong to the open speller, so it has to be made anew for each row.
    ASSERT_TRUE(Init());
    EXPECT_EQ(Reported(text), row.reported);
  }
}

TEST_F(SpellEngineASpellTest, AChunkEndingWithAPeriodIsNoAddressOnAnyLine) {
  // As `aspell list` asks it: the CR of a line's CR LF would make the address filter take the
  // chunk for an address on every line but the last.
  options_.IgnoreURLs = 1;
  ASSERT_TRUE(Init());
  // One "config" is expected from each line, since a chunk that only ends with a period is
  // ordinary text. The next check is the counterpart: real addresses before a CR LF are still
  // dropped, and the bare "configg" is reported.
  EXPECT_THAT(Reported("See config.guess.\r\nand config.guess.\r\nend config.guess."),
              ElementsAre("config", "config", "config"));
  EXPECT_THAT(Reported("www.configg.org\r\nhttp://configg/x\r\nconfigg"), ElementsAre("configg"));
}

TEST_F(SpellEngineASpellTest, AspellsOwnConfigurationFilesAreNotRead) {
  // Either file, if read, would make run-together words legal.
  env_.WriteFile("home/.aspell.conf", "run-together true\n");
  env_.WriteFile("appdata/Scrivla/.aspell.conf", "run-together true\n");
  ASSERT_TRUE(Init());
  // The value is asked from the speller and then confirmed by its behaviour: with run-together on,
  // "testtest" would pass as two words.
  EXPECT_EQ(engine_.SpellerValue("run-together"), "false");
  EXPECT_THAT(Reported("testtest"), ElementsAre("testtest"));
}

TEST_F(SpellEngineASpellTest, TheTextIsUtf8WhateverTheCodePage) {
  // The code page is shared by the whole process, so the old one is put back at the end for the
  // tests that follow.
  const int code_page = platform::CodePage();
  for (int page : {1252, 28591, 1251}) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(platform::SetCodePage(page));
    ASSERT_TRUE(Init());
    EXPECT_EQ(engine_.SpellerValue("encoding"), "utf-8");
    // The typographic apostrophe is part of the word; letters beyond ASCII stay whole.
    EXPECT_THAT(Reported("isn\u2019t caf\u00e9 \u00c9COLE"),
                ElementsAre("caf\u00e9", "\u00c9COLE"));
  }
  platform::SetCodePage(code_page);
}

// --- Open and Close --------------------------------------------------------------------------

TEST_F(SpellEngineASpellTest, AFailedOpenShowsAspellsMessage) {
  options_.Language = "Mixed";
  EXPECT_FALSE(Init());
  EXPECT_FALSE(engine_.IsOpen());
  ASSERT_THAT(answerer_->Boxes(), SizeIs(1));
  const auto& box = answerer_->Boxes()[0];
  // The engine knows no window, so the box has no owner. Its text is the library's own message,
  // unchanged.
  EXPECT_EQ(box.owner, platform::kNoWindow);
  EXPECT_EQ(box.caption, "Scrivla");
  EXPECT_EQ(box.text, "Expected language \"en\" but got \"de\".");
  EXPECT_EQ(box.type, platform::MB_ICONERROR);
  // A closed engine reports nothing and does not fail.
  EXPECT_THAT(Scan("teh"), IsEmpty());
}

TEST_F(SpellEngineASpellTest, WithoutDictionariesOpenFailsAndSaysWhy) {
  // The data folder follows the install folder, so the bundled dictionaries are out of reach. The
  // mode file is copied over so that the speller fails for want of dictionaries and not for want
  // of its mode.
  env_.UseInstallFolder(env_.Path("empty-install"));
  // The mode file is there, the dictionaries are not, here or anywhere on the machine.
  env_.WriteFile("empty-install/data/none.amf",
                 TestEnvironment::ReadFile(DataFolder() + "/none.amf"));
  struct Row {
    const char* language;
    const char* reason;
  } rows[] = {
      // A language that names its dictionaries: never checked in another, and the user learns
      // where they were looked for and which package brings them.
      {"English (US)", "(en_US.multi) is in none of the folders searched ("},
      {"English (US)", "/empty-install/data"},
      {"English (US)", "The Debian package aspell-en provides it."},
      // A language that names none: the library's own choice, which finds nothing either.
      {"Klingon", "No word lists"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.language);
    // A separate options object keeps the fixture's language unchanged. "Klingon" is not among the
    // languages, so it names no dictionary and the choice falls to the library.
    FakeSpellOptions moved;
    moved.Language = row.language;
    moved.languages = options_.languages;
    auto answerer = std::make_shared<platform::ScriptedAnswerer>();
    platform::ScopedModalAnswerer scoped(answerer);
    // The same engine is initialized again after each failure; a failed Init does not stop a later
    // one from trying and reporting anew.
    EXPECT_FALSE(engine_.Init(&moved));
    ASSERT_THAT(answerer->Boxes(), SizeIs(1));
    EXPECT_EQ(answerer->Boxes()[0].caption, "Scrivla");
    EXPECT_THAT(answerer->Boxes()[0].text, ::testing::HasSubstr(row.reason));
  }
}

TEST_F(SpellEngineASpellTest, ProcessNextLineBeforeAnyTextIsMinusOne) {
  // Checked on an engine that has not been opened, and below on an open one without a text. The
  // loop of a caller ends at once in both cases.
  EXPECT_EQ(engine_.ProcessNextLine(), -1);
  ASSERT_TRUE(Init());
  EXPECT_EQ(engine_.ProcessNextLine(), -1);
  EXPECT_EQ(engine_.GetNextMisspelling().GetKind(), CSpellResult::kLineDone);
}

TEST_F(SpellEngineASpellTest, OpenTwiceKeepsBothWordLists) {
  ASSERT_TRUE(Init());
  // These lists belong to the engine and not to the speller, which each Open replaces. Afterwards
  // "teh" is dropped, "wrod" comes back as a change at byte 4, and "qzxv" at byte 9 is a plain
  // misspelling.
  engine_.IgnoreAll("teh");
  engine_.ChangeAll("wrod", "word");
  ASSERT_TRUE(engine_.Open());
  ASSERT_TRUE(engine_.Open());
  EXPECT_THAT(Scan("teh wrod qzxv"),
              ElementsAre(Found{0, 2, "wrod", 4, "word"}, Found{0, 1, "qzxv", 9, ""}));
}

TEST_F(SpellEngineASpellTest, AReopenedEngineWaitsForTheNextLine) {
  ASSERT_TRUE(Init());
  engine_.SetText("teh teh\nteh");
  ASSERT_EQ(engine_.ProcessNextLine(), 7);
  EXPECT_EQ(engine_.GetNextMisspelling().GetOffset(), 0);
  // The second "teh" of the first line has not been asked for yet. Reopening gives up the rest of
  // that line but keeps the place in the text, so the next line is "\nteh", 4 bytes long, with its
  // word at 1.
  ASSERT_TRUE(engine_.Open());
  EXPECT_EQ(engine_.GetNextMisspelling().GetKind(), CSpellResult::kLineDone);
  ASSERT_EQ(engine_.ProcessNextLine(), 4);
  EXPECT_EQ(engine_.GetNextMisspelling().GetOffset(), 1);
}

// --- The scan -------------------------------------------------------------------------------

TEST_F(SpellEngineASpellTest, OffsetsAreBytesFromTheStartOfTheirLine) {
  ASSERT_TRUE(Init());
  // The first line is "the", 3 bytes; the second is the line feed and "teh", 4 bytes, so its word
  // starts at 1. A caller has to count the line feed to place a word in the whole text.
  engine_.SetText("the\nteh");
  EXPECT_EQ(engine_.ProcessNextLine(), 3);
  EXPECT_EQ(engine_.GetNextMisspelling().GetKind(), CSpellResult::kLineDone);
  EXPECT_EQ(engine_.ProcessNextLine(), 4);
  EXPECT_EQ(engine_.GetNextMisspelling().GetOffset(), 1);
  EXPECT_EQ(engine_.ProcessNextLine(), -1);

  EXPECT_THAT(Scan("\nteh"), ElementsAre(Found{0, 1, "teh", 1, ""}));
  // Offsets are bytes of the UTF-8 line: a typographic quotation mark is three.
  EXPECT_THAT(Scan("\u201cquoted\u201d teh\r\nsaid teh"),
              ElementsAre(Found{0, 1, "teh", 13, ""}, Found{1, 1, "teh", 6, ""}));
}

TEST_F(SpellEngineASpellTest, SuggestionsComeInAspellsOrder) {
  ASSERT_TRUE(Init());
  engine_.SetText("teh wrod");
  ASSERT_GE(engine_.ProcessNextLine(), 0);
  const CSpellResult first = engine_.GetNextMisspelling();
  ASSERT_EQ(first.GetKind(), CSpellResult::kMisspelled);
  // Asserted before the list is indexed, since element 0 exists only when there are suggestions.
  ASSERT_THAT(first.GetSuggestions(), SizeIs(::testing::Gt(5u)));
  EXPECT_EQ(first.GetSuggestions()[0], "the");
  EXPECT_THAT(first.GetSuggestions(), Contains("ten"));
  // Reading the suggestions does not move the scan; this call goes on with the next word of the
  // same line.
  const CSpellResult second = engine_.GetNextMisspelling();
  ASSERT_THAT(second.GetSuggestions(), ::testing::Not(IsEmpty()));
  EXPECT_EQ(second.GetSuggestions()[0], "word");
}

TEST_F(SpellEngineASpellTest, IgnoreRulesDropTheirTokens) {
  // Letters of every script are letters: capitals are capitals whatever their script, and a
  // letter beyond ASCII is no number.
  const std::string text =
      "NASAA Helloo iPodd McDonaldz abcd_efgh \u00c9COLE caf\u00e9 \u00e0\u00e8 qzxv \u2019";
  const std::string ecole = "\u00c9COLE";
  const std::string cafe = "caf\u00e9";
  const std::string grave = "\u00e0\u00e8";
  struct Row {
    const char* name;
    int upper, mixed, numbers, underscore;
    std::vector<std::string> reported;
  };
  // "Helloo" survives the mixed-case rule because a single capital at the start is ordinary
  // spelling, while "iPodd" and "McDonaldz" have a later capital beside small letters. The
  // tokenizer splits "abcd_efgh", so the underscore rule has to drop both halves. The lone
  // apostrophe has no letter and is left out in all rows.
  const Row rows[] = {
      {"no rule: only letterless tokens go",
       0,
       0,
       0,
       0,
       {"NASAA", "Helloo", "iPodd", "McDonaldz", "abcd", "efgh", ecole, cafe, grave, "qzxv"}},
      {"upper case",
       1,
       0,
       0,
       0,
       {"Helloo", "iPodd", "McDonaldz", "abcd", "efgh", cafe, grave, "qzxv"}},
      {"mixed case", 0, 1, 0, 0, {"NASAA", "Helloo", "abcd", "efgh", ecole, cafe, grave, "qzxv"}},
      {"numbers: letters beyond ASCII are none",
       0,
       0,
       1,
       0,
       {"NASAA", "Helloo", "iPodd", "McDonaldz", "abcd", "efgh", ecole, cafe, grave, "qzxv"}},
      {"underscore",
       0,
       0,
       0,
       1,
       {"NASAA", "Helloo", "iPodd", "McDonaldz", ecole, cafe, grave, "qzxv"}},
  };
  // One Init serves all rows: these rules are applied to the tokens as they come and are not part
  // of the speller's configuration.
  ASSERT_TRUE(Init());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    options_.IgnoreUpperCase = row.upper;
    options_.IgnoreMixedCase = row.mixed;
    options_.IgnoreWordsWithNumbers = row.numbers;
    options_.IgnoreUnderscore = row.underscore;
    EXPECT_EQ(Reported(text), row.reported);
  }
}

TEST_F(SpellEngineASpellTest, AnUnderscoreJoinsOnlyItsNeighbours) {
  options_.IgnoreUnderscore = 1;
  ASSERT_TRUE(Init());
  // An underscore counts before a word as well as after it, and at the start or end of a line. In
  // the next text it has a space or a line break on either side and so touches no word.
  EXPECT_THAT(Reported("_qzxv qzxw_\n_qzxy qzxz_"), IsEmpty());
  EXPECT_THAT(Reported("qzxv _ qzxw\n_\nqzxy"), ElementsAre("qzxv", "qzxw", "qzxy"));
}

TEST_F(SpellEngineASpellTest, ADigitTouchingATokenMakesItAWordWithNumbers) {
  const std::string text = "teh2 1stt te2h 3 qzxv teh-2 2\nteh";
  ASSERT_TRUE(Init());
  // The tokenizer splits at digits, so the tokens hold none.
  EXPECT_THAT(Reported(text), ElementsAre("teh", "stt", "te", "qzxv", "teh", "teh"));
  options_.IgnoreWordsWithNumbers = 1;
  // The rule looks at the characters next to the token. "teh2", "1stt" and "te2h" touch a digit
  // and go. In "teh-2" the hyphen stands between, and the last "teh" is parted from the 2 by a
  // line break, so both are still reported.
  EXPECT_THAT(Reported(text), ElementsAre("qzxv", "teh", "teh"));
}

TEST_F(SpellEngineASpellTest, ARuleChangedDuringALineAppliesFromTheNextToken) {
  ASSERT_TRUE(Init());
  // Both words are upper case and on one line. The first is reported under the old rule; the
  // option then changes without a new line or a new Open, and the second is already dropped.
  engine_.SetText("NASAA NASAB");
  ASSERT_GE(engine_.ProcessNextLine(), 0);
  EXPECT_EQ(engine_.GetNextMisspelling().GetWord(), "NASAA");
  options_.IgnoreUpperCase = 1;
  EXPECT_EQ(engine_.GetNextMisspelling().GetKind(), CSpellResult::kLineDone);
}

TEST_F(SpellEngineASpellTest, WordListsFollowTheCaseRule) {
  struct Row {
    const char* name;
    int case_sensitive;
    std::vector<std::string> reported;
  };
  const Row rows[] = {
      {"case-sensitive", 1, {"Teh", "TEH", "\u00c9cole", "e\u0301cole"}},
      {"not case-sensitive", 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Set before the words are added, because the rule also decides the form in which a word is
    // stored.
    options_.CaseSensitive = row.case_sensitive;
    // A new engine for each row, since the word lists of an engine survive reopening and would
    // carry the first row's entries into the second.
    CSpellEngineASpell engine;
    ASSERT_TRUE(engine.Init(&options_));
    engine.IgnoreAll("teh");
    // Lowered by Unicode's rules, and composed: the decomposed word is the same word.
    engine.IgnoreAll("\u00c9COLE");
    engine.SetText("teh Teh TEH \u00c9cole e\u0301cole");
    std::vector<std::string> reported;
    while (engine.ProcessNextLine() >= 0) {
      // 3 is kLineDone. The words collected are spelled as in the text, so the decomposed word is
      // expected in its decomposed form.
      for (CSpellResult r = engine.GetNextMisspelling(); r.GetKind() != 3;
           r = engine.GetNextMisspelling()) {
        reported.push_back(r.GetWord());
      }
    }
    EXPECT_EQ(reported, row.reported);
  }
}

TEST_F(SpellEngineASpellTest, ChangeAllKeepsTheFirstReplacement) {
  ASSERT_TRUE(Init());
  engine_.ChangeAll("teh", "the");
  // The word already has a replacement, so this call changes nothing. With the case rule on, "Teh"
  // is another word and is still asked about.
  engine_.ChangeAll("teh", "ten");
  EXPECT_THAT(Scan("teh Teh"),
              ElementsAre(Found{0, 2, "teh", 0, "the"}, Found{0, 1, "Teh", 4, ""}));

  // Takes effect without reopening. The key is lowered but the replacement keeps its capital, so
  // "wrod" becomes "Word".
  options_.CaseSensitive = 0;
  engine_.ChangeAll("Wrod", "Word");  // keyed "wrod"
  EXPECT_THAT(Scan("wrod"), ElementsAre(Found{0, 2, "wrod", 0, "Word"}));
}

TEST_F(SpellEngineASpellTest, AWordInBothListsIsIgnored) {
  ASSERT_TRUE(Init());
  engine_.ChangeAll("teh", "the");
  // Added after the change and still stronger: the list of ignored words wins whatever the order
  // of the calls.
  engine_.IgnoreAll("teh");
  EXPECT_THAT(Scan("teh"), IsEmpty());
}

// --- Custom dictionaries ---------------------------------------------------------------

TEST_F(SpellEngineASpellTest, OpenLoadsTheWordsOfEveryActiveDictionary) {
  const std::string fixtures = TestEnvironment::FixturesFolder() + "/dictionaries/";
  // A dictionary needs both a selected name and a path. The second name has no path and "missing"
  // has a path without a file; both are passed over without a box. "unused" has a path but is not
  // selected, so its word stays unknown.
  options_.selectedCustom = {"mixed", "not in the collection", "missing", "bare"};
  options_.CustomDics = {{"mixed", fixtures + "mixed_lines.dic"},
                         {"bare", fixtures + "bare_line_feeds.dic"},
                         {"missing", fixtures + "no_such_file.dic"},
                         {"unused", fixtures + "unused.dic"}};
  ASSERT_TRUE(Init());
  EXPECT_THAT(Reported("zorbl flimz qwxv glarb snorf unusedzq Scrivla"),
              ElementsAre("qwxv", "unusedzq"));
  // The speller took all the words loaded, so none had to go to the list of ignored words.
  EXPECT_THAT(engine_.IgnoreAllWords(), IsEmpty());
  EXPECT_THAT(answerer_->Boxes(), IsEmpty());
}

TEST_F(SpellEngineASpellTest, AWordTheSpellerRefusesIsIgnoredEverywhere) {
  options_.CaseSensitive = 0;
  env_.WriteFile("appdata/Scrivla/CUSTOM.DIC", "New York\r\nzorbl\r\n");
  ASSERT_TRUE(Init());
  // The speller does not take a word with a space in it, so it goes to the list of ignored words,
  // lowered because the check is not case-sensitive. "zorbl" is accepted and does not appear
  // there.
  EXPECT_THAT(engine_.IgnoreAllWords(), ElementsAre("new york"));
  EXPECT_THAT(Reported("zorbl"), IsEmpty());

  engine_.AddWord("Los Angeles");
  // The list comes sorted, so the later "los angeles" stands first. The file keeps the order of
  // adding and the spelling as given.
  EXPECT_THAT(engine_.IgnoreAllWords(), ElementsAre("los angeles", "new york"));
  EXPECT_EQ(TestEnvironment::ReadFile(CustomDic()), "New York\r\nzorbl\r\nLos Angeles\r\n");
}

TEST_F(SpellEngineASpellTest, AddWordAppendsALineOfItsOwn) {
  struct Row {
    const char* name;
    std::optional<std::string> before;
    std::string word;
    std::string after;
  };
  // The end of the file decides: without a closing CR LF, one is written first, or the new word
  // would join the last one, as in "flimzzorbl". A file of one byte is too short to hold a CR LF
  // and needs its own row. White space around the word is removed before it is written.
  const Row rows[] = {
      {"missing file", std::nullopt, "zorbl", "zorbl\r\n"},
      {"empty file", "", "zorbl", "zorbl\r\n"},
      {"one byte", "x", "zorbl", "x\r\nzorbl\r\n"},
      {"last line without CR LF", "flimz", "zorbl", "flimz\r\nzorbl\r\n"},
      {"last line with CR LF", "flimz\r\n", "zorbl", "flimz\r\nzorbl\r\n"},
      {"white space around the word", "", " \t zorbl\r\n\v\f", "zorbl\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Removes the file left by the row before, so that a row without "before" really starts with
    // no file.
    platform::DeleteFile(CustomDic());
    if (row.before) env_.WriteFile("appdata/Scrivla/CUSTOM.DIC", *row.before);
    // A fresh engine, because one from an earlier row would already know "zorbl" and the last
    // check would prove nothing.
    CSpellEngineASpell engine;
    ASSERT_TRUE(engine.Init(&options_));
    engine.AddWord(row.word);
    EXPECT_EQ(TestEnvironment::ReadFile(CustomDic()), row.after);
    engine.SetText("zorbl");
    ASSERT_GE(engine.ProcessNextLine(), 0);
    EXPECT_EQ(engine.GetNextMisspelling().GetKind(), CSpellResult::kLineDone);
  }
}

TEST_F(SpellEngineASpellTest, AddWordWithoutADefaultDictionaryOnlyAddsToTheCheck) {
  ASSERT_TRUE(Init());
  // Cleared after Init: AddWord looks for the default dictionary when it is called, not when the
  // speller is opened.
  options_.selectedCustom.clear();
  engine_.AddWord("zorbl");
  EXPECT_FALSE(platform::PathFileExists(CustomDic()));
  EXPECT_THAT(Reported("zorbl flimz"), ElementsAre("flimz"));

  // A default dictionary in a folder that does not exist cannot be written: the word still
  // counts for this check.
  options_.selectedCustom = {"CUSTOM"};
  options_.CustomDics["CUSTOM"] = env_.root() + "/no/such/folder/CUSTOM.DIC";
  // The same holds for a file that cannot be opened: the word is known to the running speller, and
  // the folder is not created for it.
  engine_.AddWord("flimz");
  EXPECT_THAT(Reported("zorbl flimz"), IsEmpty());
  EXPECT_FALSE(platform::PathFileExists(options_.CustomDics["CUSTOM"]));
}

// A holder that keeps other writers out, the way a program appending to the dictionary or an
// editor that does not share it for writing holds it.
platform::File HoldAgainstWriters(const std::string& path) {
  // Sharing for reading only means that others can still read the file but cannot open it for
  // writing while the holder lives.
  return platform::File::Open(path, platform::FileAccess::Read, platform::FileShare::Read,
                              platform::FileDisposition::OpenExisting);
}

TEST_F(SpellEngineASpellTest, AddWordWaitsForAHolderThatLetsGoSoon) {
  env_.WriteFile("appdata/Scrivla/CUSTOM.DIC", "flimz\r\n");
  ASSERT_TRUE(Init());
  platform::File holder = HoldAgainstWriters(CustomDic());
  // Asserted before the thread starts, because a failed assertion leaves the function at once and
  // a running thread that is destroyed without a join ends the process.
  ASSERT_TRUE(holder.IsOpen());
  // Held before AddWord starts, released while it runs.
  std::thread releaser([&holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    holder.Close();
  });
  // The file is released about 100 milliseconds after the thread starts, so this passes only if
  // AddWord keeps trying for longer than that.
  engine_.AddWord("zorbl");
  // The thread uses holder by reference, so it must have finished before the function returns.
  releaser.join();
  EXPECT_EQ(TestEnvironment::ReadFile(CustomDic()), "flimz\r\nzorbl\r\n");
  EXPECT_THAT(Reported("zorbl"), IsEmpty());
}

TEST_F(SpellEngineASpellTest, AddWordGivesUpSilentlyOnAHolderThatNeverLetsGo) {
  env_.WriteFile("appdata/Scrivla/CUSTOM.DIC", "flimz\r\n");
  ASSERT_TRUE(Init());
  platform::File holder = HoldAgainstWriters(CustomDic());
  ASSERT_TRUE(holder.IsOpen());
  // Nobody releases the file here. The call has to come back by itself after a limited time, and
  // nothing of the word may reach the file.
  engine_.AddWord("zorbl");
  EXPECT_EQ(TestEnvironment::ReadFile(CustomDic()), "flimz\r\n");
  EXPECT_THAT(Reported("zorbl"), IsEmpty()) << "the word still counts for this check";
  EXPECT_THAT(answerer_->Boxes(), IsEmpty());
}

TEST_F(SpellEngineASpellTest, CustomDictionariesKeepTheirWordsInTheCodePage) {
  const int code_page = platform::CodePage();
  ASSERT_TRUE(platform::SetCodePage(1252));
  env_.WriteFile("appdata/Scrivla/CUSTOM.DIC", "caf\xE9zz\r\n");
  ASSERT_TRUE(Init());
  EXPECT_THAT(Reported("caf\u00e9zz"), IsEmpty()) << "read in the code page";
  // Written in the code page, composed.
  engine_.AddWord("nai\u0308vezz");
  // The word was added with a separate combining mark, which the code page does not have. Composed
  // first, its letter fits into the single byte EF.
  EXPECT_EQ(TestEnvironment::ReadFile(CustomDic()), "caf\xE9zz\r\nna\xEFvezz\r\n");
  // A word the code page cannot hold would come back as another: it is kept for this check
  // only, and the user is told why.
  engine_.AddWord("b\u0142\u0105dzz");
  EXPECT_EQ(TestEnvironment::ReadFile(CustomDic()), "caf\xE9zz\r\nna\xEFvezz\r\n");
  EXPECT_THAT(Reported("na\u00efvezz"), IsEmpty());
  // English has no such letters: the speller refuses the word, which is ignored instead.
  EXPECT_THAT(engine_.IgnoreAllWords(), ElementsAre("b\u0142\u0105dzz"));
  ASSERT_THAT(answerer_->Boxes(), SizeIs(1));
  EXPECT_THAT(answerer_->Boxes()[0].text, ::testing::HasSubstr("the code page 1252"));
  EXPECT_EQ(answerer_->Boxes()[0].type, platform::MB_ICONWARNING);

  // With a code page that holds it, it is stored, and read back by the next check.
  ASSERT_TRUE(platform::SetCodePage(1250));
  // Adding it a second time is not skipped, although the word already counts for this check: the
  // first attempt did not reach the file. Code page 1250 has both letters, as the bytes B3 and B9.
  engine_.AddWord("b\u0142\u0105dzz");
  EXPECT_EQ(TestEnvironment::ReadFile(CustomDic()),
            "caf\xE9zz\r\nna\xEFvezz\r\nb\xB3\xB9"
            "dzz\r\n");
  CSpellEngineASpell next;
  ASSERT_TRUE(next.Init(&options_));
  EXPECT_THAT(next.IgnoreAllWords(), ElementsAre("b\u0142\u0105dzz"));
  platform::SetCodePage(code_page);
}

TEST_F(SpellEngineASpellTest, AddedWordsReachTheNextOpenThroughTheFile) {
  ASSERT_TRUE(Init());
  engine_.AddWord("zorbl");
  engine_.AddWord("flimz");
  // The second engine shares nothing with the first but the options and the file, so what it knows
  // of the two words it has read from there.
  CSpellEngineASpell next;
  ASSERT_TRUE(next.Init(&options_));
  next.SetText("zorbl flimz glarb");
  ASSERT_GE(next.ProcessNextLine(), 0);
  // The first result is already the third word, so the two before it were accepted.
  EXPECT_EQ(next.GetNextMisspelling().GetWord(), "glarb");
  EXPECT_EQ(TestEnvironment::ReadFile(CustomDic()), "zorbl\r\nflimz\r\n");
}

}  // namespace
}  // namespace scrivla::engine
