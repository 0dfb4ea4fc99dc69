// The native host the browser starts in the bridge's tests: it writes the origin it was started
// for to $SCRIVLA_TEST_RELAY/origin and passes the native-messaging stream through two named
// pipes to the test process, which runs the real host side ($SCRIVLA_TEST_RELAY/to_host
// carries what the browser sends, .../from_host what the host answers).

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // Reading standard input must not flush standard output: the two directions run on two
  // threads, and a flush from the reading one would race with the writing one (and mix
  // frames).
  std::cin.tie(nullptr);
  const char* folder = std::getenv("SCRIVLA_TEST_RELAY");
  if (folder == nullptr) return 2;
  const std::string base = folder;
  {
    std::ofstream origin(base + "/origin", std::ios::trunc);
    origin << (argc > 1 ? argv[1] : "");
  }
  std::ofstream to_host(base + "/to_host", std::ios::binary);
  std::ifstream from_host(base + "/from_host", std::ios::binary);
  if (!to_host || !from_host) return 1;
  // Frame by frame (a 4-byte length, then the body), so that every read waits for exactly
  // what is coming.
  auto pass = [](std::istream& in, std::ostream& out) {
    std::string body;
    while (true) {
      char header[4];
      if (!in.read(header, 4)) break;
      std::uint32_t length;
      std::memcpy(&length, header, 4);
      body.resize(length);
      if (!in.read(body.data(), length)) break;
      out.write(header, 4);
      out.write(body.data(), length);
      out.flush();
    }
  };
  std::thread up([&] {
    pass(std::cin, to_host);
    to_host.close();
    // The browser closed our input: this connection is over, and the other direction with it
    // (a relay that went on reading the host's pipe would take the next connection's bytes).
    std::_Exit(0);
  });
  pass(from_host, std::cout);
  std::_Exit(0);  // the browser closing our input ends the other direction
}
