#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/host/host_object.h"

namespace scrivla::document {

// The flag of EnumObjects that asks for the document's embedded objects.
inline constexpr unsigned kEnumEmbeddings = 1;

// A document: the top document of a page, the document of a frame or inline frame, or the
// edited document of a rich-text editing control.
class IHostDocument : public IHostObject {
 public:
  // The body element; null for a document without one (a frameset document) or when it cannot
  // be had.
  virtual std::shared_ptr<IHostElement> get_body() = 0;
  // The design mode: "on" when the whole document is edited, "off" otherwise. Compare without
  // regard to case (hosts differ in the case they report).
  virtual std::optional<std::u16string> get_designMode() = 0;
  // The document's selection; a document always has one (of type "None" when nothing is
  // selected). Null only when the host cannot answer.
  virtual std::shared_ptr<IHostSelection> get_selection() = 0;
  // The document's embedded objects, asked with kEnumEmbeddings, in the browser's order (the
  // document order of their elements): each frame and inline frame as a browser object
  // (IHostBrowser, whose document is the frame's), each object element as itself
  // (IHostObjectElement). A snapshot: objects added later are not in it. nullopt when the
  // document cannot be enumerated as a container; an empty list for other flags.
  virtual std::optional<std::vector<std::shared_ptr<IHostObject>>> EnumObjects(unsigned flags) = 0;
  // The window that shows the document. Null when it has none (the edited document of an
  // editing control may have none).
  virtual std::shared_ptr<IHostWindow> get_parentWindow() = 0;
  // The elements whose "name" attribute equals `name` exactly, in document order (empty when
  // none; nullopt when the host cannot answer).
  virtual std::optional<std::vector<std::shared_ptr<IHostElement>>> getElementsByName(
      std::u16string_view name) = 0;
};

// A window of the browser: the window of a page, of a frame, or one opened by open().
class IHostWindow : public IHostObject {
 public:
  virtual std::shared_ptr<IHostDocument> get_document() = 0;
  // Opens a new window on `url`: `name` is the target ("_blank" for a new window), `features`
  // the window features ("resizable=yes,scrollbars=yes,..."), `replace` whether the new page
  // replaces the current entry of the window's history. Returns the new window, or null when
  // nothing could be opened. The URL is the caller's: it is opened as given, not checked.
  virtual std::shared_ptr<IHostWindow> open(std::u16string_view url, std::u16string_view name,
                                            std::u16string_view features, bool replace) = 0;
};

// The selection of one document.
class IHostSelection : public IHostObject {
 public:
  // "Text" when text is selected (the selection covers at least one character), "None" when
  // nothing is (also for a mere insertion point). Compared exactly.
  virtual std::optional<std::u16string> get_type() = 0;
  // A new text range over the selection (collapsed at the insertion point for type "None").
  // Independent of the selection: moving the range does not move the selection.
  virtual std::shared_ptr<IHostTextRange> createRange() = 0;
  // Removes the selection: the type becomes "None".
  virtual bool empty() = 0;
};

// The scripting object of the rich-text editing control (an object element of a page).
class IHostEditControl : public IHostObject {
 public:
  // The control's edited document; null when it has none.
  virtual std::shared_ptr<IHostDocument> get_DOM() = 0;
};

}  // namespace scrivla::document
