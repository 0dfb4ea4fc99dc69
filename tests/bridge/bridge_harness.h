#pragma once

#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "chromium_driver.h"
#include "host/browser/bridge_connection.h"

namespace scrivla::testing {

// One Chromium with the extension, and this process as its native host: the browser starts the
// relay program, whose stream arrives here, so the test runs the host side itself (with the
// scripted user) and looks at the page through the DevTools protocol. One per test program.
class CBridgeHarness {
 public:
  // Starts everything; check ok(). Only a machine without Chromium is a reason to skip
  // (absent()); any other failure to start (the browser, the extension, the native host) is a
  // fault a test must report, with reason(). With `extension_loaded` false the browser starts
  // without the extension, and LoadExtension() loads it later, as a person does in a browser whose
  // tabs are open already.
  explicit CBridgeHarness(bool extension_loaded = true);
  // Loads the extension into the running browser and connects to it; false (with reason()).
  bool LoadExtension();
  ~CBridgeHarness();

  bool ok() const { return ok_; }
  // No Chromium on this machine: the one failure to start that skips.
  bool absent() const { return absent_; }
  const std::string& reason() const { return reason_; }
  CChromiumDriver& browser() { return *browser_; }
  const std::shared_ptr<host::CBridgeConnection>& connection() { return connection_; }
  // The origin the browser started the host with.
  std::string Origin() const;
  // The session of the extension's welcome page, which its first install opened.
  const std::optional<std::string>& welcome() const { return welcome_; }

  // Opens a tab on `url` and waits until it has loaded.
  std::optional<CChromiumDriver::Tab> Load(const std::string& url);
  // Presses the toolbar button over the tab showing `url`.
  bool PressToolbarButton(const std::string& url);
  // Answers the extension's hello and menu requests until an invoke arrives; nullopt when the
  // connection ends first.
  std::optional<host::BridgeRequest> NextInvoke();
  // Serves requests (hello, menus) until `op` arrives.
  std::optional<host::BridgeRequest> Next(const std::string& op);

 private:
  bool ConnectPipes();
  bool Connect();

  bool ok_ = false;
  bool absent_ = false;
  std::string reason_;
  std::string root_;
  std::unique_ptr<CChromiumDriver> browser_;
  std::unique_ptr<std::ifstream> to_host_;
  std::unique_ptr<std::ofstream> from_host_;
  std::shared_ptr<host::CBridgeConnection> connection_;
  std::optional<std::string> welcome_;
};

}  // namespace scrivla::testing

// In a test's SetUp (or body): skips when no Chromium is installed, and fails with the reason
// when anything else did not start. `harness` is a CBridgeHarness.
#define SCRIVLA_REQUIRE_BRIDGE(harness)                                                \
  do {                                                                                 \
    if ((harness).absent()) GTEST_SKIP() << (harness).reason();                        \
    ASSERT_TRUE((harness).ok()) << "the bridge did not start: " << (harness).reason(); \
  } while (false)
