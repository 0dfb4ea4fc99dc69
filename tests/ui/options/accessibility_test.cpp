// The dialogs as a screen reader reads them: this program's Qt on a private Xvfb (the xcb
// platform, whose accessibility bridge speaks AT-SPI) inside a session bus of its own, where
// the accessibility bus is started on demand; the accessible tree is read from outside the
// process, over AT-SPI, by accessible_tree.py (pyatspi), as assistive technology reads it.
//
// Without dbus-run-session, Xvfb, python3 with pyatspi or the accessibility bus, every test
// skips and says which is missing.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/modal.h"
#include "settings/spell_options_registry.h"
#include "tests/support/test_environment.h"
#include "tests/ui/qt/qt_test_support.h"
#include "tests/ui/qt/x_session.h"
#include "ui/model/spell_options_dlg.h"
#include "ui/model/spell_validator_dlg.h"
#include "ui/options/spell_options_dictionary_page.h"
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
using ::testing::Contains;
using ::testing::Not;
using Dlg = CSpellValidatorDlg;

constexpr char kSessionVariable[] = "SCRIVLA_ACCESSIBILITY_SESSION";

std::string why_not;  // why nothing can be read, when it cannot

// One object of the accessible tree.
struct Node {
  int depth = 0;
  std::string role;
  std::string name;
  std::set<std::string> states;
  std::set<std::string> actions;
  std::string path;  // the roles and names from the top, for the failure messages
};

std::set<std::string> Split(const std::string& text) {
  std::set<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, ',');) {
    if (!part.empty()) parts.insert(part);
  }
  return parts;
}

// The tree of this process as AT-SPI gives it, read while this process goes on answering (the
// reader's questions come to its event loop).
std::vector<Node> ReadTree(TestEnvironment& env) {
  const std::string file = env.Path("tree.txt");
  const int out = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ChildProcess reader(
      {{"/usr/bin/python3", SCRIVLA_ACCESSIBLE_TREE, std::to_string(getpid())}, {}, out, out});
  close(out);
  // Every question of the reader is answered as soon as it comes: a timer wakes the loop to
  // look whether the reader has ended, which gives no event.
  QTimer wake;
  wake.start(20);
  std::optional<int> code;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!(code = reader.Poll()) && std::chrono::steady_clock::now() < give_up) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  const std::string text = TestEnvironment::ReadFile(file);
  EXPECT_EQ(code, 0) << "the tree could not be read: " << text;
  std::vector<Node> nodes;
  std::vector<std::string> above;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    fields.resize(5);
    Node node;
    node.depth = std::atoi(fields[0].c_str());
    node.role = fields[1];
    node.name = fields[2];
    node.states = Split(fields[3]);
    node.actions = Split(fields[4]);
    above.resize(static_cast<std::size_t>(node.depth));
    above.push_back(node.role + " \"" + node.name + "\"");
    for (const std::string& step : above) node.path += (node.path.empty() ? "" : " > ") + step;
    nodes.push_back(node);
  }
  return nodes;
}

// Fails for every control in `nodes` without a name. Labels are the names of others; what is
// inside a combo box (its drop-down list) is named by the combo box.
void ExpectEveryControlNamed(const std::vector<Node>& nodes) {
  static const std::set<std::string> kControls = {
      "push button", "check box", "radio button", "text",          "list",
      "list item",   "combo box", "page tab",     "page tab list", "link",
  };
  int inside_combo = -1;  // the depth of the combo box being walked, if any
  for (const Node& node : nodes) {
    if (inside_combo >= 0 && node.depth > inside_combo) continue;
    inside_combo = node.role == "combo box" ? node.depth : -1;
    if (kControls.count(node.role) != 0 && node.states.count("showing") != 0) {
      EXPECT_FALSE(node.name.empty()) << "no name: " << node.path;
    }
  }
}

std::string Listing(const std::vector<Node>& nodes) {
  std::string listing;
  for (const Node& node : nodes) listing += node.path + "\n";
  return listing;
}

