#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace scrivla::ui::qt {

// Text crosses between the system (ANSI code page) or the resources (UTF-8) and Qt here.
QString FromAnsi(std::string_view text);
std::string ToAnsi(const QString& text);
QString FromUtf8(std::string_view text);

}  // namespace scrivla::ui::qt
