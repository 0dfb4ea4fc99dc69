/*
 * Loads the bridge's JSON schema and checks messages against it; small helpers at the end build,
 * parse and serialize them. A request is checked by finding its operation's spec for the side that
 * sent it and walking the whole message; a response has its envelope checked first and then the
 * operation's own result. CheckFields and Check call each other down the value, sharing one path
 * that names the failing place in the error. The first failure ends a check. The envelope cache is
 * filled without a lock, so request checks belong on one thread.
 */
#include "host/browser/bridge_schema.h"

#include <utility>

#include "platform/text.h"

namespace scrivla::host {

// The text of browser/protocol/schema.json, generated into the build at configure time.
extern const char kBridgeSchemaText[];

namespace {

// Check counts a level for each field, item and ref it goes through, so a type that refers to
// itself cannot recurse without end. In a request, args is at 1, a field of it at 2, the type
// behind that field's ref at 3.
constexpr int kMaxDepth = 16;

bool Fail(std::string* error, const std::string& path, const std::string& what) {
  if (error != nullptr) *error = (path.empty() ? std::string("message") : path) + ": " + what;
  return false;
}

// Length of UTF-8 text in UTF-16 units, the unit the extension counts in.
std::size_t Utf16Length(const std::string& utf8) {
  std::size_t units = 0;
  for (unsigned char c : utf8) {
    // Continuation bytes (10xxxxxx) add nothing. A lead byte from 0xF0 up starts a four-byte
    // character, which takes a surrogate pair: C3 A9 counts 1, F0 9F 98 80 counts 2.
    if ((c & 0xC0) != 0x80) units += (c >= 0xF0) ? 2 : 1;
  }
  return units;
}

std::string Quote(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

// Built on the first call and shared from then on. A schema that fails to load does not throw; the
// reason stays in error_ and the validators report it.
const CBridgeSchema& CBridgeSchema::Get() {
  static const CBridgeSchema schema(kBridgeSchemaText);
  return schema;
}

CBridgeSchema::CBridgeSchema(std::string_view text) {
  schema_ = Json::parse(text, nullptr, false);
  if (schema_.is_discarded() || !schema_.is_object()) {
    error_ = "the bridge schema is not a JSON object";
    // An empty object lets version() still answer 0; value() on anything but an object would
    // throw.
    schema_ = Json::object();
    return;
  }
  for (const char* member : {"types", "hostRequests", "browserRequests", "limits"}) {
    if (!schema_.contains(member) || !schema_[member].is_object()) {
      error_ = std::string("the bridge schema lacks \"") + member + "\"";
      return;
    }
  }
}

int CBridgeSchema::version() const { return schema_.value("version", 0); }

std::size_t CBridgeSchema::HostToBrowserLimit() const {
  return schema_["limits"].value("hostToBrowserBytes", std::size_t{0});
}

std::size_t CBridgeSchema::BrowserToHostLimit() const {
  return schema_["limits"].value("browserToHostBytes", std::size_t{0});
}

// The pointer leads into schema_, which does not change after construction, so it stays good as
// long as the schema does. Null stands for an unknown operation and for a schema that did not
// load.
const Json* CBridgeSchema::Operation(BridgeSide side, std::string_view op) const {
  if (!ok()) return nullptr;
  const Json& table = schema_[side == BridgeSide::Host ? "hostRequests" : "browserRequests"];
  auto it = table.find(std::string(op));
  return it == table.end() ? nullptr : &*it;
}

bool CBridgeSchema::HasOperation(BridgeSide side, std::string_view op) const {
  return Operation(side, op) != nullptr;
}

BridgeRoute CBridgeSchema::RouteOf(std::string_view host_op) const {
  const Json* spec = Operation(BridgeSide::Host, host_op);
  if (spec == nullptr) return BridgeRoute::None;
  const std::string route = spec->value("route", "");
  if (route == "frame") return BridgeRoute::Frame;
  if (route == "tab") return BridgeRoute::Tab;
  return BridgeRoute::None;
}

bool CBridgeSchema::IsPosted(std::string_view host_op) const {
  const Json* spec = Operation(BridgeSide::Host, host_op);
  return spec != nullptr && spec->value("posted", false);
}

// Refuses unknown fields first, then looks for each field of the spec. With fields tab and frame,
// and frame optional, {tab} passes, {frame} fails for the missing tab, and {tab, size} fails for
// size.
bool CBridgeSchema::CheckFields(const Json& fields, const Json* optional, bool exactly_one,
                                const Json& value, std::string& path, std::string* error,
                                int depth) const {
  if (!value.is_object()) return Fail(error, path, "not an object");
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (!fields.contains(it.key())) return Fail(error, path, "unknown field " + Quote(it.key()));
  }
  int present = 0;
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    auto found = value.find(it.key());
    if (found == value.end()) {
      bool may_miss = false;
      if (optional != nullptr) {
        for (const Json& name : *optional) may_miss = may_miss || name == it.key();
      }
      if (!may_miss) return Fail(error, path, "missing field " + Quote(it.key()));
      continue;
    }
    ++present;
    // The whole walk shares one path, so each step cuts it back to its mark. After a failure it is
    // left long, which does not matter: Fail has already copied it.
    const std::size_t mark = path.size();
    path += (path.empty() ? "" : ".") + it.key();
    if (!Check(it.value(), *found, path, error, depth + 1)) return false;
    path.resize(mark);
  }
  // Fields of such a choice must be listed as optional too, or the absent ones fail as missing
  // before this count is reached.
  if (exactly_one && present != 1) return Fail(error, path, "must hold exactly one field");
  return true;
}

bool CBridgeSchema::Check(const Json& spec, const Json& value, std::string& path,
                          std::string* error, int depth) const {
  if (depth > kMaxDepth) return Fail(error, path, "nested too deeply");
  // Null is settled before the type is looked at. For a ref this reads the ref's own "nullable",
  // not that of the type it names.
  if (value.is_null()) {
    if (spec.value("nullable", false)) return true;
    return Fail(error, path, "null where a value is needed");
  }
  const std::string type = spec.value("type", "");
  if (type == "ref") {
    const std::string name = spec.value("name", "");
    auto it = schema_["types"].find(name);
    if (it == schema_["types"].end()) return Fail(error, path, "schema names no type " + name);
    return Check(*it, value, path, error, depth + 1);
  }
  if (type == "int") {
    if (!value.is_number_integer()) return Fail(error, path, "not an integer");
    // Without stated bounds the range is plus or minus 2^53 (9007199254740992), within which a
    // JavaScript number holds each integer exactly.
    const long long min = spec.value("min", -(1LL << 53));
    const long long max = spec.value("max", 1LL << 53);
    // The parser stores non-negative integers as unsigned. Comparing them so keeps
    // 18446744073709551615 from turning into -1 and passing as a small number.
    if (value.is_number_unsigned()) {
      const unsigned long long n = value.get<unsigned long long>();
      if (max < 0 || n > static_cast<unsigned long long>(max)) {
        return Fail(error, path, "above " + std::to_string(max));
      }
      // A negative min must not be cast: -1 would become the largest unsigned number, and 5 would
      // be refused as below it.
      if (min > 0 && n < static_cast<unsigned long long>(min)) {
        return Fail(error, path, "below " + std::to_string(min));
      }
    } else {
      const long long n = value.get<long long>();
      if (n < min) return Fail(error, path, "below " + std::to_string(min));
      if (n > max) return Fail(error, path, "above " + std::to_string(max));
    }
    return true;
  }
  if (type == "bool") {
    return value.is_boolean() ? true : Fail(error, path, "not a boolean");
  }
  if (type == "string") {
    if (!value.is_string()) return Fail(error, path, "not a string");
    const std::size_t length = Utf16Length(value.get_ref<const std::string&>());
    // An absent "max" counts as 0, here and for arrays and maps, so a spec that leaves it out
    // accepts only the empty value.
    if (length > spec.value("max", std::size_t{0})) {
      return Fail(error, path, "longer than " + std::to_string(spec.value("max", 0)));
    }
    if (length < spec.value("min", std::size_t{0})) return Fail(error, path, "too short");
    return true;
  }
  if (type == "enum") {
    if (!value.is_string()) return Fail(error, path, "not a string");
    for (const Json& allowed : spec["values"]) {
      if (allowed == value) return true;
    }
    return Fail(error, path, "not one of the names allowed");
  }
  if (type == "array") {
    if (!value.is_array()) return Fail(error, path, "not an array");
    if (value.size() > spec.value("max", std::size_t{0})) {
      return Fail(error, path, "more than " + std::to_string(spec.value("max", 0)) + " items");
    }
    if (value.size() < spec.value("min", std::size_t{0})) return Fail(error, path, "too few items");
    const std::size_t mark = path.size();
    for (std::size_t i = 0; i < value.size(); ++i) {
      path += "[" + std::to_string(i) + "]";
      if (!Check(spec["items"], value[i], path, error, depth + 1)) return false;
      path.resize(mark);
    }
    return true;
  }
  if (type == "map") {
    if (!value.is_object()) return Fail(error, path, "not an object");
    if (value.size() > spec.value("max", std::size_t{0}))
      return Fail(error, path, "too many entries");
    const std::size_t mark = path.size();
    for (auto it = value.begin(); it != value.end(); ++it) {
      // Map keys are free text, not names from the schema, so their length is bounded here, in
      // UTF-16 units; without "keyMax" no key passes.
      if (it.key().empty() || Utf16Length(it.key()) > spec.value("keyMax", std::size_t{0})) {
        return Fail(error, path, "a key is empty or too long");
      }
      path += "[" + Quote(it.key()) + "]";
      if (!Check(spec["values"], it.value(), path, error, depth + 1)) return false;
      path.resize(mark);
    }
    return true;
  }
  if (type == "object") {
    const Json* optional = spec.contains("optional") ? &spec["optional"] : nullptr;
    return CheckFields(spec["fields"], optional, spec.value("exactlyOne", false), value, path,
                       error, depth);
  }
  // A type name this code does not know fails the value, so a schema that runs ahead of the code
  // refuses instead of letting through.
  return Fail(error, path, "schema type " + Quote(type) + " unknown");
}

bool CBridgeSchema::ValidateRequest(BridgeSide side, const Json& message,
                                    std::string* error) const {
  if (!ok()) return Fail(error, "", error_);
  if (!message.is_object()) return Fail(error, "", "not an object");
  if (MessageKind(message) != "request") return Fail(error, "kind", "not \"request\"");
  auto op_it = message.find("op");
  if (op_it == message.end() || !op_it->is_string()) return Fail(error, "op", "missing");
  const std::string op = op_it->get<std::string>();
  const Json* spec = Operation(side, op);
  if (spec == nullptr) return Fail(error, "op", "no operation " + Quote(op));
  // The envelope of each operation is made once.
  const std::string key = (side == BridgeSide::Host ? "host:" : "browser:") + op;
  auto cached = envelopes_.find(key);
  if (cached == envelopes_.end()) {
    // Written in the schema's own form, so CheckFields can check the entire message with it.
    // Nothing is optional: a "frame" operation must carry both tab and frame, and one without a
    // route must carry neither.
    Json envelope = {
        {"kind", {{"type", "enum"}, {"values", {"request"}}}},
        {"id", {{"type", "ref"}, {"name", "id"}}},
        {"op", {{"type", "string"}, {"max", 64}}},
        {"args", {{"type", "object"}, {"fields", spec->value("args", Json::object())}}}};
    const std::string route = spec->value("route", "");
    if (route == "tab" || route == "frame") envelope["tab"] = {{"type", "ref"}, {"name", "tab"}};
    if (route == "frame") envelope["frame"] = {{"type", "ref"}, {"name", "frame"}};
    cached = envelopes_.emplace(key, std::move(envelope)).first;
  }
  std::string path;
  return CheckFields(cached->second, nullptr, false, message, path, error, 0);
}

bool CBridgeSchema::ValidateResult(BridgeSide side, std::string_view op, const Json& result,
                                   std::string* error) const {
  const Json* spec = Operation(side, op);
  if (spec == nullptr) return Fail(error, "", "no operation " + Quote(op));
  // No "result" in the spec means the operation takes no response; one that answers with nothing
  // needs an empty "result".
  if (!spec->contains("result")) return Fail(error, "", Quote(op) + " has no response");
  // A result's optional fields are listed beside it ("resultOptional"), as an object's are.
  const Json* optional = spec->contains("resultOptional") ? &(*spec)["resultOptional"] : nullptr;
  std::string path = "result";
  return CheckFields((*spec)["result"], optional, false, result, path, error, 1);
}

// The side is the one that asked, not the one that answers, since the operation is looked up among
// its requests.
bool CBridgeSchema::ValidateResponse(BridgeSide side, std::string_view op, const Json& message,
                                     std::string* error) const {
  if (!ok()) return Fail(error, "", error_);
  if (!message.is_object()) return Fail(error, "", "not an object");
  if (MessageKind(message) != "response") return Fail(error, "kind", "not \"response\"");
  std::string path;
  // The result entry is there only so that its name is known: its empty field list is never
  // applied, as ValidateResult checks the result by the operation's spec.
  const Json head = {{"kind", {{"type", "enum"}, {"values", {"response"}}}},
                     {"id", {{"type", "ref"}, {"name", "id"}}},
                     {"ok", {{"type", "bool"}}},
                     {"error", {{"type", "ref"}, {"name", "error"}}},
                     {"result", {{"type", "object"}, {"fields", Json::object()}}}};
  for (auto it = message.begin(); it != message.end(); ++it) {
    if (!head.contains(it.key())) return Fail(error, "", "unknown field " + Quote(it.key()));
  }
  for (const char* name : {"id", "ok"}) {
    if (!message.contains(name))
      return Fail(error, "", std::string("missing field \"") + name + "\"");
    path = name;
    if (!Check(head[name], message[name], path, error, 1)) return false;
  }
  if (message["ok"].get<bool>()) {
    if (message.contains("error")) return Fail(error, "error", "present in a success");
    if (!message.contains("result")) return Fail(error, "", "missing field \"result\"");
    return ValidateResult(side, op, message["result"], error);
  }
  if (message.contains("result")) return Fail(error, "result", "present in a failure");
  if (!message.contains("error")) return Fail(error, "", "missing field \"error\"");
  path = "error";
  return Check(head["error"], message["error"], path, error, 1);
}

std::string MessageKind(const Json& message) {
  if (!message.is_object()) return {};
  auto kind = message.find("kind");
  return kind != message.end() && kind->is_string() ? kind->get<std::string>() : std::string();
}

// Adds no tab or frame; a routed operation's message needs them put in before it can pass
// ValidateRequest.
Json MakeRequest(std::int64_t id, std::string_view op, Json args) {
  return Json{{"kind", "request"}, {"id", id}, {"op", op}, {"args", std::move(args)}};
}

Json MakeOkResponse(std::int64_t id, Json result) {
  return Json{{"kind", "response"}, {"id", id}, {"ok", true}, {"result", std::move(result)}};
}

Json MakeErrorResponse(std::int64_t id, std::string_view error) {
  // The cut counts bytes and may split a character; SerializeMessage then writes the replacement
  // character for the broken part.
  std::string text(error.substr(0, 500));
  return Json{{"kind", "response"}, {"id", id}, {"ok", false}, {"error", text}};
}

std::optional<Json> ParseMessage(std::string_view text, std::string* error) {
  Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded()) {
    if (error != nullptr) *error = "message: not valid JSON";
    return std::nullopt;
  }
  if (!message.is_object()) {
    if (error != nullptr) *error = "message: not an object";
    return std::nullopt;
  }
  return message;
}

std::string SerializeMessage(const Json& message) {
  // Writes one compact line with UTF-8 left unescaped. With replace, invalid UTF-8 becomes U+FFFD
  // where the default handler would throw.
  return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::u16string JsonString16(const Json& value) {
  // A value that is no string gives the same empty text as an empty string, so a caller that must
  // tell them apart has to test first.
  if (!value.is_string()) return {};
  return platform::Utf8ToUtf16(value.get_ref<const std::string&>());
}

Json Json16(std::u16string_view text) { return Json(platform::Utf16ToUtf8(text)); }

}  // namespace scrivla::host
