/*
 * Routes each message box and modal dialog to one process-wide answerer and keeps the list of open
 * windows. MessageBox and RunModalDialog take a shared copy of the current answerer, then call it
 * without holding the lock, so an answerer can itself open further boxes. The scripted answerer
 * serves both from a single queue, so answers must be queued in the order in which boxes and
 * dialogs will appear. The terminal answerer prompts for boxes itself and leaves dialogs to
 * registered presenters. The answerer slot and the window list each have their own mutex, and the
 * scoped classes undo their change to them on destruction.
 */
#include "platform/modal.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <istream>
#include <mutex>
#include <ostream>
#include <utility>

#include <unistd.h>

#include "platform/text.h"

namespace scrivla::platform {
namespace {

bool IsButtonOf(unsigned type, int code) {
  std::vector<int> buttons = ButtonsOf(type);
  return std::find(buttons.begin(), buttons.end(), code) != buttons.end();
}

// The choice that backs out of a box: what closing it without a decision gives.
int CancellingChoice(unsigned type) {
  // The order of preference matters: Yes/No/Cancel gives IDCANCEL, not IDNO. Type 0x2 has none of
  // the three preferred codes, so it falls through to its last button, IDIGNORE. ButtonsOf returns
  // at least one code for any type, so back() has an element.
  std::vector<int> buttons = ButtonsOf(type);
  for (int preferred : {IDCANCEL, IDNO, IDOK}) {
    if (std::find(buttons.begin(), buttons.end(), preferred) != buttons.end()) return preferred;
  }
  return buttons.back();
}

int DefaultButton(unsigned type) {
  std::vector<int> buttons = ButtonsOf(type);
  // For MB_YESNO | MB_DEFBUTTON2 (0x104) the index is 1, which gives IDNO. A box with a single
  // button has no index 1 and keeps its first button.
  std::size_t index = (type & MB_DEFBUTTON2) != 0 ? 1 : 0;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

// Keys must be lower case, because typed input is lowered before the comparison, and distinct,
// because the first button with a matching key is taken.
struct ButtonName {
  int code;
  char key;
  const char* label;
};
constexpr ButtonName kButtonNames[] = {
    {IDOK, 'o', "OK"},       {IDCANCEL, 'c', "Cancel"}, {IDABORT, 'a', "Abort"},
    {IDRETRY, 'r', "Retry"}, {IDIGNORE, 'i', "Ignore"}, {IDYES, 'y', "Yes"},
    {IDNO, 'n', "No"},
};

const ButtonName& NameOf(int code) {
  for (const ButtonName& name : kButtonNames) {
    if (name.code == code) return name;
  }
  return kButtonNames[0];
}

std::string Describe(const MessageBoxRequest& request) {
  return "message box \"" + request.caption + "\": \"" + request.text + "\"";
}

// The answerer in force, and the windows open, process-wide.
std::mutex answerer_mutex;
// Use only with answerer_mutex held. The slot is never null, since SetModalAnswerer replaces null
// before storing, so callers dereference it without a check.
std::shared_ptr<ModalAnswerer>& AnswererSlot() {
  static std::shared_ptr<ModalAnswerer> answerer = std::make_shared<ScriptedAnswerer>();
  return answerer;
}

std::mutex windows_mutex;
// Use only with windows_mutex held. Handles stand in the order of opening, the innermost last.
std::vector<WindowHandle>& OpenWindows() {
  static std::vector<WindowHandle> windows;
  return windows;
}

// Counting starts well above kNoWindow, so a new handle is not mistaken for "no window".
std::atomic<WindowHandle> next_window{0x10000};

}  // namespace

MessageIcon IconOf(unsigned type) {
  // The icon is a value within the masked field, not a set of flags: 0x30 (warning) contains the
  // bits of both 0x10 and 0x20, so testing single bits would misread it.
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR: return MessageIcon::Error;
    case MB_ICONQUESTION: return MessageIcon::Question;
    case MB_ICONWARNING: return MessageIcon::Warning;
    case MB_ICONINFORMATION: return MessageIcon::Information;
    default: return MessageIcon::None;
  }
}

std::vector<int> ButtonsOf(unsigned type) {
  // Icon and default-button bits are masked off first: 0x34 leaves 0x4, giving Yes and No. An
  // unknown type becomes a plain OK box.
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case 0x2: return {IDABORT, IDRETRY, IDIGNORE};  // MB_ABORTRETRYIGNORE
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

// Defining the destructors here gives the two interfaces one home for their virtual tables, in
// this library.
ModalDialog::~ModalDialog() = default;
ModalAnswerer::~ModalAnswerer() = default;

void PresentingAnswerer::SetPresenter(std::string kind, Presenter presenter) {
  // A second presenter for the same kind replaces the first.
  presenters_[std::move(kind)] = std::move(presenter);
}

bool PresentingAnswerer::HasPresenter(std::string_view kind) const {
  return presenters_.find(kind) != presenters_.end();
}

int PresentingAnswerer::RunDialog(ModalDialog& dialog, WindowHandle owner) {
  auto found = presenters_.find(dialog.Kind());
  // An empty presenter counts as none, because calling an empty std::function throws.
  if (found == presenters_.end() || !found->second) return -1;
  return found->second(dialog, owner);
}

void ScriptedAnswerer::AnswerBox(int code) { answers_.push_back(Answer{false, code, {}, {}}); }

void ScriptedAnswerer::AnswerDialog(std::string kind, DialogAction action) {
  answers_.push_back(Answer{true, 0, std::move(kind), std::move(action)});
}

int ScriptedAnswerer::ShowMessageBox(const MessageBoxRequest& request) {
  // Recorded before the queue is looked at, so Boxes() also lists boxes that had no fitting
  // answer.
  boxes_.push_back(ShownBox{request.owner, request.caption, request.text, request.type});
  int fallback = CancellingChoice(request.type);
  if (answers_.empty()) {
    unexpected_.push_back(Describe(request) + " with no answer left");
    return fallback;
  }
  Answer& next = answers_.front();
  if (next.for_dialog) {
    // Left in the queue: the dialog it answers may still come.
    unexpected_.push_back(Describe(request) + " while the next answer is for dialog \"" +
                          next.kind + "\"");
    return fallback;
  }
  // Copied out first, because pop_front destroys the answer that next refers to.
  int code = next.code;
  answers_.pop_front();
  if (!IsButtonOf(request.type, code)) {
    unexpected_.push_back(Describe(request) + " answered " + std::to_string(code) +
                          ", which is none of its buttons");
    return fallback;
  }
  return code;
}

int ScriptedAnswerer::RunDialog(ModalDialog& dialog, WindowHandle /*owner*/) {
  std::string kind(dialog.Kind());
  dialogs_.push_back(kind);
  if (answers_.empty()) {
    unexpected_.push_back("dialog \"" + kind + "\" with no answer left");
    return IDCANCEL;
  }
  Answer& next = answers_.front();
  if (!next.for_dialog) {
    unexpected_.push_back("dialog \"" + kind + "\" while the next answer is for a message box");
    return IDCANCEL;
  }
  if (next.kind != kind) {
    unexpected_.push_back("dialog \"" + kind + "\" while the next answer is for dialog \"" +
                          next.kind + "\"");
    return IDCANCEL;
  }
  // The action is moved out and its entry removed before it runs, so boxes or dialogs that the
  // action opens find their own answers at the head of the queue. An empty action ends the dialog
  // with IDCANCEL.
  DialogAction action = std::move(next.action);
  answers_.pop_front();
  return action ? action(dialog) : IDCANCEL;
}

// Only references are kept, so both streams must outlive the answerer.
TerminalAnswerer::TerminalAnswerer(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

int TerminalAnswerer::ShowMessageBox(const MessageBoxRequest& request) {
  if (box_presenter_) return box_presenter_(request);
  std::vector<int> buttons = ButtonsOf(request.type);
  int default_button = DefaultButton(request.type);
  out_ << "\n";
  // The text is ANSI; the terminal shows the locale's character set.
  if (!request.caption.empty()) out_ << "== " << AnsiToLocale(request.caption) << " ==\n";
  out_ << AnsiToLocale(request.text) << "\n";
  // Each wrong key prints the buttons again; the loop ends with a valid key, a blank line or the
  // end of input.
  for (;;) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      const ButtonName& name = NameOf(buttons[i]);
      out_ << (i == 0 ? "" : "  ") << "[" << name.key << "] " << name.label
           << (buttons[i] == default_button ? " (Enter)" : "");
    }
    out_ << "\n> " << std::flush;
    std::string line;
    if (!std::getline(in_, line)) {
      // Nobody is left to answer: back out.
      out_ << "\n";
      return CancellingChoice(request.type);
    }
    // Counting the carriage return as blank lets an empty line with a CR LF ending still pick the
    // default.
    std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return default_button;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF. Only the first non-blank character counts, so " Yes" works like "y".
    char key = static_cast<char>(std::tolower(static_cast<unsigned char>(line[first])));
    // Only this box's buttons are tried, so "y" at an OK/Cancel box asks again.
    for (int button : buttons) {
      if (NameOf(button).key == key) return button;
    }
    out_ << "Please press one of the keys shown.\n";
  }
}

bool StandardStreamsAreTerminal() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

void SetModalAnswerer(std::shared_ptr<ModalAnswerer> answerer) {
  if (!answerer) answerer = std::make_shared<ScriptedAnswerer>();
  std::lock_guard<std::mutex> guard(answerer_mutex);
  AnswererSlot() = std::move(answerer);
}

ModalAnswerer& CurrentModalAnswerer() {
  std::lock_guard<std::mutex> guard(answerer_mutex);
  return *AnswererSlot();
}

std::shared_ptr<ModalAnswerer> CurrentModalAnswererShared() {
  std::lock_guard<std::mutex> guard(answerer_mutex);
  return AnswererSlot();
}

// The previous answerer is read in the initializer list, before the body replaces it. Nested
// objects must end in reverse order, or an inner one's answerer would be put back late.
ScopedModalAnswerer::ScopedModalAnswerer(std::shared_ptr<ModalAnswerer> answerer)
    : previous_(CurrentModalAnswererShared()) {
  SetModalAnswerer(std::move(answerer));
}

ScopedModalAnswerer::~ScopedModalAnswerer() { SetModalAnswerer(std::move(previous_)); }

int MessageBox(WindowHandle owner, std::string_view text, std::string_view caption, unsigned type) {
  // Held for the call, so an answerer replaced meanwhile lives until it returns.
  std::shared_ptr<ModalAnswerer> answerer = CurrentModalAnswererShared();
  MessageBoxRequest request;
  request.owner = owner;
  request.text = std::string(text);
  request.caption = std::string(caption);
  request.type = type;
  return answerer->ShowMessageBox(request);
}

int RunModalDialog(ModalDialog& dialog, WindowHandle owner) {
  std::shared_ptr<ModalAnswerer> answerer = CurrentModalAnswererShared();
  // The dialog's handle is pushed before it runs and removed on return or exception. The answerer
  // still receives the caller's owner, not this handle.
  ScopedActiveWindow own_window(NewWindowHandle());
  return answerer->RunDialog(dialog, owner);
}

// Relaxed order is enough: handles must differ, but they publish no other data.
WindowHandle NewWindowHandle() { return next_window.fetch_add(1, std::memory_order_relaxed); }

WindowHandle ActiveWindow() {
  std::lock_guard<std::mutex> guard(windows_mutex);
  return OpenWindows().empty() ? kNoWindow : OpenWindows().back();
}

ScopedActiveWindow::ScopedActiveWindow(WindowHandle window) : window_(window) {
  std::lock_guard<std::mutex> guard(windows_mutex);
  OpenWindows().push_back(window_);
}

ScopedActiveWindow::~ScopedActiveWindow() {
  std::lock_guard<std::mutex> guard(windows_mutex);
  // Normally the last one; a window closed out of order leaves the others as they were.
  std::vector<WindowHandle>& windows = OpenWindows();
  // Searching from the back removes the latest entry when a handle was opened twice. A reverse
  // iterator's base() points one element further on, hence the std::next: with 5, 6, 7 open and 6
  // closing, found.base() is at 7 and next(found).base() is at 6.
  auto found = std::find(windows.rbegin(), windows.rend(), window_);
  if (found != windows.rend()) windows.erase(std::next(found).base());
}

}  // namespace scrivla::platform
