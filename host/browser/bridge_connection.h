#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
};

// Native messaging over two streams (the process's standard input and output when the browser
// started it). Messages above the schema's limits are refused: a host message is not sent, a
// browser message ends the connection.
class CStreamBridgeTransport : public IBridgeTransport {
 public:
  CStreamBridgeTransport(std::istream& in, std::ostream& out);
  bool SendText(std::string_view text) override;
  std::optional<std::string> ReceiveText() override;
  // Why the connection ended ("" while it has not).
  const std::string& end_reason() const { return end_reason_; }

 private:
  std::istream& in_;
  std::ostream& out_;
  bool ended_ = false;
  std::string end_reason_;
};

// The answer to one of the host's requests.
// NOLINTNEXTLINE(bugprone-exception-escape): the implicit move is Json's, which does not throw
struct BridgeReply {
  bool ok = false;
  Json result;        // the result object when ok
  std::string error;  // why not, when not ok (the extension's reason, or the host's)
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
};

// Requests and responses over a transport, both ways, on one thread. The host's requests are
// synchronous (Call waits for the response) or posted (Post does not); while the host waits,
// requests of the extension that arrive are kept in order for NextRequest. Every message sent
// and received is validated against the schema; a malformed response fails its call, a
// malformed request is answered with an error (when it has an id) and dropped.
class CBridgeConnection {
 public:
  explicit CBridgeConnection(std::shared_ptr<IBridgeTransport> transport);

  // `tab` and `frame` are put into the envelope when the operation is routed so.
  BridgeReply Call(std::string_view op, Json args, std::int64_t tab = -1, std::int64_t frame = -1);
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
};

}  // namespace scrivla::host
