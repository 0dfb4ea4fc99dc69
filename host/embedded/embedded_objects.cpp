/*
 * Presents an in-memory page model through the host interfaces for browsers, windows, documents,
 * elements, selections and text ranges. Each object is a thin wrapper holding a shared pointer to
 * the page and, except for ranges, which track a text story, raw pointers into its data, so state
 * lives in the model and not in the wrapper. Callers walk from a browser to a document, its
 * elements and their ranges; range edits go through the page's Replace. The factory functions at
 * the end reuse an object that is still held, which keeps identity stable, and the functions after
 * them lead from an interface back to the model.
 */
#include "host/embedded/embedded_objects.h"

#include <algorithm>

#include "document/host/host_text_search.h"
#include "platform/shell.h"

namespace scrivla::host {
namespace {

using document::CHostVariant;
using document::IHostBrowser;
using document::IHostDocument;
using document::IHostEditControl;
using document::IHostElement;
using document::IHostElementCollection;
using document::IHostObject;
using document::IHostSelection;
using document::IHostStyle;
using document::IHostTextRange;
using document::IHostWindow;
using PagePtr = std::shared_ptr<CPageModel>;

// Returns the object remembered in the slot while someone still holds it, else makes one and
// remembers it. The slot is weak because each object made here holds the page: a strong slot in
// the page's own data would form a cycle. The static cast checks nothing, so a slot must be used
// with one type T only.
template <class T, class... Args>
std::shared_ptr<T> Cached(std::weak_ptr<IHostObject>& slot, Args&&... args) {
  if (std::shared_ptr<IHostObject> existing = slot.lock()) {
    return std::static_pointer_cast<T>(existing);
  }
  auto made = std::make_shared<T>(std::forward<Args>(args)...);
  slot = made;
  return made;
}

// A top-level browser exists only when the page is set up as being in a browser, and not for a
// document in a window made by open(). Callers must expect null in the other cases.
std::shared_ptr<IHostBrowser> TopBrowserFor(const PagePtr& page, const DocumentData* document) {
  if (!page->options().in_browser || document == nullptr || document->in_opened_window) {
    return nullptr;
  }
  return TopBrowserObject(page);
}

// ---------------------------------------------------------------------------------------------
// Text ranges

class CEmbeddedTextRange final : public IHostTextRange {
 public:
  CEmbeddedTextRange(PagePtr page, CTextStory* story, std::size_t start, std::size_t end)
      : page_(std::move(page)), range_(story, start, end) {}

  std::shared_ptr<IHostTextRange> QueryTextRange() override { return Self<IHostTextRange>(); }

  CTextStory* story() const { return range_.story(); }
  std::size_t start() const { return range_.start; }
  std::size_t end() const { return range_.end; }

  // The copy takes the hint along, so an edit through it is passed to Replace with the same
  // element as an edit through this range would be.
  std::shared_ptr<IHostTextRange> duplicate() override {
    if (story() == nullptr) return nullptr;
    auto copy = std::make_shared<CEmbeddedTextRange>(page_, story(), range_.start, range_.end);
    copy->hint_ = hint_;
    return copy;
  }

  std::optional<std::u16string> get_text() override {
    if (story() == nullptr) return std::nullopt;
    return story()->Text(range_.start, range_.end);
  }

  // The range collapses to the position Replace returns, ready for whatever follows the new text.
  // When Replace refuses, the range and its hint stay as they were, so the caller still has the
  // place it tried to change.
  bool put_text(std::u16string_view text) override {
    if (story() == nullptr) return false;
    const std::optional<std::size_t> after =
        page_->Replace(*story(), range_.start, range_.end, Utf16ToCodePoints(text), hint_);
    if (!after) return false;
    range_.start = range_.end = *after;
    hint_ = nullptr;
    return true;
  }

  // Movement counts from the start and collapses the range, whatever its length was. The answer is
  // the distance really moved: in a story of 10 characters, moving [3, 8) by 20 gives [10, 10) and
  // 7, and moving it by -5 gives [0, 0) and -3.
  std::optional<long> move(std::u16string_view unit, long count) override {
    if (story() == nullptr || !IsCharacter(unit)) return std::nullopt;
    const std::size_t target = Clamp(static_cast<long long>(range_.start) + count);
    const long moved =
        static_cast<long>(static_cast<long long>(target) - static_cast<long long>(range_.start));
    range_.start = range_.end = target;
    hint_ = nullptr;
    return moved;
  }

