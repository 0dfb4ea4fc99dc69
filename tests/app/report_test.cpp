// The report of `scrivla check --report`, run in-process against the real component: where
// each word is said to be (document, field, line, column, offset) on pages of every shape, the
// JSON form read back field by field, and a page given on standard input.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/report_answerer.h"
#include "app/scrivla_command.h"
#include "tests/extension/component_fixture.h"
#include "ui/model/left_out_notice.h"

namespace scrivla::app {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "<document>: <field>: line <n>: <word>" of each record, the suggestions cut off.
std::vector<std::string> Places(const std::string& report) {
  std::vector<std::string> places;
  for (const std::string& line : Lines(report)) places.push_back(line.substr(0, line.rfind(": ")));
  return places;
}

class ReportTest : public extension::testing::ComponentTest {
 protected:
  Outcome Run(std::vector<std::string> arguments, const std::string& input = {}) {
    arguments.insert(arguments.begin(), "scrivla");
    std::vector<const char*> argv;
    argv.reserve(arguments.size());
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    CScrivlaCommand command(in, out, err);
    const int code = command.Run(static_cast<int>(argv.size()), argv.data());
    return {code, out.str(), err.str()};
  }
};

TEST_F(ReportTest, EveryWordNamesItsDocumentFieldAndLine) {
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "<div>";
  deep += "<textarea id=\"t\">good words\nthen depp</textarea>";
  for (int i = 0; i < 20000; ++i) deep += "</div>";
  env_.WriteFile("site/f1.html", "<html><body><textarea>one teh</textarea></body></html>\n");
  env_.WriteFile("site/f2.html", "<html><body><textarea>teh and teh</textarea></body></html>\n");
  const struct {
    const char* name;
    std::string html;
    std::vector<std::string> extra;   // options before the page
    std::vector<std::string> places;  // after "<page>"
  } rows[] = {
      {"a text area 20,000 divisions deep",
       "<html><body>" + deep + "</body></html>\n",
       {},
       {": textarea#t: line 2: depp"}},
      {"a node check of a plain division",
       "<html><body><div id=\"plain\">It jumpd "
       "here</div><textarea>wrold</textarea></body></html>\n",
       {"--element", "plain"},
       {": div#plain: line 1: jumpd"}},
      {"the same word again in the second frame",
       "<html><frameset cols=\"50%,50%\"><frame src=\"f1.html\"><frame "
       "src=\"f2.html\"></frameset></html>\n",
       {},
       {" frame 1: textarea: line 1: teh", " frame 2: textarea: line 1: teh",
        " frame 2: textarea: line 1: teh"}},
      {"labels that hold the separators",
       "<html><body><textarea id=\"a: b, c\">teh</textarea><input name='say \"x\"' "
       "value=\"wrold\"></body></html>\n",
       {},
       {": textarea#\"a: b, c\": line 1: teh", ": input[name=\"say \\\"x\\\"\"]: line 1: wrold"}},
      {"an editable document and an editing control",
       "<html><head><meta name=\"designmode\" content=\"on\"></head><body>Teh top</body></html>\n",
       {},
       {": body: line 1: Teh"}},
      {"lines of a text area after lines without unknown words",
       "<html><body><textarea name=\"m\">fine\r\n\r\nall good\nsecnod line\n\nand thrid</textarea>"
       "<div contenteditable=\"true\" id=\"d\">Teh end</div></body></html>\n",
       {},
       {": textarea[name=m]: line 4: secnod", ": textarea[name=m]: line 6: thrid",
        ": div#d: line 1: Teh"}},
      {"regions that are not divisions",
       "<html><body><p contenteditable=\"true\" id=\"p\">a paragrph</p>"
       "<x-note contenteditable=\"plaintext-only\">plain txet</x-note></body></html>\n",
       {},
       {": p#p: line 1: paragrph", ": x-note: line 1: txet"}},
  };
  int index = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string page =
        env_.WriteFile("site/page" + std::to_string(++index) + ".html", row.html);
    std::vector<std::string> arguments{"check", "--report"};
    arguments.insert(arguments.end(), row.extra.begin(), row.extra.end());
    arguments.push_back(page);
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.code, CScrivlaCommand::kDone) << outcome.err;
    std::vector<std::string> expected;
    for (const std::string& place : row.places) expected.push_back(page + place);
    EXPECT_THAT(Places(outcome.out), ElementsAreArray(expected)) << outcome.out;
  }
}

