#include "host/browser/browser_page.h"

#include <string>
#include <utility>

#include "host/browser/browser_objects.h"
#include "platform/text.h"

namespace scrivla::host {

namespace {

using document::IHostObject;

// The match is exact and case-sensitive. A name not listed here becomes Other, so an unknown kind
// still yields a plain element instead of failing the snapshot.
BrowserElement::Kind KindOf(const std::string& kind) {
  if (kind == "body") return BrowserElement::Kind::Body;
  if (kind == "div") return BrowserElement::Kind::Div;
  if (kind == "textarea") return BrowserElement::Kind::TextArea;
  if (kind == "input") return BrowserElement::Kind::Input;
  if (kind == "object") return BrowserElement::Kind::Object;
  if (kind == "frame") return BrowserElement::Kind::Frame;
  if (kind == "iframe") return BrowserElement::Kind::IFrame;
  return BrowserElement::Kind::Other;
}

BrowserSelection SelectionOfJson(const Json& s) {
  BrowserSelection out;
  out.text = s["type"] == "Text";
  // Null becomes 0, the value this model uses for no element.
  out.element = s["element"].is_null() ? 0 : s["element"].get<std::int64_t>();
  out.start = s["start"].get<std::size_t>();
  // Keeps end from lying before start, so later length arithmetic cannot go below zero: start 7
  // with end 3 becomes the empty stretch 7 to 7.
  out.end = std::max(out.start, s["end"].get<std::size_t>());
  return out;
}

// Every cached object a map holds, or a new one made by `make`.
template <class Map, class Key, class Make>
auto Cached(Map& map, const Key& key, Make make) -> decltype(make()) {
  auto it = map.find(key);
  if (it != map.end()) {
    // An entry whose object has died fails to lock and falls through to be replaced. Dead entries
    // stay in the map until their key is asked for again.
    if (auto held = it->second.lock()) return held;
  }
  // Made before the map is touched, so if make throws, no empty entry is left behind. The map gets
  // only a weak pointer, and the caller's copy keeps the object alive.
  auto made = make();
  map[key] = made;
  return made;
}

}  // namespace

// The window handle is drawn once here and belongs to the whole tab, so all its frames share it.
CBrowserPage::CBrowserPage(std::shared_ptr<CBridgeConnection> connection, std::int64_t tab)
    : connection_(std::move(connection)), tab_(tab), window_handle_(platform::NewWindowHandle()) {}

std::shared_ptr<document::IHostBrowser> CBrowserPage::TopLevelBrowser() {
  if (auto held = top_.lock()) return held;
  auto made = std::make_shared<CBrowserTopLevel>(shared_from_this());
  top_ = made;
  return made;
}

// Does not load the frame, unlike DocumentOf, so it sends no request and never returns null.
std::shared_ptr<document::IHostWindow> CBrowserPage::WindowOf(std::int64_t frame) {
  return Cached(windows_, frame, [&]() -> std::shared_ptr<document::IHostWindow> {
    return std::make_shared<CBrowserWindow>(shared_from_this(), frame);
  });
}

std::shared_ptr<document::IHostDocument> CBrowserPage::DocumentOf(std::int64_t frame) {
  // Loads the frame on first use. Checking before the cache means that no document object is made
  // for a frame that cannot be read.
  if (Frame(frame) == nullptr) return nullptr;
  return Cached(documents_, frame, [&]() -> std::shared_ptr<document::IHostDocument> {
    return std::make_shared<CBrowserDocument>(shared_from_this(), frame);
  });
}

std::shared_ptr<document::IHostSelection> CBrowserPage::SelectionOf(std::int64_t frame) {
  if (Frame(frame) == nullptr) return nullptr;
  return Cached(selections_, frame, [&]() -> std::shared_ptr<document::IHostSelection> {
    return std::make_shared<CBrowserSelection>(shared_from_this(), frame);
  });
}

BrowserFrame& CBrowserPage::FrameData(std::int64_t frame) {
  BrowserFrame& data = frames_[frame];
  data.frame = frame;
  return data;
}

BridgeReply CBrowserPage::Call(std::int64_t frame, std::string_view op, Json args) {
  BrowserFrame& data = FrameData(frame);
  data.selection_fresh = false;
  if (data.given_up) {
    BridgeReply refused;
    refused.error = "the frame was given up";
    return refused;
  }
  // The page carries out what was posted before it answers anything asked later.
  const auto extra = kEditAllowance * static_cast<long>(data.edits_posted);
  BridgeReply reply = connection_->Call(op, std::move(args), tab_, frame, extra);
  if (reply.ok) data.edits_posted = 0;
  Judge(data, reply);
  return reply;
}

bool CBrowserPage::Post(std::int64_t frame, std::string_view op, Json args) {
  BrowserFrame& data = FrameData(frame);
  data.selection_fresh = false;
  if (data.given_up) return false;
  if (!connection_->Post(op, std::move(args), tab_, frame)) return false;
  data.posted = true;
  if (op == "replace") ++data.edits_posted;
  return true;
}

void CBrowserPage::Judge(BrowserFrame& frame, const BridgeReply& reply) {
  if (reply.ok) return;
  if (reply.timed_out) {
    GiveUp(frame, "did not answer in time");
  } else if (reply.error.rfind("malformed response", 0) == 0) {
    GiveUp(frame, "answered wrongly");
  }
}

void CBrowserPage::GiveUp(BrowserFrame& frame, const std::string& why) {
  if (frame.given_up) return;
  frame.given_up = true;
  frame.failed = true;
  if (left_out_.size() < kMaxLeftOut) left_out_.push_back({"frame", FrameName(frame.frame), why});
}

void CBrowserPage::NoteUnchecked(std::int64_t frame, const Json& parts) {
  for (const Json& part : parts) {
    if (left_out_.size() >= kMaxLeftOut) return;
    left_out_.push_back(
        {part["kind"].get<std::string>(), FrameName(frame), part["label"].get<std::string>()});
  }
}

void CBrowserPage::NoteUnread(const BrowserFrame& frame, const BrowserElement& element) {
  if (frame.given_up) return;  // the frame itself is named
  std::string label = platform::Utf16ToUtf8(element.tag);
  for (char& c : label) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& [key, value] : element.attributes) {
    if (key == u"id" && !value.empty()) label += "#" + platform::Utf16ToUtf8(value.substr(0, 80));
  }
  document::LeftOutPart part{"text", FrameName(frame.frame), label + ": could not be read"};
  for (const document::LeftOutPart& known : left_out_) {
    if (known == part) return;
  }
  if (left_out_.size() < kMaxLeftOut) left_out_.push_back(std::move(part));
}

