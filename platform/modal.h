#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/export.h"

namespace scrivla::platform {

// The one seam through which every message box and every modal dialog is run. The system
// never talks to a window system directly: it asks the answerer in force, which is the Qt
// front end when a display is there, the terminal front end at a tty, or the scripted answerer
// in tests and batch use.

// A window, as owners and the active window are known to the system. 0 is no window.
using WindowHandle = std::uintptr_t;
inline constexpr WindowHandle kNoWindow = 0;

// Message box types (the MB_ values) and results (the ID values) of the original platform.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_TYPEMASK = 0xF;
inline constexpr unsigned MB_ICONMASK = 0xF0;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

enum class MessageIcon { None, Error, Question, Warning, Information };
SCRIVLA_PLATFORM_API MessageIcon IconOf(unsigned type);
// The result codes of the buttons of `type`, in the order they are shown (MB_YESNO -> 6, 7).
SCRIVLA_PLATFORM_API std::vector<int> ButtonsOf(unsigned type);

struct MessageBoxRequest {
  WindowHandle owner = kNoWindow;
  std::string text;     // ANSI
  std::string caption;  // ANSI
  unsigned type = MB_OK;
};

// A dialog that can be run modally. The object holds the dialog's data: what it is given to
// show, and what the user chose; a front end presents it and writes the choice back.
class SCRIVLA_PLATFORM_API ModalDialog {
 public:
  virtual ~ModalDialog();
  // The kind of dialog ("validator", "options", ...): front ends find their presenter by it.
  virtual std::string_view Kind() const = 0;
};

class SCRIVLA_PLATFORM_API ModalAnswerer {
 public:
  virtual ~ModalAnswerer();
  // Returns the ID of the button chosen.
  virtual int ShowMessageBox(const MessageBoxRequest& request) = 0;
  // Returns the code that ended the dialog, or -1 when it cannot be run (no presenter).
  virtual int RunDialog(ModalDialog& dialog, WindowHandle owner) = 0;
};

// A front end that shows dialogs through presenters, one per dialog kind. The subsystem that
// owns a dialog registers how this front end presents it.
class SCRIVLA_PLATFORM_API PresentingAnswerer : public ModalAnswerer {
 public:
  using Presenter = std::function<int(ModalDialog& dialog, WindowHandle owner)>;
  void SetPresenter(std::string kind, Presenter presenter);
  bool HasPresenter(std::string_view kind) const;
  int RunDialog(ModalDialog& dialog, WindowHandle owner) override;

 private:
  std::map<std::string, Presenter, std::less<>> presenters_;
};

// Tests and batch use: answers come from a queue, in order, and every box and dialog shown is
// recorded. An answer of the wrong sort, or none left, is recorded in Unexpected() and
// answered by default: a message box with its cancelling choice (IDCANCEL, IDNO for Yes/No,
// IDOK for OK only), a dialog with IDCANCEL. An answer of the wrong sort (a box answer when a
// dialog runs, a dialog answer for another kind or for a box) stays at the head of the queue;
// a box answer that is none of the box's buttons is used up, recorded and replaced by the
// default. Each Unexpected() entry names the box (caption and text) or the dialog kind.
class SCRIVLA_PLATFORM_API ScriptedAnswerer : public ModalAnswerer {
 public:
  struct ShownBox {
    WindowHandle owner;
    std::string caption;
    std::string text;
    unsigned type;
    MessageIcon icon() const { return IconOf(type); }
  };
  using DialogAction = std::function<int(ModalDialog& dialog)>;

  void AnswerBox(int code);
  // `kind` must match the dialog run; `action` may change the dialog's data and returns the
  // code that ends it.
  void AnswerDialog(std::string kind, DialogAction action);

  int ShowMessageBox(const MessageBoxRequest& request) override;
  int RunDialog(ModalDialog& dialog, WindowHandle owner) override;

  const std::vector<ShownBox>& Boxes() const { return boxes_; }
  const std::vector<std::string>& DialogsRun() const { return dialogs_; }
  const std::vector<std::string>& Unexpected() const { return unexpected_; }
  std::size_t Pending() const { return answers_.size(); }

