#pragma once

#include <map>

#include <QPointer>
#include <QWidget>

#include "platform/modal.h"

namespace scrivla::ui::qt {

// The Qt front end of the modal seam: message boxes are QMessageBoxes, dialogs are shown by
// the presenters registered per dialog kind. Lives on the GUI thread, with a QApplication.
//
// Windows of the system are numbers (platform::WindowHandle); the answerer keeps which widget
// stands for which number, so that a box or a dialog asked to be owned by a window gets that
// widget as its parent. A dialog run through the seam registers its widget, for as long as it
// is shown, under the handle that platform::RunModalDialog makes active (CScopedWindow), so
// that boxes the dialog shows are owned by it.
class CQtModalAnswerer : public platform::PresentingAnswerer {
 public:
  CQtModalAnswerer();
  ~CQtModalAnswerer() override;
  CQtModalAnswerer(const CQtModalAnswerer&) = delete;
  CQtModalAnswerer& operator=(const CQtModalAnswerer&) = delete;

  // Shows the box modally over the owner's widget and returns the ID of the button chosen.
  // Closing it otherwise (Escape, the close box) gives its cancelling choice, as every front
  // end does: Cancel when it has one, else No, else OK.
  int ShowMessageBox(const platform::MessageBoxRequest& request) override;

  // The widget stands for the handle until it is destroyed or unregistered.
  void RegisterWindow(platform::WindowHandle handle, QWidget* widget);
  void UnregisterWindow(platform::WindowHandle handle);
  // Null for kNoWindow, an unknown handle and a destroyed widget.
  QWidget* WidgetOf(platform::WindowHandle handle) const;

  // Registers a dialog's widget for its showing, and puts back what the handle stood for
  // before (normally nothing).
  class CScopedWindow {
   public:
    CScopedWindow(CQtModalAnswerer& answerer, platform::WindowHandle handle, QWidget* widget);
    CScopedWindow(const CScopedWindow&) = delete;
    CScopedWindow& operator=(const CScopedWindow&) = delete;
    ~CScopedWindow();

   private:
    CQtModalAnswerer& answerer_;
    platform::WindowHandle handle_;
    QPointer<QWidget> previous_;
  };

 private:
  std::map<platform::WindowHandle, QPointer<QWidget>> windows_;
};

// The buttons of a box of `type`, as the platform's ID codes: which one Enter presses and
// which one backing out (Escape, the close box) gives.
int DefaultButtonOf(unsigned type);
int CancellingButtonOf(unsigned type);

}  // namespace scrivla::ui::qt
