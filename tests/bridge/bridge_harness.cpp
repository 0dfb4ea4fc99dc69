#include "bridge_harness.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>

#include "host/browser/native_messaging.h"

namespace scrivla::testing {

CBridgeHarness::CBridgeHarness(bool extension_loaded) {
  if (CChromiumDriver::BrowserProgram().empty()) {
    reason_ = "Chromium is not installed (scripts/bootstrap.sh installs it)";
    absent_ = true;
    return;
  }
  char pattern[] = "/tmp/scrivla-bridge-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    reason_ = "no temporary folder";
    return;
  }
  root_ = pattern;
  const std::string relay = root_ + "/relay";
  mkdir(relay.c_str(), 0700);
  mkfifo((relay + "/to_host").c_str(), 0600);
  mkfifo((relay + "/from_host").c_str(), 0600);
  setenv("SCRIVLA_TEST_RELAY", relay.c_str(), 1);
  const std::string profile = root_ + "/profile";
  mkdir(profile.c_str(), 0700);

  CChromiumDriver::Options options;
  options.extension_folder = extension_loaded ? SCRIVLA_TEST_EXTENSION_DIR : "";
  options.native_host = SCRIVLA_TEST_RELAY_PROGRAM;
  options.profile = profile;
  browser_ = std::make_unique<CChromiumDriver>(options);
  if (!browser_->running()) {
    reason_ = "Chromium did not start: " + browser_->failure();
    return;
  }
  ok_ = extension_loaded ? Connect() : true;
}

bool CBridgeHarness::Connect() {
  if (!ConnectPipes()) return false;
  auto transport = std::make_shared<host::CStreamBridgeTransport>(*to_host_, *from_host_);
  connection_ = std::make_shared<host::CBridgeConnection>(transport);
  // The worker closes an idle connection after a minute; a test may take longer on a busy
  // machine.
  if (auto worker = browser_->AttachTo("service_worker", "chrome-extension://")) {
    browser_->Evaluate(*worker, "IDLE_MS = 3600000; true");
  }
  // A first install opens the extension's welcome page in front: it is there before any
  // test's tab, so that it never comes to the front over one.
  welcome_ = browser_->AttachTo(
      "page", "chrome-extension://" + std::string(host::kExtensionId) + "/welcome.html");
  return true;
}

bool CBridgeHarness::LoadExtension() {
  if (!browser_->Command("Extensions.loadUnpacked", {{"path", SCRIVLA_TEST_EXTENSION_DIR}})) {
    reason_ = "the extension did not load: " + browser_->last_error();
    return false;
  }
  return Connect();
}

bool CBridgeHarness::ConnectPipes() {
  const std::string relay = root_ + "/relay";
  // The extension connects when it is installed (it asks for its menu entries); opening a
  // named pipe waits for the other end, so a browser that never starts the host would hang
  // here: after a while the other ends are opened by us, and the test fails instead.
  auto opened = std::async(std::launch::async, [&] {
    to_host_ = std::make_unique<std::ifstream>(relay + "/to_host", std::ios::binary);
    from_host_ = std::make_unique<std::ofstream>(relay + "/from_host", std::ios::binary);
    return to_host_->good() && from_host_->good();
  });
  if (opened.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    std::ofstream unblock_in(relay + "/to_host");
    std::ifstream unblock_out(relay + "/from_host");
    opened.wait();
    reason_ = "the browser never started the native host";
    return false;
  }
  if (!opened.get()) {
    reason_ = "the relay's pipes could not be opened";
    return false;
  }
  return true;
}

CBridgeHarness::~CBridgeHarness() {
  // The browser first: its end ends the relay, and with it the stream the connection's reader
  // waits on, which the connection's end waits for.
  browser_.reset();
  connection_.reset();
  from_host_.reset();
  to_host_.reset();
  if (!root_.empty()) std::system(("rm -rf '" + root_ + "'").c_str());
}

std::string CBridgeHarness::Origin() const {
  std::ifstream in(root_ + "/relay/origin");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<CChromiumDriver::Tab> CBridgeHarness::Load(const std::string& url) {
  auto tab = browser_->OpenTab(url);
  if (!tab) return std::nullopt;
  if (!browser_->WaitUntil(tab->session, "location.href === " + Json(url).dump() +
                                             " && document.readyState === 'complete'")) {
    return std::nullopt;
  }
  return tab;
}

bool CBridgeHarness::PressToolbarButton(const std::string& url) {
  auto tab = browser_->TabTarget(url);
  if (!tab) return false;
  // The button acts on the tab in front, as it does for a person (the extension's welcome
  // page may have come to the front since).
  if (auto targets = browser_->Command("Target.getTargets")) {
    for (const Json& target : (*targets)["targetInfos"]) {
      if (target["type"] == "page" && target["url"].get<std::string>().rfind(url, 0) == 0) {
        browser_->Command("Target.activateTarget", {{"targetId", target["targetId"]}});
        break;
      }
    }
  }
  return browser_
      ->Command("Extensions.triggerAction",
                {{"id", std::string(host::kExtensionId)}, {"targetId", *tab}})
      .has_value();
}

std::optional<host::BridgeRequest> CBridgeHarness::Next(const std::string& op) {
  while (true) {
    std::optional<host::BridgeRequest> request = connection_->NextRequest();
    if (!request) return std::nullopt;
    if (request->op == op) return request;
    if (request->op == "hello") {
      connection_->Reply(request->id, "hello", {{"host", "bridge test"}, {"protocol", 1}});
    } else if (request->op == "menus") {
      connection_->Reply(request->id, "menus", {{"entries", Json::array()}, {"button", "Scrivla"}});
    } else {
      connection_->ReplyError(request->id, "not now");
    }
  }
}

std::optional<host::BridgeRequest> CBridgeHarness::NextInvoke() { return Next("invoke"); }

}  // namespace scrivla::testing