  // Only the end moves, unless it would pass the start, which is then pulled along so that start
  // <= end holds. For example, [3, 8) moved by -6 becomes [2, 2) and the answer is -6.
  std::optional<long> moveEnd(std::u16string_view unit, long count) override {
    if (story() == nullptr || !IsCharacter(unit)) return std::nullopt;
    const std::size_t target = Clamp(static_cast<long long>(range_.end) + count);
    const long moved =
        static_cast<long>(static_cast<long long>(target) - static_cast<long long>(range_.end));
    range_.end = target;
    if (range_.end < range_.start) range_.start = range_.end;
    hint_ = nullptr;
    return moved;
  }

  bool findText(std::u16string_view text, long count, long flags) override {
    if (story() == nullptr) return false;
    // Line breaks are searched as the one character they are in the text.
    std::u32string needle;
    // Holds the character as it was given, not as it was stored. With the converted one, the CR of
    // a CR LF pair would be remembered as LF and the pair would become two breaks.
    char32_t previous = 0;
    for (char32_t c : Utf16ToCodePoints(text)) {
      // CR LF, a lone CR and a lone LF each become one LF, so "a", CR, LF, "b" gives a needle of
      // three characters. The new end of the range is computed from the needle's size, so the
      // needle must be counted in the story's own characters.
      if (!(c == U'\n' && previous == U'\r')) needle.push_back(c == U'\r' ? U'\n' : c);
      previous = c;
    }
    const CTextStory& s = *story();
    // The search reads the story one code point at a time through the lambda and starts from both
    // ends of the current range. When nothing is found, the range and the hint are left alone.
    const std::optional<std::size_t> found =
        document::FindTextIn([&s](std::size_t i) { return s.at(i).cp; }, s.size(), needle,
                             range_.start, range_.end, count, flags);
    if (!found) return false;
    range_.start = *found;
    range_.end = *found + needle.size();
    hint_ = nullptr;
    return true;
  }

  // Nothing is scrolled here: the page records the text of the range that was to be shown, and the
  // alignment asked for is ignored.
  bool scrollIntoView(bool /*align_to_top*/) override {
    if (story() == nullptr) return false;
    page_->RecordScrolledIntoView(story()->Text(range_.start, range_.end));
    return true;
  }

  bool select() override {
    DocumentData* d = story() != nullptr ? page_->DocumentOf(story()) : nullptr;
    if (d == nullptr) return false;
    // The document gets a tracked range of its own, so moving this range afterwards does not move
    // the selection. Any earlier selection of that document is replaced.
    d->selection = std::make_unique<CTrackedRange>(story(), range_.start, range_.end);
    return true;
  }

  std::shared_ptr<IHostElement> parentElement() override {
    if (story() == nullptr) return nullptr;
    ElementData* e = page_->ElementAround(*story(), range_.start, range_.end);
    return e != nullptr ? ElementObject(page_, e) : nullptr;
  }

  // There are three outcomes: no answer for a range of another implementation or another page,
  // false for a different story or none, and otherwise containment with the ends included. Thus
  // [2, 5) contains itself and also the empty range [5, 5).
  std::optional<bool> inRange(IHostTextRange& other) override {
    auto* o = dynamic_cast<CEmbeddedTextRange*>(&other);
    if (o == nullptr || o->page_ != page_) return std::nullopt;
    if (o->story() != story() || story() == nullptr) return false;
    return o->range_.start >= range_.start && o->range_.end <= range_.end;
  }

