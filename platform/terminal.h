#pragma once

#include <string>
#include <string_view>

#include "platform/export.h"

namespace scrivla::platform {

// The terminal a person answers at: its size, single keys from it, and its character set.

// Whether standard input, and standard output, is a terminal.
SCRIVLA_PLATFORM_API bool StandardInputIsTerminal();
SCRIVLA_PLATFORM_API bool StandardOutputIsTerminal();

// The size of the terminal on standard output, in columns and rows; false (and nothing set)
// when it is no terminal or does not say.
SCRIVLA_PLATFORM_API bool TerminalSize(int& columns, int& rows);

// Single keys from the terminal on standard input: while the object lives, the terminal gives
// each byte as it is typed, without echo, and Ctrl-C, Ctrl-D and Ctrl-Z arrive as bytes
// instead of signals; the settings before are put back at the end (also when the object is
// destroyed by a stack unwind). Without a terminal on standard input, active() is false and
// nothing is changed.
class SCRIVLA_PLATFORM_API CTerminalKeys {
 public:
  static constexpr int kEnd = -1;      // the terminal is gone (hang-up, end of input)
  static constexpr int kTimeout = -2;  // nothing typed within the time given

  CTerminalKeys();
  ~CTerminalKeys();
  CTerminalKeys(const CTerminalKeys&) = delete;
  CTerminalKeys& operator=(const CTerminalKeys&) = delete;

  bool active() const { return active_; }
  // The next byte typed (0-255), waiting at most `timeout_ms` milliseconds (negative: no
  // limit); kTimeout when nothing came, kEnd when nothing more can come.
  int Read(int timeout_ms);

 private:
  bool active_ = false;
  unsigned char saved_[128] = {};  // the terminal's settings before
};

// The character set of the user's locale (LC_ALL, LC_CTYPE, LANG), without changing the
// process's own locale: the system's codeset of the locale, or, for a locale the machine does
// not have, the codeset its name gives ("de_DE.ISO-8859-1"). True when it is UTF-8, and when
// neither says (a missing locale without a codeset in its name). The "C" and POSIX locales
// are ASCII.
SCRIVLA_PLATFORM_API bool LocaleIsUtf8();
// UTF-8 text in the locale's character set: unchanged for a UTF-8 locale, and ASCII text for
// any (the locale is then not looked at); otherwise converted, a character the set lacks
// written as its closest form or "?".
SCRIVLA_PLATFORM_API std::string Utf8ToLocale(std::string_view text);
// Text typed in the locale's character set, as UTF-8.
SCRIVLA_PLATFORM_API std::string LocaleToUtf8(std::string_view text);

}  // namespace scrivla::platform
