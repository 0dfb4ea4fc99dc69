#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace scrivla::host {

// The native-messaging connection of the browser: the browser starts the host with the
// caller's origin ("chrome-extension://<id>/") as its first argument and talks to it over
// standard input and output, one message per frame: a 4-byte length in the machine's byte
// order, then that many bytes of UTF-8 JSON.

// The extension's id, pinned by the "key" of browser/manifest.json (the first 32 hex digits
// of the SHA-256 of the key, each mapped 0-f to a-p).
inline constexpr std::string_view kExtensionId = "pomfifdiknipofganejjdlbiggodgdpd";
// The name the extension connects to, and the file name of the host manifest (plus ".json").
inline constexpr std::string_view kNativeHostName = "org.scrivla.bridge";

// True only for the exact origin of the pinned extension, "chrome-extension://<id>/".
bool IsPinnedExtensionOrigin(std::string_view origin);

enum class FrameStatus {
  Ok,
  End,        // the stream ended cleanly before a frame began
  Truncated,  // the stream ended inside a frame
  TooLarge,   // the frame announced more than the limit (its bytes are not read)
};

// Reads one frame into `text`. A frame larger than `limit` is refused before its body is read:
// the connection cannot be trusted any more and the caller ends it.
FrameStatus ReadNativeMessage(std::istream& in, std::size_t limit, std::string& text);
// Writes one frame and flushes. False, with nothing written, when `text` exceeds `limit`
// (the browser drops the connection for a host message above 1 MiB); false when the stream
// fails.
bool WriteNativeMessage(std::ostream& out, std::string_view text, std::size_t limit);

}  // namespace scrivla::host
