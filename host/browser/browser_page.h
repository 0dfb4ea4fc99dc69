#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/host/host_document.h"
#include "document/host/host_element.h"
#include "host/browser/bridge_connection.h"
#include "host/browser/browser_story.h"
#include "platform/modal.h"

namespace scrivla::host {

// What the host knows of one element of a live page, read in one snapshot of its document.
struct BrowserElement {
  enum class Kind { Other, Body, Div, TextArea, Input, Object, Frame, IFrame };
  std::int64_t id = 0;
  std::int64_t parent = 0;  // 0 for the root
  std::u16string tag;
  Kind kind = Kind::Other;
  std::vector<std::pair<std::u16string, std::u16string>> attributes;  // names in lower case
  std::vector<std::u16string> long_attributes;  // present, value fetched when asked
  std::u16string display;
  std::u16string visibility;
  std::u16string type;                  // inputs
  std::optional<std::u32string> value;  // fields, unless too long for the snapshot
  std::optional<std::int64_t> frame;    // frames: the frame shown
  std::vector<std::int64_t> children;
  bool in_body = false;
  int depth = 0;
};

struct BrowserSelection {
  bool text = false;  // "Text"
  std::int64_t element = 0;
  std::size_t start = 0;
  std::size_t end = 0;
};

// One frame of the page (its document as last read).
struct BrowserFrame {
  std::int64_t frame = 0;
  bool loaded = false;
  bool failed = false;
  bool given_up = false;         // failed or silent past a deadline: nothing more is sent to it
  std::size_t edits_posted = 0;  // corrections posted since its last sync
  bool posted = false;           // anything posted since its last sync
  std::u16string url;
  std::u16string design_mode;
  std::int64_t body = 0;
  std::map<std::int64_t, BrowserElement> elements;
  std::vector<std::int64_t> order;  // document order
  BrowserSelection selection;
  bool selection_fresh = false;  // the snapshot's selection, no request since
  std::map<std::int64_t, std::shared_ptr<CBrowserStory>> stories;
  std::map<std::int64_t, std::pair<std::size_t, std::size_t>> body_bounds;
};

// A tab of the browser, reached through the extension: the model behind every host object of
// its page. Host objects hold the page (so it lives while any is held) and call it for
// everything; identity is kept (the same element twice is the same object).
//
// Cost: a frame's document is read in one snapshot (every element with its attributes, inline
// style and field values, paged when large), a body's text in one request; reading texts,
// moving and searching ranges cost nothing more. Selecting, scrolling and editing are posted
// (the page carries them out in order, before anything asked later); an event and a fresh look
// at the selection are one round trip each.
//
// A frame that fails (its snapshot refused, an answer broken) or does not answer a request
// before the connection's deadline is given up: it is named in the page's left-out list,
// nothing more is sent to it, and every question about it fails at once, so the rest of the
// page is checked and a hung frame costs the check one deadline.
class CBrowserPage : public std::enable_shared_from_this<CBrowserPage> {
 public:
  CBrowserPage(std::shared_ptr<CBridgeConnection> connection, std::int64_t tab);
  CBrowserPage(const CBrowserPage&) = delete;
  CBrowserPage& operator=(const CBrowserPage&) = delete;

  std::int64_t tab() const { return tab_; }
  CBridgeConnection& connection() { return *connection_; }
  const std::shared_ptr<CBridgeConnection>& shared_connection() const { return connection_; }
  platform::WindowHandle window_handle() const { return window_handle_; }

  std::shared_ptr<document::IHostBrowser> TopLevelBrowser();
  std::shared_ptr<document::IHostWindow> WindowOf(std::int64_t frame);
  std::shared_ptr<document::IHostDocument> DocumentOf(std::int64_t frame);

  // ---- for the host objects ----
  // The frame's document, read on first use; null when it cannot be read.
  BrowserFrame* Frame(std::int64_t frame);
  const BrowserElement* Element(std::int64_t frame, std::int64_t id);
  std::shared_ptr<document::IHostElement> ElementObject(std::int64_t frame, std::int64_t id);
  std::shared_ptr<document::IHostBrowser> FrameBrowser(std::int64_t frame, std::int64_t element);
  std::shared_ptr<document::IHostSelection> SelectionOf(std::int64_t frame);
  // The story of a field or of the body; read on first use.
  std::shared_ptr<CBrowserStory> Story(std::int64_t frame, std::int64_t element);
  // Fetches a story's current text from the page.
  std::optional<std::u32string> FetchStoryText(
      std::int64_t frame, std::int64_t element,
      std::map<std::int64_t, std::pair<std::size_t, std::size_t>>* bounds);
  // The current selection of a frame (the snapshot's while fresh).
  std::optional<BrowserSelection> CurrentSelection(std::int64_t frame);
  // Calls and posts to a frame (they end the freshness of its snapshot's selection).
  BridgeReply Call(std::int64_t frame, std::string_view op, Json args);
  bool Post(std::int64_t frame, std::string_view op, Json args);

  // Syncs every frame with posted requests outstanding (the page carries them out first, and
  // tells which corrections it could not place), then hands out what was left out since the
  // last call: frames given up, regions the page could not check, corrections not placed.
  std::vector<document::LeftOutPart> TakeLeftOut();
  // A frame's short name as the user is told of it: "the page" for the top document, else
  // "frame" with the id, name or title of the element showing it, or its address.
  std::string FrameName(std::int64_t frame) const;

  // What a sync may take beyond the connection's deadline for each correction posted before
  // it: a correction waits for an editor to take it, two seconds at most, and for the page to
  // hear of its selection first (docs/bridge.md, "Deadlines").
  static constexpr std::chrono::milliseconds kEditAllowance{2500};

 private:
  bool LoadFrame(BrowserFrame& frame);
  // Gives the frame up: named as left out with `why`, sent nothing more.
  void GiveUp(BrowserFrame& frame, const std::string& why);
  // A reply's verdict on its frame: a timed-out or broken answer gives the frame up.
  void Judge(BrowserFrame& frame, const BridgeReply& reply);
  void NoteUnchecked(std::int64_t frame, const Json& parts);
  // A field's or a body's text that the page would not give: named, unless its frame is.
  void NoteUnread(const BrowserFrame& frame, const BrowserElement& element);
  BrowserFrame& FrameData(std::int64_t frame);

  std::shared_ptr<CBridgeConnection> connection_;
  std::int64_t tab_;
  platform::WindowHandle window_handle_;
  std::map<std::int64_t, BrowserFrame> frames_;
  static constexpr std::size_t kMaxLeftOut = 1000;
  std::vector<document::LeftOutPart> left_out_;
  // Which frame element shows each frame reached so far, and how deep it lies.
  struct FrameOwner {
    std::int64_t frame;
    std::int64_t element;
    int depth;
  };
  static constexpr int kMaxFrameDepth = 32;
  std::map<std::int64_t, FrameOwner> shown_by_;
  std::weak_ptr<document::IHostBrowser> top_;
  std::map<std::int64_t, std::weak_ptr<document::IHostWindow>> windows_;
  std::map<std::int64_t, std::weak_ptr<document::IHostDocument>> documents_;
  std::map<std::int64_t, std::weak_ptr<document::IHostSelection>> selections_;
  std::map<std::pair<std::int64_t, std::int64_t>, std::weak_ptr<document::IHostElement>> elements_;
  std::map<std::pair<std::int64_t, std::int64_t>, std::weak_ptr<document::IHostBrowser>>
      frame_browsers_;
};

}  // namespace scrivla::host
