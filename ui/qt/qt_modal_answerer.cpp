/*
 * Answers message box requests with a modal QMessageBox and returns the platform's code for the
 * button chosen. The owner's handle is looked up in a map of guarded widget pointers, and the
 * widget found becomes the box's parent. CScopedWindow changes that map for the time a dialog is
 * shown, so boxes requested meanwhile for its handle get the dialog as parent.
 */
#include "ui/qt/qt_modal_answerer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include "ui/qt/qt_text.h"
#include "ui/qt/qt_translations.h"
#include "ui/qt/qt_window_placement.h"

namespace scrivla::ui::qt {
namespace {

QMessageBox::StandardButton StandardButtonOf(int code) {
  switch (code) {
    case platform::IDOK: return QMessageBox::Ok;
    case platform::IDCANCEL: return QMessageBox::Cancel;
    case platform::IDABORT: return QMessageBox::Abort;
    case platform::IDRETRY: return QMessageBox::Retry;
    case platform::IDIGNORE: return QMessageBox::Ignore;
    case platform::IDYES: return QMessageBox::Yes;
    case platform::IDNO: return QMessageBox::No;
    default: return QMessageBox::NoButton;
  }
}

QMessageBox::Icon QtIconOf(unsigned type) {
  switch (platform::IconOf(type)) {
    case platform::MessageIcon::Error: return QMessageBox::Critical;
    case platform::MessageIcon::Question: return QMessageBox::Question;
    case platform::MessageIcon::Warning: return QMessageBox::Warning;
    case platform::MessageIcon::Information: return QMessageBox::Information;
    case platform::MessageIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

// The system's texts break lines with CR LF (and sometimes LF alone); a label shows a CR.
QString BoxText(const std::string& ansi) {
  QString text = FromAnsi(ansi);
  // Pairs go first: replacing single CRs first would turn each CR LF into two line feeds and show
  // a blank line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace

int DefaultButtonOf(unsigned type) {
  std::vector<int> buttons = platform::ButtonsOf(type);
  // With the flag set, a Yes, No list gives No; a list of OK alone has no index 1 and falls back
  // to OK. The list must not be empty.
  std::size_t index = (type & platform::MB_DEFBUTTON2) != 0 ? 1 : 0;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

int CancellingButtonOf(unsigned type) {
  std::vector<int> buttons = platform::ButtonsOf(type);
  // Goes by preference, not by button position. A list of Abort, Retry, Ignore holds none of the
  // three, so its last entry is taken.
  for (int preferred : {platform::IDCANCEL, platform::IDNO, platform::IDOK}) {
    if (std::find(buttons.begin(), buttons.end(), preferred) != buttons.end()) return preferred;
  }
  return buttons.back();
}

CQtModalAnswerer::CQtModalAnswerer() = default;
CQtModalAnswerer::~CQtModalAnswerer() = default;

int CQtModalAnswerer::ShowMessageBox(const platform::MessageBoxRequest& request) {
  UseQtTranslationsOfInterfaceLanguage();
  QMessageBox box(WidgetOf(request.owner));
  KeepInView(box);
  box.setWindowTitle(FromAnsi(request.caption));
  // Plain text: the system's messages hold "<" and ">" ("The file <%s> cannot be removed!").
  box.setTextFormat(Qt::PlainText);
  box.setText(BoxText(request.text));
  box.setIcon(QtIconOf(request.type));

  // Pairs each button with its platform code, so the answer needs no mapping back from Qt's. The
  // box owns the buttons.
  std::vector<std::pair<QAbstractButton*, int>> buttons;
  for (int code : platform::ButtonsOf(request.type)) {
    buttons.emplace_back(box.addButton(StandardButtonOf(code)), code);
  }
  auto button_of = [&buttons](int code) -> QAbstractButton* {
    for (const auto& [button, id] : buttons) {
      if (id == code) return button;
    }
    return nullptr;
  };
  int cancelling = CancellingButtonOf(request.type);
  box.setDefaultButton(qobject_cast<QPushButton*>(button_of(DefaultButtonOf(request.type))));
  box.setEscapeButton(button_of(cancelling));

  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (const auto& [button, id] : buttons) {
    if (button == clicked) return id;
  }
  // Ended without a button (done() from outside, the owner closing): backed out.
  return cancelling;
}

void CQtModalAnswerer::RegisterWindow(platform::WindowHandle handle, QWidget* widget) {
  if (handle == platform::kNoWindow) return;
  // Null erases the entry, which lets CScopedWindow restore "nothing" through the same call.
  if (widget == nullptr) {
    windows_.erase(handle);
    return;
  }
  windows_[handle] = widget;
}

void CQtModalAnswerer::UnregisterWindow(platform::WindowHandle handle) { windows_.erase(handle); }

// An entry whose widget was destroyed stays in the map, but its guarded pointer reads null.
QWidget* CQtModalAnswerer::WidgetOf(platform::WindowHandle handle) const {
  auto found = windows_.find(handle);
  return found == windows_.end() ? nullptr : found->second.data();
}

// The initialiser reads the previous widget before the body overwrites the entry. Scopes on one
// handle must end in reverse order of their start, or an outdated widget is put back.
CQtModalAnswerer::CScopedWindow::CScopedWindow(CQtModalAnswerer& answerer,
                                               platform::WindowHandle handle, QWidget* widget)
    : answerer_(answerer), handle_(handle), previous_(answerer.WidgetOf(handle)) {
  answerer_.RegisterWindow(handle_, widget);
}

// If the previous widget has died meanwhile, its pointer is null and the entry is erased.
CQtModalAnswerer::CScopedWindow::~CScopedWindow() {
  answerer_.RegisterWindow(handle_, previous_.data());
}

}  // namespace scrivla::ui::qt
