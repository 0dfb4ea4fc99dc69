/*
 * Links window handles to Qt widgets through the modal answerer in force, and runs dialogs under a
 * handle of their own. Both directions need the Qt answerer; with another kind, registering does
 * nothing and a lookup gives null.
 */
#include "ui/options/known_window.h"

#include "ui/qt/qt_window_placement.h"

namespace scrivla::ui::options {
namespace {

qt::CQtModalAnswerer* QtAnswerer(const std::shared_ptr<platform::ModalAnswerer>& answerer) {
  return dynamic_cast<qt::CQtModalAnswerer*>(answerer.get());
}

}  // namespace

CKnownWindow::CKnownWindow(platform::WindowHandle handle, QWidget* widget)
    : handle_(handle), answerer_(platform::CurrentModalAnswererShared()) {
  if (qt::CQtModalAnswerer* qt_answerer = QtAnswerer(answerer_)) {
    scoped_.emplace(*qt_answerer, handle, widget);
  }
}

CKnownWindow::~CKnownWindow() {
  // The registration goes before the answerer it is kept in.
  scoped_.reset();
}

QWidget* WidgetOfWindow(platform::WindowHandle handle) {
  std::shared_ptr<platform::ModalAnswerer> answerer = platform::CurrentModalAnswererShared();
  qt::CQtModalAnswerer* qt_answerer = QtAnswerer(answerer);
  return qt_answerer != nullptr ? qt_answerer->WidgetOf(handle) : nullptr;
}

// The locals end in reverse order: the widget's registration goes first, then the handle stops
// being the active window. Both are in force during initialize and exec.
int RunAsWindow(QDialog& dialog, const std::function<void(platform::WindowHandle)>& initialize) {
  platform::ScopedActiveWindow active(platform::NewWindowHandle());
  CKnownWindow known(active.window(), &dialog);
  if (initialize) initialize(active.window());
  return dialog.exec();
}

void CentreOverOwner(QWidget& window) { qt::CentreOver(window, window.parentWidget()); }

}  // namespace scrivla::ui::options
