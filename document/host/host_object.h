#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/modal.h"

namespace scrivla::document {

// The host interface: what the document walker and the range checker need of a browser, and
// nothing more. Two hosts implement it: the embedded host (pages parsed from files) and the
// browser host (the live page, reached over messages). Code above this interface must run
// unchanged over both, so every operation here may fail, and says how.
//
// Counted references: every host object is handed out as a std::shared_ptr. Holding the
// pointer is holding a reference; dropping it releases the reference. A host keeps whatever
// an object needs alive for as long as anyone holds the object (an element keeps its page
// loaded), so a holder never sees a dangling object; an object whose page went away (a
// browser tab closed) answers every call with a failure instead. Host objects are not
// thread-safe: they are called on one thread, the thread of the scripted call.
//
// Strings cross the interface in UTF-16, as the browser hands them out; the range checker
// composes a text into UTF-8 for the spelling engine (platform::CComposedText) and maps the
// engine's places back to characters of the text as read. A surrogate pair is one character
// wherever characters are counted.
//
// Failures: an operation returns a null pointer, std::nullopt or false when the host cannot
// answer (the object is of another kind, the page went away, the message was lost). Callers
// pass over what fails; nothing here throws.

class IHostObject;
class IHostWindow;
class IHostDocument;
class IHostBrowser;
class IHostSelection;
class IHostEditControl;
class IHostElement;
class IHostElementCollection;
class IHostStyle;
class IHostBodyElement;
class IHostDivElement;
class IHostTextAreaElement;
class IHostInputElement;
class IHostObjectElement;
class IHostTextRange;

// Something of a page that a check could not check or place, as the user is told of it at the
// end: what it is ("frame", "code editor", "correction"), which frame it is in ("the page" for
// the top document, else the frame's own short name) and a short label of its own (an id, a
// name, a word, why). Texts are short and human, in UTF-8.
struct LeftOutPart {
  std::string kind;
  std::string frame;
  std::string label;
  bool operator==(const LeftOutPart&) const = default;
};

// What every host object answers: which interfaces it offers. Each Query operation returns
// this same object as that interface, or null when the object is not of that kind; it is the
// interface query of the browser's object model, and how the walk tells kinds apart. An
// object answers to exactly the kinds its class says (an element that is a text area answers
// QueryElement and QueryTextAreaElement, and null to the other element kinds). Every
// interface below derives from this class alone (no object implements two of them), so an
// implementation answers its Query with Self<Interface>().
//
// Identity: while anyone holds an object, asking again for the same thing (the same element
// from two collections, say) gives the same object, so pointers compare as identities.
class IHostObject : public std::enable_shared_from_this<IHostObject> {
 public:
  virtual ~IHostObject() = default;

  virtual std::shared_ptr<IHostWindow> QueryWindow() { return nullptr; }
  virtual std::shared_ptr<IHostDocument> QueryDocument() { return nullptr; }
  // A browser object: the top-level browser of a page, or the browser of one frame.
  virtual std::shared_ptr<IHostBrowser> QueryBrowser() { return nullptr; }
  virtual std::shared_ptr<IHostElement> QueryElement() { return nullptr; }
  virtual std::shared_ptr<IHostBodyElement> QueryBodyElement() { return nullptr; }
  virtual std::shared_ptr<IHostDivElement> QueryDivElement() { return nullptr; }
  virtual std::shared_ptr<IHostTextAreaElement> QueryTextAreaElement() { return nullptr; }
  // Every input element answers, whatever its type; the type tells the rest.
  virtual std::shared_ptr<IHostInputElement> QueryInputElement() { return nullptr; }
  virtual std::shared_ptr<IHostObjectElement> QueryObjectElement() { return nullptr; }
  // The rich-text editing control: the scripting object of one kind of object element.
  virtual std::shared_ptr<IHostEditControl> QueryEditControl() { return nullptr; }
  virtual std::shared_ptr<IHostTextRange> QueryTextRange() { return nullptr; }

  // The service query for the top-level browser: for a window, document or element of a page
  // shown in a browser, the browser object of the page's top level (also when this object
  // belongs to a frame). Null when the object is not part of a browser page.
  virtual std::shared_ptr<IHostBrowser> QueryTopLevelBrowser() { return nullptr; }

  // What the host could not check or place on this object's page since the last call: frames
  // that failed or did not answer in time, regions its page could not check, corrections it
  // could not place. Work still queued for the page (posted edits) is finished first, so that
  // the list is complete when the check ends. Each part is handed out once. Empty from a host
  // that loses nothing.
  virtual std::vector<LeftOutPart> TakeLeftOut() { return {}; }

 protected:
  // For implementations of the Query operations: this object as `Interface`.
  template <class Interface>
  std::shared_ptr<Interface> Self() {
    return std::static_pointer_cast<Interface>(shared_from_this());
  }
};

// A browser object: the top-level browser of a page, or the browser that shows one frame.
class IHostBrowser : public IHostObject {
 public:
  // The document shown (for a frame: the frame's document). Null when it has none.
  virtual std::shared_ptr<IHostDocument> get_Document() = 0;
  // The browser's window handle, the owner of message boxes shown over the page. nullopt when
  // the browser has none to give.
  virtual std::optional<platform::WindowHandle> get_HWND() = 0;
};

}  // namespace scrivla::document
