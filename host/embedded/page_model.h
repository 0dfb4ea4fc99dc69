#pragma once

#include <gumbo.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/host/host_object.h"
#include "host/embedded/embedded_page.h"
#include "host/embedded/html_text.h"
#include "host/embedded/page_source.h"
#include "host/embedded/text_story.h"

namespace scrivla::host {

struct DocumentData;
struct ElementData;

// A place of a document's source that holds text (or stands for it). Every story character
// names one; write-back turns each changed region into splices.
struct Region {
  enum class Kind : std::uint8_t {
    Text,       // the source text of a text node, a text area or an attribute value
    Structure,  // a line break between blocks or a tab between cells: no source of its own
    Break,      // a <br>: its span is the tag
    NewText,    // a place with no text yet: new text is written at insert_at between
                // `prefix` and `suffix` (an input without a value gets ` value="...">`)
  };
  Kind kind = Kind::Text;
  EscapeContext context = EscapeContext::Text;
  // A text area or <pre> whose content starts right after the start tag: a line feed written
  // first would be dropped by the parser, so one more is written before it.
  bool at_content_start = false;
  bool dirty = false;
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  std::uint32_t insert_at = 0;  // where text goes that no character anchors
  ElementData* element = nullptr;
  std::u32string prefix, suffix;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> deleted;  // spans of removed characters
};

enum class ElementKind { Other, Body, Div, TextArea, Input, Object, Frame, IFrame, Br };

struct ElementData {
  GumboNode* node = nullptr;
  DocumentData* document = nullptr;
  ElementData* parent = nullptr;
  std::vector<ElementData*> children;  // element children, document order
  std::uint32_t depth = 0;
  ElementKind kind = ElementKind::Other;
  std::u16string tag;  // as reported: upper case for HTML elements
  std::string lower_tag;
  // The story the element's text belongs to, and its bounds there (own stories: the whole).
  CTextStory* story = nullptr;
  bool own_story = false;
  std::size_t text_start = 0;
  std::size_t text_end = 0;
  std::uint32_t content_offset = 0;  // source offset right after the start tag
  std::uint32_t field_region = 0;    // text areas and inputs: the region of their text
  // Frames: the document shown. Editing controls: the edited document.
  DocumentData* frame_document = nullptr;
  bool edit_control = false;
  // Body elements without text at load time: whether text put into one would have a line
  // break between blocks before it, or after it, in a fresh load of the written file.
  bool break_before = false;
  bool break_after = false;
  std::uint32_t boundaries_at_enter = 0;         // while the text model is built
  std::weak_ptr<document::IHostObject> object;   // the element's host object while held
  std::weak_ptr<document::IHostObject> browser;  // frames: the frame's browser object
  std::weak_ptr<document::IHostObject> control;  // editing controls: the control object

  const GumboElement& element() const { return node->v.element; }
  const GumboAttribute* Attribute(std::string_view lower_name) const;
  bool HasAttribute(std::string_view lower_name) const { return Attribute(lower_name) != nullptr; }
  // The attribute's decoded value (UTF-8); nullopt when absent.
  std::optional<std::string> AttributeValue(std::string_view lower_name) const;
  unsigned Line() const;
};

struct DocumentData {
  DocumentData() = default;
  DocumentData(const DocumentData&) = delete;
  DocumentData& operator=(const DocumentData&) = delete;
  ~DocumentData();

  CPageModel* page = nullptr;
  std::string label;                  // for notes: the file, or the file that holds the srcdoc
  std::string base_folder;            // frames resolve against it
  std::vector<std::string> ancestry;  // files of this document and those that frame it
  int depth = 0;
  CPageSource source;
  GumboOutput* output = nullptr;
  // A document held in an attribute value of another document (srcdoc, an editing control's
  // <param>): where its text lives there.
  DocumentData* holder = nullptr;
  std::vector<DecodedChar> holder_units;
  std::uint32_t holder_value_begin = 0;
  EscapeContext holder_context = EscapeContext::DoubleQuoted;
  bool in_memory = false;  // neither a file nor held: never written
  bool in_opened_window = false;

