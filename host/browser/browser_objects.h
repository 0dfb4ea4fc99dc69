#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/host/host_document.h"
#include "document/host/host_element.h"
#include "document/host/host_text_range.h"
#include "host/browser/browser_page.h"

namespace scrivla::host {

// The host objects of a live page. Each holds its CBrowserPage, so the page's model lives
// while any of them does; each answers the Query of its own kinds only.

class CBrowserTopLevel : public document::IHostBrowser {
 public:
  explicit CBrowserTopLevel(std::shared_ptr<CBrowserPage> page) : page_(std::move(page)) {}
  std::shared_ptr<document::IHostBrowser> QueryBrowser() override { return Self<IHostBrowser>(); }
  std::shared_ptr<document::IHostBrowser> QueryTopLevelBrowser() override {
    return Self<IHostBrowser>();
  }
  std::vector<document::LeftOutPart> TakeLeftOut() override { return page_->TakeLeftOut(); }
  std::shared_ptr<document::IHostDocument> get_Document() override;
  std::optional<platform::WindowHandle> get_HWND() override;

 private:
  std::shared_ptr<CBrowserPage> page_;
};

// The browser of one frame element.
class CBrowserFrameBrowser : public document::IHostBrowser {
 public:
  CBrowserFrameBrowser(std::shared_ptr<CBrowserPage> page, std::int64_t frame, std::int64_t element)
      : page_(std::move(page)), frame_(frame), element_(element) {}
  std::shared_ptr<document::IHostBrowser> QueryBrowser() override { return Self<IHostBrowser>(); }
  // Leads to the browser of the whole page, not to this frame's own; QueryBrowser is the one that
  // stays in the frame.
  std::shared_ptr<document::IHostBrowser> QueryTopLevelBrowser() override {
    return page_->TopLevelBrowser();
  }
  std::shared_ptr<document::IHostDocument> get_Document() override;
  std::optional<platform::WindowHandle> get_HWND() override;

 private:
  std::shared_ptr<CBrowserPage> page_;
  std::int64_t frame_;  // the frame that holds the element
  // Element ids count only together with a frame, as the page's maps are keyed by the pair. For
  // element 12 of frame 0 that shows frame 3, frame_ is 0 and element_ is 12; the 3 is found only
  // in the element's record.
  std::int64_t element_;
};

class CBrowserWindow : public document::IHostWindow {
 public:
  CBrowserWindow(std::shared_ptr<CBrowserPage> page, std::int64_t frame)
      : page_(std::move(page)), frame_(frame) {}
  std::shared_ptr<document::IHostWindow> QueryWindow() override { return Self<IHostWindow>(); }
  std::shared_ptr<document::IHostBrowser> QueryTopLevelBrowser() override {
    return page_->TopLevelBrowser();
  }
  std::vector<document::LeftOutPart> TakeLeftOut() override { return page_->TakeLeftOut(); }
  std::shared_ptr<document::IHostDocument> get_document() override;
  std::shared_ptr<document::IHostWindow> open(std::u16string_view url, std::u16string_view name,
                                              std::u16string_view features, bool replace) override;

 private:
  std::shared_ptr<CBrowserPage> page_;
  std::int64_t frame_;
};

class CBrowserDocument : public document::IHostDocument {
 public:
  CBrowserDocument(std::shared_ptr<CBrowserPage> page, std::int64_t frame)
      : page_(std::move(page)), frame_(frame) {}
  std::shared_ptr<document::IHostDocument> QueryDocument() override {
    return Self<IHostDocument>();
  }
  std::shared_ptr<document::IHostBrowser> QueryTopLevelBrowser() override {
    return page_->TopLevelBrowser();
  }
  std::vector<document::LeftOutPart> TakeLeftOut() override { return page_->TakeLeftOut(); }
  std::shared_ptr<document::IHostElement> get_body() override;
  std::optional<std::u16string> get_designMode() override;
  std::shared_ptr<document::IHostSelection> get_selection() override;
  std::optional<std::vector<std::shared_ptr<document::IHostObject>>> EnumObjects(
      unsigned flags) override;
  std::shared_ptr<document::IHostWindow> get_parentWindow() override;
  std::optional<std::vector<std::shared_ptr<document::IHostElement>>> getElementsByName(
      std::u16string_view name) override;

 private:
  std::shared_ptr<CBrowserPage> page_;
  std::int64_t frame_;
};

// Holds no copy of the selection, only the frame it belongs to. The state itself is kept in the
// page, which knows whether its last reading still counts.
class CBrowserSelection : public document::IHostSelection {
 public:
  CBrowserSelection(std::shared_ptr<CBrowserPage> page, std::int64_t frame)
      : page_(std::move(page)), frame_(frame) {}
  std::optional<std::u16string> get_type() override;
  std::shared_ptr<document::IHostTextRange> createRange() override;
  bool empty() override;

