// The connection's contract towards its callers: calls wait for their own response, requests
// that arrive meanwhile are kept in order, and malformed messages never reach a caller. The
// transport is a fake: these tests are about what the connection does with what arrives.

#include "host/browser/bridge_connection.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <istream>
#include <mutex>
#include <sstream>
#include <vector>

namespace scrivla::host {
namespace {

// Stands in for the browser with two in-memory queues. It never blocks: a test lines up all
// incoming messages first, then makes the call that reads them.
class FakeBridgeTransport : public IBridgeTransport {
 public:
  bool SendText(std::string_view text) override {
    // A message above the limit is refused without being recorded, so a size check that failed
    // shows up in both the return value and the length of sent.
    if (text.size() > CBridgeSchema::Get().HostToBrowserLimit()) return false;
    sent.push_back(*ParseMessage(text, nullptr));
    return true;
  }
  std::optional<std::string> ReceiveText() override {
    // An empty queue plays the browser going away. The connection then reports closed(), so a test
    // must queue everything a call has to read before making that call.
    if (incoming.empty()) return std::nullopt;
    std::string text = std::move(incoming.front());
    incoming.pop_front();
    return text;
  }
  // Takes only well-formed JSON. Text that must fail to parse is pushed straight onto incoming.
  void Queue(const Json& message) { incoming.push_back(SerializeMessage(message)); }

  std::vector<Json> sent;
  std::deque<std::string> incoming;
};

// The order of the members matters: transport is initialized first because the connection is built
// from it. Both share ownership, so a test can still inspect the fake after the connection has
// used it.
struct Fixture {
  std::shared_ptr<FakeBridgeTransport> transport = std::make_shared<FakeBridgeTransport>();
  CBridgeConnection connection{transport};
};

// Builds a request the schema accepts, so that a test can spoil a single field and know what
// caused the refusal.
Json Invoke(std::int64_t id) {
  return MakeRequest(id, "invoke",
                     {{"tab", 1},
                      {"frame", 0},
                      {"method", "ShowOptions"},
                      {"args", Json::array({{{"window", 0}}})}});
}

TEST(BridgeConnection, ACallWaitsForItsOwnResponseAndKeepsRequestsThatArriveMeanwhile) {
  Fixture f;
  f.transport->Queue(Invoke(40));
  f.transport->Queue(MakeOkResponse(99, {{"dispatched", false}}));  // nobody waits for 99
  f.transport->Queue(MakeOkResponse(1, {{"dispatched", true}}));
  f.transport->Queue(MakeRequest(41, "menus", Json::object()));

  // The connection numbers its calls from 1, which is why the answer could be queued beforehand
  // with id 1. The call reads 40 and keeps it, drops 99, and stops at 1; request 41 is still
  // unread in the transport.
  BridgeReply reply = f.connection.Call("fire", {{"element", 3}, {"event", "onclick"}}, 2, 5);
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_TRUE(reply.result["dispatched"].get<bool>());
  ASSERT_EQ(f.transport->sent.size(), 1u);
  EXPECT_EQ(f.transport->sent[0]["tab"], 2);
  EXPECT_EQ(f.transport->sent[0]["frame"], 5);
  EXPECT_EQ(f.connection.stats().round_trips, 1u);

  // The kept request 40 comes out before 41 is read from the transport, so the order of arrival
  // holds. The third NextRequest finds nothing left and closes the connection.
  std::optional<BridgeRequest> first = f.connection.NextRequest();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->id, 40);
  EXPECT_EQ(first->op, "invoke");
  std::optional<BridgeRequest> second = f.connection.NextRequest();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->op, "menus");
  EXPECT_FALSE(f.connection.NextRequest().has_value());
  EXPECT_TRUE(f.connection.closed());
}

TEST(BridgeConnection, AMalformedResponseFailsItsCallAndAnErrorIsPassedOn) {
  Fixture f;
  // The string "yes" stands where the schema wants a boolean. The call fails with the path of the
  // bad field in its error instead of handing the value on.
  f.transport->Queue(MakeOkResponse(1, {{"dispatched", "yes"}}));
  BridgeReply reply = f.connection.Call("fire", {{"element", 3}, {"event", "onclick"}}, 2, 5);
  EXPECT_FALSE(reply.ok);
  EXPECT_NE(reply.error.find("result.dispatched"), std::string::npos) << reply.error;

  // The failed call used up id 1, so the next one waits for 2.
  f.transport->Queue(MakeErrorResponse(2, "the element is gone"));
  reply = f.connection.Call("fire", {{"element", 3}, {"event", "onclick"}}, 2, 5);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "the element is gone");
}

TEST(BridgeConnection, WhatTheHostMaySendIsCheckedBeforeItLeaves) {
  Fixture f;
  // An argument the schema does not know, a message above the browser's limit, a posted
  // operation called, a call without a route: nothing is sent.
  EXPECT_FALSE(f.connection.Call("fire", {{"element", 3}, {"event", "x"}, {"path", "/"}}, 2, 5).ok);
  EXPECT_FALSE(f.connection.Call("select", {{"element", 3}, {"start", 0}, {"end", 1}}, 2, 5).ok);
  EXPECT_FALSE(f.connection.Call("fire", {{"element", 3}, {"event", "x"}}).ok);
  EXPECT_TRUE(f.transport->sent.empty());
  EXPECT_FALSE(f.connection.Post("open", {{"url", "x"}}, 1));

  // Posted: sent, counted, no response awaited.
  EXPECT_TRUE(f.connection.Post("select", {{"element", 3}, {"start", 0}, {"end", 1}}, 2, 5));
  EXPECT_EQ(f.transport->sent.size(), 1u);
  EXPECT_EQ(f.connection.stats().posted, 1u);
}

