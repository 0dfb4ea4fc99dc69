// The dialogs' placement on a real desktop: a private Xvfb server with a window manager that
// draws frames (openbox), this program's Qt on it (the xcb platform), and a person who drags
// windows by their title bar and presses their buttons (xdotool, through the X server). Where a
// window is, is read from the X server (xwininfo for the client area, the window manager's
// _NET_FRAME_EXTENTS for its frame), never from Qt alone.
//
// The display and the window manager are started before the QApplication; when either cannot
// start, every test is skipped with the reason. Placements cross from run to run through the
// built command: "scrivla check" in processes of its own, over the test's private registry.

#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QMargins>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/modal.h"
#include "settings/spell_options_registry.h"
#include "tests/support/test_environment.h"
#include "tests/ui/qt/qt_test_support.h"
#include "tests/ui/qt/x_session.h"
#include "ui/model/spell_options_dlg.h"
#include "ui/model/spell_validator_dlg.h"
#include "ui/options/spell_options_others_page.h"
#include "ui/options/spell_options_sheet.h"
#include "ui/qt/dialog_builder.h"
#include "ui/qt/modal_front_end.h"
#include "ui/qt/qt_modal_answerer.h"

namespace scrivla::ui::options {
namespace {

using qt::testing::ChildProcess;
using qt::testing::Outcome;
using qt::testing::RunToEnd;
using scrivla::testing::TestEnvironment;
using Dlg = CSpellValidatorDlg;

constexpr int kTurns = 1200;  // of 50 ms: a minute

std::string why_not;  // why there is no desktop, when there is none

// A window as the X server shows it.
struct OnServer {
  bool viewable = false;
  QRect client;                   // absolute
  std::optional<QMargins> frame;  // the window manager's frame around it, once it has one

  QRect Frame() const { return frame ? client.marginsAdded(*frame) : client; }
};

std::string Text(const QRect& r) {
  std::ostringstream out;
  out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
  return out.str();
}

std::string Display() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr ? display : "";
}

Outcome X(std::vector<std::string> arguments) {
  return RunToEnd(std::move(arguments), {{"DISPLAY", Display()}});
}

int NumberAfter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + label.size());
}

OnServer Look(const std::string& id) {
  OnServer seen;
  const Outcome info = X({"xwininfo", "-id", id});
  if (info.code != 0) return seen;
  seen.viewable = info.out.find("Map State: IsViewable") != std::string::npos;
  seen.client = QRect(NumberAfter(info.out, "Absolute upper-left X:"),
                      NumberAfter(info.out, "Absolute upper-left Y:"),
                      NumberAfter(info.out, "Width:"), NumberAfter(info.out, "Height:"));
  // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
  const Outcome extents = X({"xprop", "-id", id, "_NET_FRAME_EXTENTS"});
  const std::size_t equals = extents.out.find(" = ");
  if (extents.code == 0 && equals != std::string::npos) {
    int left = 0, right = 0, top = 0, bottom = 0;
    if (std::sscanf(extents.out.c_str() + equals, " = %d, %d, %d, %d", &left, &right, &top,
                    &bottom) == 4) {
      seen.frame = QMargins(left, top, right, bottom);
    }
  }
  return seen;
}

void Pause() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Waits until the X server shows the window mapped, framed and as `wanted` says, letting Qt
// handle its events meanwhile; what was seen last, for the failure message, when it gives up.
template <typename Wanted>
std::optional<OnServer> WaitFor(const std::string& id, Wanted wanted, OnServer* last) {
  for (int turn = 0; turn < kTurns; ++turn) {
    *last = Look(id);
    if (last->viewable && last->frame && !last->frame->isNull() && wanted(*last)) return *last;
    Pause();
  }
  return std::nullopt;
}

// The frame of `size` centred on `centre`, as a window centred over it has it.
QPoint CentredCorner(QSize size, QPoint centre) {
  QRect frame(QPoint(), size);
  frame.moveCenter(centre);
  return frame.topLeft();
}

QPoint ScreenCentre() { return QGuiApplication::primaryScreen()->availableGeometry().center(); }