  // The element must belong to this page and have bounds in the story this range already lies in;
  // the range never changes story. The bounds are read into locals first, so a failure leaves the
  // range where it was.
  bool moveToElementText(IHostElement& element) override {
    ElementData* e = ElementDataOf(element);
    if (e == nullptr || story() == nullptr || e->document->page != page_.get()) return false;
    std::size_t start = 0, end = 0;
    if (!page_->BoundsOf(*e, *story(), start, end)) return false;
    range_.start = start;
    range_.end = end;
    // Remembered so that a following put_text can tell Replace which element is meant. Any later
    // move or search that succeeds clears it, since the range may then lie elsewhere.
    hint_ = e;
    return true;
  }

 private:
  // Compares without regard to ASCII case. Equal sizes are checked first, so that one index is
  // valid in both strings. Any other unit makes move and moveEnd give no answer and leave the
  // range unmoved.
  static bool IsCharacter(std::u16string_view unit) {
    if (unit.size() != document::kUnitCharacter.size()) return false;
    for (std::size_t i = 0; i < unit.size(); ++i) {
      char16_t a = unit[i], b = document::kUnitCharacter[i];
      if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a + 32);
      if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b + 32);
      if (a != b) return false;
    }
    return true;
  }
  // The arithmetic is signed so that a position before the text becomes 0 instead of wrapping to a
  // huge value. The size itself is allowed, as it is the end of the text. The story is
  // dereferenced here, so callers check it first.
  std::size_t Clamp(long long position) const {
    const long long size = static_cast<long long>(story()->size());
    return static_cast<std::size_t>(std::clamp<long long>(position, 0, size));
  }

  PagePtr page_;
  CTrackedRange range_;
  ElementData* hint_ = nullptr;  // the element the range was moved onto, until it moves
};

// A null story gives a null range, so an element without a text story answers createTextRange with
// null.
std::shared_ptr<IHostTextRange> NewRange(const PagePtr& page, CTextStory* story, std::size_t start,
                                         std::size_t end) {
  if (story == nullptr) return nullptr;
  return std::make_shared<CEmbeddedTextRange>(page, story, start, end);
}

// ---------------------------------------------------------------------------------------------
// Elements

class CElementAccess {
 public:
  virtual ~CElementAccess() = default;
  // The way back from an element interface to the model, shared by every instance of CElementImpl
  // whatever its interface. ElementDataOf finds it with a dynamic cast.
  virtual ElementData* Data() const = 0;
};

class CEmbeddedCollection final : public IHostElementCollection {
 public:
  // The list is copied when the collection is made, so its length and order stay fixed even if the
  // element's children change. Element objects are made only when item() asks for them.
  CEmbeddedCollection(PagePtr page, std::vector<ElementData*> items)
      : page_(std::move(page)), items_(std::move(items)) {}
  std::optional<long> get_length() override { return static_cast<long>(items_.size()); }
  std::shared_ptr<IHostElement> item(long index) override {
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return nullptr;
    return ElementObject(page_, items_[static_cast<std::size_t>(index)]);
  }

 private:
  PagePtr page_;
  std::vector<ElementData*> items_;
};

class CEmbeddedStyle final : public IHostStyle {
 public:
  CEmbeddedStyle(PagePtr page, ElementData* element) : page_(std::move(page)), element_(element) {}
  std::optional<std::u16string> get_display() override { return Property("display"); }
  std::optional<std::u16string> get_visibility() override { return Property("visibility"); }

 private:
  // Reads the inline style alone and parses it anew at each call, so a changed attribute is seen
  // at once. A missing attribute and a missing declaration both give an empty string, and the
  // value is lowered, so "None" is answered as "none".
  std::u16string Property(const char* name) const {
    const std::optional<std::string> style = element_->AttributeValue("style");
    if (!style) return std::u16string();
    const std::map<std::string, std::string> declarations = ParseInlineStyle(*style);
    const auto it = declarations.find(name);
    return it == declarations.end() ? std::u16string() : HtmlUtf8ToUtf16(AsciiLower(it->second));
  }
  PagePtr page_;
  ElementData* element_;
};

template <class Interface>
class CElementImpl : public Interface, public CElementAccess {
 public:
  CElementImpl(PagePtr page, ElementData* element) : page_(std::move(page)), element_(element) {}

