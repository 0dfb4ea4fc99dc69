#pragma once

#include <memory>
#include <vector>

#include "checker/spell_checker_a.h"
#include "document/host/host_document.h"
#include "document/host/host_element.h"
#include "document/host/host_text_range.h"
#include "document/text_range_checker.h"
#include "platform/com/hresult.h"

namespace scrivla::document {

// The document walker of a whole-page check. It collects every document of a page's tree into
// two lists, editable documents (checked as one text each: design mode, an editable body, the
// document of a rich-text editing control) and field documents (whose text fields are checked
// one by one), and then checks them: all editable documents first, then the fields of the
// field documents: every shown, enabled, not-ignored text input, text area and editable
// division, in document order.
//
// It programs against the host interface alone, so it runs unchanged over any host. Every host
// query that fails makes it pass over that document, object or element without a word; only a
// cancel by the user makes a check return false, and that stops every check still to come.
//
// The walk over elements and over frames keeps its own stack, so a page nested thousands of
// levels deep costs heap, not call stack. Lists hold references on their documents until they
// are emptied or the walker goes; documents that appear later are not seen. Used on one thread.
class CSpellCheckHTML {
 public:
  CSpellCheckHTML() = default;
  CSpellCheckHTML(const CSpellCheckHTML&) = delete;
  CSpellCheckHTML& operator=(const CSpellCheckHTML&) = delete;
  virtual ~CSpellCheckHTML();

  // The session through which every text is checked. The current one is dropped first (deleted
  // when owned). The scripted calls lend their own session (not owned).
  void SetChecker(checker::CSpellCheckerA* checker, bool owned);
  checker::CSpellCheckerA* GetChecker() const { return checker_; }

  // Empties both lists, then fills them from `top` (may be null), depth first, each document
  // before the documents embedded in it, in the order the host enumerates them.
  void CollectDocuments(const std::shared_ptr<IHostDocument>& top);
  const std::vector<std::shared_ptr<IHostDocument>>& EditableDocuments() const { return editable_; }
  const std::vector<std::shared_ptr<IHostDocument>>& FieldDocuments() const { return fields_; }

  // Every editable document, then every field document; false as soon as the user cancels.
  bool CheckAllDocuments();
  // The body text of one editable document, when its body is shown (search positioning).
  bool CheckEditableDocument(IHostDocument& document);
  // The fields below the body of one field document (the body itself is not tested).
  bool CheckDocumentFields(IHostDocument& document);
  // The fields among the descendants of `parent`, depth first in document order. A child is
  // skipped with everything inside it when it is hidden by its own style, ignored or disabled.
  // An editable division is checked as one region (search positioning) and not entered; text
  // areas and the inputs a person types text into (IsTextEntryType) are checked on their own
  // ranges (offset positioning) and not entered; other inputs are passed over; every other
  // element is entered.
  bool CheckChildren(IHostElement& parent);

  // False when the element's own inline style sets display "none" or visibility "hidden".
  static bool IsShown(IHostElement& element);
  // True when the element carries "Scrivla_ignored", with any value.
  static bool IsIgnored(IHostElement& element);
  // True when the element's "Disabled" reads as a true 16-bit boolean.
  static bool IsDisabled(IHostElement& element);
  // True when the element's "ContentEditable" reads "true" or "plaintext-only": the browser
  // edits it.
  static bool IsContentEditable(IHostElement& element);

  // Checks one range through the session; false when the user cancelled. True without a
  // session.
  bool CheckTextRange(const std::shared_ptr<IHostTextRange>& range, Positioning positioning);
  // The selection to check before the rest of the page: the first text selection of an
  // editable document, else that of the first field document that has one, which with
  // `fields_only` counts only when it lies in a text area, an input or an editable division.
  // S_OK with `*range` set when one was found, S_FALSE when none, E_POINTER for a null
  // `range`.
  com::HRESULT FindSelection(std::shared_ptr<IHostTextRange>* range, bool fields_only);
  // Empties the selection of every collected document, editable documents first.
  void ClearSelections();

  // What the check could not check or place, for the user at its end: parts the walk noted
  // itself, and those the hosts of its documents (and of `page`, when given: the page of a
  // node check) hand out when asked at the end. Parts listed twice are listed once. The list
  // lives here, in the walker, so that every host feeds the same one.
  void NoteLeftOut(LeftOutPart part);
  void CollectLeftOut(IHostObject* page);
  const std::vector<LeftOutPart>& LeftOut() const { return left_out_; }

 private:
  void DropChecker();
  // The editable-or-field decision of one document with a body, and the list it goes in.
  void AddDocument(IHostDocument& document, const std::shared_ptr<IHostDocument>& shared);

  std::vector<std::shared_ptr<IHostDocument>> editable_;
  std::vector<std::shared_ptr<IHostDocument>> fields_;
  std::vector<LeftOutPart> left_out_;
  checker::CSpellCheckerA* checker_ = nullptr;
  bool checker_owned_ = false;
};

}  // namespace scrivla::document
