/*
 * Starts a headless Chromium for the tests and steers it over a pair of pipes with DevTools
 * messages, each a JSON text ended by a zero byte. Command numbers a message, writes it and sleeps
 * until the reader thread has stored the answer with that number; the other calls are built on it.
 * The reader thread also answers the browser's paused page requests from the pages given to Serve,
 * so no web server is needed. One mutex guards the pages, the answers, the numbering and the
 * writing, and it must not be held when Write is called.
 */
#include "chromium_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace scrivla::testing {

namespace {

// Encodes three bytes at a time as four characters of six bits. One or two bytes left over are
// filled up with zero bits and marked with "=": "Hi" becomes "SGk=" and "H" becomes "SA==".
std::string Base64(const std::string& data) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for data shorter than two bytes.
  for (; i + 2 < data.size(); i += 3) {
    // The casts keep a byte above 127, as in UTF-8 text, from being extended as a negative number
    // and spoiling the bits of its neighbours.
    const unsigned n = (static_cast<unsigned char>(data[i]) << 16) |
                       (static_cast<unsigned char>(data[i + 1]) << 8) |
                       static_cast<unsigned char>(data[i + 2]);
    out += table[n >> 18];
    out += table[(n >> 12) & 63];
    out += table[(n >> 6) & 63];
    out += table[n & 63];
  }
  if (i < data.size()) {
    unsigned n = static_cast<unsigned char>(data[i]) << 16;
    if (i + 1 < data.size()) n |= static_cast<unsigned char>(data[i + 1]) << 8;
    out += table[n >> 18];
    out += table[(n >> 12) & 63];
    out += i + 1 < data.size() ? table[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace

// Gives the first of the two paths that can be executed, or an empty string, which the constructor
// turns into a failure.
std::string CChromiumDriver::BrowserProgram() {
  for (const char* path : {"/usr/lib/chromium/chromium", "/usr/bin/chromium"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return "";
}

// A failure sets failed_ and failure_ and returns early instead of throwing, so the caller has to
// look at them before using the driver.
CChromiumDriver::CChromiumDriver(const Options& options) {
  const std::string program = BrowserProgram();
  if (program.empty()) {
    failed_ = true;
    failure_ = "no Chromium installed";
    return;
  }
  // With a user data folder of its own, Chromium looks for the user's host manifests inside that
  // folder. The profile folder itself must exist already, since mkdir makes only the last level.
  const std::string hosts = options.profile + "/NativeMessagingHosts";
  mkdir(hosts.c_str(), 0700);
  {
    // The inner block closes the file, so the manifest is fully written before the browser starts.
    std::ofstream manifest(hosts + "/org.scrivla.bridge.json");
    manifest << Json{{"name", "org.scrivla.bridge"},
                     {"description", "Scrivla (test)"},
                     {"path", options.native_host},
                     {"type", "stdio"},
                     {"allowed_origins", {"chrome-extension://pomfifdiknipofganejjdlbiggodgdpd/"}}}
                    .dump(2);
  }
  // The debugging pipe takes the place of a network port, so tests running side by side cannot
  // collide on one. The private profile keeps the user's own browser data out of the tests.
  std::vector<std::string> args = {program,
                                   "--headless=new",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--no-default-browser-check",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--disable-quic",
                                   "--password-store=basic",
                                   "--user-data-dir=" + options.profile,
                                   "--remote-debugging-pipe",
                                   "--enable-unsafe-extension-debugging"};
  // Without a folder the browser starts with no extension (Extensions.loadUnpacked loads one).
  if (!options.extension_folder.empty()) {
    args.push_back("--load-extension=" + options.extension_folder);
    args.push_back("--disable-extensions-except=" + options.extension_folder);
  }
  if (geteuid() == 0) args.push_back("--no-sandbox");  // the sandbox refuses to run as root
  if (getenv("SCRIVLA_TEST_BROWSER_LOG") != nullptr) args.push_back("--enable-logging=stderr");
  for (const std::string& extra : options.extra_arguments) args.push_back(extra);
  args.push_back("about:blank");

  int commands[2];
  int answers[2];
  if (pipe(commands) != 0 || pipe(answers) != 0) {
    failed_ = true;
    failure_ = "no pipes";
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // The browser reads commands on descriptor 3 and writes answers on 4.
    dup2(commands[0], 3);
    // If the pipes got descriptors 3 to 6, the line above changes nothing, and this one replaces
    // the child's copy of the command pipe's write end, which it does not need.
    dup2(answers[1], 4);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    if (getenv("SCRIVLA_TEST_BROWSER_LOG") == nullptr) dup2(null, 2);
    // Closes the copies of the pipe ends. If the browser kept a write end of its own command pipe,
    // it would never see the end of its input when the test closes its side.
    for (int fd = 5; fd < 1024; ++fd) close(fd);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // The pointers lead into the strings of `args`, which stay alive until execv replaces the
    // process.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit leaves out the exit handlers and buffered output copied
    // from the test process.
    _exit(127);
  }
  // The test must give up the browser's ends: while it held the write end of the answers, the
  // reader would never get an end of file after the browser has gone.
  close(commands[0]);
  close(answers[1]);
  to_browser_ = commands[1];
  from_browser_ = answers[0];
  // Has to run before the first Command, which waits for an answer that only this thread can
  // deliver.
  reader_ = std::thread([this] { ReadLoop(); });
  // From here on, requests to http addresses under .test are held by the browser until the reader
  // thread answers them. The answer to this command is also the sign that the browser is up.
  if (!Command("Fetch.enable",
               {{"patterns", Json::array({{{"urlPattern", "http://*.test/*"}}})}})) {
    failed_ = true;
    failure_ = "the browser did not answer: " + last_error_;
  }
}

CChromiumDriver::~CChromiumDriver() {
  if (pid_ > 0) {
    // Sent with Write rather than Command, because nobody needs the answer and a browser that
    // hangs would hold up the test for a minute.
    Write({{"id", 999999}, {"method", "Browser.close"}});
    // Up to 50 checks with a tenth of a second between them, so about five seconds to leave in
    // order before the browser is killed. waitpid also collects the process, and pid_ becomes -1
    // so that it is not killed afterwards.
    for (int i = 0; i < 50; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      usleep(100000);
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (to_browser_ >= 0) close(to_browser_);
  // The reader ends when the browser's side of the pipe is closed. Its descriptor is closed only
  // after the join, because the thread may still be reading from it.
  if (reader_.joinable()) reader_.join();
  if (from_browser_ >= 0) close(from_browser_);
}

// The address must match the requested one exactly, query included, and serving it again replaces
// the page. The lock is needed because the reader thread looks pages up at the same time.
void CChromiumDriver::Serve(const std::string& url, const std::string& html) {
  std::lock_guard<std::mutex> lock(mutex_);
  pages_[url] = html;
}

bool CChromiumDriver::Write(const Json& message) {
  std::string text = message.dump() + '\0';
  // Held for the whole message: commands come from the test's thread and page replies from the
  // reader's, and a long message may take several writes, between which another could slip in.
  std::lock_guard<std::mutex> lock(mutex_);
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(to_browser_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

void CChromiumDriver::ReadLoop() {
  std::string buffer;
  char chunk[65536];
  while (true) {
    ssize_t n = read(from_browser_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(n));
    std::size_t end;
    // One read may bring half a message or several. Each complete one is cut off here, and the
    // rest stays in the buffer for the next read.
    while ((end = buffer.find('\0')) != std::string::npos) {
      Json message = Json::parse(buffer.substr(0, end), nullptr, false);
      buffer.erase(0, end + 1);
      if (message.is_discarded()) continue;
      // A message with an id answers a command; one without is an event. All waiting threads are
      // woken, and each looks for its own id.
      if (message.contains("id") && message["id"].is_number_integer()) {
        const long id = message["id"].get<long>();
        std::lock_guard<std::mutex> lock(mutex_);
        answers_[id] = std::move(message);
        answered_.notify_all();
        continue;
      }
      if (message.value("method", "") == "Fetch.requestPaused") {
        const Json& params = message["params"];
        std::string url = params["request"]["url"].get<std::string>();
        std::string body;
        bool found = false;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          auto it = pages_.find(url);
          if (it != pages_.end()) {
            // Copied under the lock, so that the reply can be built without holding it.
            body = it->second;
            found = true;
          }
        }
        // Unknown addresses are answered too, with 404, because a paused request would otherwise
        // leave its page loading for ever. The protocol wants the body in Base64.
        Json reply = {
            {"method", "Fetch.fulfillRequest"},
            {"params",
             {{"requestId", params["requestId"]},
              {"responseCode", found ? 200 : 404},
              {"responseHeaders",
               Json::array({{{"name", "Content-Type"}, {"value", "text/html; charset=utf-8"}}})},
              {"body", Base64(found ? body : "not here")}}}};
        long id;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          id = next_id_++;
        }
        reply["id"] = id;
        // The reply has to go through the session that reported the request, as the request id
        // belongs to it.
        if (message.contains("sessionId")) reply["sessionId"] = message["sessionId"];
        // Command would block here for good measure of its time limit, since the answer it waits
        // for can only be read by this very thread. The answer to this message is stored and not
        // looked at.
        Write(reply);
      }
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Wakes commands still waiting when the browser goes away, so they fail at once instead of after
  // their full minute.
  reader_done_ = true;
  answered_.notify_all();
}

// Gives the "result" part of the answer, or nullopt with last_error_ set when the pipe is broken,
// no answer comes within 60 seconds or the browser reports an error. An empty session addresses
// the browser itself.
std::optional<Json> CChromiumDriver::Command(const std::string& method, Json params,
                                             const std::string& session) {
  long id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    id = next_id_++;
  }
  Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!session.empty()) message["sessionId"] = session;
  if (!Write(message)) {
    last_error_ = "the browser is gone";
    return std::nullopt;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  if (!answered_.wait_for(lock, std::chrono::seconds(60),
                          [&] { return answers_.count(id) != 0 || reader_done_; }) ||
      answers_.count(id) == 0) {
    last_error_ = method + ": no answer";
    return std::nullopt;
  }
  Json answer = std::move(answers_[id]);
  answers_.erase(id);
  if (answer.contains("error")) {
    last_error_ = method + ": " + answer["error"].dump();
    return std::nullopt;
  }
  return answer["result"];
}

// With "flatten" the tab's messages travel over the same pipe and are told apart by their session
// id. The call does not wait for the page to load.
std::optional<CChromiumDriver::Tab> CChromiumDriver::OpenTab(const std::string& url) {
  auto created = Command("Target.createTarget", {{"url", url}});
  if (!created) return std::nullopt;
  Tab tab;
  tab.target = (*created)["targetId"].get<std::string>();
  auto attached = Command("Target.attachToTarget", {{"targetId", tab.target}, {"flatten", true}});
  if (!attached) return std::nullopt;
  tab.session = (*attached)["sessionId"].get<std::string>();
  return tab;
}

// A promise is awaited and its result copied as JSON. nullopt means that the command failed or the
// script threw; an expression that is undefined has no "value" and gives a null Json instead.
std::optional<Json> CChromiumDriver::Evaluate(const std::string& session,
                                              const std::string& expression) {
  auto result = Command(
      "Runtime.evaluate",
      {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}}, session);
  if (!result) return std::nullopt;
  if (result->contains("exceptionDetails")) {
    last_error_ = (*result)["exceptionDetails"].dump();
    return std::nullopt;
  }
  return (*result)["result"].value("value", Json());
}

bool CChromiumDriver::WaitUntil(const std::string& session, const std::string& expression,
                                std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    auto value = Evaluate(session, expression);
    // Only a real boolean true ends the wait; 1 or a text does not. A failed evaluation counts as
    // not yet, which carries the loop over a page that is still loading.
    if (value && value->is_boolean() && value->get<bool>()) return true;
    usleep(50000);
  }
  return false;
}

std::vector<std::pair<std::string, std::string>> CChromiumDriver::Targets() {
  std::vector<std::pair<std::string, std::string>> out;
  // The empty filter entry matches targets of every type, including those the browser leaves out
  // by default.
  auto targets = Command("Target.getTargets", {{"filter", Json::array({Json::object()})}});
  if (!targets) return out;
  for (const Json& t : (*targets)["targetInfos"]) {
    out.emplace_back(t["type"].get<std::string>(), t["url"].get<std::string>());
  }
  return out;
}

// Asks again every tenth of a second until the limit, since a frame's target can appear some time
// after its page. An attempt to attach that fails is simply followed by the next one.
std::optional<std::string> CChromiumDriver::AttachTo(const std::string& type,
                                                     const std::string& url_prefix,
                                                     std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    auto targets = Command("Target.getTargets", {{"filter", Json::array({Json::object()})}});
    if (targets) {
      for (const Json& t : (*targets)["targetInfos"]) {
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        if (t["type"] == type && t["url"].get<std::string>().rfind(url_prefix, 0) == 0) {
          auto attached =
              Command("Target.attachToTarget", {{"targetId", t["targetId"]}, {"flatten", true}});
          if (attached) return (*attached)["sessionId"].get<std::string>();
        }
      }
    }
    usleep(100000);
  }
  return std::nullopt;
}

std::optional<std::string> CChromiumDriver::TabTarget(const std::string& url_prefix) {
  // Tab targets are left out of the default list and have to be asked for by type. Their ids
  // differ from those of the pages inside them, so OpenTab's target cannot stand in for this one.
  auto targets = Command("Target.getTargets", {{"filter", Json::array({{{"type", "tab"}}})}});
  if (!targets) return std::nullopt;
  for (const Json& t : (*targets)["targetInfos"]) {
    if (t["url"].get<std::string>().rfind(url_prefix, 0) == 0)
      return t["targetId"].get<std::string>();
  }
  return std::nullopt;
}

}  // namespace scrivla::testing