  ElementData* Data() const override { return element_; }
  std::shared_ptr<IHostElement> QueryElement() override {
    // The template keyword is needed because Self comes from a base that depends on the template
    // parameter.
    return this->template Self<IHostElement>();
  }
  std::shared_ptr<IHostBrowser> QueryTopLevelBrowser() override {
    return TopBrowserFor(page_, element_->document);
  }

  std::optional<std::u16string> get_tagName() override { return element_->tag; }

  std::shared_ptr<IHostElementCollection> get_children() override {
    return std::make_shared<CEmbeddedCollection>(page_, element_->children);
  }

  // Names match without regard to ASCII case. Every path gives a variant, so an attribute that is
  // absent is told by a Null variant and not by a missing answer.
  std::optional<CHostVariant> getAttribute(std::u16string_view name, long /*flags*/) override {
    const std::string key = AsciiLower(ToUtf8(name));
    // Presence alone counts, as in HTML: even disabled="false" answers true.
    if (key == "disabled") return CHostVariant::Bool(element_->HasAttribute("disabled"));
    // An absent or unrecognised value answers "inherit", while an empty one means "true". The
    // answer covers this element alone; a caller that gets "inherit" has to look at the ancestors
    // itself.
    if (key == "contenteditable") {
      const std::optional<std::string> value = element_->AttributeValue("contenteditable");
      std::u16string answer = u"inherit";
      if (value) {
        const std::string v = AsciiLower(*value);
        if (v.empty() || v == "true") {
          answer = u"true";
        } else if (v == "false") {
          answer = u"false";
        } else if (v == "plaintext-only") {
          answer = u"plaintext-only";
        }
      }
      return CHostVariant::String(answer);
    }
    // An input with a story answers with its present text, so corrections made through a range are
    // seen. An input without one falls through to the attribute in the markup.
    if (key == "value" && element_->kind == ElementKind::Input && element_->story != nullptr) {
      return CHostVariant::String(element_->story->Text(0, element_->story->size()));
    }
    const std::optional<std::string> value = element_->AttributeValue(key);
    if (!value) return CHostVariant::Null();
    return CHostVariant::String(HtmlUtf8ToUtf16(*value));
  }

  std::shared_ptr<IHostStyle> get_style() override {
    return std::make_shared<CEmbeddedStyle>(page_, element_);
  }

  // Climbs the parents until the document's body is met. The body itself, an element outside it
  // and a document without a body all give null.
  std::shared_ptr<IHostElement> get_parentTextEdit() override {
    ElementData* body = element_->document->body;
    if (body == nullptr || element_ == body) return nullptr;
    for (ElementData* e = element_->parent; e != nullptr; e = e->parent) {
      if (e == body) return ElementObject(page_, body);
    }
    return nullptr;
  }

  std::shared_ptr<IHostDocument> get_document() override {
    return DocumentObject(page_, element_->document);
  }

  // No handler runs here: the event is recorded with the element's tag, id and name, an absent id
  // or name becoming an empty string.
  bool fireEvent(std::u16string_view event) override {
    page_->RecordFiredEvent({element_->lower_tag, element_->AttributeValue("id").value_or(""),
                             element_->AttributeValue("name").value_or(""), ToUtf8(event)});
    return true;
  }

 protected:
  PagePtr page_;
  ElementData* element_;
};

class CEmbeddedElement final : public CElementImpl<IHostElement> {
 public:
  using CElementImpl::CElementImpl;
};

class CEmbeddedBody final : public CElementImpl<document::IHostBodyElement> {
 public:
  using CElementImpl::CElementImpl;
  std::shared_ptr<document::IHostBodyElement> QueryBodyElement() override {
    return Self<document::IHostBodyElement>();
  }
  std::shared_ptr<IHostTextRange> createTextRange() override {
    // The body's text hangs on the document, whereas the text areas and inputs below take the
    // story on their own element.
    CTextStory* story = element_->document->body_story.get();
    return NewRange(page_, story, 0, story != nullptr ? story->size() : 0);
  }
};

class CEmbeddedDiv final : public CElementImpl<document::IHostDivElement> {
 public:
  using CElementImpl::CElementImpl;
  std::shared_ptr<document::IHostDivElement> QueryDivElement() override {
    return Self<document::IHostDivElement>();
  }
};

