#include "platform/terminal.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace scrivla::platform {
namespace {

// The header holds the settings as plain bytes, so it need not include termios.h; the memcpy calls
// below rely on this bound.
static_assert(sizeof(termios) <= 128, "the saved terminal settings must fit");

// The codeset named in a locale's name ("de_DE.ISO-8859-1" -> "ISO-8859-1"), or "".
std::string NamedCodeset(std::string_view locale) {
  // A modifier after the codeset is cut off: "de_DE.ISO-8859-15@euro" gives "ISO-8859-15".
  const std::size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return std::string();
  const std::string_view codeset = locale.substr(dot + 1);
  return std::string(codeset.substr(0, codeset.find('@')));
}

// The codeset name of the user's locale: the system's for a locale it has; for one it lacks
// (a machine without generated locales), the codeset its name gives, as the terminal the user
// set it for uses that; "" when the name gives none.
std::string LocaleCodeset() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) {
    // The first variable that is set and not empty decides, even when its name has no codeset:
    // LC_ALL=de_DE gives "" whatever LANG says.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value != nullptr && *value != '\0') return NamedCodeset(value);
    }
    return std::string();
  }
  const char* codeset = nl_langinfo_l(CODESET, locale);
  // Copied before freelocale, since the returned string may belong to the locale object.
  std::string name = codeset != nullptr ? codeset : "";
  freelocale(locale);
  return name;
}

// Case, "-" and "_" are ignored, so "UTF-8", "utf8" and "UTF_8" all match.
bool IsUtf8Name(const std::string& name) {
  std::string lower;
  for (char c : name) {
    if (c != '-' && c != '_') lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return lower == "utf8";
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0x80) != 0) return false;
  }
  return true;
}

// Text comes back unchanged when iconv knows no such conversion.
std::string Convert(std::string_view text, const char* to, const char* from) {
  iconv_t converter = iconv_open(to, from);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): (iconv_t)-1 is iconv_open's failure
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::string out;
  std::string input(text);
  char* in = input.data();
  std::size_t in_left = input.size();
  char buffer[256];
  while (in_left > 0) {
    char* next = buffer;
    std::size_t out_left = sizeof(buffer);
    const std::size_t done = iconv(converter, &in, &in_left, &next, &out_left);
    out.append(buffer, static_cast<std::size_t>(next - buffer));
    if (done == static_cast<std::size_t>(-1)) {
      // Only the buffer was full; its content is already in `out`, and `in` points at the first
      // byte not yet converted.
      if (errno == E2BIG) continue;
      // A byte that cannot be read or written: a "?" for it, and on after it.
      out += '?';
      ++in;
      --in_left;
      // In UTF-8 input, the rest of the failed character is skipped too, so the three bytes E2 82
      // AC give one "?", not three.
      while (in_left > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
        ++in;
        --in_left;
      }
    }
  }
  char* next = buffer;
  std::size_t out_left = sizeof(buffer);
  // A null input makes iconv write out what it still holds back, such as the return to a stateful
  // set's initial state.
  iconv(converter, nullptr, nullptr, &next, &out_left);
  out.append(buffer, static_cast<std::size_t>(next - buffer));
  iconv_close(converter);
  return out;
}

}  // namespace

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool TerminalSize(int& columns, int& rows) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
    return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

CTerminalKeys::CTerminalKeys() {
  termios settings{};
  if (isatty(STDIN_FILENO) != 1 || tcgetattr(STDIN_FILENO, &settings) != 0) return;
  std::memcpy(saved_, &settings, sizeof(settings));
  settings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  // Without ICRNL, Enter arrives as 13 rather than 10; without IXON, Ctrl-S and Ctrl-Q arrive as
  // bytes.
  settings.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  active_ = tcsetattr(STDIN_FILENO, TCSANOW, &settings) == 0;
}

CTerminalKeys::~CTerminalKeys() {
  if (!active_) return;
  termios settings{};
  std::memcpy(&settings, saved_, sizeof(settings));
  tcsetattr(STDIN_FILENO, TCSANOW, &settings);
}

int CTerminalKeys::Read(int timeout_ms) {
  if (!active_) return kEnd;
  pollfd watched{STDIN_FILENO, POLLIN, 0};
  const int ready = poll(&watched, 1, timeout_ms);
  // A signal also ends the wait as kTimeout, so this can come early, even with no limit set.
  if (ready == 0 || (ready < 0 && errno == EINTR)) return kTimeout;
  if (ready < 0) return kEnd;
  // Unsigned, so that byte 0xFF is returned as 255 and not mistaken for kEnd (-1).
  unsigned char byte = 0;
  const ssize_t got = read(STDIN_FILENO, &byte, 1);
  if (got == 1) return byte;
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return kTimeout;
  return kEnd;
}

bool LocaleIsUtf8() {
  const std::string codeset = LocaleCodeset();
  return codeset.empty() || IsUtf8Name(codeset);
}

std::string Utf8ToLocale(std::string_view text) {
  // ASCII is itself in every codeset a terminal uses, so most messages need not look at the
  // locale at all (loading it is a good part of a short run's end).
  if (IsAscii(text) || LocaleIsUtf8()) return std::string(text);
  const std::string target = LocaleCodeset() + "//TRANSLIT";
  return Convert(text, target.c_str(), "UTF-8");
}

std::string LocaleToUtf8(std::string_view text) {
  if (IsAscii(text) || LocaleIsUtf8()) return std::string(text);
  return Convert(text, "UTF-8", LocaleCodeset().c_str());
}

}  // namespace scrivla::platform