// The person drags the window by its title bar by `by`: presses on the title, moves the
// pointer there in steps (the window manager follows the pointer from the press on, so steps it
// sees late still end where the pointer ends) and lets go.
void Drag(const OnServer& seen, QPoint by) {
  const QRect frame = seen.Frame();
  const QPoint grip(frame.center().x(), frame.top() + seen.frame->top() / 2);
  auto run = [](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    const Outcome done = X(std::move(arguments));
    EXPECT_EQ(done.code, 0) << done.out;
  };
  run({"mousemove", std::to_string(grip.x()), std::to_string(grip.y())});
  run({"mousedown", "1"});
  constexpr int kSteps = 10;
  for (int step = 1; step <= kSteps; ++step) {
    const QPoint at = grip + by * step / kSteps;
    run({"mousemove", std::to_string(at.x()), std::to_string(at.y())});
  }
  run({"mouseup", "1"});
}

// The person clicks `button` (at `point` of it, its centre by default) of the window the X
// server shows as `seen`.
void Click(const OnServer& seen, QWidget& button, std::optional<QPoint> point = std::nullopt) {
  const QPoint at =
      seen.client.topLeft() + button.mapTo(button.window(), point.value_or(button.rect().center()));
  const Outcome clicked =
      X({"xdotool", "mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
  EXPECT_EQ(clicked.code, 0) << clicked.out;
}

// After the person's click that ends `dialog`: waits (Qt handling its events) until it is
// hidden; if it is not within a minute, fails and ends it with -2.
void ExpectEnded(QWidget& window) {
  auto* dialog = qobject_cast<QDialog*>(&window);
  ASSERT_NE(dialog, nullptr);
  for (int turn = 0; turn < kTurns && dialog->isVisible(); ++turn) Pause();
  if (!dialog->isVisible()) return;
  ADD_FAILURE() << "the dialog stayed open";
  dialog->done(-2);
}

std::string IdOf(const QWidget& window) { return std::to_string(window.winId()); }

class WindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!why_not.empty()) GTEST_SKIP() << "no desktop: " << why_not;
    qt::RegisterQtPresenters(*answerer_);
    options::RegisterQtPresenters(*answerer_);
  }

  std::unique_ptr<settings::CSpellOptionsRegistry> LoadedStore() {
    auto store = std::make_unique<settings::CSpellOptionsRegistry>();
    store->Load();
    return store;
  }

  TestEnvironment env_;
  std::shared_ptr<qt::CQtModalAnswerer> answerer_ = std::make_shared<qt::CQtModalAnswerer>();
  platform::ScopedModalAnswerer installed_{answerer_};
};

TEST_F(WindowManagerTest, TheValidatorReappearsWhereTheUserLeftItAtEveryShowing) {
  std::unique_ptr<settings::CSpellOptionsRegistry> store = LoadedStore();
  CSpellValidatorDlg validator;
  validator.SetSettings(store.get());
  std::optional<QPoint> left_at;  // the client area's corner where the user left the dialog
  OnServer seen;
  for (int showing = 0; showing < 4; ++showing) {
    SCOPED_TRACE("showing " + std::to_string(showing + 1));
    validator.SetWord("teh");
    validator.SetSuggestions({"the"});
    qt::testing::WhenModalShown([&](QWidget& window) {
      const std::string id = IdOf(window);
      if (!left_at) {
        // No placement known: the frame is centred on the screen.
        const auto centred = WaitFor(
            id,
            [](const OnServer& s) {
              return s.Frame().topLeft() == CentredCorner(s.Frame().size(), ScreenCentre());
            },
            &seen);
        EXPECT_TRUE(centred) << "frame at " << Text(seen.Frame()) << ", centre of the screen "
                             << ScreenCentre().x() << "," << ScreenCentre().y();
        const QPoint by(-173, 91);
        Drag(seen, by);
        const QPoint moved = seen.client.topLeft() + by;
        EXPECT_TRUE(WaitFor(
            id,
            [&](const OnServer& s) {
              return s.client.topLeft() == moved && window.geometry().topLeft() == moved;
            },
            &seen))
            << "the drag left the client at " << Text(seen.client);
        left_at = moved;
      } else {
        const auto placed = WaitFor(
            id, [&](const OnServer& s) { return s.client.topLeft() == *left_at; }, &seen);
        EXPECT_TRUE(placed) << "client at " << Text(seen.client) << ", left at " << left_at->x()
                            << "," << left_at->y();
      }
      Click(seen, *qt::Control<QPushButton>(window, Dlg::kIgnore));
      ExpectEnded(window);
    });
    EXPECT_EQ(validator.DoModal(platform::kNoWindow), Dlg::kIgnore);
    if (HasFailure()) return;
    // What is stored is the frame's corner and size, in workspace coordinates.
    const settings::WindowPlacement& stored = store->validator_wp;
    const QPoint origin = QGuiApplication::primaryScreen()->availableGeometry().topLeft();
    EXPECT_EQ(stored.length, 44u);
    EXPECT_EQ(Text(QRect(QPoint(stored.normal_left, stored.normal_top) + origin,
                         QSize(stored.normal_right - stored.normal_left,
                               stored.normal_bottom - stored.normal_top))),
              Text(seen.Frame()));
  }
}