class CEmbeddedTextArea final : public CElementImpl<document::IHostTextAreaElement> {
 public:
  using CElementImpl::CElementImpl;
  std::shared_ptr<document::IHostTextAreaElement> QueryTextAreaElement() override {
    return Self<document::IHostTextAreaElement>();
  }
  std::shared_ptr<IHostTextRange> createTextRange() override {
    return NewRange(page_, element_->story, 0,
                    element_->story != nullptr ? element_->story->size() : 0);
  }
};

class CEmbeddedInput final : public CElementImpl<document::IHostInputElement> {
 public:
  using CElementImpl::CElementImpl;
  std::shared_ptr<document::IHostInputElement> QueryInputElement() override {
    return Self<document::IHostInputElement>();
  }
  std::optional<std::u16string> get_type() override {
    static const char* const kTypes[] = {"hidden",   "text",           "search", "tel",    "url",
                                         "email",    "password",       "date",   "month",  "week",
                                         "time",     "datetime-local", "number", "range",  "color",
                                         "checkbox", "radio",          "file",   "submit", "image",
                                         "reset",    "button"};
    // An absent type and one not in the list both become "text", as browsers treat them: "EMAIL"
    // gives "email" and "foo" gives "text". A caller therefore sees only names from the list.
    const std::string type = AsciiLower(element_->AttributeValue("type").value_or("text"));
    const bool known = std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
    return HtmlUtf8ToUtf16(known ? type : "text");
  }
  std::shared_ptr<IHostTextRange> createTextRange() override {
    return NewRange(page_, element_->story, 0,
                    element_->story != nullptr ? element_->story->size() : 0);
  }
};

class CEmbeddedEditControl final : public IHostEditControl {
 public:
  CEmbeddedEditControl(PagePtr page, ElementData* element)
      : page_(std::move(page)), element_(element) {}
  std::shared_ptr<IHostEditControl> QueryEditControl() override { return Self<IHostEditControl>(); }
  // The control's document is the frame document attached to the element; without one the answer
  // is null.
  std::shared_ptr<IHostDocument> get_DOM() override {
    return element_->frame_document != nullptr ? DocumentObject(page_, element_->frame_document)
                                               : nullptr;
  }

 private:
  PagePtr page_;
  ElementData* element_;
};

class CEmbeddedObjectElement final : public CElementImpl<document::IHostObjectElement> {
 public:
  using CElementImpl::CElementImpl;
  std::shared_ptr<document::IHostObjectElement> QueryObjectElement() override {
    return Self<document::IHostObjectElement>();
  }
  std::shared_ptr<IHostObject> get_object() override {
    if (!element_->edit_control) return nullptr;  // no plug-ins run here
    // The slot is on the element, so asking again returns the same control while it is held.
    return Cached<CEmbeddedEditControl>(element_->control, page_, element_);
  }
};

// ---------------------------------------------------------------------------------------------
// Browsers, documents, windows, selections

class CEmbeddedBrowser final : public IHostBrowser {
 public:
  CEmbeddedBrowser(PagePtr page, DocumentData* document)
      : page_(std::move(page)), document_(document) {}
  std::shared_ptr<IHostBrowser> QueryBrowser() override { return Self<IHostBrowser>(); }
  std::shared_ptr<IHostBrowser> QueryTopLevelBrowser() override {
    return TopBrowserFor(page_, document_);
  }
  std::shared_ptr<IHostDocument> get_Document() override {
    return document_ != nullptr ? DocumentObject(page_, document_) : nullptr;
  }
  std::optional<platform::WindowHandle> get_HWND() override { return page_->window_handle(); }

 private:
  PagePtr page_;
  DocumentData* document_;
};