TEST_F(ReportTest, QuotedLabelsKeepTheSeparatorsApart) {
  const struct {
    const char* label;
    const char* quoted;
  } rows[] = {
      {"plain", "plain"},
      {"a: b", "\"a: b\""},
      {"a, b", "\"a, b\""},
      {"a:b,c", "a:b,c"},
      {"say \"x\"", "\"say \\\"x\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {" edge", "\" edge\""},
      {"", "\"\""},
      {"line\nbreak", "\"line\\x0abreak\""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(QuotedLabel(row.label), row.quoted);
  }
}

TEST_F(ReportTest, TheJsonReportGivesEachFieldOfEachWord) {
  env_.WriteFile(
      "site/frame.html",
      "<html><body><p>Frame</p><textarea id=\"f\">Grüße, teh</textarea></body></html>\n");
  const std::string page =
      env_.WriteFile("site/page.html",
                     "<html><body><iframe src=\"frame.html\"></iframe>"
                     "<textarea name=\"n\">Café ☕ 𝒳 tset\nsecnod \"line\"</textarea>"
                     "<object type=\"application/x-scrivla-editor\"><param name=\"DocumentHTML\" "
                     "value=\"&lt;p&gt;Editor wrold&lt;/p&gt;\"></object></body></html>\n");
  const Outcome outcome = Run({"check", "--format", "json", "--fail-on-words", page});
  EXPECT_EQ(outcome.code, CScrivlaCommand::kNotCompleted) << "words were found: " << outcome.err;
  EXPECT_EQ(outcome.err, "6 unknown words reported; the page was not changed (report only).\n");
  const std::string frame = env_.root() + "/site/frame.html";
  const struct {
    std::string document, field;
    long line, column, offset;
    std::string word, first_suggestion;
    std::string file;  // empty: the word is no file's (the editing control's document)
    long file_line, file_column;
  } expected[] = {
      {page + " editor 1", "body", 1, 8, 7, "wrold", "world", "", 0, 0},
      {page, "textarea[name=n]", 1, 1, 0, "Café", "Cafe", page, 1, 66},
      {page, "textarea[name=n]", 1, 10, 9, "tset", "test", page, 1, 75},
      {page, "textarea[name=n]", 2, 1, 14, "secnod", "second", page, 2, 1},
      {page + " frame 1", "textarea#f", 1, 1, 0, "Grüße", "Grue", frame, 1, 42},
      {page + " frame 1", "textarea#f", 1, 8, 7, "teh", "the", frame, 1, 49},
  };
  const std::vector<std::string> lines = Lines(outcome.out);
  ASSERT_EQ(lines.size(), std::size(expected)) << outcome.out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const nlohmann::json record = nlohmann::json::parse(lines[i]);
    ASSERT_TRUE(record.is_object());
    EXPECT_EQ(record.size(), expected[i].file.empty() ? 7u : 10u);
    if (!expected[i].file.empty()) {
      EXPECT_EQ(record.at("file"), expected[i].file);
      EXPECT_EQ(record.at("file_line"), expected[i].file_line);
      EXPECT_EQ(record.at("file_column"), expected[i].file_column);
    }
    EXPECT_EQ(record.at("document"), expected[i].document);
    EXPECT_EQ(record.at("field"), expected[i].field);
    EXPECT_EQ(record.at("line"), expected[i].line);
    EXPECT_EQ(record.at("column"), expected[i].column);
    EXPECT_EQ(record.at("offset"), expected[i].offset);
    EXPECT_EQ(record.at("word"), expected[i].word);
    ASSERT_TRUE(record.at("suggestions").is_array());
    ASSERT_FALSE(record.at("suggestions").empty());
    EXPECT_EQ(record.at("suggestions").front(), expected[i].first_suggestion);
  }
}

TEST_F(ReportTest, DecomposedWordsAndLigaturesAreReportedInThePagesFormAndPlaces) {
  // Columns and offsets count the page's code points: a decomposed é is two of them.
  const std::string page = env_.WriteFile(
      "site/nfd.html",
      "<html><body><textarea>Cafe\u0301 \ufb01nanse \ufb01nance tset</textarea></body></html>\n");
  const Outcome outcome = Run({"check", "--format", "json", page});
  const struct {
    long column, offset;
    std::string word, first_suggestion;
  } expected[] = {
      {1, 0, "Cafe\u0301", "Cafe"},
      {7, 6, "\ufb01nanse", "finance"},
      {21, 20, "tset", "test"},
  };
  const std::vector<std::string> lines = Lines(outcome.out);
  ASSERT_EQ(lines.size(), std::size(expected)) << outcome.out << outcome.err;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const nlohmann::json record = nlohmann::json::parse(lines[i]);
    EXPECT_EQ(record.at("column"), expected[i].column);
    EXPECT_EQ(record.at("offset"), expected[i].offset);
    EXPECT_EQ(record.at("word"), expected[i].word);
    ASSERT_FALSE(record.at("suggestions").empty());
    EXPECT_EQ(record.at("suggestions").front(), expected[i].first_suggestion);
  }
}

