// The bundled example page checked from end to end by the built scrivla command, with its Qt
// dialogs in real windows of a virtual X display (Xvfb), answered the way a person answers
// them: each window is found on the display, the correction typed into it, and its buttons
// clicked with the pointer or pressed with the keyboard (xdotool sends the input through the
// X server). The corrected page must be the one that examples/page.answers makes.
//
// Where the buttons are: the test builds the same dialog template with the same Qt and fonts
// (offscreen, never shown) and clicks at its buttons' centres; the real window must have the
// reference's size, so a dialog laid out differently fails instead of being clicked at random.
//
// One Xvfb serves the whole program; when it cannot start, the tests are skipped. Every child
// (Xvfb, the command, xdotool) runs in a process group of its own, dies with this process, and
// is killed when its test ends, however it ends.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QPoint>
#include <QPushButton>
#include <QSize>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/test_environment.h"
#include "tests/ui/qt/x_session.h"
#include "ui/model/spell_validator_dlg.h"
#include "ui/qt/dialog_builder.h"

namespace scrivla::ui::qt {
namespace {

using scrivla::testing::TestEnvironment;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Dlg = CSpellValidatorDlg;
using testing::ChildProcess;
using testing::Describe;
using testing::EnvironmentChanges;
using testing::Outcome;
using testing::RunToEnd;
using testing::VirtualDisplay;

// A top-level window on the display.
struct Window {
  std::string id;
  std::string name;
  QSize size;
};

// The person at the display: finds windows, types, presses keys and clicks, through xdotool.
// A wait gives up after a minute and fails the test instead of hanging; it measures nothing.
class Person {
 public:
  explicit Person(std::string display) : display_(std::move(display)) {}

  // Waits until exactly one window whose name starts with "Scrivla" is shown, and it is one not
  // met before (the one answered last is gone), and holds the keyboard focus. Fails the test
  // and gives nullopt when `program` ends first or nothing comes.
  std::optional<Window> NextWindow(ChildProcess& program) {
    for (int turn = 0; turn < kTurns; ++turn) {
      if (program.Poll()) {
        ADD_FAILURE() << "the command ended (exit " << *program.Poll()
                      << ") while a window was expected";
        return std::nullopt;
      }
      const std::vector<std::string> ids = ShownWindows();
      if (ids.size() == 1 && !seen_.count(ids.front()) &&
          Trimmed(Xdo({"getwindowfocus"}).out) == ids.front()) {
        seen_.insert(ids.front());
        return Describe(ids.front());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "no new Scrivla window came up with the keyboard focus";
    return std::nullopt;
  }

  // Waits for `program` to end; fails the test and kills it when it shows another window
  // instead, or does not end.
  int WaitForExit(ChildProcess& program) {
    for (int turn = 0; turn < kTurns; ++turn) {
      if (const std::optional<int> code = program.Poll()) return *code;
      for (const std::string& id : ShownWindows()) {
        if (seen_.count(id)) continue;
        ADD_FAILURE() << "the command showed another window instead of ending: \""
                      << Describe(id).name << "\"";
        program.Kill(SIGKILL);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the command did not end after its last window";
    program.Kill(SIGKILL);
    return -1;
  }

  void Type(const std::string& text) { Expect(Xdo({"type", "--", text})); }
  void Key(const std::string& key) { Expect(Xdo({"key", key})); }
  void Click(const Window& window, QPoint at) {
    Expect(Xdo({"mousemove", "--window", window.id, std::to_string(at.x()), std::to_string(at.y()),
                "click", "1"}));
  }

 private:
  static constexpr int kTurns = 1200;  // of 50 ms: a minute

  Outcome Xdo(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    return RunToEnd(std::move(arguments), {{"DISPLAY", display_}});
  }
  static void Expect(const Outcome& outcome) {
    EXPECT_EQ(outcome.code, 0) << "xdotool: " << outcome.out;
  }
  static std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  // The shown windows whose name starts with "Scrivla".
  std::vector<std::string> ShownWindows() {
    const Outcome found = Xdo({"search", "--onlyvisible", "--name", "^Scrivla"});
    std::vector<std::string> ids;
    std::istringstream lines(found.out);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
        ids.push_back(line);
      }
    }
    return ids;
  }
  Window Describe(const std::string& id) {
    Window window{id, Trimmed(Xdo({"getwindowname", id}).out), {}};
    std::istringstream shell(Xdo({"getwindowgeometry", "--shell", id}).out);
    for (std::string line; std::getline(shell, line);) {
      if (line.rfind("WIDTH=", 0) == 0) window.size.setWidth(std::stoi(line.substr(6)));
      if (line.rfind("HEIGHT=", 0) == 0) window.size.setHeight(std::stoi(line.substr(7)));
    }
    return window;
  }

  std::string display_;
  std::set<std::string> seen_;
};

// What a person does in one showing of the Not in Dictionary dialog.
struct Answer {
  const char* word;   // the word the dialog asks about (for the failure messages)
  const char* typed;  // typed over the proposed replacement (selected), or null
  int button;         // the button clicked with the pointer, or 0 for Enter (Change)
};

std::string ReadFile(const std::string& path) { return TestEnvironment::ReadFile(path); }

class ExamplePageCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = VirtualDisplay::Start(&why_not_).release();
    if (display_ == nullptr) return;
    // The reference dialog, offscreen: the same template, builder and fonts as the command's.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "example_page_check_test";
    static char* argv[] = {name, nullptr};
    application_ = new QApplication(argc, argv);
    std::unique_ptr<QDialog> reference = BuildDialog(Dlg::kTemplateId);
    if (reference == nullptr) return;
    reference_size_ = reference->size();
    for (int id : {Dlg::kIgnore, Dlg::kIgnoreAll, Dlg::kChange, Dlg::kChangeAll, Dlg::kAdd,
                   Dlg::kOptions, Dlg::kCancel}) {
      if (auto* button = Control<QPushButton>(*reference, id)) {
        button_centres_[id] = button->mapTo(reference.get(), button->rect().center());
      }
    }
  }
  static void TearDownTestSuite() {
    delete application_;
    application_ = nullptr;
    delete display_;
    display_ = nullptr;
  }

