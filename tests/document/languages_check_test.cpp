// Whole checks in the languages of the machine's dictionaries, on the embedded host: the words
// asked are the words `aspell list` lists for the same text with the same dictionary, and
// Change to the first suggestion changes those words and nothing else, in a text area (offset
// positioning) and in an editable division (search positioning).

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/spell_engine_aspell.h"
#include "platform/paths.h"
#include "tests/document/page_check_fixture.h"

namespace scrivla::document {
namespace {

using testing::Dlg;

struct LanguageRow {
  const char* name;        // the test's name, and the language's
  const char* dictionary;  // its one dictionary file
  const char* code;        // the dictionary as `aspell --lang` takes it
  int case_sensitive;
  const char* text;  // lines separated by "\n"
};

const LanguageRow kRows[] = {
    // The first examples people met: letters beyond the code page split words or hid them.
    {"Polish", "pl.multi", "pl", 1,
     "To jest pi\u0119kny dzie\u0144 z b\u0142endami.\n"
     "Przyk\u0142adowy tekst z b\u0142\u0119damy i \u017ar\u00f3d\u0142em."},
    {"Czech", "cs.multi", "cs", 1,
     "\u010ce\u0161tina je p\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148 "
     "chybaa.\nDruh\u00fd \u0159\u00e1dek: p\u011bkn\u00fd dne\u0161ek slovoo."},
    // Latin words in a Russian check are asked whole, as Aspell asks them; CJK and an emoji
    // are passed over and never changed.
    {"Russian", "ru.multi", "ru", 1,
     "\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440, \u044d\u0442\u043e "
     "\u0442\u0435\u0441\u0442\u0442 \u0441 \u043e\u0448\u044b\u0431\u043a\u043e\u0439.\n"
     "\u0415\u0449\u0451 \u0441\u0442\u0440\u043e\u043a\u0430 English teh.\n"
     "\u65e5\u672c\u8a9e \U0001F600 \u043a\u043e\u043d\u0435\u0446 "
     "\u043e\u043f\u0435\u0447\u0430\u0442\u043a\u0430\u0438"},
    // Aspell's Greek takes a final period as part of a word ("λάθοος."): so do we.
    {"Greek", "el.multi", "el", 1,
     "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03ba\u03cc\u03c3\u03bc\u03b5, "
     "\u03ad\u03bd\u03b1 \u03c4\u03ad\u03c3\u03c4 \u03bc\u03b5 "
     "\u03bb\u03ac\u03b8\u03bf\u03bf\u03c2.\n\u0394\u03b5\u03cd\u03c4\u03b5\u03c1\u03b7 "
     "\u03b3\u03c1\u03b1\u03bc\u03ae \u03b5\u03b4\u03ce."},
    // Right to left.
    {"Hebrew", "he.multi", "he", 1,
     "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd \u05de\u05d1\u05d7\u05e0\u05e0\u05df\n"
     "\u05e9\u05d5\u05e8\u05d4 \u05e9\u05e0\u05d9\u05d9\u05d4 \u05e2\u05dd "
     "\u05d8\u05e2\u05d5\u05ea\u05ea"},
    // Decomposed accents and ligatures are letters of their words: "e + U+0301 clair" is one
    // word, "ﬁnance" is known, "ﬁnanse" is asked whole.
    {"EnglishDecomposed", "en_US.multi", "en_US", 1,
     "An e\u0301clair in the caf\u00e9e.\nThe \ufb01nance of \ufb01nanse and "
     "cafe\u0301e \ufb02oor \ufb02oorr."},
    // A capital the dictionary wants (German nouns) only when the check is case-sensitive.
    {"GermanCaseSensitive", "de_DE.multi", "de_DE", 1,
     "Das haus ist sch\u00f6n.\nDer Hund l\u00e4uft \u00fcber die stra\u00dfe, nicht die Strase."},
    {"GermanIgnoringCase", "de_DE.multi", "de_DE", 0,
     "Das haus ist sch\u00f6n.\nDer Hund l\u00e4uft \u00fcber die stra\u00dfe, nicht die Strase."},
};

// What `aspell list` lists for `text`, one word a line, with the machine's dictionaries and no
// configuration file of the user's.
std::vector<std::string> AspellList(const testing::TestEnvironment& env, const LanguageRow& row,
                                    const std::string& text) {
  const std::string input = env.Path("aspell-input.txt");
  env.WriteFile("aspell-input.txt", text);
  std::string command = std::string("aspell list --conf= --per-conf= --encoding=utf-8 --lang=") +
                        row.code + (row.case_sensitive != 0 ? "" : " --ignore-case") + " < '" +
                        input + "'";
  std::vector<std::string> words;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return words;
  std::string all;
  std::array<char, 4096> buffer{};
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    all.append(buffer.data(), got);
  }
  pclose(pipe);
  for (std::size_t start = 0; start < all.size();) {
    const std::size_t end = all.find('\n', start);
    words.push_back(all.substr(start, end - start));
    start = end == std::string::npos ? all.size() : end + 1;
  }
  return words;
}

// `text` with each of `words` in turn, from where the one before was, replaced by its change.
std::string Changed(std::string text, const std::vector<testing::Shown>& shown) {
  std::size_t from = 0;
  for (const testing::Shown& word : shown) {
    const std::size_t at = text.find(word.word, from);
    if (at == std::string::npos) return "<" + word.word + " is not in the text>";
    const std::string change = word.suggestions.empty() ? word.word : word.suggestions.front();
    text.replace(at, word.word.size(), change);
    from = at + change.size();
  }
  return text;
}

class LanguagesCheckTest : public testing::PageCheckFixture,
                           public ::testing::WithParamInterface<LanguageRow> {
 protected:
  void SetUp() override {
    const LanguageRow& row = GetParam();
    // The machine's own dictionaries, where the package put them.
    env_.SetVariable("SCRIVLA_ASPELL_DICT_DIR", std::nullopt);
    const std::string system = engine::CSpellEngineASpell::SystemDictionaryFolder();
    const std::string data = testing::TestEnvironment::BinFolder() + "/data";
    if (!platform::PathFileExists(platform::PathJoin(system, row.dictionary)) &&
        !platform::PathFileExists(platform::PathJoin(data, row.dictionary))) {
      GTEST_SKIP() << row.dictionary << " is not installed (scripts/bootstrap.sh installs it)";
    }
    env_.WriteFile("registry/machine.reg",
                   std::string("Windows Registry Editor Version 5.00\r\n\r\n"
                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tallowmere co\\Scrivla]\r\n"
                               "\"Language\"=\"") +
                       row.name + "\"\r\n\"CaseSensitive\"=dword:0000000" +
                       std::to_string(row.case_sensitive) +
                       "\r\n\r\n"
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tallowmere co\\Scrivla\\Languages]\r\n\"" +
                       row.name + "\"=\"" + row.dictionary + "\"\r\n");
  }
};

