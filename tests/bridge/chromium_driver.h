#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace scrivla::testing {

using Json = nlohmann::json;

// A real Chromium for the bridge's tests: headless, a fresh profile, the extension of the build
// loaded, the DevTools protocol over a pipe (no port), and every request to http://*.test/
// answered from the pages given to Serve (two host names are two sites, so a frame of the other
// is a cross-site frame in its own process). The native-messaging host manifest in the profile
// names `native_host`, which the browser starts with the environment of this process.
//
// The test driver, not the product: the only code of the tests that starts processes and reads
// file descriptors. A reader thread answers the browser's requests and hands the DevTools
// answers to the caller.
class CChromiumDriver {
 public:
  struct Options {
    std::string extension_folder;
    std::string native_host;  // the program the host manifest names
    std::string profile;      // a fresh folder
    std::vector<std::string> extra_arguments;
  };

  // The browser program, or "" when none is installed.
  static std::string BrowserProgram();

  explicit CChromiumDriver(const Options& options);
  ~CChromiumDriver();
  CChromiumDriver(const CChromiumDriver&) = delete;
  CChromiumDriver& operator=(const CChromiumDriver&) = delete;

  bool running() const { return pid_ > 0 && !failed_; }
  const std::string& failure() const { return failure_; }

  // Pages answered for http://<host>.test/<path> (the full URL as the key).
  void Serve(const std::string& url, const std::string& html);

  // A DevTools command; the result, or nullopt (with the error in last_error()).
  std::optional<Json> Command(const std::string& method, Json params = Json::object(),
                              const std::string& session = "");
  const std::string& last_error() const { return last_error_; }

  // A new tab on `url`, attached: its page target and session.
  struct Tab {
    std::string target;
    std::string session;
  };
  std::optional<Tab> OpenTab(const std::string& url);
  // Evaluates `expression` in a session (awaiting a promise) and returns its value.
  std::optional<Json> Evaluate(const std::string& session, const std::string& expression);
  // Evaluates until the value is true, for at most `limit`.
  bool WaitUntil(const std::string& session, const std::string& expression,
                 std::chrono::milliseconds limit = std::chrono::seconds(20));
  // The attached session of the first target of `type` whose URL starts with `url_prefix`.
  std::optional<std::string> AttachTo(const std::string& type, const std::string& url_prefix,
                                      std::chrono::milliseconds limit = std::chrono::seconds(20));
  // The tab target (not the page target) showing `url_prefix`, for Extensions.triggerAction.
  std::optional<std::string> TabTarget(const std::string& url_prefix);
  // Every target's type and URL.
  std::vector<std::pair<std::string, std::string>> Targets();

 private:
  void ReadLoop();
  bool Write(const Json& message);

  pid_t pid_ = -1;
  int to_browser_ = -1;
  int from_browser_ = -1;
  bool failed_ = false;
  std::string failure_;
  std::string last_error_;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable answered_;
  std::map<long, Json> answers_;
  std::map<std::string, std::string> pages_;
  long next_id_ = 1;
  bool reader_done_ = false;
};

}  // namespace scrivla::testing