  void SetUp() override {
    if (display_ == nullptr) GTEST_SKIP() << "no virtual X display: " << why_not_;
    ASSERT_EQ(button_centres_.size(), 7u) << "the validator's template has not every button";
    ASSERT_EQ(RunToEnd({"xdotool", "version"}, {{"DISPLAY", display_->Name()}}).code, 0)
        << "xdotool is needed to answer the windows (scripts/bootstrap.sh installs it)";
    // A private registry with the installation's machine-wide settings and the library.
    const std::string bin = TestEnvironment::BinFolder();
    const Outcome imported =
        RunToEnd({Scrivla(), "hive", "import", "HKLM", bin + "/registry/machine.reg"});
    ASSERT_EQ(imported.code, 0) << Describe(imported);
    const Outcome registered = RunToEnd({Scrivla(), "register"});
    ASSERT_EQ(registered.code, 0) << Describe(registered);
  }

  static std::string Scrivla() { return TestEnvironment::BinFolder() + "/scrivla"; }
  static std::string ExamplePage() { return std::string(SCRIVLA_EXAMPLES_DIR) + "/page.html"; }

  // A copy of the example page in a folder of its own; its path.
  std::string CopyOfThePage(const std::string& folder) {
    return env_.WriteFile(folder + "/page.html", ReadFile(ExamplePage()));
  }

  // Starts "scrivla check PAGE" with the Qt dialogs on the display.
  void StartCheck(const std::string& page) {
    EnvironmentChanges environment = {{"QT_QPA_PLATFORM", "xcb"},
                                      {"DISPLAY", display_->Name()},
                                      {"WAYLAND_DISPLAY", std::nullopt}};
#if defined(__SANITIZE_ADDRESS__)
    // Faults of system libraries that the command meets on a real display, lifted for it
    // alone; every other check stays. libxkbcommon-x11 (Qt's xcb platform) copies counted
    // names with strndup from buffers without a terminating NUL, which the strict string check
    // reads past; fontconfig's configuration (loaded for Qt's fonts) and libdbus's reads on the
    // xcb platform's bus connection are not given back before the process exits. Stacks are
    // unwound whole, so that the suppressions see the library that made an allocation.
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") +
                                  ":strict_string_checks=0:fast_unwind_on_malloc=0";
    const std::string suppressions =
        env_.WriteFile("xcb_leaks.supp", "leak:libdbus-1.so\nleak:libfontconfig.so\n");
    const char* lsan = std::getenv("LSAN_OPTIONS");
    environment["LSAN_OPTIONS"] =
        std::string(lsan != nullptr ? lsan : "") + ":suppressions=" + suppressions;
#endif
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    const int out = open(env_.Path("check.out").c_str(), flags, 0600);
    const int err = open(env_.Path("check.err").c_str(), flags, 0600);
    check_ = std::make_unique<ChildProcess>(
        ChildProcess::Launch{{Scrivla(), "check", page}, environment, out, err});
    close(out);
    close(err);
    ASSERT_TRUE(check_->started());
  }
  std::string CheckOutput() { return ReadFile(env_.Path("check.out")); }
  std::string CheckErrors() { return ReadFile(env_.Path("check.err")); }

