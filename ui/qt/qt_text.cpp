/*
 * Converts ANSI text to and from QString by way of UTF-16, and UTF-8 directly.
 */
#include "ui/qt/qt_text.h"

#include "platform/text.h"

namespace scrivla::ui::qt {

QString FromAnsi(std::string_view text) {
  return QString::fromStdU16String(platform::AnsiToUtf16(text));
}

std::string ToAnsi(const QString& text) { return platform::Utf16ToAnsi(text.toStdU16String()); }

QString FromUtf8(std::string_view text) {
  // The size is passed because a string_view need not end in a null.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace scrivla::ui::qt