// Runs `action` on the modal window once it is shown; a real display under load may take a
// while to show it. Gives up, failing, after a minute.
void WhenShown(std::function<void(QWidget&)> action, int turns_left = 1200) {
  QTimer::singleShot(50, [action = std::move(action), turns_left]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal->isVisible()) {
      action(*modal);
    } else if (turns_left == 0) {
      ADD_FAILURE() << "no modal window was shown";
    } else {
      WhenShown(std::move(action), turns_left - 1);
    }
  });
}

const Node* Find(const std::vector<Node>& nodes, const std::string& role, const std::string& name) {
  for (const Node& node : nodes) {
    if (node.role == role && node.name == name) return &node;
  }
  return nullptr;
}

class AccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!why_not.empty()) GTEST_SKIP() << "no accessibility bus: " << why_not;
    qt::RegisterQtPresenters(*answerer_);
    options::RegisterQtPresenters(*answerer_);
    // The installation's machine-wide settings: its languages and online dictionaries.
    env_.WriteFile("registry/machine.reg", TestEnvironment::ReadFile(TestEnvironment::BinFolder() +
                                                                     "/registry/machine.reg"));
    store_ = std::make_unique<settings::CSpellOptionsRegistry>();
    store_->Load();
  }

  TestEnvironment env_;
  std::shared_ptr<qt::CQtModalAnswerer> answerer_ = std::make_shared<qt::CQtModalAnswerer>();
  platform::ScopedModalAnswerer installed_{answerer_};
  std::unique_ptr<settings::CSpellOptionsRegistry> store_;
};

TEST_F(AccessibilityTest, TheValidatorsControlsAreNamedTheWordReadOnlyTheLinkALink) {
  store_->SetOnlineDic("Lexicon");
  ASSERT_TRUE(store_->WriteOnlineDic("Lexicon", "http://lexicon.example/?q="));
  CSpellValidatorDlg validator;
  validator.SetSettings(store_.get());
  validator.SetWord("teh");
  validator.SetSuggestions({"the", "tea"});
  WhenShown([&](QWidget& window) {
    const std::vector<Node> tree = ReadTree(env_);
    ASSERT_FALSE(tree.empty());
    EXPECT_EQ(tree.front().role, "dialog");
    ExpectEveryControlNamed(tree);

    const Node* word = Find(tree, "text", "Not in Dictionary:");
    ASSERT_NE(word, nullptr) << "the word edit is not named by its label";
    EXPECT_THAT(word->states, Contains("read only"));
    EXPECT_THAT(word->states, Not(Contains("editable")));
    const Node* replacement = Find(tree, "text", "Replace with:");
    ASSERT_NE(replacement, nullptr);
    EXPECT_THAT(replacement->states, Contains("editable"));
    EXPECT_NE(Find(tree, "list", "Suggestions:"), nullptr);
    EXPECT_NE(Find(tree, "list item", "tea"), nullptr);

    const Node* link = Find(tree, "link", "Look up meaning");
    EXPECT_NE(link, nullptr) << "the lookup link is not a link:\n" << Listing(tree);
    if (link != nullptr) {
      EXPECT_THAT(link->actions, Contains("Press"));
    }
    qt::Control<QPushButton>(window, Dlg::kIgnore)->click();
  });
  EXPECT_EQ(validator.DoModal(platform::kNoWindow), Dlg::kIgnore);
}

