#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace scrivla::host {

using Json = nlohmann::json;

// The messages between this host and the extension, as browser/protocol/schema.json fixes
// them (that file is compiled in; the extension validates against the same file). Every
// message is one JSON object:
//   request   {"kind":"request","id":N,"op":NAME,"args":{...}}, plus "tab" for the operations
//             routed to a tab and "tab" and "frame" for those routed to a frame;
//   response  {"kind":"response","id":N,"ok":true,"result":{...}} or
//             {"kind":"response","id":N,"ok":false,"error":TEXT}.
// The host's requests ("hostRequests") go to the extension, the extension's requests
// ("browserRequests") come to the host; ids count separately on each side. An object holds
// exactly the fields its schema names (the optional ones may be missing), a nullable field may
// be null, every string and array has a length limit, every integer a range. Posted requests
// get no response.
//
// Nothing here throws: a malformed message is refused with a readable reason that names the
// place ("args.element: ...").
enum class BridgeSide {
  Host,     // requests the host sends, responses it receives
  Browser,  // requests the extension sends, responses the host sends back
};

enum class BridgeRoute { None, Tab, Frame };

class CBridgeSchema {
 public:
  // The compiled-in schema. Its own validity is checked by the tests; a schema that fails to
  // load leaves every validation failing (nothing crosses then).
  static const CBridgeSchema& Get();

  // Parses a schema document; on failure ok() is false and error() says why.
  explicit CBridgeSchema(std::string_view text);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  int version() const;
  // The largest message the host may send (the browser drops the connection beyond it) and
  // the largest it accepts.
  std::size_t HostToBrowserLimit() const;
  std::size_t BrowserToHostLimit() const;

  bool HasOperation(BridgeSide side, std::string_view op) const;
  BridgeRoute RouteOf(std::string_view host_op) const;
  bool IsPosted(std::string_view host_op) const;

  // A request of `side` ("op" known, envelope and args as the schema says).
  bool ValidateRequest(BridgeSide side, const Json& message, std::string* error) const;
  // A response to a request `op` of `side`.
  bool ValidateResponse(BridgeSide side, std::string_view op, const Json& message,
                        std::string* error) const;
  // Only the result of `op` (a response's "result" member).
  bool ValidateResult(BridgeSide side, std::string_view op, const Json& result,
                      std::string* error) const;

 private:
  const Json* Operation(BridgeSide side, std::string_view op) const;
  bool Check(const Json& spec, const Json& value, std::string& path, std::string* error,
             int depth) const;
  bool CheckFields(const Json& fields, const Json* optional, bool exactly_one, const Json& value,
                   std::string& path, std::string* error, int depth) const;

  Json schema_;
  std::string error_;
  // Made on first use; the schema object is used on one thread at a time.
  mutable std::map<std::string, Json> envelopes_;
};

// The "kind" of a message ("request", "response"); empty when the message is no object or its
// kind is no string. Never throws, whatever the peer sent.
std::string MessageKind(const Json& message);

// Builders of the envelopes (they do not validate; the channel validates what it sends).
Json MakeRequest(std::int64_t id, std::string_view op, Json args);
Json MakeOkResponse(std::int64_t id, Json result);
Json MakeErrorResponse(std::int64_t id, std::string_view error);

// Parses a message's text; nullopt (with `error`) for text that is not one JSON object.
std::optional<Json> ParseMessage(std::string_view text, std::string* error);
// The message's text: compact UTF-8; any invalid UTF-8 in a string becomes U+FFFD.
std::string SerializeMessage(const Json& message);

// Strings cross the bridge as UTF-8 JSON; the host interface speaks UTF-16.
std::u16string JsonString16(const Json& value);
Json Json16(std::u16string_view text);

}  // namespace scrivla::host
