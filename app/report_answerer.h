#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/page_documents.h"
#include "document/host/host_text_range.h"
#include "platform/modal.h"

namespace scrivla::app {

// The answerer of a check with nobody to ask: each unknown word the validator would show is
// reported on `out` as one line
//   <document>: <field>: line <n>: <word>: <suggestions, or "no suggestions">
// (at most ten suggestions, then "...") and answered Ignore, so that nothing in the page
// changes and every occurrence is reported.
// The question after a selection is answered Yes (the rest is reported too), notices OK; the
// options sheet is never shown (Cancel). Message boxes with an error or warning icon are
// printed on `err` ("Scrivla: <text>").
//
// The field is found from the page's selection, which the check puts on each word it asks
// about: the text input, text area, editable division or editable document whose text holds
// it; the line counts from 1 within that field's text.
class CReportAnswerer : public platform::ModalAnswerer {
 public:
  CReportAnswerer(std::vector<CPageDocuments::CEntry> documents, std::ostream& out, std::ostream& err);

  int ShowMessageBox(const platform::MessageBoxRequest& request) override;
  int RunDialog(platform::ModalDialog& dialog, platform::WindowHandle owner) override;

  std::size_t Reported() const { return reported_; }

 private:
  // "<document>: <field>: line <n>" of the word asked about.
  std::string Where(std::u16string_view word);
  std::string Locate(const CPageDocuments::CEntry& entry, document::IHostTextRange& selected);

  std::vector<CPageDocuments::CEntry> documents_;
  std::vector<std::string> last_;  // per document: where its selection was at the last question
  std::ostream& out_;
  std::ostream& err_;
  std::size_t reported_ = 0;
};

}  // namespace scrivla::app
