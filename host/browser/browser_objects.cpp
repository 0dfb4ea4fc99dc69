/*
 * Presents a browser page behind the extension bridge through the host's object interfaces:
 * windows, documents, selections, text ranges and elements. The objects hold the page with frame
 * and element ids, not page data, and look the frame or element up again when called, so one that
 * can no longer be found gives null, nullopt or false. Reads are mostly served from the page's
 * local mirror; a Call is used where the reply decides the result. Edits and selection changes are
 * posted first and then applied to the mirror here, and only if the post succeeded. Ranges over
 * the same body or field share one story, which holds the text their positions count in.
 */
#include "host/browser/browser_objects.h"

#include <algorithm>
#include <utility>

#include "document/host/host_text_search.h"
#include "platform/text.h"

namespace scrivla::host {

using document::CHostVariant;
using document::IHostDocument;
using document::IHostElement;
using document::IHostObject;
using document::IHostTextRange;

namespace {

// Folds A to Z only (u'A' is 65, plus 32 gives u'a', 97) and leaves other characters alone, so the
// result does not depend on the locale and keeps its length.
std::u16string AsciiLower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  return out;
}

bool HasScheme(std::u16string_view url, std::u16string_view scheme) {
  return AsciiLower(url.substr(0, scheme.size())) == scheme;
}

}  // namespace

// ---- browsers and windows ----------------------------------------------------------------------

std::shared_ptr<IHostDocument> CBrowserTopLevel::get_Document() { return page_->DocumentOf(0); }

std::optional<platform::WindowHandle> CBrowserTopLevel::get_HWND() {
  return page_->window_handle();
}

// The document inside a frame element, not the one that contains it: the element is looked up in
// the containing frame and names the frame it hosts. An element with no known frame gives null.
std::shared_ptr<IHostDocument> CBrowserFrameBrowser::get_Document() {
  const BrowserElement* element = page_->Element(frame_, element_);
  if (element == nullptr || !element->frame) return nullptr;
  return page_->DocumentOf(*element->frame);
}

std::optional<platform::WindowHandle> CBrowserFrameBrowser::get_HWND() {
  return page_->window_handle();
}

std::shared_ptr<IHostDocument> CBrowserWindow::get_document() { return page_->DocumentOf(frame_); }

std::shared_ptr<document::IHostWindow> CBrowserWindow::open(std::u16string_view url,
                                                            std::u16string_view name,
                                                            std::u16string_view features,
                                                            bool replace) {
  // Only web pages are opened for the page: no other scheme, whatever the URL was made of.
  if (!HasScheme(url, u"http://") && !HasScheme(url, u"https://")) return nullptr;
  // A Call and not a Post, because the id of the new tab is needed to build the returned window.
  BridgeReply reply = page_->connection().Call("open",
                                               {{"url", Json16(url)},
                                                {"name", Json16(name)},
                                                {"features", Json16(features)},
                                                {"replace", replace}},
                                               page_->tab());
  // The ok test must come first: a reply can also succeed with a null tab, and both cases end as
  // no window.
  if (!reply.ok || reply.result["tab"].is_null()) return nullptr;
  // The new tab gets its own page object over the same connection, and the caller receives the
  // window of its frame 0, the same frame that get_Document uses for the top level.
  auto opened = std::make_shared<CBrowserPage>(page_->shared_connection(),
                                               reply.result["tab"].get<std::int64_t>());
  return opened->WindowOf(0);
}

// ---- documents and selections
// ----------------------------------------------------------------------

std::shared_ptr<IHostElement> CBrowserDocument::get_body() {
  BrowserFrame* frame = page_->Frame(frame_);
  if (frame == nullptr || frame->body == 0) return nullptr;
  return page_->ElementObject(frame_, frame->body);
}

std::optional<std::u16string> CBrowserDocument::get_designMode() {
  BrowserFrame* frame = page_->Frame(frame_);
  if (frame == nullptr) return std::nullopt;
  return frame->design_mode;
}

std::shared_ptr<document::IHostSelection> CBrowserDocument::get_selection() {
  return page_->SelectionOf(frame_);
}