TEST_F(ReportTest, TheSummarySpeaksTheInterfaceLanguageAndTheRecordsStayData) {
  // A fresh user: the locale chooses the interface language (and with it the checking
  // language), the character set is the locale's.
  const std::string page = env_.WriteFile(
      "site/de.html", "<html><body><textarea>Das Haus, teh Gartenn</textarea></body></html>\n");
  const std::vector<std::string> german{"teh", "Gartenn"};
  const struct {
    const char* lang;
    std::optional<std::string> messages;
    std::string summary;
    std::vector<std::string> words;
  } rows[] = {
      {"de_DE.UTF-8", std::nullopt,
       "2 unbekannte W\xC3\xB6rter gemeldet; die Seite wurde nicht ge\xC3\xA4ndert (nur "
       "Bericht).\n",
       german},
      {"de_DE.ISO-8859-1", std::nullopt,
       "2 unbekannte W\xF6rter gemeldet; die Seite wurde nicht ge\xE4ndert (nur Bericht).\n",
       german},
      {"C", "de_DE.UTF-8",
       "2 unbekannte W?rter gemeldet; die Seite wurde nicht ge?ndert (nur Bericht).\n", german},
      {"C.UTF-8",
       std::nullopt,
       "4 unknown words reported; the page was not changed (report only).\n",
       {"Das", "Haus", "teh", "Gartenn"}},
  };
  env_.SetVariable("LC_CTYPE", std::nullopt);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.lang);
    env_.SetVariable("LANG", row.lang);
    env_.SetVariable("LC_MESSAGES", row.messages);
    const Outcome outcome = Run({"check", "--report", page});
    EXPECT_EQ(outcome.code, CScrivlaCommand::kDone) << outcome.err;
    EXPECT_EQ(outcome.err, row.summary);
    std::vector<std::string> places;
    for (const std::string& word : row.words)
      places.push_back(std::string(page).append(": textarea: line 1: ").append(word));
    EXPECT_THAT(Places(outcome.out), ElementsAreArray(places))
        << "the records keep their shape in every language";
  }
}

// What a check left out is reported after the words, one record per part, in both formats.
TEST(Report, EachPartLeftOutIsARecord) {
  ui::CLeftOutNotice notice({{"frame", "frame \"ads\"", "did not answer in time"},
                             {"code editor", "the page", "div#source: 1"}});
  std::ostringstream lines;
  std::ostringstream json;
  std::ostringstream err;
  CReportAnswerer({}, nullptr, CReportAnswerer::Format::kLines, lines, err)
      .RunDialog(notice, platform::kNoWindow);
  CReportAnswerer({}, nullptr, CReportAnswerer::Format::kJson, json, err)
      .RunDialog(notice, platform::kNoWindow);
  EXPECT_THAT(Lines(lines.str()),
              ElementsAreArray({"left out: frame: \"frame \\\"ads\\\"\": did not answer in time",
                                "left out: code editor: the page: \"div#source: 1\""}));
  const std::vector<std::string> records = Lines(json.str());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(records[1]),
            nlohmann::json(
                {{"left_out", "code editor"}, {"frame", "the page"}, {"label", "div#source: 1"}}));
  EXPECT_TRUE(err.str().empty());
}

TEST_F(ReportTest, APageOnStandardInputIsNamedDashAndCorrectedToStandardOutput) {
  const std::string html = "<html><body><textarea>☕ 𝒳 teh</textarea></body></html>\n";
  // The page goes on down the pipe as it came; the records go to standard error, before the
  // summary.
  Outcome outcome = Run({"check", "--report", "-"}, html);
  EXPECT_EQ(outcome.code, CScrivlaCommand::kDone) << outcome.err;
  EXPECT_EQ(outcome.out, html);
  EXPECT_THAT(Places(outcome.err),
              ElementsAreArray({"-: textarea: line 1: teh",
                                "1 unknown word reported; the page was not changed (report "
                                "only)."}));

  outcome = Run({"check", "--answers", env_.WriteFile("a.txt", "change the\nok\n"), "-"}, html);
  EXPECT_EQ(outcome.code, CScrivlaCommand::kDone) << outcome.err;
  EXPECT_EQ(outcome.out, "<html><body><textarea>☕ 𝒳 the</textarea></body></html>\n");
  EXPECT_EQ(outcome.err, "");

  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    std::string said;
  } refused[] = {
      {"in place",
       {"check", "--in-place", "--report", "-"},
       html,
       "--in-place cannot write a page read from standard input"},
      {"empty", {"check", "--report", "-"}, " \n", "standard input is empty"},
      {"binary",
       {"check", "--report", "-"},
       std::string("<p>a\0b</p>", 10),
       "not an HTML page (it holds binary data)"},
      {"not UTF-8",
       {"check", "--report", "-"},
       "<p>Gr\xfc\xdf"
       "e</p>",
       "standard input is not UTF-8 text"},
      {"no markup",
       {"check", "--report", "-"},
       "just some wrold\n",
       "not an HTML page (it holds no markup)"},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.name);
    outcome = Run(row.arguments, row.input);
    EXPECT_EQ(outcome.code, CScrivlaCommand::kError);
    EXPECT_EQ(outcome.out, "");
    EXPECT_THAT(outcome.err, HasSubstr(row.said));
  }
}

}  // namespace
}  // namespace scrivla::app