// Notes when its window becomes minimised, which may last a moment only.
class MinimisedSeen : public QObject {
 public:
  explicit MinimisedSeen(QWidget& window) { window.installEventFilter(this); }
  bool seen = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowStateChange &&
        static_cast<QWidget*>(watched)->isMinimized()) {
      seen = true;
    }
    return false;
  }
};

// openbox offers minimise on every window, whatever its hints say. The hints ask for neither
// minimise nor maximise, for a window manager that honours them; where it does not, the modal
// validator, whose owner nobody sees, is shown again at once instead of waiting out of reach.
TEST_F(WindowManagerTest, TheValidatorMinimisedByTheWindowManagerComesBackAtOnce) {
  std::unique_ptr<settings::CSpellOptionsRegistry> store = LoadedStore();
  CSpellValidatorDlg validator;
  validator.SetSettings(store.get());
  validator.SetWord("teh");
  validator.SetSuggestions({"the"});
  qt::testing::WhenModalShown([&](QWidget& window) {
    const std::string id = IdOf(window);
    OnServer seen;
    ASSERT_TRUE(WaitFor(
        id, [](const OnServer&) { return true; }, &seen));
    // _MOTIF_WM_HINTS: flags, functions, decorations, ...: functions without minimise (8)
    // and maximise (16), decorations without their buttons (32, 64).
    const Outcome hints = X({"xprop", "-id", id, "_MOTIF_WM_HINTS"});
    unsigned flags = 0, functions = 0, decorations = 0;
    ASSERT_EQ(std::sscanf(hints.out.c_str(), "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = %x, %x, %x",
                          &flags, &functions, &decorations),
              3)
        << hints.out;
    EXPECT_EQ(functions & (8u | 16u), 0u) << hints.out;
    EXPECT_EQ(decorations & (32u | 64u), 0u) << hints.out;

    MinimisedSeen minimised(window);
    // Asked again now and then: a request that reaches openbox while it is still taking the
    // new window in is lost.
    for (int turn = 0; turn < kTurns && !minimised.seen; ++turn) {
      if (turn % 40 == 0) {
        EXPECT_EQ(X({"xdotool", "windowminimize", id}).code, 0);
      }
      Pause();
    }
    EXPECT_TRUE(minimised.seen) << "the window manager did not minimise the dialog";
    EXPECT_TRUE(WaitFor(
        id,
        [&](const OnServer&) {
          return !window.isMinimized() && X({"xdotool", "getwindowfocus"}).out == id + "\n";
        },
        &seen))
        << "the minimised dialog stayed out of sight";
    // The person answers it: Escape.
    EXPECT_EQ(X({"xdotool", "key", "Escape"}).code, 0);
    ExpectEnded(window);
  });
  EXPECT_EQ(validator.DoModal(platform::kNoWindow), Dlg::kCancel);
}

// The one window named "Scrivla..." of `run` once it is shown with the keyboard focus.
std::optional<std::string> WindowOf(ChildProcess& run) {
  for (int turn = 0; turn < kTurns; ++turn) {
    if (run.Poll()) return std::nullopt;
    const Outcome found = X({"xdotool", "search", "--onlyvisible", "--name", "^Scrivla"});
    std::istringstream lines(found.out);
    std::string id;
    if (std::getline(lines, id) && !id.empty()) {
      const Outcome focus = X({"xdotool", "getwindowfocus"});
      if (focus.out == id + "\n") return id;
    }
    Pause();
  }
  return std::nullopt;
}

