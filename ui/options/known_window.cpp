#include "ui/options/known_window.h"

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

int RunAsWindow(QDialog& dialog, const std::function<void(platform::WindowHandle)>& initialize) {
  platform::ScopedActiveWindow active(platform::NewWindowHandle());
  CKnownWindow known(active.window(), &dialog);
  if (initialize) initialize(active.window());
  return dialog.exec();
}

}  // namespace scrivla::ui::options

#include <QGuiApplication>
#include <QScreen>

namespace scrivla::ui::options {

void CentreOverOwner(QWidget& window) {
  const QWidget* owner = window.parentWidget() != nullptr ? window.parentWidget()->window() : nullptr;
  QScreen* screen = nullptr;
  QPoint centre;
  if (owner != nullptr && owner->isVisible()) {
    centre = owner->frameGeometry().center();
    screen = QGuiApplication::screenAt(centre);
  }
  if (screen == nullptr) screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  if (owner == nullptr || !owner->isVisible()) centre = area.center();
  // The frame's size. Before the window has been shown its frame is not known yet: it will be
  // the owner's kind of frame.
  QSize size = window.frameGeometry().size();
  if (!window.testAttribute(Qt::WA_WState_Created) || !window.isVisible()) {
    size = window.size();
    if (owner != nullptr && owner->isVisible()) {
      size += owner->frameGeometry().size() - owner->geometry().size();
    }
  }
  QRect frame(QPoint(0, 0), size);
  frame.moveCenter(centre);
  if (frame.right() > area.right()) frame.moveRight(area.right());
  if (frame.bottom() > area.bottom()) frame.moveBottom(area.bottom());
  if (frame.left() < area.left()) frame.moveLeft(area.left());
  if (frame.top() < area.top()) frame.moveTop(area.top());
  window.move(frame.topLeft());
}

}  // namespace scrivla::ui::options
