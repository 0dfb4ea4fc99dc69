#pragma once

#include <string>
#include <string_view>

#include "platform/modal.h"

namespace scrivla::ui::options {

// Every box of the sheet and the editors has this caption.
inline constexpr std::string_view kMessageCaption = "Scrivla";

// A message box with the caption "Scrivla", through the modal seam; the ID of the button chosen.
int Message(platform::WindowHandle owner, std::string_view text, unsigned type);
// The same with string `string_id` of the current resource source as the text.
int MessageOfString(platform::WindowHandle owner, int string_id, unsigned type);

// `format` with its first "%s" replaced by `argument` (the strings of the resources that take
// one argument); a format without "%s" is returned as it is. The argument is never read as a
// format itself.
std::string FormatString(std::string_view format, std::string_view argument);

}  // namespace scrivla::ui::options
