/*
 * Checks how it is decided who answers modal boxes: the choice from three flags, the environment
 * variables behind the display flag, and the installing of the chosen answerer. The first two are
 * tables. The install test goes from scripted to Qt to terminal and back to scripted in one run,
 * each install replacing the answerer in force. Where no Qt window would open, it also asks a
 * Yes/No box through the platform call to see who replies.
 */
#include "ui/qt/modal_front_end.h"

#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/test_environment.h"
#include "ui/qt/qt_modal_answerer.h"

namespace scrivla::ui::qt {
namespace {

using platform::ScopedModalAnswerer;

TEST(ChooseModalFrontEnd, ScriptedWhenToldElseQtWithADisplayElseTheTerminal) {
  // Scripted goes before display, and display before terminal: the row false, true, true gives kQt
  // although a terminal is there as well.
  struct Row {
    bool scripted;
    bool display;
    bool terminal;
    ModalFrontEnd expected;
  } rows[] = {
      {true, true, true, ModalFrontEnd::kScripted},
      {false, true, true, ModalFrontEnd::kQt},
      {false, true, false, ModalFrontEnd::kQt},
      {false, false, true, ModalFrontEnd::kTerminal},
      // Nobody to ask: boxes back out instead of waiting.
      {false, false, false, ModalFrontEnd::kScripted},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.scripted << row.display << row.terminal);
    EXPECT_EQ(ChooseModalFrontEnd(row.scripted, {row.display, row.terminal}), row.expected);
  }
}

TEST(DetectModalFrontEndFacts, ADisplayIsAnyOfTheThreeVariablesSetAndNotEmpty) {
  struct Row {
    const char* qpa;
    const char* display;
    const char* wayland;
    bool expected;
  } rows[] = {
      {nullptr, nullptr, nullptr, false},    {"", "", "", false},
      {"offscreen", nullptr, nullptr, true}, {nullptr, ":77", nullptr, true},
      {nullptr, nullptr, "wayland-0", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message()
                 << (row.qpa ? row.qpa : "-") << " " << (row.display ? row.display : "-") << " "
                 << (row.wayland ? row.wayland : "-"));
    scrivla::testing::TestEnvironment environment;
    // Null becomes nullopt, since building a std::string from a null pointer is undefined; an
    // empty text stays a value of its own, so that "unset" and "set but empty" are separate rows.
    auto value = [](const char* text) {
      return text == nullptr ? std::nullopt : std::optional<std::string>(text);
    };
    // All three variables are given in each row, so a DISPLAY inherited from the surroundings does
    // not decide the result.
    environment.SetVariable("QT_QPA_PLATFORM", value(row.qpa));
    environment.SetVariable("DISPLAY", value(row.display));
    environment.SetVariable("WAYLAND_DISPLAY", value(row.wayland));
    EXPECT_EQ(DetectModalFrontEndFacts().display, row.expected);
  }
}

TEST(InstallModalFrontEnd, PutsTheChosenAnswererInForce) {
  // Declared first and so destroyed last, after the installs below have replaced the answerer in
  // force.
  ScopedModalAnswerer restore(nullptr);

  // Told to script: the given answerer, whatever the facts.
  auto script = std::make_shared<platform::ScriptedAnswerer>();
  // Queued ahead of the box: the MessageBox call below gets IDYES from it.
  script->AnswerBox(platform::IDYES);
  ModalFrontEndOptions scripted;
  scripted.scripted = true;
  scripted.script = script;
  EXPECT_EQ(InstallModalFrontEnd(scripted, {true, true}), ModalFrontEnd::kScripted);
  EXPECT_EQ(platform::CurrentModalAnswererShared(), script);
  EXPECT_EQ(platform::MessageBox(platform::kNoWindow, "Go on?", "Scrivla", platform::MB_YESNO),
            platform::IDYES);

  // A display: the Qt answerer, with the caller's presenters.
  ModalFrontEndOptions qt;
  CQtModalAnswerer* registered_on = nullptr;
  qt.register_qt_presenters = [&registered_on](CQtModalAnswerer& answerer) {
    registered_on = &answerer;
  };
  // The callback runs during the install, so registered_on is already set on return and must be
  // the very object now in force.
  EXPECT_EQ(InstallModalFrontEnd(qt, {true, false}), ModalFrontEnd::kQt);
  auto* answerer = dynamic_cast<CQtModalAnswerer*>(&platform::CurrentModalAnswerer());
  ASSERT_NE(answerer, nullptr);
  EXPECT_EQ(registered_on, answerer);
  // The callback above only notes the address, so this presenter does not come from the caller.
  EXPECT_TRUE(answerer->HasPresenter("validator"));

  // A terminal: the terminal answerer on the given streams, with its presenters.
  std::istringstream in("n\n");
  std::ostringstream out;
  ModalFrontEndOptions terminal;
  // The options hold the addresses of the streams, not copies; both are locals that live until the
  // test ends.
  terminal.in = &in;
  terminal.out = &out;
  bool terminal_presenters = false;
  terminal.register_terminal_presenters = [&terminal_presenters](platform::TerminalAnswerer&) {
    terminal_presenters = true;
  };
  EXPECT_EQ(InstallModalFrontEnd(terminal, {false, true}), ModalFrontEnd::kTerminal);
  EXPECT_TRUE(terminal_presenters);
  auto* at_terminal = dynamic_cast<platform::TerminalAnswerer*>(&platform::CurrentModalAnswerer());
  ASSERT_NE(at_terminal, nullptr);
  EXPECT_TRUE(at_terminal->HasPresenter("validator"));
  // The line "n" waiting in the input stream answers this box, and the question must turn up in
  // the output stream.
  EXPECT_EQ(platform::MessageBox(platform::kNoWindow, "Go on?", "Scrivla", platform::MB_YESNO),
            platform::IDNO);
  EXPECT_NE(out.str().find("Go on?"), std::string::npos);

  // Neither: a scripted answerer that backs out.
  EXPECT_EQ(InstallModalFrontEnd({}, {false, false}), ModalFrontEnd::kScripted);
  // With no script given, the Yes/No box yields IDNO, the choice that backs out.
  EXPECT_EQ(platform::MessageBox(platform::kNoWindow, "Go on?", "Scrivla", platform::MB_YESNO),
            platform::IDNO);
}

}  // namespace
}  // namespace scrivla::ui::qt