 private:
  std::shared_ptr<CBrowserPage> page_;
  std::int64_t frame_;
};

// A stretch of one story, given by two offsets into it. It shares ownership of the story as well
// as the page, so the text it points into stays alive as long as the range does.
class CBrowserTextRange : public document::IHostTextRange {
 public:
  CBrowserTextRange(std::shared_ptr<CBrowserPage> page, std::shared_ptr<CBrowserStory> story,
                    std::size_t start, std::size_t end);
  ~CBrowserTextRange() override;
  // Not copyable: a second range over the same stretch has to come from duplicate(), which yields
  // a separately owned object.
  CBrowserTextRange(const CBrowserTextRange&) = delete;
  CBrowserTextRange& operator=(const CBrowserTextRange&) = delete;

  std::shared_ptr<document::IHostTextRange> QueryTextRange() override {
    return Self<IHostTextRange>();
  }
  std::shared_ptr<document::IHostTextRange> duplicate() override;
  std::optional<std::u16string> get_text() override;
  bool put_text(std::u16string_view text) override;
  std::optional<long> move(std::u16string_view unit, long count) override;
  std::optional<long> moveEnd(std::u16string_view unit, long count) override;
  bool findText(std::u16string_view text, long count, long flags) override;
  bool scrollIntoView(bool align_to_top) override;
  bool select() override;
  std::shared_ptr<document::IHostElement> parentElement() override;
  // The other range arrives as the plain interface, so it may belong to a different story or even
  // a different host; offsets compare meaningfully only within one story.
  std::optional<bool> inRange(document::IHostTextRange& other) override;
  bool moveToElementText(document::IHostElement& element) override;

  std::size_t start() const { return start_; }
  std::size_t end() const { return end_; }
  const std::shared_ptr<CBrowserStory>& story() const { return story_; }

 private:
  // Friendship lets the story read and write start_ and end_ directly, so do not assume that they
  // change only through the methods of this class.
  friend class CBrowserStory;
  Json Place() const;

  std::shared_ptr<CBrowserPage> page_;
  std::shared_ptr<CBrowserStory> story_;
  // Offsets into story_, not into the page's document. The same number means another place in
  // another story.
  std::size_t start_;
  std::size_t end_;
};

// Where an element of a live page is: its page, frame and id (a mix-in, not an interface).
class CBrowserElementPlace {
 public:
  CBrowserElementPlace(std::shared_ptr<CBrowserPage> page, std::int64_t frame, std::int64_t id)
      : page_(std::move(page)), frame_(frame), id_(id) {}
  // A virtual function makes the type polymorphic. That is what allows a dynamic_cast to it from
  // IHostElement, an interface it is not related to by inheritance.
  virtual ~CBrowserElementPlace() = default;
  // A borrowed pointer: it stays valid only as long as this object, or another owner, holds the
  // page.
  CBrowserPage* page() const { return page_.get(); }
  std::int64_t frame() const { return frame_; }
  std::int64_t id() const { return id_; }

 protected:
  std::shared_ptr<CBrowserPage> page_;
  std::int64_t frame_;
  std::int64_t id_;
};

// The place of an element of a live page; null for an element of another host.
const CBrowserElementPlace* PlaceOf(document::IHostElement& element);

// What every element of a live page shares; `Interface` is the element's own kind.
template <class Interface>
class CBrowserElementBase : public Interface, public CBrowserElementPlace {
 public:
  // Only the place takes arguments; Interface is default-constructed, so an element interface used
  // here needs a default constructor.
  CBrowserElementBase(std::shared_ptr<CBrowserPage> page, std::int64_t frame, std::int64_t id)
      : CBrowserElementPlace(std::move(page), frame, id) {}

  // The static cast compiles only if Interface derives from IHostElement. The object must already
  // be owned by a shared_ptr, or shared_from_this throws std::bad_weak_ptr. The this-> is needed
  // because the base depends on the template parameter.
  std::shared_ptr<document::IHostElement> QueryElement() override {
    return std::static_pointer_cast<document::IHostElement>(this->shared_from_this());
  }
  std::shared_ptr<document::IHostBrowser> QueryTopLevelBrowser() override {
    return page_->TopLevelBrowser();
  }
  // The members from here to fireEvent have no definition in this header, so they must be
  // instantiated where their definitions are visible. A new element class with a new Interface
  // needs that too, or it fails to link.
  std::optional<std::u16string> get_tagName() override;
  std::shared_ptr<document::IHostElementCollection> get_children() override;
  std::optional<document::CHostVariant> getAttribute(std::u16string_view name, long flags) override;
  std::shared_ptr<document::IHostStyle> get_style() override;
  std::shared_ptr<document::IHostElement> get_parentTextEdit() override;
  std::shared_ptr<document::IHostDocument> get_document() override;
  bool fireEvent(std::u16string_view event) override;

