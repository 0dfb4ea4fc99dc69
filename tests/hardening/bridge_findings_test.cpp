// Regression tests of what the bridge_message fuzz target found.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "host/browser/bridge_connection.h"
#include "host/browser/bridge_schema.h"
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

}  // namespace
}  // namespace scrivla::host
