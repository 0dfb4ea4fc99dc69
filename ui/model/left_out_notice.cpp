#include "ui/model/left_out_notice.h"

#include "platform/text.h"
#include "resources/resource_loader.h"

namespace scrivla::ui {
namespace {

constexpr int kLeftOutHeading = 1060;  // "Not everything on this page could be checked:"
constexpr int kLeftOutLine = 1061;     // "%s (%s): %s": kind, frame, label
constexpr int kLeftOutMore = 1062;     // "and %s more"

// `format` with each "%s" in turn replaced by the next of `arguments`.
std::string Fill(std::string format, const std::vector<std::string>& arguments) {
  std::size_t from = 0;
  for (const std::string& argument : arguments) {
    const std::size_t at = format.find("%s", from);
    if (at == std::string::npos) break;
    format.replace(at, 2, argument);
    from = at + argument.size();
  }
  return format;
}

}  // namespace

std::string CLeftOutNotice::Text() const {
  std::string text = resources::LoadString(kLeftOutHeading);
  for (std::size_t i = 0; i < parts_.size() && i < kListed; ++i) {
    const Part& part = parts_[i];
    text += "\n" + Fill(resources::LoadString(kLeftOutLine),
                        {platform::Utf8ToAnsi(part.kind), platform::Utf8ToAnsi(part.frame),
                         platform::Utf8ToAnsi(part.label)});
  }
  if (parts_.size() > kListed) {
    text +=
        "\n" + Fill(resources::LoadString(kLeftOutMore), {std::to_string(parts_.size() - kListed)});
  }
  return text;
}

void CLeftOutNotice::Show(platform::WindowHandle owner) {
  if (platform::RunModalDialog(*this, owner) >= 0) return;
  platform::MessageBox(owner, Text(), "Scrivla", platform::MB_OK | platform::MB_ICONWARNING);
}

}  // namespace scrivla::ui