 private:
  struct Answer {
    bool for_dialog;
    int code;
    std::string kind;
    DialogAction action;
  };
  std::deque<Answer> answers_;
  std::vector<ShownBox> boxes_;
  std::vector<std::string> dialogs_;
  std::vector<std::string> unexpected_;
};

// A person at a terminal: a box prints its caption and text and takes one key per button
// (o OK, c Cancel, y Yes, n No, r Retry, a Abort, i Ignore), read as the first character of
// a line in either case; an empty line picks the default button (the second with
// MB_DEFBUTTON2), another key asks again, and the end of `in` gives the cancelling choice;
// text in the locale's character set, the buttons named in English. A box presenter, once
// set (the terminal front end sets its own, in the interface language), shows boxes instead.
// Dialogs use the presenters registered for the terminal. Reads `in`, writes `out`.
class SCRIVLA_PLATFORM_API TerminalAnswerer : public PresentingAnswerer {
 public:
  using BoxPresenter = std::function<int(const MessageBoxRequest& request)>;

  TerminalAnswerer(std::istream& in, std::ostream& out);
  int ShowMessageBox(const MessageBoxRequest& request) override;
  void SetBoxPresenter(BoxPresenter presenter) { box_presenter_ = std::move(presenter); }
  std::istream& in() { return in_; }
  std::ostream& out() { return out_; }

 private:
  std::istream& in_;
  std::ostream& out_;
  BoxPresenter box_presenter_;
};

// Whether standard input and standard output are both a terminal, so that a person there can
// answer the terminal front end.
SCRIVLA_PLATFORM_API bool StandardStreamsAreTerminal();

// The answerer in force, process-wide. Until one is set, it is a ScriptedAnswerer with an
// empty queue (so nothing blocks waiting for a person nobody asked for); setting null puts a
// fresh one of those back. MessageBox and RunModalDialog hold the answerer for the call.
SCRIVLA_PLATFORM_API void SetModalAnswerer(std::shared_ptr<ModalAnswerer> answerer);
SCRIVLA_PLATFORM_API ModalAnswerer& CurrentModalAnswerer();
SCRIVLA_PLATFORM_API std::shared_ptr<ModalAnswerer> CurrentModalAnswererShared();
// Installs `answerer` for the object's lifetime, then puts the previous one back.
class SCRIVLA_PLATFORM_API ScopedModalAnswerer {
 public:
  explicit ScopedModalAnswerer(std::shared_ptr<ModalAnswerer> answerer);
  ScopedModalAnswerer(const ScopedModalAnswerer&) = delete;
  ScopedModalAnswerer& operator=(const ScopedModalAnswerer&) = delete;
  ~ScopedModalAnswerer();

 private:
  std::shared_ptr<ModalAnswerer> previous_;
};

// MessageBoxA and DialogBoxParamA, through the answerer in force. While a dialog runs, its
// own window (a fresh handle) is the active window.
SCRIVLA_PLATFORM_API int MessageBox(WindowHandle owner, std::string_view text,
                                    std::string_view caption, unsigned type);
SCRIVLA_PLATFORM_API int RunModalDialog(ModalDialog& dialog, WindowHandle owner);

// Windows known to the system: the browser window a check runs in, and the dialogs over it.
// GetActiveWindow is the innermost one that is open (kNoWindow when none is), process-wide.
SCRIVLA_PLATFORM_API WindowHandle NewWindowHandle();
SCRIVLA_PLATFORM_API WindowHandle ActiveWindow();
class SCRIVLA_PLATFORM_API ScopedActiveWindow {
 public:
  explicit ScopedActiveWindow(WindowHandle window);
  ScopedActiveWindow(const ScopedActiveWindow&) = delete;
  ScopedActiveWindow& operator=(const ScopedActiveWindow&) = delete;
  ~ScopedActiveWindow();
  WindowHandle window() const { return window_; }

 private:
  WindowHandle window_;
};

}  // namespace scrivla::platform
