/*
 * Reads one line of answer, whole from the stream or key by key with its own echo and editing.
 * Both ways give the same optional, so a caller handles cancelling and the end of the input alike.
 */
#include "ui/terminal/terminal_input.h"

#include <istream>
#include <ostream>

#include "platform/terminal.h"

namespace scrivla::ui::terminal {

std::optional<std::string> ReadAnswerLine(std::istream& in, std::ostream& out, bool keys) {
  if (!keys) {
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  platform::CTerminalKeys terminal;
  // Without key reading the line comes from the stream; passing false keeps this call from
  // recursing again.
  if (!terminal.active()) return ReadAnswerLine(in, out, false);
  std::string line;
  for (;;) {
    const int key = terminal.Read(-1);
    if (key == platform::CTerminalKeys::kTimeout) continue;
    // Ctrl-D in a line with text matches nothing below and is ignored.
    if (key == platform::CTerminalKeys::kEnd || key == 0x03 || key == 0x1b ||
        (key == 0x04 && line.empty())) {
      out << "\n" << std::flush;
      return std::nullopt;
    }
    if (key == '\r' || key == '\n') {
      out << "\n" << std::flush;
      return line;
    }
    if (key == 0x7f || key == 0x08) {
      // One character back: the bytes that continue a UTF-8 sequence go with their lead.
      bool removed = false;
      while (!line.empty() && !removed) {
        removed = (static_cast<unsigned char>(line.back()) & 0xC0) != 0x80;
        line.pop_back();
      }
      if (removed) out << "\b \b" << std::flush;
      continue;
    }
    if (key >= 0x20) {
      // A character of several bytes arrives and is echoed byte by byte.
      line += static_cast<char>(key);
      out << static_cast<char>(key) << std::flush;
    }
  }
}

}  // namespace scrivla::ui::terminal
