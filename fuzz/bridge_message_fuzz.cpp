// The decoding of the bridge's messages: a byte stream as the browser would send it (frames of
// a 4-byte length and UTF-8 JSON) goes through the stream transport and the connection, which
// must refuse what is malformed, answer or drop it, and never throw or crash; every request it
// hands out names an operation of the extension. Each frame's text also goes through the
// parser and through the validation of every operation, both ways.
//
// Input: the stream. The first byte chooses whether the host first waits for a response to a
// call of its own (so that responses are decoded too) or only takes the extension's requests.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/browser/bridge_connection.h"
#include "host/browser/bridge_schema.h"
#include "host/browser/native_messaging.h"

namespace h = scrivla::host;

namespace {

constexpr std::string_view kHostOps[] = {"snapshot", "story",  "attribute", "selection",
                                         "select",   "scroll", "empty",     "replace",
                                         "fire",     "sync",   "open"};
constexpr std::string_view kBrowserOps[] = {"hello", "invoke", "menus"};

void ValidateEverywhere(std::string_view text) {
  const h::CBridgeSchema& schema = h::CBridgeSchema::Get();
  std::string error;
  std::optional<h::Json> message = h::ParseMessage(text, &error);
  if (!message) {
    FUZZ_CHECK(!error.empty());
    return;
  }
  FUZZ_CHECK(message->is_object());
  schema.ValidateRequest(h::BridgeSide::Host, *message, &error);
  schema.ValidateRequest(h::BridgeSide::Browser, *message, &error);
  for (std::string_view op : kHostOps) {
    schema.ValidateResponse(h::BridgeSide::Host, op, *message, &error);
    if (message->contains("result")) {
      schema.ValidateResult(h::BridgeSide::Host, op, (*message)["result"], &error);
    }
  }
  for (std::string_view op : kBrowserOps) {
    schema.ValidateResponse(h::BridgeSide::Browser, op, *message, &error);
  }
  // What the host writes is UTF-8 and parses again.
  const std::string out = h::SerializeMessage(*message);
  FUZZ_CHECK(h::ParseMessage(out, &error).has_value());
  if (message->contains("op") && (*message)["op"].is_string()) h::JsonString16((*message)["op"]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const h::CBridgeSchema& schema = h::CBridgeSchema::Get();
  FUZZ_CHECK(schema.ok());
  const std::string stream(reinterpret_cast<const char*>(data) + 1, size - 1);

  // Frame by frame, as texts.
  {
    std::istringstream in(stream);
    std::string text;
    std::vector<std::string> frames;
    while (h::ReadNativeMessage(in, schema.BrowserToHostLimit(), text) == h::FrameStatus::Ok) {
      frames.push_back(text);
    }
    for (std::size_t i = 0; i < frames.size() && i < 64; ++i) ValidateEverywhere(frames[i]);
  }

  // Through the connection.
  std::istringstream in(stream);
  std::ostringstream out;
  auto transport = std::make_shared<h::CStreamBridgeTransport>(in, out);
  h::CBridgeConnection connection(transport);
  if (data[0] & 1) {
    // Calls whose arguments the schema accepts, so that they are sent and their responses read.
    static const h::Json kCalls[] = {
        {{"op", "snapshot"}, {"args", {{"from", 0}}}},
        {{"op", "story"}, {"args", {{"element", 1}, {"from", 0}}}},
        {{"op", "attribute"}, {"args", {{"element", 1}, {"name", "id"}}}},
        {{"op", "selection"}, {"args", h::Json::object()}},
        {{"op", "sync"}, {"args", h::Json::object()}},
    };
    const h::Json& call = kCalls[(data[0] >> 1) % std::size(kCalls)];
    const std::string op = call["op"];
    const h::BridgeReply reply = connection.Call(op, call["args"], 1, 0);
    if (reply.ok) {
      std::string error;
      FUZZ_CHECK(schema.ValidateResult(h::BridgeSide::Host, op, reply.result, &error));
    }
  }
  for (int i = 0; i < 64; ++i) {
    std::optional<h::BridgeRequest> request = connection.NextRequest();
    if (!request) break;
    FUZZ_CHECK(schema.HasOperation(h::BridgeSide::Browser, request->op));
    connection.ReplyError(request->id, "refused by the fuzz target");
  }
  // Every frame the host wrote back is within its limit and parses.
  std::istringstream written(out.str());
  std::string text;
  while (h::ReadNativeMessage(written, schema.HostToBrowserLimit(), text) == h::FrameStatus::Ok) {
    std::string error;
    FUZZ_CHECK(h::ParseMessage(text, &error).has_value());
  }
  return 0;
}