class CEmbeddedSelection final : public IHostSelection {
 public:
  CEmbeddedSelection(PagePtr page, DocumentData* document)
      : page_(std::move(page)), document_(document) {}
  // Only a selection that covers at least one character is "Text". A collapsed one, a caret, reads
  // as "None", although createRange still gives its place.
  std::optional<std::u16string> get_type() override {
    const CTrackedRange* s = document_->selection.get();
    return (s != nullptr && s->story() != nullptr && s->start < s->end) ? u"Text" : u"None";
  }
  // The range is a new one over the selected span, so moving it leaves the selection alone. With
  // no selection it is empty at the start of the body's text, or null when the body has no story.
  std::shared_ptr<IHostTextRange> createRange() override {
    const CTrackedRange* s = document_->selection.get();
    if (s != nullptr && s->story() != nullptr) return NewRange(page_, s->story(), s->start, s->end);
    return NewRange(page_, document_->body_story.get(), 0, 0);
  }
  bool empty() override {
    document_->selection.reset();
    return true;
  }

 private:
  PagePtr page_;
  DocumentData* document_;
};

class CEmbeddedWindow final : public IHostWindow {
 public:
  CEmbeddedWindow(PagePtr page, DocumentData* document)
      : page_(std::move(page)), document_(document) {}
  std::shared_ptr<IHostWindow> QueryWindow() override { return Self<IHostWindow>(); }
  std::shared_ptr<IHostBrowser> QueryTopLevelBrowser() override {
    return TopBrowserFor(page_, document_);
  }
  std::shared_ptr<IHostDocument> get_document() override {
    return DocumentObject(page_, document_);
  }

  // Each call gives a new blank document, whatever the name, and returns its window; the address
  // is never loaded into it. The request is recorded in every case, whether or not the shell was
  // asked to open the address.
  std::shared_ptr<IHostWindow> open(std::u16string_view url, std::u16string_view name,
                                    std::u16string_view features, bool /*replace*/) override {
    OpenedWindow opened{ToUtf8(url), ToUtf8(name), ToUtf8(features), false};
    if (page_->options().open_windows_with_shell) {
      // Only web and file addresses go to the shell: anything else (a bare word, a script
      // address) would be read by the opener program as a file name or an option.
      const std::string lower = AsciiLower(opened.url);
      static const char* const kSchemes[] = {"http://", "https://", "ftp://", "file:", "mailto:"};
      const bool web = std::any_of(std::begin(kSchemes), std::end(kSchemes),
                                   [&](const char* s) { return lower.rfind(s, 0) == 0; });
      if (web) {
        opened.handed_to_shell = platform::ShellOpen(opened.url);
      } else {
        page_->Note(*document_, 0,
                    "a window on \"" + opened.url +
                        "\" was asked for; it is not a web address, so nothing was opened");
      }
    }
    // The record is moved from here, so it must be complete by now, including whether the shell
    // took the address.
    page_->RecordOpenedWindow(std::move(opened));
    DocumentData* blank = page_->NewBlankDocument(document_->label, document_->base_folder);
    // Set before the window is handed out, so that nothing reached through it finds a top-level
    // browser.
    blank->in_opened_window = true;
    return WindowObject(page_, blank);
  }

 private:
  PagePtr page_;
  DocumentData* document_;
};

class CEmbeddedDocument final : public IHostDocument {
 public:
  CEmbeddedDocument(PagePtr page, DocumentData* document)
      : page_(std::move(page)), document_(document) {}

  DocumentData* data() const { return document_; }
  std::shared_ptr<IHostDocument> QueryDocument() override { return Self<IHostDocument>(); }
  std::shared_ptr<IHostBrowser> QueryTopLevelBrowser() override {
    return TopBrowserFor(page_, document_);
  }

