// The message schema both sides follow: every kind of message in its good form passes, and
// each way of breaking one is refused with the place named.

#include "host/browser/bridge_schema.h"

#include <gtest/gtest.h>

#include <string>

namespace scrivla::host {
namespace {

// Checks the one shared schema against messages built in code, for both directions: requests and
// responses in good form must pass, and copies with one thing broken must be refused. Most tests
// are tables of rows run through ValidateRequest or ValidateResponse, with a trace that names the
// failing row. The side given to a validation is the one that makes the request, so a response is
// checked under the side that asked. The last tests cover string length, parsing and writing of
// text, and a schema that does not load.
const CBridgeSchema& Schema() { return CBridgeSchema::Get(); }

// Takes the envelope's route from the schema itself: a frame operation gets tab 3 and frame 12, a
// tab operation only the tab, any other neither. A row therefore gives just its args, and a
// missing or surplus route cannot be what fails it.
Json Request(std::string_view op, Json args) {
  Json message = MakeRequest(7, op, std::move(args));
  const BridgeRoute route = Schema().RouteOf(op);
  if (route != BridgeRoute::None) message["tab"] = 3;
  if (route == BridgeRoute::Frame) message["frame"] = 12;
  return message;
}

// The selection of a page where nothing is selected: element is null, and both positions are still
// present as 0.
Json Selection() { return {{"type", "None"}, {"element", nullptr}, {"start", 0}, {"end", 0}}; }

// An element in good form, with a null parent. The refusal tests spoil one field of it at a time.
Json Element(int id) {
  return {{"id", id},
          {"parent", nullptr},
          {"tag", "BODY"},
          {"kind", "body"},
          {"attrs", {{"contenteditable", "true"}}},
          {"display", ""},
          {"visibility", ""}};
}

TEST(BridgeSchema, LoadsAndStatesItsLimits) {
  ASSERT_TRUE(Schema().ok()) << Schema().error();
  EXPECT_EQ(Schema().version(), 1);
  // 1048576 is 1024 * 1024, one MiB. The connection tests' transport holds the size of the
  // serialized text against the same limit.
  EXPECT_EQ(Schema().HostToBrowserLimit(), 1048576u);
  EXPECT_GE(Schema().BrowserToHostLimit(), Schema().HostToBrowserLimit());
  EXPECT_EQ(Schema().RouteOf("snapshot"), BridgeRoute::Frame);
  EXPECT_EQ(Schema().RouteOf("open"), BridgeRoute::Tab);
  EXPECT_TRUE(Schema().IsPosted("select"));
  EXPECT_TRUE(Schema().IsPosted("replace"));
  EXPECT_FALSE(Schema().IsPosted("sync"));
  // An operation belongs to the side that asks for it: invoke is asked by the browser, so the host
  // does not have it.
  EXPECT_FALSE(Schema().HasOperation(BridgeSide::Host, "invoke"));
  EXPECT_TRUE(Schema().HasOperation(BridgeSide::Browser, "invoke"));
}

TEST(BridgeSchema, AcceptsEveryRequestInItsGoodForm) {
  struct Row {
    BridgeSide side;
    const char* op;
    Json args;
  };
  // An operation added to the schema needs a row here, or its good form goes unchecked.
  const Row rows[] = {
      {BridgeSide::Host, "snapshot", {{"from", 0}}},
      {BridgeSide::Host, "story", {{"element", 4}, {"from", 0}}},
      {BridgeSide::Host, "attribute", {{"element", 4}, {"name", "Scrivla_ignored"}}},
      {BridgeSide::Host, "selection", Json::object()},
      {BridgeSide::Host, "select", {{"element", 4}, {"start", 2}, {"end", 5}}},
      {BridgeSide::Host, "scroll", {{"element", 4}, {"start", 2}, {"end", 5}, {"top", true}}},
      {BridgeSide::Host, "empty", Json::object()},
      {BridgeSide::Host,
       "replace",
       {{"element", 4}, {"start", 2}, {"end", 5}, {"text", "the"}, {"word", "teh"}}},
      {BridgeSide::Host, "fire", {{"element", 4}, {"event", "onclick"}}},
      {BridgeSide::Host, "sync", Json::object()},
      {BridgeSide::Host,
       "open",
       {{"url", "https://example.org/?q=word"},
        {"name", "_blank"},
        {"features", ""},
        {"replace", false}}},
      {BridgeSide::Browser, "hello", {{"extension", "1.0"}}},
      {BridgeSide::Browser,
       "invoke",
       {{"tab", 1},
        {"frame", 0},
        {"method", "Lookup"},
        {"args",
         Json::array({{{"window", 0}}, {{"string", "Merriam%20Webster"}}, {{"string", "teh"}}})}}},
      {BridgeSide::Browser, "menus", Json::object()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.op);
    // Browser requests get no route in the envelope. Where one is needed, as for invoke, it is
    // part of args.
    Json message =
        row.side == BridgeSide::Host ? Request(row.op, row.args) : MakeRequest(9, row.op, row.args);
    std::string error;
    EXPECT_TRUE(Schema().ValidateRequest(row.side, message, &error)) << error;
    // What crosses is text: the message survives being written and read back.
    std::optional<Json> back = ParseMessage(SerializeMessage(message), &error);
    ASSERT_TRUE(back.has_value()) << error;
    // Compared as parsed values, so the order of keys in the text does not matter.
    EXPECT_EQ(*back, message);
  }
}

TEST(BridgeSchema, AcceptsResponsesInTheirGoodForm) {
  struct Row {
    BridgeSide side;
    const char* op;
    Json result;
  };
  // Several rows hold null on purpose, in next, value and tab: the field has to be there, but may
  // be empty.
  const Row rows[] = {
      {BridgeSide::Host,
       "snapshot",
       {{"url", "http://127.0.0.1/"},
        {"designMode", "off"},
        {"body", 1},
        {"selection", Selection()},
        {"elements", Json::array({Element(1)})},
        {"next", nullptr}}},
      {BridgeSide::Host,
       "story",
       {{"text", "one\ntwo"},
        {"bounds", Json::array({Json::array({1, 0, 7})})},
        {"next", nullptr}}},
      {BridgeSide::Host, "attribute", {{"value", nullptr}}},
      {BridgeSide::Host, "sync", Json::object()},
      {BridgeSide::Host, "open", {{"tab", nullptr}}},
      {BridgeSide::Browser, "invoke", {{"hresult", 0}, {"value", 1}}},
      {BridgeSide::Browser,
       "menus",
       {{"entries", Json::array({{{"title", "Check &Spelling"},
                                  {"page", "SPELLCHECK.HTM"},
                                  {"where", "page"},
                                  {"contexts", 4},
                                  {"location", ""}}})},
        {"button", "Scrivla"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.op);
    std::string error;
    EXPECT_TRUE(Schema().ValidateResponse(row.side, row.op, MakeOkResponse(5, row.result), &error))
        << error;
    // An error response has the same shape for each operation, so it must pass whatever the row's
    // result looks like.
    EXPECT_TRUE(Schema().ValidateResponse(row.side, row.op, MakeErrorResponse(5, "gone"), &error))
        << error;
  }
}

TEST(BridgeSchema, RefusesMalformedRequestsNamingThePlace) {
  struct Row {
    const char* what;
    Json message;
    const char* place;  // the start of the error text
  };
  // The valid message the rows start from. A replace is routed to a frame, so it has both tab and
  // frame, and each can be tested as missing.
  Json good = Request("replace",
                      {{"element", 4}, {"start", 2}, {"end", 5}, {"text", "the"}, {"word", "teh"}});
  // Sets one envelope field on a copy, so good stays intact for the next row. A key that is not
  // there yet is added, which is how the unknown field gets in.
  auto with = [&](const char* key, Json value) {
    Json copy = good;
    copy[key] = std::move(value);
    return copy;
  };
  // The same for a field inside args.
  auto with_arg = [&](const char* key, Json value) {
    Json copy = good;
    copy["args"][key] = std::move(value);
    return copy;
  };
  // The two helpers can only set a field, so the cases with a missing one are built by erasing it
  // from a copy.
  Json no_frame = good;
  no_frame.erase("frame");
  Json no_text = good;
  no_text["args"].erase("text");
  // A missing or unknown field is reported at the object that should or should not hold it,
  // message or args; a bad value is reported at its own path, such as args.start. The numeric
  // cases sit just past an edge: 4294967296 is 2^32, one more than 32 bits can hold, and 65537
  // characters is one more than the text may have.
  const Row rows[] = {
      {"not an object", Json::array({1}), "message"},
      {"wrong kind", with("kind", "event"), "kind"},
      {"unknown operation", with("op", "eval"), "op"},
      {"id zero", with("id", 0), "id"},
      {"id a string", with("id", "7"), "id"},
      {"id too large", with("id", 4294967296LL), "id"},
      {"unknown envelope field", with("path", "/etc/passwd"), "message"},
      {"frame missing for a frame operation", no_frame, "message"},
      {"argument missing", no_text, "args"},
      {"unknown argument", with_arg("file", "x"), "args"},
      {"negative position", with_arg("start", -1), "args.start"},
      {"fractional position", with_arg("start", 1.5), "args.start"},
      {"element null", with_arg("element", nullptr), "args.element"},
      {"text too long", with_arg("text", std::string(65537, 'a')), "args.text"},
      {"boolean for a string", with_arg("text", true), "args.text"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string error;
    EXPECT_FALSE(Schema().ValidateRequest(BridgeSide::Host, row.message, &error));
    // rfind with position 0 is a test for the start of the string. A row that expects "args" would
    // also accept an error at "args.start".
    EXPECT_EQ(error.rfind(row.place, 0), 0u) << error;
  }
}

TEST(BridgeSchema, RefusesMalformedBrowserRequests) {
  // The envelope and the other arguments are valid, so a refusal comes from the args list passed
  // in, or from the method replaced below.
  auto invoke = [](Json args) {
    return MakeRequest(3, "invoke",
                       {{"tab", 1},
                        {"frame", 0},
                        {"method", "CheckAllLinkedDocuments"},
                        {"args", std::move(args)}});
  };
  struct Row {
    const char* what;
    Json message;
  };
  Json bad_method = invoke(Json::array({{{"window", 0}}}));
  bad_method["args"]["method"] = "DllRegisterServer";
  // An argument is an object with exactly one key, which names its kind; two keys or none are
  // refused. Three arguments pass in the test of good forms, five are too many here. The last row
  // is a valid operation, but one that only the host may ask for.
  const Row rows[] = {
      {"a method that is not scriptable", bad_method},
      {"an argument of two kinds", invoke(Json::array({{{"window", 0}, {"string", "x"}}}))},
      {"an argument of no kind", invoke(Json::array({Json::object()}))},
      {"too many arguments",
       invoke(Json::array({{{"int", 1}}, {{"int", 1}}, {{"int", 1}}, {{"int", 1}}, {{"int", 1}}}))},
      {"a host operation asked of the host", MakeRequest(3, "snapshot", {{"from", 0}})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string error;
    EXPECT_FALSE(Schema().ValidateRequest(BridgeSide::Browser, row.message, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(BridgeSchema, RefusesMalformedResponses) {
  struct Row {
    const char* what;
    const char* op;
    Json message;
  };
  // A response holds either a result or an error. This one says ok and has both; the next one is a
  // failure that has a result.
  Json both = MakeOkResponse(5, {{"dispatched", true}});
  both["error"] = "x";
  Json failure_with_result = MakeErrorResponse(5, "x");
  failure_with_result["result"] = Json::object();
  // An entry in bounds is three numbers, as in the accepted [1, 0, 7]; this one has two.
  Json bounds = MakeOkResponse(
      5, {{"text", "ab"}, {"bounds", Json::array({Json::array({1, 2})})}, {"next", nullptr}});
  Json kind = MakeOkResponse(5, {{"url", ""},
                                 {"designMode", "off"},
                                 {"body", nullptr},
                                 {"selection", Selection()},
                                 {"elements", Json::array({Element(1)})},
                                 {"next", nullptr}});
  // The response was valid up to here, so the kind is the only reason to refuse it.
  kind["result"]["elements"][0]["kind"] = "script";
  Json attrs = kind;
  // attrs was copied after kind was spoiled. Without putting "body" back, the row would be refused
  // for its kind and the length limit would go untested.
  attrs["result"]["elements"][0]["kind"] = "body";
  attrs["result"]["elements"][0]["attrs"]["src"] = std::string(5000, 'x');
  // A sync result is an empty object, so dispatched is an unknown field there. A select is posted
  // and has no response, so even an empty result is refused.
  const Row rows[] = {
      {"ok and an error", "fire", both},
      {"a failure with a result", "fire", failure_with_result},
      {"a result of the wrong operation", "sync", MakeOkResponse(5, {{"dispatched", true}})},
      {"a bound of two numbers", "story", bounds},
      {"an element kind not in the list", "snapshot", kind},
      {"an attribute value above the limit", "snapshot", attrs},
      {"a response to a posted operation", "select", MakeOkResponse(5, Json::object())},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string error;
    EXPECT_FALSE(Schema().ValidateResponse(BridgeSide::Host, row.op, row.message, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(BridgeSchema, CountsStringLengthsInUtf16Units) {
  // "max" is in UTF-16 units, as the extension counts: 65536 units of a character outside the
  // basic plane is 32768 characters.
  const std::string astral = "\xF0\x9F\x98\x80";  // U+1F600, two units
  std::string text;
  // 32768 characters of two units each make 65536, exactly the limit. In UTF-8 they take 131072
  // bytes, so a check that counted bytes would refuse this text.
  for (int i = 0; i < 32768; ++i) text += astral;
  Json message =
      Request("replace", {{"element", 4}, {"start", 0}, {"end", 0}, {"text", text}, {"word", ""}});
  EXPECT_TRUE(Schema().ValidateRequest(BridgeSide::Host, message, nullptr));
  // Now 65537 units but only 32769 characters: a check that counted characters would let it pass.
  message["args"]["text"] = text + "a";
  EXPECT_FALSE(Schema().ValidateRequest(BridgeSide::Host, message, nullptr));
}

TEST(BridgeSchema, ParsesOnlyJsonObjectsAndNeverThrows) {
  std::string error;
  EXPECT_FALSE(ParseMessage("{\"kind\":", &error).has_value());
  EXPECT_FALSE(ParseMessage("[1,2]", &error).has_value());
  // Half of a surrogate pair on its own. The parser has to report it as a failure, not throw.
  EXPECT_FALSE(ParseMessage("\"\\ud800\"", &error).has_value());
  EXPECT_TRUE(ParseMessage("{}", &error).has_value());
  // Invalid UTF-8 in a string is written as U+FFFD, not thrown.
  Json odd = {{"text", std::string("a\xFF"
                                   "b")}};
  // The byte FF becomes the three bytes EF BF BD, and the letters around it stay. The literals are
  // split before the b because a hex escape takes in every hex digit that follows, and b is one.
  EXPECT_EQ(SerializeMessage(odd),
            "{\"text\":\"a\xEF\xBF\xBD"
            "b\"}");
}

TEST(BridgeSchema, ABrokenSchemaRefusesEverything) {
  // The text breaks off in the middle of an object. The constructor must not throw; ok() tells of
  // the failure.
  CBridgeSchema broken("{\"types\":");
  EXPECT_FALSE(broken.ok());
  // Request takes the route from the good schema, so the message itself is valid and the refusal
  // comes from the broken one. The null error pointer must be accepted here too.
  EXPECT_FALSE(broken.ValidateRequest(BridgeSide::Host, Request("sync", Json::object()), nullptr));
}

}  // namespace
}  // namespace scrivla::host
