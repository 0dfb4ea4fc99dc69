#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/modal.h"

namespace scrivla::ui {

// The notice at the end of a check that could not check or place everything: the list of
// what was left out, as data. It runs through the modal seam with the kind "left out", so that
// a scripted answerer and the command's report see the list itself; a front end with no
// presenter of its own for the kind shows Text() in a warning box (Show does that), so a
// person is always told. It has one button, OK.
class CLeftOutNotice : public platform::ModalDialog {
 public:
  // One part left out: what it is, the frame it is in, its own short label (UTF-8).
  struct Part {
    std::string kind;
    std::string frame;
    std::string label;
  };
  static constexpr std::string_view kKind = "left out";
  // At most this many parts are listed in the text, then how many more there are.
  static constexpr std::size_t kListed = 20;

  explicit CLeftOutNotice(std::vector<Part> parts) : parts_(std::move(parts)) {}
  std::string_view Kind() const override { return kKind; }

  const std::vector<Part>& Parts() const { return parts_; }
  // The notice as a message box says it, in the code page of the interface: a heading, then
  // one line per part ("<kind> (<frame>): <label>").
  std::string Text() const;
  // Runs the notice over `owner`; a front end without a presenter for it gets Text() in a
  // warning box.
  void Show(platform::WindowHandle owner);

 private:
  std::vector<Part> parts_;
};

}  // namespace scrivla::ui
