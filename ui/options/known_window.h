#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDialog>
#include <QWidget>

#include "platform/modal.h"
#include "ui/qt/qt_modal_answerer.h"

namespace scrivla::ui::options {

// The system knows windows as handles (platform/modal.h); the Qt answerer maps them to widgets,
// so that a message box owned by a handle gets the widget as its parent. The sheet's pages and
// the two editors make themselves known through these.

// While the object lives, `widget` stands for `handle` in the answerer that was in force when
// it was made, if that is the Qt one (with another answerer there is no widget to map to, and
// the object does nothing). Afterwards the handle stands for what it stood for before.
class CKnownWindow {
 public:
  CKnownWindow(platform::WindowHandle handle, QWidget* widget);
  CKnownWindow(const CKnownWindow&) = delete;
  CKnownWindow& operator=(const CKnownWindow&) = delete;
  ~CKnownWindow();

  platform::WindowHandle handle() const { return handle_; }

 private:
  platform::WindowHandle handle_;
  // Held so that the answerer outlives the registration even if another is put in force.
  std::shared_ptr<platform::ModalAnswerer> answerer_;
  std::optional<qt::CQtModalAnswerer::CScopedWindow> scoped_;
};

// The widget that stands for `handle` in the Qt answerer in force; null for no window, an
// unknown one, or another kind of answerer.
QWidget* WidgetOfWindow(platform::WindowHandle handle);

// Runs `dialog` modally as a window of its own, as platform::RunModalDialog runs the seam's
// dialogs: a fresh handle is the active window while it is shown, standing for the dialog, so
// that the boxes and dialogs it opens are owned by it. `initialize` (when given) runs with the
// handle in force before the dialog shows, as a dialog's initialisation does. Returns the code
// that ended it (QDialog::done).
int RunAsWindow(QDialog& dialog,
                const std::function<void(platform::WindowHandle)>& initialize = {});

}  // namespace scrivla::ui::options

namespace scrivla::ui::options {

// Centres the top-level `window` over its owner (its parent widget's window; the screen when
// it has none), kept within the available area of the screen it lands on.
void CentreOverOwner(QWidget& window);

}  // namespace scrivla::ui::options