  // Answers one showing of the validator as `answer` says.
  void AnswerTheValidator(const Answer& answer) {
    SCOPED_TRACE(answer.word);
    const std::optional<Window> window = person_.NextWindow(*check_);
    ASSERT_TRUE(window) << CheckErrors();
    ASSERT_THAT(window->name, StartsWith("Scrivla - ")) << "the validator was expected";
    ASSERT_EQ(window->size, reference_size_) << "the dialog is not laid out as its template says";
    if (answer.typed != nullptr) person_.Type(answer.typed);
    if (answer.button == 0) {
      person_.Key("Return");
    } else {
      person_.Click(*window, button_centres_.at(answer.button));
    }
  }

  static VirtualDisplay* display_;
  static std::string why_not_;
  static QApplication* application_;
  static QSize reference_size_;
  static std::map<int, QPoint> button_centres_;

  TestEnvironment env_;
  Person person_{display_ != nullptr ? display_->Name() : std::string()};
  std::unique_ptr<ChildProcess> check_;  // killed with the test, however it ends
};

VirtualDisplay* ExamplePageCheckTest::display_ = nullptr;
std::string ExamplePageCheckTest::why_not_;
QApplication* ExamplePageCheckTest::application_ = nullptr;
QSize ExamplePageCheckTest::reference_size_;
std::map<int, QPoint> ExamplePageCheckTest::button_centres_;

TEST_F(ExamplePageCheckTest, APersonAnsweringTheQtDialogsCorrectsThePageAsTheExampleAnswersDo) {
  // What the example's answers make of the page.
  const std::string answered = CopyOfThePage("answered");
  const std::string answers_file = std::string(SCRIVLA_EXAMPLES_DIR) + "/page.answers";
  const Outcome batch = RunToEnd({Scrivla(), "check", "--answers", answers_file, answered},
                                 {{"DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}});
  ASSERT_EQ(batch.code, 0) << Describe(batch);
  const std::string expected = ReadFile(env_.root() + "/answered/page.checked.html");

  // The same answers, given in the windows.
  const std::string page = CopyOfThePage("shown");
  StartCheck(page);
  const Answer answers[] = {
      {"Recieved", nullptr, Dlg::kChange},  // the first suggestion, proposed already
      {"orderd", "ordered", Dlg::kChange}, {"pleese", "please", 0},  // Enter presses Change
      {"Teh", "The", Dlg::kChange},        {"Stret", "Street", Dlg::kChangeAll},
  };
  for (const Answer& answer : answers) {
    AnswerTheValidator(answer);
    if (HasFatalFailure()) return;
  }
  // "The Spelling check is complete.", its OK pressed with Enter.
  const std::optional<Window> notice = person_.NextWindow(*check_);
  ASSERT_TRUE(notice) << CheckErrors();
  EXPECT_EQ(notice->name, "Scrivla");
  person_.Key("Return");

  EXPECT_EQ(person_.WaitForExit(*check_), 0) << CheckOutput() << CheckErrors();
  EXPECT_EQ(CheckOutput(), "Wrote " + env_.root() + "/shown/page.checked.html\n") << CheckErrors();
  const std::string checked = ReadFile(env_.root() + "/shown/page.checked.html");
  EXPECT_EQ(checked, expected);
  for (const char* corrected :
       {"value=\"Received the wrong parcel\"", "I ordered a blue kettle", "Could you please send",
        ">The parcel may be left", "12 High Street, Bristol"}) {
    EXPECT_THAT(checked, HasSubstr(corrected));
  }
  EXPECT_EQ(ReadFile(page), ReadFile(ExamplePage())) << "the original stays as it was";
}

TEST_F(ExamplePageCheckTest, CancelInTheWindowStopsTheCheckAndKeepsTheCorrectionsMadeBefore) {
  const std::string page = CopyOfThePage("shown");
  StartCheck(page);
  AnswerTheValidator({"Recieved", nullptr, Dlg::kChange});
  ASSERT_FALSE(HasFatalFailure());
  AnswerTheValidator({"orderd", "ordered", Dlg::kCancel});
  ASSERT_FALSE(HasFatalFailure());

  EXPECT_EQ(person_.WaitForExit(*check_), 1) << CheckOutput() << CheckErrors();
  EXPECT_THAT(CheckOutput(), HasSubstr("Wrote " + env_.root() + "/shown/page.checked.html\n"));
  const std::string checked = ReadFile(env_.root() + "/shown/page.checked.html");
  EXPECT_THAT(checked, HasSubstr("value=\"Received the wrong parcel\""));
  EXPECT_THAT(checked, HasSubstr("I orderd a blue kettle"));
  EXPECT_THAT(checked, HasSubstr("Could you pleese send"));
}

}  // namespace
}  // namespace scrivla::ui::qt

// The display and the Qt application are made by the tests' suite, once Xvfb runs; listing the
// tests makes neither.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