TEST(BridgeConnection, MalformedRequestsAreAnsweredWithAnErrorAndDropped) {
  Fixture f;
  Json bad = Invoke(8);
  bad["args"]["method"] = "DllUnregisterServer";
  f.transport->Queue(bad);
  f.transport->incoming.push_back("not json");
  f.transport->incoming.push_back("{\"kind\":\"request\",\"id\":\"x\",\"op\":\"menus\"}");
  f.transport->Queue(MakeRequest(9, "menus", Json::object()));

  std::optional<BridgeRequest> request = f.connection.NextRequest();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->id, 9);
  // The three are the unknown method, the text that is not JSON and the id that is a string.
  // NextRequest passes over them and returns request 9.
  EXPECT_EQ(f.connection.stats().refused, 3u);
  // Only the refused request with a usable id got an answer.
  ASSERT_EQ(f.transport->sent.size(), 1u);
  EXPECT_EQ(f.transport->sent[0]["id"], 8);
  EXPECT_FALSE(f.transport->sent[0]["ok"].get<bool>());
}

TEST(BridgeConnection, RepliesAreValidatedToo) {
  Fixture f;
  EXPECT_TRUE(f.connection.Reply(4, "invoke", {{"hresult", 0}, {"value", 1}}));
  // A bad result makes Reply return false, yet a message still goes out: an error response for id
  // 5 takes the place of the result.
  EXPECT_FALSE(f.connection.Reply(5, "invoke", {{"hresult", "S_OK"}}));
  ASSERT_EQ(f.transport->sent.size(), 2u);
  EXPECT_TRUE(f.transport->sent[0]["ok"].get<bool>());
  EXPECT_FALSE(f.transport->sent[1]["ok"].get<bool>());  // the browser hears of the failure
}

TEST(BridgeConnection, AGoneBrowserFailsCallsAtOnce) {
  Fixture f;
  BridgeReply reply = f.connection.Call("sync", Json::object(), 1, 0);
  EXPECT_FALSE(reply.ok);
  EXPECT_TRUE(f.connection.closed());
  // The first call was sent before the end of input was noticed. This one fails before sending, so
  // sent stays at one message.
  reply = f.connection.Call("sync", Json::object(), 1, 0);
  EXPECT_EQ(reply.error, "the browser is gone");
  EXPECT_EQ(f.transport->sent.size(), 1u);
}

// An input stream that waits for what is written into it, as a pipe does, until it is closed.
class PipeBuffer : public std::streambuf {
 public:
  // Frames the message as a stream transport reads it: a four-byte length in the machine's byte
  // order, then the text. A text of 300 bytes on a little-endian machine starts with 2C 01 00 00.
  void Write(const Json& message) {
    const std::string text = SerializeMessage(message);
    const auto length = static_cast<std::uint32_t>(text.size());
    std::string frame(4, '\0');
    std::memcpy(frame.data(), &length, 4);
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ += frame + text;
    changed_.notify_all();
  }
  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

 protected:
  // Runs on the reading side whenever the current bytes are used up, and blocks until Write or
  // Close.
  int_type underflow() override {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return closed_ || !pending_.empty(); });
    // Reached with nothing pending only after Close, so bytes written before closing are still
    // delivered ahead of the end of the stream.
    if (pending_.empty()) return traits_type::eof();
    // The stream reads through raw pointers into current_, so the bytes are moved out of pending_,
    // which a later Write may reallocate.
    current_ = std::move(pending_);
    pending_.clear();
    setg(current_.data(), current_.data(), current_.data() + current_.size());
    // The conversion keeps a byte of 0xFF, possible in a length, from being taken for the end of
    // the stream.
    return traits_type::to_int_type(current_[0]);
  }

 private:
  // Guards pending_ and closed_, which writer and reader share.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string pending_;
  std::string current_;
  bool closed_ = false;
};

TEST(BridgeConnection, ACallWithoutAnAnswerEndsAtItsDeadlineAndItsLateAnswerIsDroppedUnseen) {
  PipeBuffer pipe;
  std::istream in(&pipe);
  std::ostringstream out;
  {
    CBridgeConnection connection(std::make_shared<CStreamBridgeTransport>(in, out));
    // Nothing is in the pipe yet, so the first call has to run into this deadline.
    connection.set_call_deadline(std::chrono::milliseconds(50));
    BridgeReply reply = connection.Call("sync", Json::object(), 1, 4);
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.timed_out);
    EXPECT_EQ(connection.stats().timed_out, 1u);

    pipe.Write(MakeOkResponse(1, Json::object()));  // too late
    pipe.Write(MakeOkResponse(2, {{"dispatched", true}}));
    reply = connection.Call("fire", {{"element", 3}, {"event", "onclick"}}, 1, 0);
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_TRUE(reply.result["dispatched"].get<bool>());
    // The late answer to call 1 is skipped without counting as a refusal, and call 2 still gets
    // its own. A timeout, unlike the end of input, leaves the connection open.
    EXPECT_EQ(connection.stats().refused, 0u) << connection.last_refusal();
    EXPECT_FALSE(connection.closed());
    pipe.Close();  // the browser goes; the reader ends with it
  }
}

}  // namespace
}  // namespace scrivla::host