// An unknown frame gives nullopt, while flags without kEnumEmbeddings give an empty list. Frames
// and iframes are returned as browser objects, so that a caller can go on to their documents;
// object elements are returned as plain elements. The result follows the frame's stored order.
std::optional<std::vector<std::shared_ptr<IHostObject>>> CBrowserDocument::EnumObjects(
    unsigned flags) {
  BrowserFrame* frame = page_->Frame(frame_);
  if (frame == nullptr) return std::nullopt;
  std::vector<std::shared_ptr<IHostObject>> objects;
  if ((flags & document::kEnumEmbeddings) == 0) return objects;
  for (std::int64_t id : frame->order) {
    const BrowserElement& e = frame->elements[id];
    if (e.kind == BrowserElement::Kind::Frame || e.kind == BrowserElement::Kind::IFrame) {
      objects.push_back(page_->FrameBrowser(frame_, id));
    } else if (e.kind == BrowserElement::Kind::Object) {
      objects.push_back(page_->ElementObject(frame_, id));
    }
  }
  return objects;
}

std::shared_ptr<document::IHostWindow> CBrowserDocument::get_parentWindow() {
  return page_->WindowOf(frame_);
}

std::optional<std::vector<std::shared_ptr<IHostElement>>> CBrowserDocument::getElementsByName(
    std::u16string_view name) {
  BrowserFrame* frame = page_->Frame(frame_);
  if (frame == nullptr) return std::nullopt;
  std::vector<std::shared_ptr<IHostElement>> found;
  for (std::int64_t id : frame->order) {
    for (const auto& [key, value] : frame->elements[id].attributes) {
      if (key == u"name" && value == name) {
        found.push_back(page_->ElementObject(frame_, id));
        // Stops at the first match so that an element is added no more than once.
        break;
      }
    }
  }
  return found;
}

std::optional<std::u16string> CBrowserSelection::get_type() {
  std::optional<BrowserSelection> s = page_->CurrentSelection(frame_);
  if (!s) return std::nullopt;
  // A caret also reads as "None": only a selection that covers text is "Text".
  return s->text ? std::u16string(u"Text") : std::u16string(u"None");
}

// Turns the page's selection into a range over the host's copy of the text. Element 0 means no
// selection, and is replaced by position 0 of the body; a body id of 0 means there is no body to
// place it in.
std::shared_ptr<IHostTextRange> CBrowserSelection::createRange() {
  std::optional<BrowserSelection> s = page_->CurrentSelection(frame_);
  if (!s) return nullptr;
  std::int64_t element = s->element;
  std::size_t start = s->start;
  std::size_t end = s->end;
  if (element == 0) {
    // Nothing selected anywhere: an insertion point at the start of the body.
    BrowserFrame* frame = page_->Frame(frame_);
    if (frame == nullptr || frame->body == 0) return nullptr;
    element = frame->body;
    start = end = 0;
  }
  // Has to be read before Story is called, because afterwards the entry may exist for a copy just
  // made, which needs no second fetch.
  const bool had = page_->Frame(frame_)->stories.count(element) != 0;
  std::shared_ptr<CBrowserStory> story = page_->Story(frame_, element);
  if (!story) return nullptr;
  if (had) {
    // The selection's positions are on the page's text as it is now: bring an older copy
    // (and the ranges over it) up to date first.
    std::optional<std::u32string> now = page_->FetchStoryText(frame_, element, nullptr);
    if (!now) return nullptr;
    story->Resync(*now);
  }
  // Start is clamped first and end is then kept at or after it. With a size of 5, a selection of 7
  // to 4 becomes 5 to 5.
  start = std::min(start, story->size());
  end = std::min(std::max(start, end), story->size());
  return std::make_shared<CBrowserTextRange>(page_, story, start, end);
}

bool CBrowserSelection::empty() {
  BrowserFrame* frame = page_->Frame(frame_);
  if (frame == nullptr) return false;
  if (!page_->Post(frame_, "empty", Json::object())) return false;
  // The mirror is changed only after the post went out, so a failed post leaves the last known
  // selection in place.
  frame->selection = BrowserSelection{};
  frame->selection_fresh = true;  // known: nothing is selected now
  return true;
}

// ---- text ranges
// ---------------------------------------------------------------------------------------

CBrowserTextRange::CBrowserTextRange(std::shared_ptr<CBrowserPage> page,
                                     std::shared_ptr<CBrowserStory> story, std::size_t start,
                                     std::size_t end)
    : page_(std::move(page)), story_(std::move(story)), start_(start), end_(end) {
  // The story keeps a raw pointer to this range so that it can reach it when the text changes.
  // Every range therefore registers here and must unregister in the destructor; story_ is a shared
  // pointer and is still alive at that point.
  story_->Register(this);
}

CBrowserTextRange::~CBrowserTextRange() { story_->Unregister(this); }