std::string CBrowserPage::FrameName(std::int64_t frame) const {
  auto owner = shown_by_.find(frame);
  if (owner == shown_by_.end() || owner->second.frame < 0) return "the page";
  auto data = frames_.find(owner->second.frame);
  if (data == frames_.end()) return "a frame";
  auto element = data->second.elements.find(owner->second.element);
  if (element == data->second.elements.end()) return "a frame";
  for (const char16_t* name : {u"id", u"name", u"title", u"src"}) {
    for (const auto& [key, value] : element->second.attributes) {
      if (key != name || value.empty()) continue;
      std::string text = platform::Utf16ToUtf8(value.substr(0, 120));
      return std::u16string_view(name) == u"src" ? "frame " + text : "frame \"" + text + "\"";
    }
  }
  return "a frame";
}

std::vector<document::LeftOutPart> CBrowserPage::TakeLeftOut() {
  for (auto& [id, data] : frames_) {
    if (!data.posted || data.given_up) continue;
    BridgeReply reply = Call(id, "sync", Json::object());
    data.posted = false;
    if (!reply.ok || !reply.result.contains("unplaced")) continue;
    for (const Json& word : reply.result["unplaced"]) {
      if (left_out_.size() >= kMaxLeftOut) break;
      std::string label = word["word"].get<std::string>();
      const std::string where = word["label"].get<std::string>();
      if (!where.empty()) label += " in " + where;
      left_out_.push_back({"correction", FrameName(id), label});
    }
  }
  return std::exchange(left_out_, {});
}

BrowserFrame* CBrowserPage::Frame(std::int64_t frame) {
  BrowserFrame& data = FrameData(frame);
  if (!data.loaded && !data.failed) {
    if (!LoadFrame(data)) data.failed = true;
  }
  return data.failed ? nullptr : &data;
}