  std::vector<std::unique_ptr<ElementData>> elements;  // document order
  std::unordered_map<const GumboNode*, ElementData*> by_node;
  ElementData* body = nullptr;
  std::vector<ElementData*> embedded;  // frames, inline frames and objects, document order
  std::vector<Region> regions;
  std::map<std::uint32_t, std::uint32_t> open_regions;  // NewText regions by offset
  // The comments of the source, in order: new text must not be written inside one.
  struct Comment {
    std::uint32_t begin;
    std::uint32_t end;
    bool closed;       // ends with its own "-->" (or ">"): text written at `end` is outside it
    bool text_before;  // text written at `begin` shows in the body (the comment sits in the
                       // document, <html>, <head> or <body> itself)
  };
  std::vector<Comment> comments;
  std::unique_ptr<CTextStory> body_story;
  std::vector<std::unique_ptr<CTextStory>> field_stories;
  std::unordered_map<const CTextStory*, ElementData*> story_owner;
  std::vector<ElementData*> body_members;  // elements with bounds in the body story
  bool design_mode = false;
  std::unique_ptr<CTrackedRange> selection;

  std::weak_ptr<document::IHostObject> object;
  std::weak_ptr<document::IHostObject> window;
  std::weak_ptr<document::IHostObject> selection_object;
};

// Everything one loaded page is: its documents, what happened to it, and the operations the
// host objects share. Host objects hold it by shared_ptr, so it lives while any is held.
// The documents and their elements are shared with the host objects (they point into them);
// the page's own record (the options, the notes, what the page asked for, what was written)
// changes only through the operations below.
class CPageModel {
 public:
  explicit CPageModel(const EmbeddedPageOptions& options);
  CPageModel(const CPageModel&) = delete;
  CPageModel& operator=(const CPageModel&) = delete;

  // Loads the top document and then every frame and edited document below it.
  bool LoadFile(std::string_view path, std::string& error);
  void LoadMemory(std::string html, std::string_view base_folder);
  // A new empty document (an empty frame, a window opened by the page).
  DocumentData* NewBlankDocument(const std::string& label, const std::string& base_folder);
  // A document held in memory, with its frames loaded (an editing control given its HTML).
  DocumentData* NewMemoryDocument(std::string html, const std::string& label,
                                  const std::string& base_folder);

  const EmbeddedPageOptions& options() const { return options_; }
  // The window handle that the page's browser objects report, one per page.
  platform::WindowHandle window_handle() const { return window_handle_; }
  DocumentData* top() const { return documents_.empty() ? nullptr : documents_.front().get(); }
  DocumentData* DocumentOf(const CTextStory* story) const;

  // put_text: replaces [start, end) of `story` with `text`. Returns the position right after
  // the new text, or nullopt when nothing could be changed (a locked character is covered).
  // `hint` is the element a range was moved onto: new text for an element with no text yet
  // goes into it.
  std::optional<std::size_t> Replace(CTextStory& story, std::size_t start, std::size_t end,
                                     std::u32string text, ElementData* hint);
  // The deepest element containing [start, end) of `story`.
  ElementData* ElementAround(const CTextStory& story, std::size_t start, std::size_t end) const;
  // The bounds of `element`'s text in `story`; false when its text is not part of it.
  bool BoundsOf(const ElementData& element, const CTextStory& story, std::size_t& start,
                std::size_t& end) const;

  // Write-back. CurrentSource: the document's text as it would be written now. ChangedFiles:
  // the files whose bytes Save would write (they differ from what was read or last written).
  std::optional<std::string> CurrentSource(DocumentData& document);
  std::vector<std::string> ChangedFiles();
  SaveReport Save();