  std::shared_ptr<IHostElement> get_body() override {
    return document_->body != nullptr ? ElementObject(page_, document_->body) : nullptr;
  }
  std::optional<std::u16string> get_designMode() override {
    return document_->design_mode ? u"on" : u"off";
  }
  std::shared_ptr<IHostSelection> get_selection() override {
    return Cached<CEmbeddedSelection>(document_->selection_object, page_, document_);
  }
  // Without the embeddings flag the answer is an empty list, not a failure. Objects come as their
  // elements and frames as browsers, so the caller has to query each entry for what it is.
  std::optional<std::vector<std::shared_ptr<IHostObject>>> EnumObjects(unsigned flags) override {
    std::vector<std::shared_ptr<IHostObject>> out;
    if ((flags & document::kEnumEmbeddings) == 0) return out;
    for (ElementData* e : document_->embedded) {
      if (e->kind == ElementKind::Object) {
        out.push_back(ElementObject(page_, e));
      } else if (e->frame_document != nullptr) {
        // Kept in the frame element's slot, so repeated enumerations give the same browser while
        // it is held.
        out.push_back(Cached<CEmbeddedBrowser>(e->browser, page_, e->frame_document));
      }
    }
    return out;
  }
  std::shared_ptr<IHostWindow> get_parentWindow() override {
    return WindowObject(page_, document_);
  }
  // The name must match exactly, case included. No match gives an empty list, not a missing
  // answer.
  std::optional<std::vector<std::shared_ptr<IHostElement>>> getElementsByName(
      std::u16string_view name) override {
    const std::string wanted = ToUtf8(name);
    std::vector<std::shared_ptr<IHostElement>> out;
    for (const auto& e : document_->elements) {
      const std::optional<std::string> n = e->AttributeValue("name");
      if (n && *n == wanted) out.push_back(ElementObject(page_, e.get()));
    }
    return out;
  }

 private:
  PagePtr page_;
  DocumentData* document_;
};

}  // namespace

std::shared_ptr<IHostDocument> DocumentObject(const PagePtr& page, DocumentData* document) {
  return Cached<CEmbeddedDocument>(document->object, page, document);
}

std::shared_ptr<IHostWindow> WindowObject(const PagePtr& page, DocumentData* document) {
  return Cached<CEmbeddedWindow>(document->window, page, document);
}

// The page keeps this object itself, through SetTopBrowser, instead of offering a slot for Cached.
// The cast relies on a CEmbeddedBrowser being what was set, as it is below.
std::shared_ptr<IHostBrowser> TopBrowserObject(const PagePtr& page) {
  if (std::shared_ptr<IHostObject> held = page->top_browser()) {
    return std::static_pointer_cast<CEmbeddedBrowser>(held);
  }
  auto made = std::make_shared<CEmbeddedBrowser>(page, page->top());
  page->SetTopBrowser(made);
  return made;
}

// Cached cannot serve here, because the class to make depends on the element's kind. An object
// still held is turned back into an element by QueryElement, which works for each of these classes
// without knowing which it is.
std::shared_ptr<IHostElement> ElementObject(const PagePtr& page, ElementData* element) {
  if (std::shared_ptr<IHostObject> existing = element->object.lock())
    return existing->QueryElement();
  std::shared_ptr<IHostElement> made;
  switch (element->kind) {
    case ElementKind::Body: made = std::make_shared<CEmbeddedBody>(page, element); break;
    case ElementKind::Div: made = std::make_shared<CEmbeddedDiv>(page, element); break;
    case ElementKind::TextArea: made = std::make_shared<CEmbeddedTextArea>(page, element); break;
    case ElementKind::Input: made = std::make_shared<CEmbeddedInput>(page, element); break;
    case ElementKind::Object: made = std::make_shared<CEmbeddedObjectElement>(page, element); break;
    // Every other kind, frames included, gets the plain element, which has no query of its own
    // beyond those shared by all elements.
    default: made = std::make_shared<CEmbeddedElement>(page, element); break;
  }
  element->object = made;
  return made;
}

// An element of another implementation has no such access and gives null, which callers must
// check.
ElementData* ElementDataOf(IHostElement& element) {
  auto* access = dynamic_cast<CElementAccess*>(&element);
  return access != nullptr ? access->Data() : nullptr;
}

// The story and start are written only on success; a range of another implementation or without a
// story leaves the caller's variables untouched.
bool RangeStartOf(IHostTextRange& range, CTextStory*& story, std::size_t& start) {
  auto* embedded = dynamic_cast<CEmbeddedTextRange*>(&range);
  if (embedded == nullptr || embedded->story() == nullptr) return false;
  story = embedded->story();
  start = embedded->start();
  return true;
}

DocumentData* DocumentDataOf(IHostDocument& document) {
  auto* embedded = dynamic_cast<CEmbeddedDocument*>(&document);
  return embedded != nullptr ? embedded->data() : nullptr;
}

}  // namespace scrivla::host
