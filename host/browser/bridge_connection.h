#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "host/browser/bridge_schema.h"

namespace scrivla::host {

// Carries message texts to and from the extension. Blocking, one thread.
class IBridgeTransport {
 public:
  virtual ~IBridgeTransport() = default;
  // False when the text cannot be sent (too large, or the peer is gone).
  virtual bool SendText(std::string_view text) = 0;
  // The next message's text; nullopt once the connection has ended (for good).
  virtual std::optional<std::string> ReceiveText() = 0;
  // Waits until a message (or the end) can be received without waiting, but not past
  // `until`: false when that time came first. A transport that cannot tell says true, and its
  // next ReceiveText waits as long as it takes.
  virtual bool WaitForText(std::chrono::steady_clock::time_point until) {
    (void)until;
    return true;
  }
};

// Native messaging over two streams (the process's standard input and output when the browser
// started it). Messages above the schema's limits are refused: a host message is not sent, a
// browser message ends the connection.
//
// The input is read by a thread of its own from the first wait or receive on, message by
// message into a queue, so that a wait can end at its time while the stream has nothing to
// give. The queue holds at most kQueuedBytes (the reader waits for room meanwhile, so a
// browser that sends while nobody receives meets the pipe's own back-pressure, as before).
// The reader runs until the stream ends; the destructor waits for it unless it waits for
// room, so the input must end (the browser closing it, the end of a string stream) before
// the transport goes.
class CStreamBridgeTransport : public IBridgeTransport {
 public:
  CStreamBridgeTransport(std::istream& in, std::ostream& out);
  ~CStreamBridgeTransport() override;
  CStreamBridgeTransport(const CStreamBridgeTransport&) = delete;
  CStreamBridgeTransport& operator=(const CStreamBridgeTransport&) = delete;
  bool SendText(std::string_view text) override;
  std::optional<std::string> ReceiveText() override;
  bool WaitForText(std::chrono::steady_clock::time_point until) override;
  // Why the connection ended ("" while it has not).
  std::string end_reason() const;

  static constexpr std::size_t kQueuedBytes = std::size_t{16} << 20;

 private:
  void StartReading();
  void ReadLoop();

  std::istream& in_;
  std::ostream& out_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::condition_variable room_;
  std::deque<std::string> received_;
  std::size_t queued_bytes_ = 0;
  bool stopping_ = false;      // the transport goes: a reader waiting for room ends
  bool ended_ = false;         // the input ended (what came before may still be queued)
  bool end_received_ = false;  // ... and the receiver has been told
  std::string end_reason_;
  std::thread reader_;
};

// The answer to one of the host's requests.
// NOLINTNEXTLINE(bugprone-exception-escape): the implicit move is Json's, which does not throw
struct BridgeReply {
  bool ok = false;
  Json result;             // the result object when ok
  std::string error;       // why not, when not ok (the extension's reason, or the host's)
  bool timed_out = false;  // not ok because no answer came before the call's deadline
};

// A request of the extension, validated.
// NOLINTNEXTLINE(bugprone-exception-escape): the implicit move is Json's, which does not throw
struct BridgeRequest {
  std::int64_t id = 0;
  std::string op;
  Json args;
};

// Counts of what crossed, for the benchmarks and the notes.
struct BridgeStats {
  std::uint64_t round_trips = 0;  // requests answered (each waited for its response)
  std::uint64_t posted = 0;       // requests sent without waiting
  std::uint64_t refused = 0;      // messages refused as malformed
  std::uint64_t timed_out = 0;    // calls given up at their deadline
};

// Requests and responses over a transport, both ways, on one thread. The host's requests are
// synchronous (Call waits for the response) or posted (Post does not); while the host waits,
// requests of the extension that arrive are kept in order for NextRequest. Every message sent
// and received is validated against the schema; a malformed response fails its call, a
// malformed request is answered with an error (when it has an id) and dropped.
//
// Every call has a deadline: a page (a frame whose renderer spins, a handler that never
// returns) must not hold the host, whose one loop serves every tab. A call that has no answer
// by then fails with `timed_out`; its answer, should it come later, is dropped unseen. The
// deadline is kCallDeadline from the moment the request is sent, plus whatever the caller adds
// for work it knows the page has queued before it (edits a `sync` waits for).
class CBridgeConnection {
 public:
  // The slowest honest answer is a piece of a large snapshot (about 700 kB of elements),
  // measured at well under a second on a loaded machine (docs/bridge.md, "Deadlines"); a
  // frame that has said nothing for this long is not going to.
  static constexpr std::chrono::milliseconds kCallDeadline{5000};

  explicit CBridgeConnection(std::shared_ptr<IBridgeTransport> transport);

  // `tab` and `frame` are put into the envelope when the operation is routed so. `extra` is
  // added to the deadline.
  BridgeReply Call(std::string_view op, Json args, std::int64_t tab = -1, std::int64_t frame = -1,
                   std::chrono::milliseconds extra = std::chrono::milliseconds(0));
  bool Post(std::string_view op, Json args, std::int64_t tab = -1, std::int64_t frame = -1);

  // The next request of the extension: a kept one first, else the next that arrives.
  // nullopt when the connection has ended.
  std::optional<BridgeRequest> NextRequest();
  bool Reply(std::int64_t id, std::string_view op, Json result);
  bool ReplyError(std::int64_t id, std::string_view error);

  bool closed() const { return closed_; }
  const BridgeStats& stats() const { return stats_; }
  // The last reason a message was refused (for notes and tests).
  const std::string& last_refusal() const { return last_refusal_; }
  // The deadline of the calls that follow (kCallDeadline unless a test shortens it).
  void set_call_deadline(std::chrono::milliseconds deadline) { call_deadline_ = deadline; }

 private:
  bool SendMessage(const Json& message);
  // Reads one message: true when it was kept or consumed; false when the connection ended.
  bool ReadOne(std::int64_t awaited, std::string_view awaited_op, BridgeReply* reply,
               bool* answered);
  void Refuse(const Json* message, const std::string& why);

  std::shared_ptr<IBridgeTransport> transport_;
  const CBridgeSchema& schema_;
  std::int64_t next_id_ = 1;
  std::deque<BridgeRequest> kept_;
  bool closed_ = false;
  BridgeStats stats_;
  std::string last_refusal_;
  std::chrono::milliseconds call_deadline_ = kCallDeadline;
  std::set<std::int64_t> given_up_;  // calls whose late answers are dropped unseen
};

}  // namespace scrivla::host
