/*
 * Answers the extension's requests one at a time: Run takes each from the connection and Serve
 * picks the handler by operation name. "menus" is read from the registry, keeping just the URLs
 * that PageOf maps to a page. "invoke" turns the JSON arguments into variants, makes the COM
 * object by its program identifier, calls the named method through IDispatch and returns the
 * HRESULT with an integer or null. The page object made for a call shares the host's connection,
 * so page traffic and requests use one channel.
 */
#include "host/browser/bridge_host.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "host/browser/browser_page.h"
#include "host/browser/native_messaging.h"
#include "document/object_model/html_object_model.h"
#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "platform/com/com_variant.h"
#include "platform/com/dispatch.h"
#include "platform/com/hresult.h"
#include "platform/file.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace scrivla::host {

namespace {

constexpr char kProgId[] = "Scrivla.ScrivlaExtension";
constexpr char kMenuExt[] = "Software\\Microsoft\\Internet Explorer\\MenuExt";
constexpr char kExtensions[] = "Software\\Microsoft\\Internet Explorer\\Extensions";

// Changes ASCII letters only ('A' is 65, plus 32 gives 97, 'a'), so the result does not hang on
// the locale and other ANSI bytes stay as they are.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

bool EndsWith(const std::string& text, std::string_view tail) {
  // The size test must come first: with a tail longer than the text the subtraction would wrap
  // around.
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<std::string> Subkeys(const platform::RegKey& key) {
  std::vector<std::string> names;
  for (std::uint32_t i = 0;; ++i) {
    char name[256];
    // Set again each round, because the call takes the buffer's size in this variable and leaves
    // the name's length in it.
    std::uint32_t length = sizeof name;
    if (platform::RegEnumKey(key, i, name, &length) != platform::ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  return names;
}

// Asks for type and size first, then for the data. A value that is absent, not REG_SZ or above
// 65536 bytes gives nullopt; an empty one gives "", so callers can tell the two apart.
std::optional<std::string> StringValue(const platform::RegKey& key, std::string_view name) {
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  if (platform::RegQueryValue(key, name, &type, nullptr, &size) != platform::ERROR_SUCCESS ||
      type != platform::REG_SZ || size > 65536) {
    return std::nullopt;
  }
  std::string data(size, '\0');
  if (platform::RegQueryValue(key, name, &type, data.data(), &size) != platform::ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The second query may report a smaller size than the first; the min keeps resize from growing
  // the text. Trailing NULs go next, since PageOf compares the end of the URL and a NUL there
  // would defeat the match.
  data.resize(std::min<std::size_t>(size, data.size()));
  while (!data.empty() && data.back() == '\0') data.pop_back();
  return data;
}

std::optional<std::uint32_t> DwordValue(const platform::RegKey& key, std::string_view name) {
  std::uint32_t type = 0;
  std::uint32_t value = 0;
  std::uint32_t size = sizeof value;
  if (platform::RegQueryValue(key, name, &type, &value, &size) != platform::ERROR_SUCCESS ||
      type != platform::REG_DWORD) {
    return std::nullopt;
  }
  return value;
}

// The page a stored URL runs, or "" when it runs none of ours.
std::string PageOf(const std::string& url) {
  const std::string lower = Lower(url);
  if (lower.rfind("res://", 0) == 0) {
    for (const char* page : {"SPELLCHECK.HTM", "SPELLOPTION.HTM", "LOOKUPMEANING.HTM"}) {
      if (EndsWith(lower, "/" + Lower(page))) return page;
    }
    return "";
  }
  if (lower.rfind("file://", 0) == 0 && EndsWith(lower, ".htm")) return "216";
  return "";
}

std::string Location(const std::string& url) {
  std::string out;
  for (char c : url) {
    if (c == ' ')
      out += "%20";
    else
      out += c;
  }
  // Cut after the escaping, so the limit holds for the grown text: 3000 spaces become 9000 bytes
  // and leave as 8192.
  return out.substr(0, 8192);
}

}  // namespace

CBridgeHost::CBridgeHost(std::shared_ptr<CBridgeConnection> connection)
    : connection_(std::move(connection)) {}

void CBridgeHost::Run() {
  while (std::optional<BridgeRequest> request = connection_->NextRequest()) Serve(*request);
}

void CBridgeHost::Serve(const BridgeRequest& request) {
  if (request.op == "hello") {
    connection_->Reply(request.id, "hello",
                       {{"host", "scrivla"}, {"protocol", CBridgeSchema::Get().version()}});
  } else if (request.op == "menus") {
    connection_->Reply(request.id, "menus", MenuEntries());
  } else if (request.op == "invoke") {
    connection_->Reply(request.id, "invoke", Invoke(request.args));
  } else {
    connection_->ReplyError(request.id, "not served");
  }
}

Json CBridgeHost::MenuEntries() {
  Json entries = Json::array();
  Json button = nullptr;
  platform::RegKey menus;
  if (platform::RegOpenKey(platform::RegKey::Root(platform::RootKey::CurrentUser), kMenuExt,
                           platform::KEY_READ, menus) == platform::ERROR_SUCCESS) {
    for (const std::string& name : Subkeys(menus)) {
      platform::RegKey entry;
      if (platform::RegOpenKey(menus, name, platform::KEY_READ, entry) != platform::ERROR_SUCCESS)
        continue;
      const std::optional<std::string> url = StringValue(entry, "");
      if (!url) continue;
      const std::string page = PageOf(*url);
      // Stopping at 120 here keeps 8 of the 128 places for the Extensions entries below, however
      // many MenuExt keys the user has.
      if (page.empty() || name.empty() || entries.size() >= 120) continue;
      const std::optional<std::uint32_t> contexts = DwordValue(entry, "Contexts");
      entries.push_back({{"title", platform::AnsiToUtf8(name).substr(0, 256)},
                         {"page", page},
                         {"where", "page"},
                         {"contexts", contexts ? Json(*contexts) : Json(nullptr)},
                         {"location", platform::AnsiToUtf8(Location(*url))}});
    }
  }
  platform::RegKey extensions;
  if (platform::RegOpenKey(platform::RegKey::Root(platform::RootKey::LocalMachine), kExtensions,
                           platform::KEY_READ, extensions) == platform::ERROR_SUCCESS) {
    for (const std::string& name : Subkeys(extensions)) {
      platform::RegKey entry;
      if (platform::RegOpenKey(extensions, name, platform::KEY_READ, entry) !=
          platform::ERROR_SUCCESS)
        continue;
      const std::optional<std::string> script = StringValue(entry, "script");
      const std::string page = script ? PageOf(*script) : "";
      if (page.empty()) continue;
      // The first usable text becomes the button's; later keys can still add menu entries.
      if (auto text = StringValue(entry, "ButtonText");
          text && button.is_null() && !text->empty()) {
        button = platform::AnsiToUtf8(*text).substr(0, 256);
      }
      if (auto text = StringValue(entry, "MenuText");
          text && !text->empty() && entries.size() < 128) {
        entries.push_back({{"title", platform::AnsiToUtf8(*text).substr(0, 256)},
                           {"page", page},
                           {"where", "action"},
                           {"contexts", nullptr},
                           {"location", platform::AnsiToUtf8(Location(*script))}});
      }
    }
  }
  return {{"entries", entries}, {"button", button}};
}

Json CBridgeHost::Invoke(const Json& args) {
  // The members are read without tests, so args must have passed the schema: a const Json's
  // operator[] needs the key to exist.
  const std::int64_t tab = args["tab"].get<std::int64_t>();
  auto page = std::make_shared<CBrowserPage>(connection_, tab);

  std::vector<com::CComVariant> values;
  for (const Json& argument : args["args"]) {
    if (argument.contains("window")) {
      com::CComPtr<com::IDispatch> window =
          WrapHostObject(page->WindowOf(argument["window"].get<std::int64_t>()));
      values.emplace_back(window.get());
    } else if (argument.contains("string")) {
      values.emplace_back(std::u16string_view(JsonString16(argument["string"])));
    } else {
      values.emplace_back(static_cast<com::LONG>(argument["int"].get<std::int64_t>()));
    }
  }

  com::CLSID clsid{};
  com::HRESULT hr = com::CLSIDFromProgID(kProgId, &clsid);
  com::CComPtr<com::IDispatch> object;
  if (com::SUCCEEDED(hr)) {
    hr = com::CoCreateInstance(clsid, nullptr, com::CLSCTX_INPROC_SERVER, com::IID_IDispatch,
                               object.put_void());
  }
  // A failed lookup skips the creation and leaves object empty, so one test covers both steps and
  // reports the code of the step that failed.
  if (com::FAILED(hr) || !object)
    return {{"hresult", static_cast<std::uint32_t>(hr)}, {"value", nullptr}};

  std::u16string method = JsonString16(args["method"]);
  com::LPOLESTR names[] = {method.data()};
  com::DISPID dispid = com::DISPID_UNKNOWN;
  hr = object->GetIDsOfNames(com::IID_NULL, names, 1, com::LOCALE_USER_DEFAULT, &dispid);
  if (com::FAILED(hr)) return {{"hresult", static_cast<std::uint32_t>(hr)}, {"value", nullptr}};

  // IDispatch takes arguments last first: of three, values[0] goes to index 2. The copies are not
  // cleared here; values owns the contents and must live until Invoke has returned.
  std::vector<com::VARIANT> reversed(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) reversed[values.size() - 1 - i] = values[i].get();
  com::DISPPARAMS params;
  params.rgvarg = reversed.data();
  params.cArgs = static_cast<com::UINT>(reversed.size());
  com::CComVariant result;
  com::EXCEPINFO info;
  com::UINT argument_error = 0;
  hr = object->Invoke(dispid, com::IID_NULL, com::LOCALE_USER_DEFAULT, com::DISPATCH_METHOD,
                      &params, result.put(), &info, &argument_error);
  // DISP_E_EXCEPTION says only that the method raised an error; which one stands in scode, read
  // before info is cleared.
  if (hr == com::DISP_E_EXCEPTION) hr = info.scode;
  com::ClearExcepInfo(&info);
  // Posted selections reach the page before this answer does.
  page->Call(0, "sync", Json::object());
  Json value = result.get().vt == com::VT_I4 ? Json(result.get().lVal) : Json(nullptr);
  // Sent unsigned, so a failure arrives in its usual form: 0x80004005 is 2147500037, not
  // -2147467259.
  return {{"hresult", static_cast<std::uint32_t>(hr)}, {"value", value}};
}

int RunNativeMessagingHost(std::string_view origin, std::istream& in, std::ostream& out) {
  if (!IsPinnedExtensionOrigin(origin)) return 1;
  // The browser closing the connection ends the host, even in the middle of a check or under a
  // dialog: nobody is left to answer or to see it.
  if (&in == &std::cin) platform::EndProcessWhenInputCloses();
  // The transport keeps references to both streams, so they must outlive it.
  auto transport = std::make_shared<CStreamBridgeTransport>(in, out);
  CBridgeHost host(std::make_shared<CBridgeConnection>(transport));
  host.Run();
  return 0;
}

}  // namespace scrivla::host
