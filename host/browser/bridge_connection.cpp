/*
 * Carries JSON messages between the host and the browser over two streams and pairs each answer
 * with the call that waits for it. A reader thread fills a bounded queue from the input stream,
 * and the connection takes texts from it while Call or NextRequest waits. Browser requests that
 * arrive during a call are kept in order for NextRequest. When the input has ended and the queue
 * is drained, the connection closes and later sends fail.
 */
#include "host/browser/bridge_connection.h"

#include <istream>
#include <ostream>
#include <utility>

#include "host/browser/native_messaging.h"

namespace scrivla::host {

CStreamBridgeTransport::CStreamBridgeTransport(std::istream& in, std::ostream& out)
    : in_(in), out_(out) {}

// The flag is set under the lock so that the reader cannot miss it between testing its condition
// and going to sleep. The join also waits for a read in progress, so destruction finishes only
// after that read returns.
CStreamBridgeTransport::~CStreamBridgeTransport() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  if (reader_.joinable()) reader_.join();
}

bool CStreamBridgeTransport::SendText(std::string_view text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // This is set when ReceiveText reports the end, not when the reader meets it, so requests
    // still queued at that moment can be answered. The lock is released before the write, so a
    // slow write does not hold up the reader.
    if (end_received_) return false;
  }
  return WriteNativeMessage(out_, text, CBridgeSchema::Get().HostToBrowserLimit());
}

// Both callers hold mutex_. A finished thread stays joinable until it is joined, so the reader is
// started once at most.
void CStreamBridgeTransport::StartReading() {
  if (!reader_.joinable() && !ended_) reader_ = std::thread([this] { ReadLoop(); });
}

void CStreamBridgeTransport::ReadLoop() {
  while (true) {
    std::string text;
    const FrameStatus status =
        ReadNativeMessage(in_, CBridgeSchema::Get().BrowserToHostLimit(), text);
    std::unique_lock<std::mutex> lock(mutex_);
    if (status == FrameStatus::Ok) {
      // The text is queued before the limit is tested, so one message can overshoot it: with
      // kQueuedBytes - 1 bytes waiting, another whole message is still read. The reader then
      // pauses until ReceiveText brings the total below the limit.
      queued_bytes_ += text.size();
      received_.push_back(std::move(text));
      arrived_.notify_all();
      room_.wait(lock, [this] { return stopping_ || queued_bytes_ < kQueuedBytes; });
      if (stopping_) return;
      continue;
    }
    switch (status) {
      case FrameStatus::Ok: break;
      case FrameStatus::End: end_reason_ = "the browser closed the connection"; break;
      case FrameStatus::Truncated: end_reason_ = "the connection ended inside a message"; break;
      case FrameStatus::TooLarge:
        end_reason_ = "the browser sent a message above the size limit";
        break;
    }
    ended_ = true;
    arrived_.notify_all();
    return;
  }
}

// True also when the input has ended, so that the ReceiveText that follows reports the end without
// blocking. False means the deadline passed with nothing queued.
bool CStreamBridgeTransport::WaitForText(std::chrono::steady_clock::time_point until) {
  std::unique_lock<std::mutex> lock(mutex_);
  StartReading();
  return arrived_.wait_until(lock, until, [this] { return ended_ || !received_.empty(); });
}

std::optional<std::string> CStreamBridgeTransport::ReceiveText() {
  std::unique_lock<std::mutex> lock(mutex_);
  StartReading();
  arrived_.wait(lock, [this] { return ended_ || !received_.empty(); });
  // Testing the queue rather than ended_ delivers the messages that came before the end first.
  if (received_.empty()) {
    end_received_ = true;
    return std::nullopt;
  }
  std::string text = std::move(received_.front());
  received_.pop_front();
  queued_bytes_ -= text.size();
  room_.notify_all();
  return text;
}

std::string CStreamBridgeTransport::end_reason() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return end_reason_;
}

CBridgeConnection::CBridgeConnection(std::shared_ptr<IBridgeTransport> transport)
    : transport_(std::move(transport)), schema_(CBridgeSchema::Get()) {}

bool CBridgeConnection::SendMessage(const Json& message) {
  if (closed_) return false;
  return transport_->SendText(SerializeMessage(message));
}

void CBridgeConnection::Refuse(const Json* message, const std::string& why) {
  ++stats_.refused;
  last_refusal_ = why;
  // Only a request with an id from 1 to 2147483647 gets an error answer; anything else is just
  // counted and its reason kept.
  if (message == nullptr || MessageKind(*message) != "request") return;
  auto id = message->find("id");
  if (id != message->end() && id->is_number_integer() && id->get<std::int64_t>() > 0 &&
      id->get<std::int64_t>() <= 2147483647) {
    SendMessage(MakeErrorResponse(id->get<std::int64_t>(), "refused: " + why));
  }
}