bool CBrowserPage::LoadFrame(BrowserFrame& frame) {
  std::size_t from = 0;
  bool first = true;
  while (true) {
    BridgeReply reply = Call(frame.frame, "snapshot", {{"from", from}});
    if (!reply.ok) {
      if (!frame.given_up) GiveUp(frame, "could not be read: " + reply.error.substr(0, 120));
      return false;
    }
    const Json& r = reply.result;
    if (r.contains("unchecked")) NoteUnchecked(frame.frame, r["unchecked"]);
    if (first) {
      frame.url = JsonString16(r["url"]);
      frame.design_mode = JsonString16(r["designMode"]);
      frame.body = r["body"].is_null() ? 0 : r["body"].get<std::int64_t>();
      frame.selection = SelectionOfJson(r["selection"]);
      first = false;
    }
    for (const Json& e : r["elements"]) {
      BrowserElement element;
      element.id = e["id"].get<std::int64_t>();
      element.parent = e["parent"].is_null() ? 0 : e["parent"].get<std::int64_t>();
      element.tag = JsonString16(e["tag"]);
      element.kind = KindOf(e["kind"].get<std::string>());
      for (auto a = e["attrs"].begin(); a != e["attrs"].end(); ++a) {
        element.attributes.emplace_back(platform::Utf8ToUtf16(a.key()), JsonString16(a.value()));
      }
      if (e.contains("long")) {
        for (const Json& name : e["long"]) element.long_attributes.push_back(JsonString16(name));
      }
      element.display = JsonString16(e["display"]);
      element.visibility = JsonString16(e["visibility"]);
      if (e.contains("type")) element.type = JsonString16(e["type"]);
      if (e.contains("value")) element.value = CodePointsOfUtf8(e["value"].get<std::string>());
      if (e.contains("frame") && !e["frame"].is_null())
        element.frame = e["frame"].get<std::int64_t>();
      auto parent = frame.elements.find(element.parent);
      if (parent != frame.elements.end()) {
        parent->second.children.push_back(element.id);
        element.depth = parent->second.depth + 1;
        element.in_body = parent->second.in_body || parent->second.id == frame.body;
      }
      frame.order.push_back(element.id);
      frame.elements[element.id] = std::move(element);
    }
    if (r["next"].is_null()) break;
    const std::size_t next = r["next"].get<std::size_t>();
    if (next <= from) {  // a page that does not move on
      GiveUp(frame, "answered wrongly");
      return false;
    }
    from = next;
  }
  // Each frame is shown by one frame element at most, the first frame reached (the top) by
  // none, and no deeper than 32 levels: frames of a snapshot that show each other (0 in 0,
  // 0 -> 1 -> 0) or nest without end are empty frames, not an endless walk.
  const int depth = shown_by_.try_emplace(frame.frame, FrameOwner{-1, 0, 0}).first->second.depth;
  for (std::int64_t id : frame.order) {
    std::optional<std::int64_t>& shown = frame.elements[id].frame;
    if (!shown) continue;
    auto owner = shown_by_.find(*shown);
    if (owner == shown_by_.end() && depth < kMaxFrameDepth) {
      shown_by_.emplace(*shown, FrameOwner{frame.frame, id, depth + 1});
    } else if (owner == shown_by_.end() || owner->second.frame != frame.frame ||
               owner->second.element != id) {
      shown.reset();
    }
  }
  frame.loaded = true;
  frame.selection_fresh = true;
  return true;
}

const BrowserElement* CBrowserPage::Element(std::int64_t frame, std::int64_t id) {
  BrowserFrame* data = Frame(frame);
  if (data == nullptr) return nullptr;
  auto it = data->elements.find(id);
  return it == data->elements.end() ? nullptr : &it->second;
}

// The record's kind picks the class and the cache keeps identity, so equal frame and id give the
// same object while it is held. Capturing data by reference works because Cached runs the function
// before it returns. A new kind with its own class needs a case here and a name in KindOf.
std::shared_ptr<document::IHostElement> CBrowserPage::ElementObject(std::int64_t frame,
                                                                    std::int64_t id) {
  const BrowserElement* data = Element(frame, id);
  if (data == nullptr) return nullptr;
  return Cached(elements_, std::make_pair(frame, id),
                [&]() -> std::shared_ptr<document::IHostElement> {
                  auto self = shared_from_this();
                  switch (data->kind) {
                    case BrowserElement::Kind::Body:
                      return std::make_shared<CBrowserBodyElement>(self, frame, id);
                    case BrowserElement::Kind::Div:
                      return std::make_shared<CBrowserDivElement>(self, frame, id);
                    case BrowserElement::Kind::TextArea:
                      return std::make_shared<CBrowserTextAreaElement>(self, frame, id);
                    case BrowserElement::Kind::Input:
                      return std::make_shared<CBrowserInputElement>(self, frame, id);
                    case BrowserElement::Kind::Object:
                      return std::make_shared<CBrowserObjectElement>(self, frame, id);
                    default: return std::make_shared<CBrowserElement>(self, frame, id);
                  }
                });
}