TEST_F(AccessibilityTest, EveryPageOfTheSheetIsNamedAndTheDictionariesTellTheirTicks) {
  store_->CustomDics["work"] = env_.PerUserFolder() + "/work.dic";
  store_->selectedCustom = {"CUSTOM"};
  CSpellOptionsDlg options(*store_);
  WhenShown([&](QWidget& window) {
    auto& sheet = *qobject_cast<CSpellOptionsSheet*>(&window);
    for (int page = 0; page < 4; ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      ASSERT_TRUE(sheet.SetCurrentPage(page));
      const std::vector<Node> tree = ReadTree(env_);
      ASSERT_FALSE(tree.empty());
      ExpectEveryControlNamed(tree);
      if (page == CSpellOptionsDlg::kAboutPage) {
        bool link = false;
        for (const Node& node : tree) link = link || (node.role == "link" && !node.name.empty());
        EXPECT_TRUE(link) << "the maker's address is not a link";
      }
      if (page == CSpellOptionsDlg::kDictionaryPage) {
        const Node* custom = nullptr;
        const Node* work = nullptr;
        for (const Node& node : tree) {
          if (node.role != "check box") continue;
          if (node.name == "work") work = &node;
          if (node.name == "CUSTOM") custom = &node;
        }
        ASSERT_NE(custom, nullptr);
        ASSERT_NE(work, nullptr);
        // Check boxes (AT-SPI of this Qt tells no "checkable"): the default in its third
        // state, an inactive one unticked.
        EXPECT_THAT(custom->states, Contains("checked"));
        EXPECT_THAT(custom->states, Contains("indeterminate"));
        EXPECT_THAT(work->states, Not(Contains("checked")));
      }
    }
    sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  });
  EXPECT_EQ(options.DoModal(platform::kNoWindow), platform::IDCANCEL);
}

}  // namespace
}  // namespace scrivla::ui::options

// Inside a session bus of its own (dbus-run-session starts this program again in one), with
// the accessibility bus answering and the display started, before the application connects.
int main(int argc, char** argv) {
  using namespace scrivla::ui;
  if (!qt::testing::LiftSystemLibraryFaults(argv, SCRIVLA_XCB_SUPPRESSIONS)) return 127;
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing = listing || std::string(argv[i]) == "--gtest_list_tests";
  if (!listing && std::getenv(options::kSessionVariable) == nullptr) {
    setenv(options::kSessionVariable, "1", 1);
    // A runtime folder of its own: the accessibility bus puts its socket there, and two of
    // these programs at once must not meet on one.
    char runtime[] = "/tmp/scrivla-a11y-XXXXXX";
    if (mkdtemp(runtime) == nullptr) return 127;
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    // This program's own path: /proc/self/exe would name dbus-run-session once it runs.
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0) return 127;
    std::vector<char*> again = {const_cast<char*>("dbus-run-session"), const_cast<char*>("--"),
                                self};
    for (int i = 1; i < argc; ++i) again.push_back(argv[i]);
    again.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      execvp("dbus-run-session", again.data());
      _exit(127);
    }
    int status = 0;
    const bool ran = child > 0 && waitpid(child, &status, 0) == child;
    std::filesystem::remove_all(runtime);
    if (ran && WIFEXITED(status) && WEXITSTATUS(status) != 127) return WEXITSTATUS(status);
    if (ran && WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    options::why_not = "dbus-run-session cannot be started (dbus-daemon)";
  }
  ::testing::InitGoogleTest(&argc, argv);
  if (listing || !options::why_not.empty()) return RUN_ALL_TESTS();
  if (qt::testing::RunToEnd({"/usr/bin/python3", "-c", "import pyatspi"}).code != 0) {
    options::why_not = "python3 has no pyatspi (python3-pyatspi)";
    return RUN_ALL_TESTS();
  }
  // Asking for its address starts the accessibility bus (at-spi2-core) on demand.
  const qt::testing::Outcome bus =
      qt::testing::RunToEnd({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                             "/org/a11y/bus", "org.a11y.Bus.GetAddress"});
  if (bus.code != 0) {
    options::why_not = "the accessibility bus does not start (at-spi2-core): " + bus.out;
    return RUN_ALL_TESTS();
  }
  scrivla::testing::TestEnvironment home;
  std::unique_ptr<qt::testing::VirtualDisplay> display =
      qt::testing::VirtualDisplay::Start(&options::why_not);
  if (display == nullptr) return RUN_ALL_TESTS();
  setenv("DISPLAY", display->Name().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
  unsetenv("WAYLAND_DISPLAY");
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
