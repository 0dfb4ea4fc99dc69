// The browser's framing of native messages, the size limit, and who may connect.

#include "host/browser/native_messaging.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>

#include "host/browser/bridge_connection.h"

namespace scrivla::host {
namespace {

// Builds a raw frame from a length and a body that need not agree, so a test can announce more
// bytes than it supplies. The length is copied in the machine's own byte order.
std::string Frame(std::uint32_t length, std::string_view body) {
  std::string frame(4, '\0');
  std::memcpy(frame.data(), &length, 4);
  return frame + std::string(body);
}

TEST(NativeMessaging, FramesRoundTripAndEndsAreTold) {
  // Both messages go into one stream before any read, so each read must consume exactly its own
  // frame. The empty message still counts as Ok; End comes only once no bytes remain.
  std::stringstream stream;
  ASSERT_TRUE(WriteNativeMessage(stream, "{\"a\":1}", 1024));
  ASSERT_TRUE(WriteNativeMessage(stream, "", 1024));
  // The prefix counts the body alone: {"a":1} is 7 bytes, not 11 with the prefix.
  EXPECT_EQ(stream.str().substr(0, 4), Frame(7, "").substr(0, 4));
  std::string text;
  EXPECT_EQ(ReadNativeMessage(stream, 1024, text), FrameStatus::Ok);
  EXPECT_EQ(text, "{\"a\":1}");
  EXPECT_EQ(ReadNativeMessage(stream, 1024, text), FrameStatus::Ok);
  EXPECT_EQ(text, "");
  EXPECT_EQ(ReadNativeMessage(stream, 1024, text), FrameStatus::End);
}

TEST(NativeMessaging, BrokenAndOversizedFramesAreRefused) {
  struct Row {
    const char* what;
    std::string bytes;
    FrameStatus status;
  };
  // The explicit size 2 keeps the NUL byte in the half length. The last row holds only two body
  // bytes yet expects TooLarge, so the limit must win over the missing body.
  const Row rows[] = {
      {"half a length", std::string("\x05\x00", 2), FrameStatus::Truncated},
      {"a body cut short", Frame(10, "{\"a\":"), FrameStatus::Truncated},
      {"above the limit", Frame(2000, std::string(2000, ' ')), FrameStatus::TooLarge},
      {"an absurd length", Frame(0xFFFFFFFFu, "{}"), FrameStatus::TooLarge},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::stringstream stream(row.bytes);
    std::string text;
    EXPECT_EQ(ReadNativeMessage(stream, 1024, text), row.status);
    EXPECT_TRUE(text.empty());
  }
  std::stringstream out;
  // One byte over the limit must leave the stream untouched, since a lone prefix would make the
  // reader take later bytes as its body.
  EXPECT_FALSE(WriteNativeMessage(out, std::string(1025, ' '), 1024));
  EXPECT_TRUE(out.str().empty());
}

TEST(NativeMessaging, TheStreamTransportEndsOnAnOversizedBrowserMessage) {
  std::stringstream in(Frame(0x7FFFFFFFu, "{}"));
  std::stringstream out;
  CStreamBridgeTransport transport(in, out);
  EXPECT_FALSE(transport.ReceiveText().has_value());
  // The empty result alone doesn't say why receiving stopped; the reason text does.
  EXPECT_NE(transport.end_reason().find("size limit"), std::string::npos);
  // A host message of more than 1 MiB is not written: the browser would drop the connection.
  EXPECT_FALSE(transport.SendText(std::string(1048577, ' ')));
}

TEST(NativeMessaging, OnlyThePinnedExtensionMayConnect) {
  struct Row {
    std::string origin;
    bool allowed;
  };
  const std::string id(kExtensionId);
  // The match is exact: the closing slash is required, and nothing may follow it.
  const Row rows[] = {
      {"chrome-extension://" + id + "/", true},
      {"chrome-extension://" + id, false},
      {"chrome-extension://" + id + "/x", false},
      {"chrome-extension://abcdefghijklmnopabcdefghijklmnop/", false},
      {"CHROME-EXTENSION://" + id + "/", false},
      {"https://" + id + "/", false},
      {"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.origin);
    EXPECT_EQ(IsPinnedExtensionOrigin(row.origin), row.allowed);
  }
}

}  // namespace
}  // namespace scrivla::host