// A text as a range over it reads it: line breaks as CR LF.
std::string AsRead(std::string text) {
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) {
    text.insert(at, "\r");
  }
  return text;
}

TEST_P(LanguagesCheckTest, AsksWhatAspellListsAndChangesOnlyThoseWords) {
  const LanguageRow& row = GetParam();
  const std::string text = row.text;
  const std::vector<std::string> expected = AspellList(env_, row, text);
  ASSERT_FALSE(expected.empty()) << "aspell list found nothing: the text needs a misspelling";

  // The same text in a text area and, with <br> for its line breaks, in an editable division.
  std::string lines = text;
  for (std::size_t at = 0; (at = lines.find('\n', at)) != std::string::npos;) {
    lines.replace(at, 1, "<br>");
  }
  auto page = Page("<textarea id=\"area\">" + text + "</textarea><div id=\"division\" " +
                   "contenteditable=\"true\">" + lines + "</div>");
  for (std::size_t i = 0; i < 2 * expected.size(); ++i) User(Dlg::kChange);
  EXPECT_TRUE(CheckPage(*page));

  std::vector<std::string> twice = expected;
  twice.insert(twice.end(), expected.begin(), expected.end());
  EXPECT_EQ(WordsShown(), twice);
  ASSERT_EQ(shown_.size(), twice.size());
  const std::vector<testing::Shown> in_area(shown_.begin(), shown_.begin() + expected.size());
  const std::vector<testing::Shown> in_division(shown_.begin() + expected.size(), shown_.end());
  EXPECT_EQ(TextOf(*page->TopDocument(), "area"), Changed(AsRead(text), in_area));
  EXPECT_EQ(TextOf(*page->TopDocument(), "division"), Changed(AsRead(text), in_division));
  EXPECT_TRUE(answerer_->Unexpected().empty()) << Describe(answerer_->Boxes());
}

// The word lists know a word in either form: Change All on a decomposed word changes the
// composed one too, Ignore All on a composed word passes over the decomposed one.
using WordFormsTest = testing::PageCheckFixture;

TEST_F(WordFormsTest, EveryFormOfAWordIsTheSameWord) {
  auto page = Page(
      "<textarea id=\"t\">An e\u0301clair, an \u00e9clair.\n"
      "A caf\u00e9e and a cafe\u0301e.</textarea>");
  User(Dlg::kChangeAll, std::string("eclair"));
  User(Dlg::kIgnoreAll);
  EXPECT_TRUE(CheckPage(*page));
  EXPECT_EQ(WordsShown(), (std::vector<std::string>{"e\u0301clair", "caf\u00e9e"}));
  EXPECT_EQ(TextOf(*page->TopDocument(), "t"),
            "An eclair, an eclair.\r\nA caf\u00e9e and a cafe\u0301e.");
  EXPECT_TRUE(answerer_->Unexpected().empty()) << Describe(answerer_->Boxes());
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguagesCheckTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<LanguageRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace scrivla::document
