#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/page_documents.h"
#include "document/host/host_element.h"
#include "document/host/host_text_range.h"
#include "host/embedded/embedded_page.h"
#include "platform/modal.h"

namespace scrivla::app {

// Where a word asked about lies in the page.
struct WordPlace {
  std::string document;  // the document's label (CPageDocuments)
  std::string field;     // the field's label: "textarea#id", "input[name=n]", "div#id", "body"...
  long line = 1;         // from 1, within the field's text
  long column = 1;       // from 1, in code points, within the line
  long offset = 0;       // from 0, in code points from the field's start (a line break is one)
  // With Locate's `with_line`: the text of the word's line before and after it (UTF-8), at
  // most kLineContext code points each.
  std::string before;
  std::string after;
  // The word's place in the file it was read from (line and column there), when the page has
  // files and the word is one's.
  std::optional<host::CEmbeddedPage::SourcePlace> source;
};

// Finds the place of each word a check asks about from the selection the check puts on it:
// the document whose selection moved, the field (text input, text area, editable division, the
// element of a node check, else the body) whose text holds it, its line and column.
//
// Each document's fields are collected once, at its first question, and the line count goes
// on from the previous word of the same field, so that a whole check costs time linear in the
// page (questions come in text order; a question before the previous one counts from the
// field's start). The ranges kept follow the corrections made in the page.
class CWordLocator {
 public:
  // `node`: the element of a node check, or null. `page`, when given, names each word's place
  // in its file too; it must outlive the locator.
  CWordLocator(std::vector<CPageDocuments::Entry> documents,
               std::shared_ptr<document::IHostElement> node, host::CEmbeddedPage* page = nullptr);
  ~CWordLocator();
  CWordLocator(const CWordLocator&) = delete;
  CWordLocator& operator=(const CWordLocator&) = delete;

  static constexpr long kLineContext = 240;

  // The place of `word`, selected in one of the documents; nullopt when no document's
  // selection is that word.
  std::optional<WordPlace> Locate(std::u16string_view word, bool with_line = false);

 private:
  struct CState;
  std::vector<CPageDocuments::Entry> documents_;
  std::shared_ptr<document::IHostElement> node_;
  host::CEmbeddedPage* page_;
  std::vector<std::unique_ptr<CState>> states_;  // per document
};

// A label as the line report prints it: as it is, or in double quotes (with \" and \\) when it
// holds ": " or ", ", a quote, a backslash, a control character or blanks at either end, so
// that a reader can split the line at ": " without guessing.
std::string QuotedLabel(std::string_view label);

// Writes an error or warning box on `err` as "<caption>: <text>" in the locale's character set,
// once per text in a run of the command (ForgetToldBoxes starts a run): the settings and the
// registry say what is wrong with a file where they read it, and both the command and the
// component read them.
void TellBox(std::ostream& err, std::string_view caption, std::string_view text);
void ForgetToldBoxes();

// The answerer of a check with nobody to ask: each unknown word the validator would show is
// reported on `out` and answered Ignore, so that nothing in the page changes and every
// occurrence is reported. In the line format, one line per word:
//   <document>: <field>: line <n>: <word>: <suggestions, or "no suggestions">
// (at most ten suggestions, then "..."); in the JSON format one object per line and word:
//   {"document":..,"field":..,"line":n,"column":n,"offset":n,"word":..,"suggestions":[..]}
// (every suggestion; docs/report.schema.json; with "file", "file_line" and "file_column" when
// the word has a place in a file). In the matcher format, one line per word as compilers write
// their findings, for an editor or a CI problem matcher to jump to:
//   <file>:<line>:<column>: <word>: <suggestions, as in the line format>
// (the file's line and column; a word of no file's, such as a page on standard input, is
// given by its document and its field's line and column). The records are UTF-8 whatever the
// locale, "line" and "no suggestions" included: they are data for scripts, in every language.
// What the check could not check or place (the notice of parts left out) is reported too, one
// line per part: "left out: <kind>: <frame>: <label>", or in JSON
//   {"left_out":<kind>,"frame":..,"label":..}
// The question after a selection is answered Yes (the rest is reported too), notices OK; the
// options sheet is never shown (Cancel). Message boxes with an error or warning icon are
// printed on `err` ("Scrivla: <text>"), in the locale's character set.
class CReportAnswerer : public platform::ModalAnswerer {
 public:
  enum class Format { kLines, kJson, kMatcher };

  CReportAnswerer(std::vector<CPageDocuments::Entry> documents,
                  std::shared_ptr<document::IHostElement> node, Format format, std::ostream& out,
                  std::ostream& err, host::CEmbeddedPage* page = nullptr);

  int ShowMessageBox(const platform::MessageBoxRequest& request) override;
  int RunDialog(platform::ModalDialog& dialog, platform::WindowHandle owner) override;

  std::size_t Reported() const { return reported_; }

 private:
  CWordLocator locator_;
  Format format_;
  std::ostream& out_;
  std::ostream& err_;
  std::size_t reported_ = 0;
};

}  // namespace scrivla::app
