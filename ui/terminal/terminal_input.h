#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace scrivla::ui::terminal {

// A line typed in answer, as typed (the locale's character set). With `keys`, read key by key
// from the terminal (platform::CTerminalKeys) and echoed, Backspace taking back a character, so
// that Ctrl-C, Escape and Ctrl-D on an empty line give nullopt instead of a signal; without,
// a line of `in`. The end of the input gives nullopt too.
std::optional<std::string> ReadAnswerLine(std::istream& in, std::ostream& out, bool keys);

}  // namespace scrivla::ui::terminal