// Waits for `run` to end; its exit code, or -1 when it does not end within a minute.
int ExitOf(ChildProcess& run) {
  for (int turn = 0; turn < kTurns; ++turn) {
    if (const std::optional<int> code = run.Poll()) return *code;
    Pause();
  }
  return -1;
}

// Checks in processes of their own, the way a person runs them: "scrivla check" on a page with
// one unknown word, over the private registry of the test, with the settings in the registry
// or in INI files.
class CheckRunsTest : public WindowManagerTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    WindowManagerTest::SetUp();
    if (IsSkipped()) return;
    const std::string bin = TestEnvironment::BinFolder();
    const Outcome imported =
        RunToEnd({Scrivla(), "hive", "import", "HKLM", bin + "/registry/machine.reg"});
    ASSERT_EQ(imported.code, 0) << imported.out;
    if (GetParam()) {
      const std::string ini =
          env_.WriteFile("ini.reg",
                         "Windows Registry Editor Version 5.00\r\n\r\n"
                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tallowmere co\\Scrivla]\r\n"
                         "\"useINI\"=dword:00000001\r\n");
      const Outcome switched = RunToEnd({Scrivla(), "hive", "import", "HKLM", ini});
      ASSERT_EQ(switched.code, 0) << switched.out;
    }
    const Outcome registered = RunToEnd({Scrivla(), "register"});
    ASSERT_EQ(registered.code, 0) << registered.out;
    page_ =
        env_.WriteFile("page.html", "<html><body><textarea>I saw teh cat</textarea></body></html>");
  }

  static std::string Scrivla() { return TestEnvironment::BinFolder() + "/scrivla"; }

  std::string page_;
};

TEST_P(CheckRunsTest, TheValidatorReappearsWhereTheUserLeftItInTheNextCheck) {
  std::optional<QPoint> left_at;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("check " + std::to_string(run + 1));
    ChildProcess check({{Scrivla(), "check", page_}, {{"QT_QPA_PLATFORM", "xcb"}}});
    ASSERT_TRUE(check.started());
    const std::optional<std::string> id = WindowOf(check);
    ASSERT_TRUE(id) << "the check's dialog did not come up with the focus";
    OnServer seen;
    if (!left_at) {
      ASSERT_TRUE(WaitFor(
          *id,
          [](const OnServer& s) {
            return s.Frame().topLeft() == CentredCorner(s.Frame().size(), ScreenCentre());
          },
          &seen))
          << "first check: frame at " << Text(seen.Frame()) << ", not centred";
      const QPoint by(211, -143);
      Drag(seen, by);
      const QPoint moved = seen.client.topLeft() + by;
      ASSERT_TRUE(WaitFor(
          *id, [&](const OnServer& s) { return s.client.topLeft() == moved; }, &seen))
          << "the drag left the client at " << Text(seen.client);
      left_at = moved;
    } else {
      EXPECT_TRUE(WaitFor(
          *id, [&](const OnServer& s) { return s.client.topLeft() == *left_at; }, &seen))
          << "client at " << Text(seen.client) << ", left at " << left_at->x() << ","
          << left_at->y();
    }
    // Escape cancels the check, which ends without a word changed.
    EXPECT_EQ(X({"xdotool", "key", "Escape"}).code, 0);
    EXPECT_EQ(ExitOf(check), 1) << "the check ended otherwise than cancelled";
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, CheckRunsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Ini" : "Registry";
                         });

