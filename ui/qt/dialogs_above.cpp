#include "ui/qt/dialogs_above.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace scrivla::ui::qt {
namespace {

// Watches every widget's Show: a dialog without a parent (the validator, the options sheet,
// the editors, a message box) asks the window system to keep it above, and is raised and
// activated. Dialogs with a parent of ours stay above that parent anyway.
class CDialogsAboveFilter : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || !widget->isWindow() || widget->parentWidget() != nullptr) return false;
    const Qt::WindowType type = widget->windowType();
    if (type != Qt::Dialog && type != Qt::Sheet) return false;
    if (QWindow* window = widget->windowHandle()) {
      window->setFlag(Qt::WindowStaysOnTopHint, true);
    }
    widget->raise();
    widget->activateWindow();
    return false;
  }
};

}  // namespace

void KeepDialogsAbove() {
  static CDialogsAboveFilter* filter = nullptr;
  if (filter != nullptr || QCoreApplication::instance() == nullptr) return;
  filter = new CDialogsAboveFilter(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
}

}  // namespace scrivla::ui::qt