// The range as the page is told it. Positions count code points of the story's text, not UTF-16
// units: a character written as a surrogate pair takes one position.
Json CBrowserTextRange::Place() const {
  return {{"element", story_->element()}, {"start", start_}, {"end", end_}};
}

std::shared_ptr<IHostTextRange> CBrowserTextRange::duplicate() {
  return std::make_shared<CBrowserTextRange>(page_, story_, start_, end_);
}

std::optional<std::u16string> CBrowserTextRange::get_text() { return story_->Text16(start_, end_); }

// Replaces the range's text on the page and in the shared story, and leaves the range as a caret
// behind the new text. When it returns false, neither the story nor the range has changed.
bool CBrowserTextRange::put_text(std::u16string_view text) {
  std::u32string points = CodePointsOfText(text);
  if (story_->kind() != CBrowserStory::Kind::Body) {
    if (story_->kind() == CBrowserStory::Kind::Input) {
      std::erase(points, U'\n');  // an input's value takes no line breaks
    }
    // A field that the page made read-only or disabled refuses the edit.
    const BrowserElement* element = page_->Element(story_->frame(), story_->element());
    if (element == nullptr) return false;
    // The presence of the name is enough, whatever its value, so readonly="false" refuses the edit
    // too. The long attributes are checked as well, since those are listed by name without a
    // value.
    for (const auto& [name, value] : element->attributes) {
      if (name == u"readonly" || name == u"disabled") return false;
    }
    for (const std::u16string& name : element->long_attributes) {
      if (name == u"readonly" || name == u"disabled") return false;
    }
  }
  // Clamps end before start, so that start <= end <= size holds for the substr and Apply below.
  const std::size_t end = std::min(end_, story_->size());
  const std::size_t start = std::min(start_, end);
  // Place supplies the element; its positions are then overwritten with the clamped ones, so the
  // page and the story get the same edit.
  Json args = Place();
  args["start"] = start;
  args["end"] = end;
  args["text"] = Utf8OfCodePoints(points);
  // The text being replaced, as the host has it: the page finds it again should its own
  // changes since have moved it in a way the change it reports cannot tell.
  args["word"] = Utf8OfCodePoints(std::u32string_view(story_->text()).substr(start, end - start));
  // Posted: the host's copy takes the edit as it asked for it, and the page keeps the copy it
  // knows the host has. Whatever the page made of the edit (an editor that wrote something
  // else, a region that refused it) is a change of the page since, which the content script
  // maps the host's next positions through.
  if (!page_->Post(story_->frame(), "replace", std::move(args))) return false;
  // Must follow the "word" argument above, which reads the old text out of the story.
  story_->Apply(start, end - start, points);
  // Set after Apply, so the result does not depend on how Apply shifts registered ranges.
  // Replacing 2 to 5 with two code points leaves the caret at 4.
  start_ = end_ = std::min(start + points.size(), story_->size());
  return true;
}

// Moves from the start and collapses the range there, even for a count of 0. Returns the distance
// really moved: from 8 in a text of 10, a count of 5 stops at 10 and returns 2.
std::optional<long> CBrowserTextRange::move(std::u16string_view unit, long count) {
  if (unit != document::kUnitCharacter) return std::nullopt;
  const long size = static_cast<long>(story_->size());
  const long from = static_cast<long>(start_);
  const long to = std::clamp(from + count, 0L, size);
  start_ = end_ = static_cast<std::size_t>(to);
  return to - from;
}

// Moves only the end, but takes the start along when the end passes it. A range of 4 to 9 moved by
// -7 becomes 2 to 2 and returns -7.
std::optional<long> CBrowserTextRange::moveEnd(std::u16string_view unit, long count) {
  if (unit != document::kUnitCharacter) return std::nullopt;
  const long size = static_cast<long>(story_->size());
  const long from = static_cast<long>(end_);
  const long to = std::clamp(from + count, 0L, size);
  end_ = static_cast<std::size_t>(to);
  if (end_ < start_) start_ = end_;
  return to - from;
}

// Leaves the range untouched when nothing is found. On a match the range covers the found text,
// with its length counted in code points, as the story's positions are.
bool CBrowserTextRange::findText(std::u16string_view text, long count, long flags) {
  const std::u32string what = CodePointsOfText(text);
  const std::u32string& story = story_->text();
  const std::optional<std::size_t> at = document::FindTextIn(
      [&story](std::size_t i) { return story[i]; }, story.size(), what, start_, end_, count, flags);
  if (!at) return false;
  start_ = *at;
  end_ = *at + what.size();
  return true;
}

