#include "ui/qt/qt_window_placement.h"

#include <algorithm>
#include <functional>
#include <limits>

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace scrivla::ui::qt {
namespace {

// Where a window's frame goes, worked out from the frame's margins around the client area.
using CornerRule = std::function<QPoint(const QMargins& frame)>;

QPoint WorkspaceOrigin() {
  QScreen* primary = QGuiApplication::primaryScreen();
  return primary != nullptr ? primary->availableGeometry().topLeft() : QPoint();
}

// The margins of the last frame a window manager drew around a window of this process: the
// best guess for a window not shown yet, whose frame the window manager tells only once it
// shows it. Windows of one process get the same decoration.
QMargins& LastSeenMargins() {
  static QMargins margins;
  return margins;
}

void Remember(const QMargins& margins) {
  if (!margins.isNull()) LastSeenMargins() = margins;
}

// The frame around the client area: as the window system knows it now (once shown, or before
// when it announces it), or else as the last window shown had it. The window's own window
// system window is asked, not the widget: the widget's frame geometry is brought up to date only
// when it handles its next move or resize, and a window manager that frames a window after it
// has already told Qt the window's first position leaves the widget believing, until then, that
// there is no frame.
QMargins FrameMargins(QWidget& window) {
  window.winId();  // the window system's window, which may know its frame already
  const QMargins announced =
      window.windowHandle() != nullptr ? window.windowHandle()->frameMargins() : QMargins();
  if (window.isVisible()) {
    Remember(announced);
    return announced;
  }
  return announced.isNull() ? LastSeenMargins() : announced;
}

int DistanceSquared(const QRect& area, QPoint point) {
  const long long dx = point.x() < area.left()    ? area.left() - point.x()
                       : point.x() > area.right() ? point.x() - area.right()
                                                  : 0;
  const long long dy = point.y() < area.top()      ? area.top() - point.y()
                       : point.y() > area.bottom() ? point.y() - area.bottom()
                                                   : 0;
  return static_cast<int>(std::min<long long>(dx * dx + dy * dy, std::numeric_limits<int>::max()));
}

// The available area of the screen that holds `point`, else of the screen nearest to it.
QRect AvailableAreaAt(QPoint point) {
  QRect nearest;
  int best = std::numeric_limits<int>::max();
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->availableGeometry();
    const int distance = DistanceSquared(area, point);
    if (distance < best) {
      best = distance;
      nearest = area;
    }
  }
  return nearest;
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

// Puts the window's frame, whose margins are `frame`, at `corner`.
void MoveFrameTo(QWidget& window, QPoint corner, const QMargins& frame) {
  window.winId();
  QWindow* handle = window.windowHandle();
  if (window.isVisible() && handle != nullptr) {
    // The client area goes inside the frame as it is now. QWidget::move would subtract the
    // frame the widget last saw, which may still be none while the window manager has framed
    // the window already (and skips the move when its stale position is the one asked for).
    handle->setPosition(corner + QPoint(frame.left(), frame.top()));
    return;
  }
  // Not shown yet: Qt, which does not know the frame, would put the client area at the point;
  // the window's frame position asks the window manager to put its frame's corner there
  // instead.
  window.move(corner);
  if (handle != nullptr) handle->setFramePosition(corner);
}

// Places a window not shown yet once more when the window manager has framed it, if the frame
// it got is not the one its place was worked out with. A busy window manager may frame the
// window only after its first exposure, so until a frame is known every exposure and move is
// looked at. It sees each of them before the widget does, while the widget's own geometry may
// still hold no frame; the move goes by the frame it got. Lives as a child of the window, until it
// has acted (forever where no window manager draws frames, doing nothing).
class FrameCorrection : public QObject {
 public:
  FrameCorrection(QWidget& window, const QMargins& assumed, CornerRule rule)
      : QObject(&window), window_(&window), assumed_(assumed), rule_(std::move(rule)) {
    if (window.windowHandle() != nullptr) window.windowHandle()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if ((event->type() != QEvent::Expose && event->type() != QEvent::Move) || window_ == nullptr ||
        !window_->isVisible()) {
      return false;
    }
    const QMargins real = window_->windowHandle()->frameMargins();
    if (real.isNull()) return false;  // not framed yet, or no window manager frames it
    Remember(real);
    if (real != assumed_) MoveFrameTo(*window_, rule_(real), real);
    window_->windowHandle()->removeEventFilter(this);
    deleteLater();
    return false;
  }

 private:
  QPointer<QWidget> window_;
  QMargins assumed_;
  CornerRule rule_;
};

// Shows its window normal again whenever it becomes minimised. A child of the window.
class ShownAgainWhenMinimised : public QObject {
 public:
  explicit ShownAgainWhenMinimised(QWidget& window) : QObject(&window) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::WindowStateChange) return false;
    auto* window = qobject_cast<QWidget*>(watched);
    if (window == nullptr || !window->isMinimized()) return false;
    // After the change has been handled: asked from inside it, the window system would take
    // the new state for the old one.
    QTimer::singleShot(0, window, [window] {
      if (!window->isVisible() || !window->isMinimized()) return;
      window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
      window->show();
      window->raise();
      window->activateWindow();
    });
    return false;
  }
};

void PlaceFrame(QWidget& window, const CornerRule& rule) {
  const QMargins assumed = FrameMargins(window);
  const bool shown = window.isVisible();
  MoveFrameTo(window, rule(assumed), assumed);
  if (!shown) new FrameCorrection(window, assumed, rule);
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
  QRect saved(QPoint(placement.normal_left, placement.normal_top),
              QSize(placement.normal_right - placement.normal_left,
                    placement.normal_bottom - placement.normal_top));
  saved.translate(WorkspaceOrigin());
  if (window.minimumSize() != window.maximumSize() && saved.width() > 0 && saved.height() > 0) {
    window.resize(saved.size().shrunkBy(FrameMargins(window)));
  }
  window.setWindowState(window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
  const QPoint corner = saved.topLeft();
  QPointer<QWidget> guarded(&window);
  PlaceFrame(window, [guarded, corner](const QMargins& margins) {
    if (guarded == nullptr) return corner;
    QRect frame(corner, guarded->size().grownBy(margins));
    return KeptWithin(frame, AvailableAreaAt(frame.center())).topLeft();
  });
}

void CentreOver(QWidget& window, const QWidget* owner) {
  QPoint centre;
  if (owner != nullptr && owner->isVisible()) {
    centre = owner->window()->frameGeometry().center();
  } else if (QScreen* primary = QGuiApplication::primaryScreen()) {
    centre = primary->availableGeometry().center();
  }
  QPointer<QWidget> guarded(&window);
  PlaceFrame(window, [guarded, centre](const QMargins& margins) {
    if (guarded == nullptr) return centre;
    QRect frame(QPoint(), guarded->size().grownBy(margins));
    frame.moveCenter(centre);
    return KeptWithin(frame, AvailableAreaAt(centre)).topLeft();
  });
}

void KeepInView(QWidget& window) { new ShownAgainWhenMinimised(window); }

}  // namespace scrivla::ui::qt
