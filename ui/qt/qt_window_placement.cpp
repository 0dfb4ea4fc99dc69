#include "ui/qt/qt_window_placement.h"

#include <algorithm>

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWindow>

namespace scrivla::ui::qt {
namespace {

QPoint WorkspaceOrigin() {
  QScreen* primary = QGuiApplication::primaryScreen();
  return primary != nullptr ? primary->availableGeometry().topLeft() : QPoint();
}

// The frame around the client area: as shown, or as the window system will draw it (a window
// manager may only tell once the window is shown; until then it counts as none).
QMargins FrameMargins(QWidget& window) {
  if (window.isVisible()) {
    QRect frame = window.frameGeometry();
    QRect client = window.geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
  }
  window.winId();  // the window system's window, which knows its frame
  return window.windowHandle() != nullptr ? window.windowHandle()->frameMargins() : QMargins();
}


QRect AvailableAreaAt(QPoint point) {
  QScreen* screen = QGuiApplication::screenAt(point);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

// Moves `frame` into `area` where it sticks out; a frame larger than the area keeps its top
// left corner in it.
QRect KeptWithin(QRect frame, const QRect& area) {
  if (area.isEmpty()) return frame;
  int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
  int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
  frame.moveTopLeft(QPoint(x, y));
  return frame;
}

void MoveFrameTo(QWidget& window, QPoint top_left) {
  // QWidget::move places the frame of a window.
  window.move(top_left);
}

}  // namespace

QSize FrameSize(QWidget& window) { return window.size().grownBy(FrameMargins(window)); }

settings::WindowPlacement PlacementOf(const QWidget& window) {
  settings::WindowPlacement placement;
  placement.length = sizeof(settings::WindowPlacement);
  placement.flags = 0;
  placement.show_cmd = window.isMinimized()   ? kShowMinimized
                       : window.isMaximized() ? kShowMaximized
                                              : kShowNormal;
  placement.min_x = placement.min_y = -1;
  placement.max_x = placement.max_y = -1;
  QRect frame = window.frameGeometry();
  frame.translate(-WorkspaceOrigin());
  placement.normal_left = frame.left();
  placement.normal_top = frame.top();
  placement.normal_right = frame.left() + frame.width();
  placement.normal_bottom = frame.top() + frame.height();
  return placement;
}

void ApplyPlacement(QWidget& window, const settings::WindowPlacement& placement) {
  QRect frame(QPoint(placement.normal_left, placement.normal_top),
              QSize(placement.normal_right - placement.normal_left,
                    placement.normal_bottom - placement.normal_top));
  frame.translate(WorkspaceOrigin());
  if (window.minimumSize() != window.maximumSize() && frame.width() > 0 && frame.height() > 0) {
    window.resize(frame.size().shrunkBy(FrameMargins(window)));
  }
  frame.setSize(FrameSize(window));
  frame = KeptWithin(frame, AvailableAreaAt(frame.center()));
  MoveFrameTo(window, frame.topLeft());
  window.setWindowState(window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
}

void CentreOver(QWidget& window, const QWidget* owner) {
  QRect frame(QPoint(), FrameSize(window));
  QPoint centre;
  if (owner != nullptr && owner->isVisible()) {
    centre = owner->window()->frameGeometry().center();
  } else {
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary != nullptr) centre = primary->availableGeometry().center();
  }
  frame.moveCenter(centre);
  MoveFrameTo(window, KeptWithin(frame, AvailableAreaAt(centre)).topLeft());
}

}  // namespace scrivla::ui::qt