// Posted, so true says that the request was sent, not that the page has scrolled.
bool CBrowserTextRange::scrollIntoView(bool align_to_top) {
  Json args = Place();
  args["top"] = align_to_top;
  return page_->Post(story_->frame(), "scroll", std::move(args));
}

bool CBrowserTextRange::select() {
  if (!page_->Post(story_->frame(), "select", Place())) return false;
  BrowserFrame* frame = page_->Frame(story_->frame());
  if (frame != nullptr) {
    // The first value marks a selection that covers text; a range of 3 to 3 is recorded as a
    // caret.
    frame->selection = {end_ > start_, story_->element(), start_, end_};
    frame->selection_fresh = true;  // known: what was just selected
  }
  return true;
}

// For a field, the field itself. In a body, the deepest in-body element whose bounds enclose the
// range, with both ends included: for 5 to 8, an element at 4 to 9 with depth 3 wins over one at 0
// to 20 with depth 1. If none encloses it, the body is returned.
std::shared_ptr<IHostElement> CBrowserTextRange::parentElement() {
  if (story_->kind() != CBrowserStory::Kind::Body) {
    return page_->ElementObject(story_->frame(), story_->element());
  }
  BrowserFrame* frame = page_->Frame(story_->frame());
  if (frame == nullptr) return nullptr;
  std::int64_t best = story_->element();
  int depth = -1;
  for (const auto& [id, bounds] : story_->element_bounds()) {
    if (bounds.first > start_ || bounds.second < end_) continue;
    if (start_ == end_ && bounds.first == bounds.second && bounds.first != start_) continue;
    auto e = frame->elements.find(id);
    if (e == frame->elements.end() || !e->second.in_body) continue;
    if (e->second.depth > depth) {
      depth = e->second.depth;
      best = id;
    }
  }
  return page_->ElementObject(story_->frame(), best);
}

// Nullopt means that the other range is of a foreign type and cannot be compared; a range over a
// different story is simply not inside. The ends count as inside, so 2 to 8 contains the caret 8
// to 8.
std::optional<bool> CBrowserTextRange::inRange(IHostTextRange& other) {
  auto* range = dynamic_cast<CBrowserTextRange*>(&other);
  if (range == nullptr) return std::nullopt;
  if (range->story_ != story_) return false;
  return range->start_ >= start_ && range->end_ <= end_;
}

// Positions only have meaning within one story, so the element must belong to the same page and
// frame. The story's own element selects the whole text, and a field's range can go nowhere else.
// The range stays as it was when this returns false.
bool CBrowserTextRange::moveToElementText(IHostElement& element) {
  const CBrowserElementPlace* place = PlaceOf(element);
  if (place == nullptr || place->page() != page_.get() || place->frame() != story_->frame()) {
    return false;
  }
  if (place->id() == story_->element()) {
    start_ = 0;
    end_ = story_->size();
    return true;
  }
  if (story_->kind() != CBrowserStory::Kind::Body) return false;
  BrowserFrame* frame = page_->Frame(story_->frame());
  if (frame == nullptr) return false;
  auto bounds = story_->element_bounds().find(place->id());
  if (bounds == story_->element_bounds().end()) return false;
  // Recorded bounds are clamped to the text's present size, and the end is kept at or after the
  // start.
  start_ = std::min(bounds->second.first, story_->size());
  end_ = std::min(std::max(bounds->second.first, bounds->second.second), story_->size());
  return true;
}

// ---- elements
// -------------------------------------------------------------------------------------------

const CBrowserElementPlace* PlaceOf(IHostElement& element) {
  return dynamic_cast<const CBrowserElementPlace*>(&element);
}

template <class I>
std::optional<std::u16string> CBrowserElementBase<I>::get_tagName() {
  const BrowserElement* data = Data();
  if (data == nullptr) return std::nullopt;
  return data->tag;
}

template <class I>
std::shared_ptr<document::IHostElementCollection> CBrowserElementBase<I>::get_children() {
  const BrowserElement* data = Data();
  if (data == nullptr) return nullptr;
  return std::make_shared<CBrowserChildren>(page_, frame_, data->children);
}