  // What happened to the page, in order. Page scripts never run: what the page asked for
  // (a window, an event, a scroll) is recorded here, not done.
  void Note(const DocumentData& document, unsigned line, std::string text);
  void RecordOpenedWindow(OpenedWindow window) { opened_windows_.push_back(std::move(window)); }
  void RecordFiredEvent(FiredEvent event) { fired_events_.push_back(std::move(event)); }
  void RecordScrolledIntoView(std::u16string text) { scrolled_.push_back(std::move(text)); }
  const std::vector<EmbeddedNote>& notes() const { return notes_; }
  const std::vector<OpenedWindow>& opened_windows() const { return opened_windows_; }
  const std::vector<FiredEvent>& fired_events() const { return fired_events_; }
  const std::vector<std::u16string>& scrolled_into_view() const { return scrolled_; }

  // The top-level browser object while any holder keeps it (the page holds it weakly: the
  // object holds the page), so that every caller gets the same one; null when none is held.
  std::shared_ptr<document::IHostObject> top_browser() const { return top_browser_.lock(); }
  void SetTopBrowser(const std::shared_ptr<document::IHostObject>& browser) {
    top_browser_ = browser;
  }

 private:
  DocumentData* AddDocument(CPageSource source, std::string label, std::string base_folder,
                            std::vector<std::string> ancestry, int depth);
  void Build(DocumentData& document);
  void BuildFieldStory(DocumentData& document, ElementData& element);
  void ApplySelectionMark(DocumentData& document);
  void LoadEmbedded(DocumentData& document, std::deque<DocumentData*>& queue);
  DocumentData* LoadFrameFile(DocumentData& parent, const ElementData& element,
                              const std::string& reference);
  DocumentData* LoadHeld(DocumentData& parent, const ElementData& element,
                         const GumboAttribute& attribute, const std::string& what);
  ElementData* OwnerOf(const CTextStory* story) const;
  std::uint32_t OpenRegion(DocumentData& document, std::uint32_t offset, ElementData* element);
  // After new text went into `element`, which had none, at [begin, end) of the body story:
  // adds or moves the line breaks between blocks that a fresh load would show around it.
  // Returns the position right after the new text.
  std::size_t PlaceLineBreaks(DocumentData& document, CTextStory& story, ElementData& element,
                              std::size_t begin, std::size_t end, std::uint32_t offset);
  // Where new text meant for `offset` can be written: `offset` itself, or, when that is inside
  // a comment, the comment's start where text shows there too; nullopt when nowhere.
  std::optional<std::uint32_t> PlaceForText(const DocumentData& document,
                                            std::uint32_t offset) const;
  std::vector<Splice> SplicesOf(DocumentData& document);
  // New bytes per file (by path, in load order of first appearance), changed or not.
  std::vector<std::pair<std::string, std::string>> NewFiles();
  // What the file at `path` (one of NewFiles) holds as far as this page knows: the bytes last
  // written, else those read.
  const std::string& Baseline(const std::string& path) const;

  const EmbeddedPageOptions options_;
  const platform::WindowHandle window_handle_;
  std::vector<std::unique_ptr<DocumentData>> documents_;  // load order; the top one first
  std::vector<EmbeddedNote> notes_;
  std::vector<OpenedWindow> opened_windows_;
  std::vector<FiredEvent> fired_events_;
  std::vector<std::u16string> scrolled_;
  std::map<std::string, std::string> written_;  // path -> bytes last written
  std::weak_ptr<document::IHostObject> top_browser_;
};

// Helpers shared with the host objects.
// UTF-8 to UTF-16 by the HTML parser's rules (DecodeUtf8: CR LF and a lone CR become LF, NUL
// becomes U+FFFD), so that text made here compares equal to the parser's; platform::Utf8ToUtf16
// keeps every character as it is.
std::u16string HtmlUtf8ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view text);
// The element's inline style declarations: property (lower case) -> value.
std::map<std::string, std::string> ParseInlineStyle(std::string_view css);
bool InPreformatted(const ElementData& element);
// False for an attribute written without a value (`<input value>`).
bool AttributeHasValue(const GumboAttribute& attribute);
// The offset in `buffer` (the parsed source) where `piece` starts; `fallback` when the piece is
// not inside the buffer (gumbo's pieces of text it made itself).
std::uint32_t OffsetOf(const std::string& buffer, const GumboStringPiece& piece,
                       std::uint32_t fallback);

}  // namespace scrivla::host
