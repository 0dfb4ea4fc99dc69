// A "Lookup on" entry from end to end: the entry and its page file are written, the page runs
// in the embedded JavaScript engine at the address the browser reports for the entry (spaces
// as "%20"), and the dictionary name and the text it passes to Lookup open the right URL in a
// new window of the embedded host, which hands it to the shell's open.

#include <duktape.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "host/embedded/embedded_page.h"
#include "lookup/browser_menu.h"
#include "lookup/lookup.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "settings/spell_options_registry.h"
#include "tests/support/test_environment.h"

namespace scrivla::lookup {
namespace {

using testing::TestEnvironment;

std::string DefaultValue(const std::string& path) {
  platform::RegKey key;
  if (platform::RegOpenKey(platform::RegKey::Root(platform::RootKey::CurrentUser), path,
                           platform::KEY_READ, key) != platform::ERROR_SUCCESS) {
    return {};
  }
  char data[4096] = {};
  std::uint32_t size = sizeof(data);
  std::uint32_t type = 0;
  if (platform::RegQueryValue(key, "", &type, data, &size) != platform::ERROR_SUCCESS ||
      type != platform::REG_SZ || size == 0) {
    return {};
  }
  return std::string(data, size - 1);
}

// The browser's form of a local address: every space written as "%20".
std::string BrowserAddress(std::string address) {
  for (std::size_t at = address.find(' '); at != std::string::npos; at = address.find(' ', at)) {
    address.replace(at, 1, "%20");
  }
  return address;
}

std::string ScriptOf(const std::string& page) {
  const std::string open = "<script type=\"text/javascript\">";
  const std::size_t start = page.find(open);
  const std::size_t end = page.find("</script>");
  if (start == std::string::npos || end == std::string::npos || end < start) return {};
  return page.substr(start + open.size(), end - start - open.size());
}

struct PageCall {
  std::string name;
  std::string text;
};

// Runs the page's program with the window's selection `selected`, at the address `address`;
// the arguments of its Lookup call, or nullopt (with the engine's error) when it made none.
std::optional<PageCall> RunPage(const std::string& page, const std::string& address,
                                const std::string& selected) {
  const std::string pathname = address.substr(std::string("file://").size());
  const std::string host =
      "var win = { document: { selection: { createRange: function () {"
      "  return { text: selected }; } } } };"
      "var external = { menuArguments: win };"
      "var document = { location: { href: address, pathname: pathname } };"
      "var called = false;"
      "function alert(text) { throw new Error('alert: ' + text); }"
      "function ActiveXObject(progid) {"
      "  if (progid !== 'Scrivla.ScrivlaExtension') { throw new Error(progid); }"
      "  return { Lookup: function (w, name, text) {"
      "    if (w !== win) { throw new Error('another window'); }"
      "    called = true; lookupName = name; lookupText = text; } };"
      "}";
  duk_context* context = duk_create_heap_default();
  duk_push_string(context, address.c_str());
  duk_put_global_string(context, "address");
  duk_push_string(context, pathname.c_str());
  duk_put_global_string(context, "pathname");
  duk_push_string(context, selected.c_str());
  duk_put_global_string(context, "selected");
  std::optional<PageCall> call;
  if (duk_peval_string(context, host.c_str()) != 0 ||
      duk_peval_string(context, ScriptOf(page).c_str()) != 0) {
    ADD_FAILURE() << duk_safe_to_string(context, -1);
  } else {
    duk_get_global_string(context, "called");
    const bool called = duk_get_boolean(context, -1) != 0;
    duk_pop(context);
    if (called) {
      call.emplace();
      duk_get_global_string(context, "lookupName");
      call->name = duk_safe_to_string(context, -1);
      duk_get_global_string(context, "lookupText");
      call->text = duk_safe_to_string(context, -1);
    }
  }
  duk_destroy_heap(context);
  return call;
}

TEST(LookupPageTest, TheWrittenPageLooksTheSelectionUpInItsOwnDictionary) {
  TestEnvironment env;
  env.UseInstallFolder(env.root() + "/Program Files/Scrivla");
  auto answerer = std::make_shared<platform::ScriptedAnswerer>();
  platform::ScopedModalAnswerer scoped(answerer);
  settings::CSpellOptionsRegistry options;
  options.Load();
  ASSERT_TRUE(
      options.WriteOnlineDic("Merriam Webster", "http://www.merriam-webster.com/dictionary?va="));
  ASSERT_TRUE(options.WriteOnlineDic("Merriam", "http://wrong.example.org/?q="));

  ShowLookupMenu(options, "Merriam Webster", kShowMenu);
  const std::string address =
      DefaultValue("Software\\Microsoft\\Internet Explorer\\MenuExt\\Lookup on Merriam Webster");
  ASSERT_EQ(address, "file://" + env.root() + "/Program Files/Scrivla/Merriam Webster.HTM");
  const std::string page = TestEnvironment::ReadFile(address.substr(std::string("file://").size()));

  const std::optional<PageCall> call = RunPage(page, BrowserAddress(address), "tele phone ");
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->name, "Merriam%20Webster");

  // The window the user clicked in: a page of the embedded host.
  const std::shared_ptr<host::CEmbeddedPage> shown = host::CEmbeddedPage::LoadHtml(
      "<html><body><p>tele phone</p></body></html>", env.root(), host::EmbeddedPageOptions{});
  ASSERT_NE(shown, nullptr);
  platform::ClearShellOpenRequests();
  EXPECT_TRUE(
      Lookup(options, shown->TopWindow().get(), shown->WindowHandle(), call->name, call->text));
  const char kURL[] = "http://www.merriam-webster.com/dictionary?va=tele%20phone";
  ASSERT_EQ(shown->OpenedWindows().size(), 1u);
  EXPECT_EQ(shown->OpenedWindows()[0].url, kURL);
  EXPECT_EQ(shown->OpenedWindows()[0].name, "_blank");
  EXPECT_EQ(shown->OpenedWindows()[0].features,
            "resizable=yes,scrollbars=yes,location=no,menubar=no,status=no,titlebar=no");
  EXPECT_THAT(platform::ShellOpenRequests(), ::testing::ElementsAre(kURL));
  EXPECT_THAT(answerer->Boxes(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace scrivla::lookup