// Nullopt means the element is gone or the page could not be asked; a Null variant means the
// attribute is not there. Names are folded to lower case before the lookup.
template <class I>
std::optional<CHostVariant> CBrowserElementBase<I>::getAttribute(std::u16string_view name, long) {
  const BrowserElement* data = Data();
  if (data == nullptr) return std::nullopt;
  const std::u16string lower = AsciiLower(name);
  const std::u16string* value = nullptr;
  for (const auto& [key, v] : data->attributes) {
    if (key == lower) value = &v;
  }
  bool is_long = false;
  for (const std::u16string& key : data->long_attributes) is_long = is_long || key == lower;
  // Answers by presence alone, as a Bool, so a missing attribute gives false rather than Null and
  // a long value need not be fetched.
  if (lower == u"disabled") return CHostVariant::Bool(value != nullptr || is_long);
  if (lower == u"contenteditable") {
    // Reduces the raw attribute to a state: an empty value counts as "true", while a missing or
    // unrecognised one gives "inherit".
    const std::u16string v = value ? AsciiLower(*value) : u"inherit";
    if (v == u"" || v == u"true") return CHostVariant::String(u"true");
    if (v == u"false" || v == u"plaintext-only") return CHostVariant::String(v);
    return CHostVariant::String(u"inherit");
  }
  if (value != nullptr) return CHostVariant::String(*value);
  if (!is_long) return CHostVariant::Null();
  // Values in the long list are not mirrored, only their names, so this one is fetched from the
  // page.
  BridgeReply reply = page_->Call(frame_, "attribute", {{"element", id_}, {"name", Json16(lower)}});
  if (!reply.ok) return std::nullopt;
  if (reply.result["value"].is_null()) return CHostVariant::Null();
  return CHostVariant::String(JsonString16(reply.result["value"]));
}

template <class I>
std::shared_ptr<document::IHostStyle> CBrowserElementBase<I>::get_style() {
  const BrowserElement* data = Data();
  if (data == nullptr) return nullptr;
  return std::make_shared<CBrowserStyle>(data->display, data->visibility);
}

// An element in the body answers with its frame's body, a field included; one outside the body has
// none.
template <class I>
std::shared_ptr<IHostElement> CBrowserElementBase<I>::get_parentTextEdit() {
  const BrowserElement* data = Data();
  BrowserFrame* frame = page_->Frame(frame_);
  if (data == nullptr || frame == nullptr || !data->in_body) return nullptr;
  return page_->ElementObject(frame_, frame->body);
}

template <class I>
std::shared_ptr<IHostDocument> CBrowserElementBase<I>::get_document() {
  return page_->DocumentOf(frame_);
}

// Waits for the reply, because the result is whether the page dispatched the event. A failed call
// and an undispatched event both give false.
template <class I>
bool CBrowserElementBase<I>::fireEvent(std::u16string_view event) {
  BridgeReply reply = page_->Call(frame_, "fire", {{"element", id_}, {"event", Json16(event)}});
  return reply.ok && reply.result["dispatched"].get<bool>();
}

template <class I>
std::shared_ptr<IHostTextRange> CBrowserElementBase<I>::FieldRange() {
  std::shared_ptr<CBrowserStory> story = page_->Story(frame_, id_);
  if (!story) return nullptr;
  return std::make_shared<CBrowserTextRange>(page_, story, 0, story->size());
}

// The member templates are defined in this source file, so they must be instantiated here for each
// interface in use; a new element interface needs its own line, or its users fail to link.
template class CBrowserElementBase<document::IHostElement>;
template class CBrowserElementBase<document::IHostBodyElement>;
template class CBrowserElementBase<document::IHostDivElement>;
template class CBrowserElementBase<document::IHostTextAreaElement>;
template class CBrowserElementBase<document::IHostInputElement>;
template class CBrowserElementBase<document::IHostObjectElement>;

std::shared_ptr<IHostTextRange> CBrowserBodyElement::createTextRange() {
  std::shared_ptr<CBrowserStory> story = page_->Story(frame_, id_);
  if (!story) return nullptr;
  return std::make_shared<CBrowserTextRange>(page_, story, 0, story->size());
}

std::optional<std::u16string> CBrowserInputElement::get_type() {
  const BrowserElement* data = Data();
  if (data == nullptr) return std::nullopt;
  // An input without a type is a text input in HTML, so the empty value is reported as "text".
  return data->type.empty() ? std::u16string(u"text") : data->type;
}

// The index counts from 0. The sign is tested before the cast, which would turn a negative index
// into a huge one; an index outside the list gives null.
std::shared_ptr<IHostElement> CBrowserChildren::item(long index) {
  if (index < 0 || static_cast<std::size_t>(index) >= ids_.size()) return nullptr;
  return page_->ElementObject(frame_, ids_[static_cast<std::size_t>(index)]);
}

}  // namespace scrivla::host