 protected:
  // Looks the record up on each call, and reads the frame first if that has not happened yet. The
  // result is null when the frame cannot be read or has no such id, so check it before use.
  const BrowserElement* Data() { return page_->Element(frame_, id_); }
  std::shared_ptr<document::IHostTextRange> FieldRange();
};

// The fallback for elements without a class of their own. Frames and iframes end up here too, as
// CBrowserPage::ElementObject has no case for them.
class CBrowserElement : public CBrowserElementBase<document::IHostElement> {
 public:
  using CBrowserElementBase::CBrowserElementBase;
};

// Has its own createTextRange instead of the FieldRange shared by the input classes: the body's
// story is built differently, from fetched text together with the bounds of the elements in it.
class CBrowserBodyElement : public CBrowserElementBase<document::IHostBodyElement> {
 public:
  using CBrowserElementBase::CBrowserElementBase;
  std::shared_ptr<document::IHostBodyElement> QueryBodyElement() override {
    return Self<IHostBodyElement>();
  }
  std::shared_ptr<document::IHostTextRange> createTextRange() override;
};

// Offers no text range of its own. CBrowserPage::Story builds stories for the body, textareas and
// inputs only, and gives null for a div.
class CBrowserDivElement : public CBrowserElementBase<document::IHostDivElement> {
 public:
  using CBrowserElementBase::CBrowserElementBase;
  std::shared_ptr<document::IHostDivElement> QueryDivElement() override {
    return Self<IHostDivElement>();
  }
};

class CBrowserTextAreaElement : public CBrowserElementBase<document::IHostTextAreaElement> {
 public:
  using CBrowserElementBase::CBrowserElementBase;
  std::shared_ptr<document::IHostTextAreaElement> QueryTextAreaElement() override {
    return Self<IHostTextAreaElement>();
  }
  std::shared_ptr<document::IHostTextRange> createTextRange() override { return FieldRange(); }
};

// Stands for every input whatever its type, so a caller that cares about text fields has to look
// at get_type first.
class CBrowserInputElement : public CBrowserElementBase<document::IHostInputElement> {
 public:
  using CBrowserElementBase::CBrowserElementBase;
  std::shared_ptr<document::IHostInputElement> QueryInputElement() override {
    return Self<IHostInputElement>();
  }
  std::optional<std::u16string> get_type() override;
  std::shared_ptr<document::IHostTextRange> createTextRange() override { return FieldRange(); }
};

class CBrowserObjectElement : public CBrowserElementBase<document::IHostObjectElement> {
 public:
  using CBrowserElementBase::CBrowserElementBase;
  std::shared_ptr<document::IHostObjectElement> QueryObjectElement() override {
    return Self<IHostObjectElement>();
  }
  // A live page's object elements offer no scripting object the system knows.
  std::shared_ptr<document::IHostObject> get_object() override { return nullptr; }
};

// The ids are fixed when the collection is made, so its length does not change afterwards. Keeping
// ids instead of element objects means that no object is made for a child until somebody asks for
// it.
class CBrowserChildren : public document::IHostElementCollection {
 public:
  CBrowserChildren(std::shared_ptr<CBrowserPage> page, std::int64_t frame,
                   std::vector<std::int64_t> ids)
      : page_(std::move(page)), frame_(frame), ids_(std::move(ids)) {}
  std::optional<long> get_length() override { return static_cast<long>(ids_.size()); }
  std::shared_ptr<document::IHostElement> item(long index) override;

 private:
  std::shared_ptr<CBrowserPage> page_;
  std::int64_t frame_;
  std::vector<std::int64_t> ids_;
};

// Keeps copies of two strings and no page, so unlike the other objects here it does not keep the
// page alive. Its values stay as they were when it was made.
class CBrowserStyle : public document::IHostStyle {
 public:
  CBrowserStyle(std::u16string display, std::u16string visibility)
      : display_(std::move(display)), visibility_(std::move(visibility)) {}
  std::optional<std::u16string> get_display() override { return display_; }
  std::optional<std::u16string> get_visibility() override { return visibility_; }

 private:
  std::u16string display_;
  std::u16string visibility_;
};

}  // namespace scrivla::host