// Handles one incoming text. False means the connection ended; a refused message still returns
// true, so the caller goes on reading. An `awaited` of 0 means that no response is expected.
bool CBridgeConnection::ReadOne(std::int64_t awaited, std::string_view awaited_op,
                                BridgeReply* reply, bool* answered) {
  std::optional<std::string> text = transport_->ReceiveText();
  if (!text) {
    closed_ = true;
    return false;
  }
  std::string error;
  std::optional<Json> message = ParseMessage(*text, &error);
  if (!message) {
    Refuse(nullptr, error);
    return true;
  }
  const std::string kind = MessageKind(*message);
  if (kind == "request") {
    if (!schema_.ValidateRequest(BridgeSide::Browser, *message, &error)) {
      Refuse(&*message, error);
      return true;
    }
    kept_.push_back({(*message)["id"].get<std::int64_t>(), (*message)["op"].get<std::string>(),
                     (*message)["args"]});
    return true;
  }
  if (kind == "response") {
    // If call 7 timed out and call 8 is waiting, a late answer to 7 is erased here and call 8
    // waits on. A second answer to 7 would be counted as refused.
    auto id = message->find("id");
    if (id != message->end() && id->is_number_integer() &&
        given_up_.erase(id->get<std::int64_t>()) > 0) {
      return true;  // the late answer of a call given up at its deadline
    }
    if (awaited <= 0 || id == message->end() || !id->is_number_integer() ||
        id->get<std::int64_t>() != awaited) {
      // An answer nobody waits for (a call given up on): dropped.
      Refuse(nullptr, "a response to no request waiting");
      return true;
    }
    *answered = true;
    // `answered` is already set, so a malformed answer ends the call with an error instead of
    // leaving it to wait for its deadline.
    if (!schema_.ValidateResponse(BridgeSide::Host, awaited_op, *message, &error)) {
      Refuse(nullptr, error);
      reply->ok = false;
      reply->error = "malformed response: " + error;
      return true;
    }
    reply->ok = (*message)["ok"].get<bool>();
    if (reply->ok) {
      reply->result = std::move((*message)["result"]);
    } else {
      reply->error = (*message)["error"].get<std::string>();
    }
    return true;
  }
  Refuse(nullptr, "message: neither a request nor a response");
  return true;
}

namespace {

Json Envelope(BridgeRoute route, std::int64_t id, std::string_view op, Json args, std::int64_t tab,
              std::int64_t frame) {
  Json message = MakeRequest(id, op, std::move(args));
  if (route == BridgeRoute::Tab || route == BridgeRoute::Frame) message["tab"] = tab;
  if (route == BridgeRoute::Frame) message["frame"] = frame;
  return message;
}

}  // namespace

BridgeReply CBridgeConnection::Call(std::string_view op, Json args, std::int64_t tab,
                                    std::int64_t frame, std::chrono::milliseconds extra) {
  BridgeReply reply;
  if (closed_) {
    reply.error = "the browser is gone";
    return reply;
  }
  if (schema_.IsPosted(op)) {
    reply.error = "a posted operation has no response";
    return reply;
  }
  const std::int64_t id = next_id_++;
  Json message = Envelope(schema_.RouteOf(op), id, op, std::move(args), tab, frame);
  std::string error;
  if (!schema_.ValidateRequest(BridgeSide::Host, message, &error)) {
    reply.error = "not sent: " + error;
    return reply;
  }
  if (!SendMessage(message)) {
    reply.error = "not sent: the message is too large or the browser is gone";
    return reply;
  }
  // Fixed once after the send, so unrelated messages do not extend it. Texts already queued are
  // still read after it has passed.
  const auto until = std::chrono::steady_clock::now() + call_deadline_ + extra;
  bool answered = false;
  while (!answered) {
    if (!transport_->WaitForText(until)) {
      given_up_.insert(id);
      ++stats_.timed_out;
      reply.ok = false;
      reply.timed_out = true;
      reply.error = "no answer in time";
      return reply;
    }
    if (!ReadOne(id, op, &reply, &answered)) {
      reply.ok = false;
      reply.error = "the browser is gone";
      return reply;
    }
  }
  // Counts answers that report an error or are malformed too, not just successful ones.
  ++stats_.round_trips;
  return reply;
}

// True means the message was sent, not that the browser acted on it. A posted message takes an id
// from the same sequence as calls, but nothing waits for it.
bool CBridgeConnection::Post(std::string_view op, Json args, std::int64_t tab, std::int64_t frame) {
  if (closed_ || !schema_.IsPosted(op)) return false;
  Json message = Envelope(schema_.RouteOf(op), next_id_++, op, std::move(args), tab, frame);
  if (!schema_.ValidateRequest(BridgeSide::Host, message, nullptr)) return false;
  if (!SendMessage(message)) return false;
  ++stats_.posted;
  return true;
}

// Waits without a deadline. Requests kept during earlier calls come out first, even after the
// connection has closed.
std::optional<BridgeRequest> CBridgeConnection::NextRequest() {
  while (kept_.empty()) {
    bool answered = false;
    BridgeReply ignored;
    if (!ReadOne(0, "", &ignored, &answered)) return std::nullopt;
  }
  BridgeRequest request = std::move(kept_.front());
  kept_.pop_front();
  return request;
}

bool CBridgeConnection::Reply(std::int64_t id, std::string_view op, Json result) {
  std::string error;
  if (!schema_.ValidateResult(BridgeSide::Browser, op, result, &error)) {
    // The browser gets an error in place of the invalid result, so its request does not stay
    // unanswered; `&& false` makes the return false even when that error was sent.
    return SendMessage(MakeErrorResponse(id, "the host could not answer: " + error)) && false;
  }
  return SendMessage(MakeOkResponse(id, std::move(result)));
}

bool CBridgeConnection::ReplyError(std::int64_t id, std::string_view error) {
  return SendMessage(MakeErrorResponse(id, error));
}

}  // namespace scrivla::host