TEST_F(WindowManagerTest, TheOptionsSheetAndItsEditorAreCentredByTheirFramesOverTheirOwners) {
  QWidget browser;
  browser.setWindowTitle(QStringLiteral("browser"));
  browser.resize(900, 640);
  browser.move(120, 90);
  browser.show();
  OnServer owner;
  ASSERT_TRUE(WaitFor(
      IdOf(browser), [&](const OnServer& s) { return browser.frameGeometry() == s.Frame(); },
      &owner))
      << "the owner is at " << Text(owner.Frame());
  const platform::WindowHandle handle = platform::NewWindowHandle();
  answerer_->RegisterWindow(handle, &browser);

  std::unique_ptr<settings::CSpellOptionsRegistry> store = LoadedStore();
  CSpellOptionsDlg options(*store);
  bool edited = false;
  qt::testing::WhenModalShown([&](QWidget& window) {
    auto& sheet = *qobject_cast<CSpellOptionsSheet*>(&window);
    OnServer seen;
    EXPECT_TRUE(WaitFor(
        IdOf(sheet),
        [&](const OnServer& s) {
          return s.Frame().topLeft() == CentredCorner(s.Frame().size(), owner.Frame().center());
        },
        &seen))
        << "the sheet's frame is at " << Text(seen.Frame()) << ", its owner's at "
        << Text(owner.Frame());
    // The Others page, and its Edit List: the online dictionary editor over the sheet.
    Click(seen, *sheet.Tabs(), sheet.Tabs()->tabRect(CSpellOptionsDlg::kOthersPage).center());
    for (int turn = 0; turn < kTurns && sheet.CurrentPage() != CSpellOptionsDlg::kOthersPage;
         ++turn) {
      Pause();
    }
    ASSERT_EQ(sheet.CurrentPage(), CSpellOptionsDlg::kOthersPage);
    qt::testing::WhenModalShown(
        [&, seen](QWidget& editor) {
          edited = true;
          OnServer shown;
          EXPECT_TRUE(WaitFor(
              IdOf(editor),
              [&](const OnServer& s) {
                return s.Frame().topLeft() ==
                       CentredCorner(s.Frame().size(), seen.Frame().center());
              },
              &shown))
              << "the editor's frame is at " << Text(shown.Frame()) << ", the sheet's at "
              << Text(seen.Frame());
          Click(shown, *qt::FindControl(editor, platform::IDCANCEL));
          ExpectEnded(editor);
          // Back on the sheet: Cancel.
          qt::testing::WhenModalShown(
              [seen](QWidget& again) {
                auto* buttons = again.findChild<QDialogButtonBox*>();
                ASSERT_NE(buttons, nullptr);
                Click(seen, *buttons->button(QDialogButtonBox::Cancel));
                ExpectEnded(again);
              },
              &editor);
        },
        &sheet);
    Click(seen, *sheet.Page(CSpellOptionsDlg::kOthersPage)
                     ->Control<QPushButton>(CSpellOptionsOthersPage::kEditListId));
  });
  EXPECT_EQ(options.DoModal(handle), platform::IDCANCEL);
  EXPECT_TRUE(edited) << "the online dictionary editor did not come up";
}

// Waits until the window manager frames a window of this program: it may have announced itself
// on the root window a moment before it manages new windows, and a window mapped then stays
// without a frame. A probe window is shown (again, after a while without a frame) until it has
// one. False when it never gets one.
bool WindowManagerFramesWindows() {
  for (int attempt = 0; attempt < 12; ++attempt) {
    QWidget probe;
    probe.setWindowTitle(QStringLiteral("probe"));
    probe.resize(100, 60);
    probe.show();
    OnServer seen;
    for (int turn = 0; turn < 100; ++turn) {
      seen = Look(IdOf(probe));
      if (seen.viewable && seen.frame && !seen.frame->isNull()) return true;
      Pause();
    }
  }
  return false;
}

}  // namespace
}  // namespace scrivla::ui::options

// Starts the desktop (unless only listing the tests, or running as one check run) before the
// application, which connects to it.
int main(int argc, char** argv) {
  using namespace scrivla::ui;
  if (!qt::testing::LiftSystemLibraryFaults(argv, SCRIVLA_XCB_SUPPRESSIONS)) return 127;
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  scrivla::testing::TestEnvironment home;
  std::unique_ptr<qt::testing::VirtualDisplay> display =
      qt::testing::VirtualDisplay::Start(&options::why_not);
  std::unique_ptr<qt::testing::WindowManager> manager;
  if (display != nullptr) {
    manager = qt::testing::WindowManager::Start(display->Name(), home.root(), &options::why_not);
  }
  if (manager == nullptr) {
    // Nothing to show on: the tests skip, and report why.
    if (options::why_not.empty()) options::why_not = "the desktop could not start";
    return RUN_ALL_TESTS();
  }
  setenv("DISPLAY", display->Name().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  unsetenv("WAYLAND_DISPLAY");
  QApplication application(argc, argv);
  if (!options::WindowManagerFramesWindows()) options::why_not = "openbox frames no window";
  return RUN_ALL_TESTS();
}
