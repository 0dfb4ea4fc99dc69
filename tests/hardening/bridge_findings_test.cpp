// Regression tests of what the bridge_message fuzz target found.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include <deque>
#include <map>
#include <set>
#include <vector>

#include "document/host/host_document.h"
#include "host/browser/bridge_connection.h"
#include "host/browser/bridge_schema.h"
#include "host/browser/browser_page.h"
#include "host/browser/native_messaging.h"

namespace scrivla::host {
namespace {

// Found by bridge_message_fuzz: a message whose "kind" is not a string (an object, a number)
// made the validation throw (nlohmann's type_error from value("kind", "")); nothing may throw
// across the bridge, and an uncaught throw ends the native host.
TEST(BridgeFindings, AKindThatIsNotAStringIsRefusedWithoutAThrow) {
  const CBridgeSchema& schema = CBridgeSchema::Get();
  for (const char* text : {R"({"kind":{"a":1},"id":1,"op":"hello","args":{"extension":"1"}})",
                           R"({"kind":7,"id":1,"ok":true,"result":{}})"}) {
    SCOPED_TRACE(text);
    std::string error;
    const std::optional<Json> message = ParseMessage(text, &error);
    ASSERT_TRUE(message.has_value()) << error;
    EXPECT_NO_THROW(EXPECT_FALSE(schema.ValidateRequest(BridgeSide::Browser, *message, &error)));
    EXPECT_NO_THROW(
        EXPECT_FALSE(schema.ValidateResponse(BridgeSide::Host, "sync", *message, &error)));

    // And through the connection, as the browser would send it.
    std::string frame(4, '\0');
    const std::uint32_t length = static_cast<std::uint32_t>(std::string(text).size());
    std::memcpy(frame.data(), &length, 4);
    std::istringstream in(frame + text);
    std::ostringstream out;
    CBridgeConnection connection(std::make_shared<CStreamBridgeTransport>(in, out));
    EXPECT_NO_THROW(EXPECT_FALSE(connection.NextRequest().has_value()));
  }
}

// The browser side of a page whose frames show the frames `shown` lists: frame f holds one
// iframe element for each frame in shown[f]. It answers each snapshot the host asks for through
// the message stream, and counts them.
class FramesBrowser : public IBridgeTransport {
 public:
  explicit FramesBrowser(std::map<std::int64_t, std::vector<std::int64_t>> shown)
      : shown_(std::move(shown)) {}

  bool SendText(std::string_view text) override {
    std::optional<Json> message = ParseMessage(text, nullptr);
    if (!message || (*message)["op"] != "snapshot") return false;
    const std::int64_t frame = (*message)["frame"].get<std::int64_t>();
    ++snapshots_[frame];
    Json elements = Json::array();
    elements.push_back(Element(1, nullptr, "body", "body"));
    std::int64_t id = 2;
    for (std::int64_t child : shown_[frame]) {
      Json iframe = Element(id++, 1, "iframe", "iframe");
      iframe["frame"] = child;
      elements.push_back(iframe);
    }
    Json result = {
        {"url", "https://example.org/" + std::to_string(frame)},
        {"designMode", "off"},
        {"body", 1},
        {"selection", {{"type", "None"}, {"element", nullptr}, {"start", 0}, {"end", 0}}},
        {"elements", elements},
        {"next", nullptr}};
    replies_.push_back(
        SerializeMessage(MakeOkResponse((*message)["id"].get<std::int64_t>(), result)));
    return true;
  }

  std::optional<std::string> ReceiveText() override {
    if (replies_.empty()) return std::nullopt;
    std::string text = std::move(replies_.front());
    replies_.pop_front();
    return text;
  }

  int Snapshots(std::int64_t frame) { return snapshots_[frame]; }

 private:
  static Json Element(std::int64_t id, Json parent, const char* tag, const char* kind) {
    return {{"id", id},
            {"parent", parent},
            {"tag", tag},
            {"kind", kind},
            {"attrs", Json::object()},
            {"display", "inline"},
            {"visibility", "visible"}};
  }

  std::map<std::int64_t, std::vector<std::int64_t>> shown_;
  std::map<std::int64_t, int> snapshots_;
  std::deque<std::string> replies_;
};

// The frames a walk of the page reaches, the way the document walk takes them: each document's
// embedded browsers, and their documents. Gives up (returns what it has) after `limit` frames.
std::vector<std::int64_t> WalkFrames(CBrowserPage& page, std::size_t limit) {
  std::vector<std::int64_t> reached;
  std::vector<std::shared_ptr<document::IHostDocument>> pending{page.DocumentOf(0)};
  while (!pending.empty() && reached.size() < limit) {
    std::shared_ptr<document::IHostDocument> document = pending.back();
    pending.pop_back();
    if (!document) continue;
    reached.push_back(static_cast<std::int64_t>(reached.size()));
    auto objects = document->EnumObjects(document::kEnumEmbeddings);
    if (!objects) continue;
    for (const auto& object : *objects) {
      if (auto browser = object ? object->QueryBrowser() : nullptr)
        pending.push_back(browser->get_Document());
    }
  }
  return reached;
}

// Found by the outside attack: a snapshot in which frame 0 holds an iframe showing frame 0 (or
// 0 -> 1 -> 0) made the native host walk for ever (100% CPU, 1.7 GB in 10 s). Cycles, a frame
// shown twice and frames nested deeper than 32 are cut off, as on the embedded host.
TEST(BridgeFindings, FramesThatShowEachOtherAreCutOff) {
  std::map<std::int64_t, std::vector<std::int64_t>> deep;
  for (std::int64_t f = 0; f < 40; ++f) deep[f] = {f + 1};
  struct Case {
    const char* name;
    std::map<std::int64_t, std::vector<std::int64_t>> shown;
    std::size_t frames;
  } cases[] = {
      {"itself", {{0, {0}}}, 1},
      {"0 -> 1 -> 0", {{0, {1}}, {1, {0}}}, 2},
      {"1 and 2 both show 3, which shows 1", {{0, {1, 2}}, {1, {3}}, {2, {3}}, {3, {1}}}, 4},
      {"40 deep", deep, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto browser = std::make_shared<FramesBrowser>(c.shown);
    auto page = std::make_shared<CBrowserPage>(std::make_shared<CBridgeConnection>(browser), 1);
    EXPECT_EQ(WalkFrames(*page, 1000).size(), c.frames);
    for (const auto& [frame, children] : c.shown) EXPECT_LE(browser->Snapshots(frame), 1);
  }
}

}  // namespace
}  // namespace scrivla::host
