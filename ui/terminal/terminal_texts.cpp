/*
 * Fetches interface strings and dialog captions from the resources on each call, keeping nothing
 * between calls; the formatting overload of Text passes the string it finds through Format.
 */
#include "ui/terminal/terminal_texts.h"

#include "resources/resource_loader.h"

namespace scrivla::ui::terminal {

std::string Text(int id) { return resources::LoadStringUtf8(id).value_or(std::string()); }

std::string Format(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  const std::string_view* next = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
      // A "%s" beyond the last value yields nothing, and surplus values are ignored. Inserted text
      // is not rescanned, so a "%s" inside a value stays literal.
      if (next != values.end()) out += *next++;
      ++i;
    } else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::string Text(int id, std::initializer_list<std::string_view> values) {
  return Format(Text(id), values);
}

std::string ControlText(int dialog, int control, std::string_view fallback) {
  const resources::DialogTemplate* found = resources::LoadDialogTemplate(dialog);
  const resources::DialogControl* item =
      found != nullptr ? resources::FindControl(*found, control) : nullptr;
  // An empty caption still counts as found and gives "", not the fallback.
  if (item == nullptr || item->text == nullptr) return std::string(fallback);
  const std::string_view text = item->text;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      // Stepping past the second "&" keeps it from being read as another marker: "&A && B" gives
      // "A & B".
      if (i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace scrivla::ui::terminal
