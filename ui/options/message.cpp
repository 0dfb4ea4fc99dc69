/*
 * Shows message boxes under one shared caption, with text given directly or loaded by string
 * number, and fills one argument into a format.
 */
#include "ui/options/message.h"

#include "resources/resource_loader.h"

namespace scrivla::ui::options {

int Message(platform::WindowHandle owner, std::string_view text, unsigned type) {
  return platform::MessageBox(owner, text, kMessageCaption, type);
}

int MessageOfString(platform::WindowHandle owner, int string_id, unsigned type) {
  return Message(owner, resources::LoadString(string_id), type);
}

std::string FormatString(std::string_view format, std::string_view argument) {
  std::string result(format);
  // Only the first place is filled: "%s and %s" with "x" gives "x and %s".
  std::size_t at = result.find("%s");
  if (at != std::string::npos) result.replace(at, 2, argument);
  return result;
}

}  // namespace scrivla::ui::options