// Checks neither that the element exists nor that it is a frame; the caller has to pass one that
// is.
std::shared_ptr<document::IHostBrowser> CBrowserPage::FrameBrowser(std::int64_t frame,
                                                                   std::int64_t element) {
  return Cached(frame_browsers_, std::make_pair(frame, element),
                [&]() -> std::shared_ptr<document::IHostBrowser> {
                  return std::make_shared<CBrowserFrameBrowser>(shared_from_this(), frame, element);
                });
}

// Joins the portions of a text and gives nothing at all if one fails, so a cut-off text is not
// taken for the whole. It goes through Call, so fetching a text ends the freshness of the
// selection.
std::optional<std::u32string> CBrowserPage::FetchStoryText(
    std::int64_t frame, std::int64_t element,
    std::map<std::int64_t, std::pair<std::size_t, std::size_t>>* bounds) {
  std::u32string text;
  std::size_t from = 0;
  while (true) {
    BridgeReply reply = Call(frame, "story", {{"element", element}, {"from", from}});
    if (!reply.ok) return std::nullopt;
    text += CodePointsOfUtf8(reply.result["text"].get<std::string>());
    // The bounds are read from the first portion only. An entry [7, 0, 12] stores the pair 0 and
    // 12 under element 7.
    if (bounds != nullptr && from == 0) {
      for (const Json& b : reply.result["bounds"]) {
        (*bounds)[b[0].get<std::int64_t>()] = {b[1].get<std::size_t>(), b[2].get<std::size_t>()};
      }
    }
    if (reply.result["next"].is_null()) break;
    const std::size_t next = reply.result["next"].get<std::size_t>();
    // Each portion must start later than the one before. A reply that repeats its position, say
    // 400 after 400, would otherwise loop without end.
    if (next <= from) return std::nullopt;
    from = next;
  }
  return text;
}

std::shared_ptr<CBrowserStory> CBrowserPage::Story(std::int64_t frame, std::int64_t element) {
  BrowserFrame* data = Frame(frame);
  if (data == nullptr) return nullptr;
  auto found = data->stories.find(element);
  if (found != data->stories.end()) return found->second;
  auto it = data->elements.find(element);
  if (it == data->elements.end()) return nullptr;
  const BrowserElement& e = it->second;
  std::shared_ptr<CBrowserStory> story;
  if (e.kind == BrowserElement::Kind::TextArea || e.kind == BrowserElement::Kind::Input) {
    std::optional<std::u32string> text = e.value;
    if (!text) text = FetchStoryText(frame, element, nullptr);
    if (!text) {
      NoteUnread(*data, e);
      return nullptr;
    }
    story = std::make_shared<CBrowserStory>(e.kind == BrowserElement::Kind::Input
                                                ? CBrowserStory::Kind::Input
                                                : CBrowserStory::Kind::TextArea,
                                            frame, element, std::move(*text));
  } else if (e.kind == BrowserElement::Kind::Body) {
    std::optional<std::u32string> text = FetchStoryText(frame, element, &data->body_bounds);
    if (!text) {
      NoteUnread(*data, e);
      return nullptr;
    }
    story = std::make_shared<CBrowserStory>(CBrowserStory::Kind::Body, frame, element,
                                            std::move(*text));
    story->SetElementBounds(std::move(data->body_bounds));
  } else {
    return nullptr;
  }
  data->stories[element] = story;
  return story;
}

// The snapshot's selection serves until the first Call or Post to the frame. After that every look
// asks the page, because the request itself goes through Call and leaves the mark stale. When it
// fails, the old selection is not offered in its place.
std::optional<BrowserSelection> CBrowserPage::CurrentSelection(std::int64_t frame) {
  BrowserFrame* data = Frame(frame);
  if (data == nullptr) return std::nullopt;
  if (!data->selection_fresh) {
    BridgeReply reply = Call(frame, "selection", Json::object());
    if (!reply.ok) return std::nullopt;
    data->selection = SelectionOfJson(reply.result["selection"]);
  }
  return data->selection;
}

}  // namespace scrivla::host
