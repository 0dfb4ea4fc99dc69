/*
 * Carries messages as a length followed by that many bytes and compares a caller's origin with the
 * pinned one; the limit is applied to the length before a body is read or anything is written.
 */
#include "host/browser/native_messaging.h"

#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>

namespace scrivla::host {

bool IsPinnedExtensionOrigin(std::string_view origin) {
  constexpr std::string_view kScheme = "chrome-extension://";
  // The size is tested first: it keeps the second substr in range, which would throw on a shorter
  // origin, and rules out anything after the closing slash.
  return origin.size() == kScheme.size() + kExtensionId.size() + 1 &&
         origin.substr(0, kScheme.size()) == kScheme &&
         origin.substr(kScheme.size(), kExtensionId.size()) == kExtensionId && origin.back() == '/';
}

FrameStatus ReadNativeMessage(std::istream& in, std::size_t limit, std::string& text) {
  text.clear();
  char header[4];
  in.read(header, 4);
  const std::streamsize got = in.gcount();
  if (got == 0) return FrameStatus::End;
  if (got < 4) return FrameStatus::Truncated;
  std::uint32_t length = 0;
  std::memcpy(&length, header, 4);  // the machine's own byte order, as the browser writes it
  if (length > limit) return FrameStatus::TooLarge;
  text.resize(length);
  if (length > 0) {
    in.read(text.data(), length);
    if (static_cast<std::uint32_t>(in.gcount()) != length) {
      // The part that did arrive is dropped, so a caller finds text only with Ok.
      text.clear();
      return FrameStatus::Truncated;
    }
  }
  return FrameStatus::Ok;
}

bool WriteNativeMessage(std::ostream& out, std::string_view text, std::size_t limit) {
  if (text.size() > limit || text.size() > UINT32_MAX) return false;
  const std::uint32_t length = static_cast<std::uint32_t>(text.size());
  char header[4];
  std::memcpy(header, &length, 4);
  out.write(header, 4);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace scrivla::host
