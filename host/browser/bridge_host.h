#pragma once

#include <iosfwd>
#include <memory>
#include <string_view>

#include "host/browser/bridge_connection.h"

namespace scrivla::host {

// The native host's side: answers the extension's requests.
//   hello   the host's name and the protocol version;
//   invoke  a method of the scriptable object, called as a script page calls it: the object
//           is made by its program identifier "Scrivla.ScrivlaExtension" (mini-COM activation
//           through the registry stand-in, the road the embedded host takes too), the window
//           argument is the live page's window of that frame, and the check runs over the
//           live page while the dialogs run here, over the browser;
//   menus   the context-menu entries: the current user's MenuExt keys and the machine's
//           Extensions keys, each mapped to the page it runs (see MenuEntries).
// One request at a time; the extension's requests that arrive during a check wait for it.
class CBridgeHost {
 public:
  explicit CBridgeHost(std::shared_ptr<CBridgeConnection> connection);

  // Serves requests until the connection ends.
  void Run();
  void Serve(const BridgeRequest& request);

  // The entries of "menus". A MenuExt entry runs SPELLCHECK.HTM, SPELLOPTION.HTM or
  // LOOKUPMEANING.HTM when its URL is the res:// URL of that page, or the lookup template
  // (216) when it is a file:// URL of an ".HTM" page file (the location, with each space
  // written "%20", tells the page its dictionary); any other URL is left out, so a stored
  // entry can never make the browser run a file of its own choice. The Extensions keys give
  // the toolbar button's text ("ButtonText") and entries of the button's own menu ("MenuText"
  // with its "script").
  static Json MenuEntries();

 private:
  Json Invoke(const Json& args);

  std::shared_ptr<CBridgeConnection> connection_;
};

// The program's entry when the browser starts it as its native host: `origin` is the first
// argument the browser passes. Any origin but the pinned extension's is refused (exit code 1,
// nothing read). Returns the exit code.
int RunNativeMessagingHost(std::string_view origin, std::istream& in, std::ostream& out);

}  // namespace scrivla::host
