/*
 * Exercises how message boxes and modal dialogs get their answers without a person at a screen.
 * MessageBox and RunModalDialog go through whichever answerer is currently in force, so some tests
 * install a scripted one with ScopedModalAnswerer, while others call an answerer object directly.
 * Dialogs carry their data in the object: an action or presenter writes into it and returns the
 * result code, and the caller reads both afterwards. The answerer in force and the active window
 * are shared state, which the scope objects put back in reverse order, so tests that expect the
 * defaults rely on no scope being left open.
 */
#include "platform/modal.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/environment.h"

namespace scrivla::platform {
namespace {

// A dialog's data as its owner would hold it.
class WordDialog : public ModalDialog {
 public:
  // The default kind is the one the tests queue answers and presenters for; passing another kind
  // makes a dialog that those entries must not match.
  explicit WordDialog(std::string kind = "validator") : kind_(std::move(kind)) {}
  std::string_view Kind() const override { return kind_; }
  // Filled in by an action or presenter through a downcast, which is how a dialog's outcome beyond
  // its result code reaches the caller.
  std::string replacement;
  // Starts as kNoWindow, so an action that never ran is caught by the checks that expect a real
  // window here.
  WindowHandle active_while_running = kNoWindow;

 private:
  std::string kind_;
};

TEST(MessageBoxTypes, GiveTheirIconAndButtons) {
  struct Row {
    unsigned type;
    MessageIcon icon;
    // Order counts, because vectors compare element by element. MB_DEFBUTTON2 does not reorder the
    // buttons: Retry still comes before Cancel.
    std::vector<int> buttons;
  } rows[] = {
      {MB_OK, MessageIcon::None, {IDOK}},
      {MB_OK | MB_ICONERROR, MessageIcon::Error, {IDOK}},
      {MB_OKCANCEL | MB_ICONWARNING, MessageIcon::Warning, {IDOK, IDCANCEL}},
      {MB_YESNO | MB_ICONQUESTION, MessageIcon::Question, {IDYES, IDNO}},
      {MB_YESNOCANCEL | MB_ICONINFORMATION, MessageIcon::Information, {IDYES, IDNO, IDCANCEL}},
      {MB_RETRYCANCEL | MB_DEFBUTTON2, MessageIcon::None, {IDRETRY, IDCANCEL}},
      {0x2, MessageIcon::None, {IDABORT, IDRETRY, IDIGNORE}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    EXPECT_EQ(IconOf(row.type), row.icon);
    EXPECT_EQ(ButtonsOf(row.type), row.buttons);
  }
}

TEST(ScriptedAnswerer, AnswersInOrderAndRecordsEveryBoxAndDialog) {
  // Held through a shared pointer because the scope below takes one too; the test keeps its own to
  // read the records afterwards.
  auto scripted = std::make_shared<ScriptedAnswerer>();
  scripted->AnswerBox(IDYES);
  // The downcast depends on the kind matching: the only dialog run in this test is a WordDialog of
  // kind "validator".
  scripted->AnswerDialog("validator", [](ModalDialog& dialog) {
    static_cast<WordDialog&>(dialog).replacement = "spelling";
    return 1001;
  });
  scripted->AnswerBox(IDOK);
  ScopedModalAnswerer in_force(scripted);

  WindowHandle browser = NewWindowHandle();
  EXPECT_EQ(MessageBox(browser, "Go on?", "Scrivla", MB_YESNO | MB_ICONQUESTION), IDYES);
  WordDialog dialog;
  // 1001 is the action's own return value, passed through unchanged rather than mapped to a
  // button.
  EXPECT_EQ(RunModalDialog(dialog, browser), 1001);
  EXPECT_EQ(dialog.replacement, "spelling");
  EXPECT_EQ(MessageBox(kNoWindow, "Done.", "Scrivla", MB_OK | MB_ICONINFORMATION), IDOK);

  // An assertion rather than an expectation, since the lines below index into the vector. The
  // dialog run between the two boxes is not counted here; it is recorded in DialogsRun.
  ASSERT_EQ(scripted->Boxes().size(), 2u);
  const auto& first = scripted->Boxes()[0];
  EXPECT_EQ(first.owner, browser);
  EXPECT_EQ(first.caption, "Scrivla");
  EXPECT_EQ(first.text, "Go on?");
  EXPECT_EQ(first.type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(first.icon(), MessageIcon::Question);
  EXPECT_EQ(scripted->Boxes()[1].icon(), MessageIcon::Information);
  EXPECT_EQ(scripted->DialogsRun(), std::vector<std::string>{"validator"});
  EXPECT_TRUE(scripted->Unexpected().empty());
  EXPECT_EQ(scripted->Pending(), 0u);
}

TEST(ScriptedAnswerer, WithNothingLeftBacksOutAndSaysSo) {
  struct Row {
    unsigned type;
    // The fallback is Cancel where the box has it, otherwise No, otherwise OK. So Yes/No/Cancel
    // gives IDCANCEL, not IDNO, and a plain OK box can only give IDOK.
    int answer;
  } rows[] = {
      {MB_OK | MB_ICONERROR, IDOK}, {MB_OKCANCEL, IDCANCEL},    {MB_YESNO, IDNO},
      {MB_YESNOCANCEL, IDCANCEL},   {MB_RETRYCANCEL, IDCANCEL},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    // A fresh answerer per row keeps the count of unexpected requests at exactly one.
    ScriptedAnswerer scripted;
    EXPECT_EQ(scripted.ShowMessageBox({kNoWindow, "Sure?", "Scrivla", row.type}), row.answer);
    ASSERT_EQ(scripted.Unexpected().size(), 1u);
    EXPECT_NE(scripted.Unexpected()[0].find("Sure?"), std::string::npos);
  }
  ScriptedAnswerer scripted;
  WordDialog dialog("options");
  EXPECT_EQ(scripted.RunDialog(dialog, kNoWindow), IDCANCEL);
  ASSERT_EQ(scripted.Unexpected().size(), 1u);
  EXPECT_NE(scripted.Unexpected()[0].find("options"), std::string::npos);
  // The dialog is recorded as run even though no answer was waiting for it.
  EXPECT_EQ(scripted.DialogsRun(), std::vector<std::string>{"options"});
}

TEST(ScriptedAnswerer, AnAnswerOfTheWrongSortStaysForItsTurn) {
  ScriptedAnswerer scripted;
  bool action_ran = false;
  scripted.AnswerDialog("validator", [&](ModalDialog&) {
    action_ran = true;
    return IDOK;
  });
  // A box comes first: the dialog answer is not spent on it.
  EXPECT_EQ(scripted.ShowMessageBox({kNoWindow, "Go on?", "Scrivla", MB_YESNO}), IDNO);
  // A dialog of another kind neither.
  WordDialog options("options");
  EXPECT_EQ(scripted.RunDialog(options, kNoWindow), IDCANCEL);
  EXPECT_FALSE(action_ran);
  EXPECT_EQ(scripted.Pending(), 1u);
  WordDialog validator;
  EXPECT_EQ(scripted.RunDialog(validator, kNoWindow), IDOK);
  EXPECT_TRUE(action_ran);
  // One entry for the box and one for the "options" dialog; the "validator" run that matched adds
  // none.
  EXPECT_EQ(scripted.Unexpected().size(), 2u);

  // A box answer that names none of the box's buttons is used up and replaced.
  scripted.AnswerBox(IDYES);
  // IDYES is not a button of an OK box, so the caller gets the fallback IDOK. Unlike an answer of
  // the wrong sort, this one leaves the queue, and the mismatch is the third unexpected entry.
  EXPECT_EQ(scripted.ShowMessageBox({kNoWindow, "Failed.", "Scrivla", MB_OK}), IDOK);
  EXPECT_EQ(scripted.Pending(), 0u);
  EXPECT_EQ(scripted.Unexpected().size(), 3u);
  // A box answer when a dialog runs stays too.
  scripted.AnswerBox(IDOK);
  EXPECT_EQ(scripted.RunDialog(validator, kNoWindow), IDCANCEL);
  EXPECT_EQ(scripted.Pending(), 1u);
}

TEST(ModalAnswerer, TheDefaultIsAScriptedOneWithNothingQueued) {
  // Nothing set: a question is answered No at once instead of waiting for somebody.
  EXPECT_EQ(MessageBox(kNoWindow, "Go on?", "Scrivla", MB_YESNO), IDNO);
  auto* scripted = dynamic_cast<ScriptedAnswerer*>(&CurrentModalAnswerer());
  ASSERT_NE(scripted, nullptr);
  // Asks only for some record, not an exact number, so boxes recorded earlier by the same default
  // answerer do not matter.
  EXPECT_FALSE(scripted->Boxes().empty());
}

TEST(ModalAnswerer, AScopedAnswererPutsThePreviousOneBack) {
  // Keeps the starting answerer, whatever it is, so the last check can compare identity after both
  // scopes have ended.
  std::shared_ptr<ModalAnswerer> before = CurrentModalAnswererShared();
  auto outer = std::make_shared<ScriptedAnswerer>();
  {
    ScopedModalAnswerer scope(outer);
    EXPECT_EQ(&CurrentModalAnswerer(), outer.get());
    auto inner = std::make_shared<ScriptedAnswerer>();
    {
      ScopedModalAnswerer nested(inner);
      EXPECT_EQ(CurrentModalAnswererShared(), inner);
    }
    EXPECT_EQ(CurrentModalAnswererShared(), outer);
  }
  EXPECT_EQ(CurrentModalAnswererShared(), before);
}

TEST(PresentingAnswerer, RunsThePresenterOfTheDialogsKind) {
  struct Front : PresentingAnswerer {
    // Supplies the message box half of the interface so that the test can run dialogs on this
    // type.
    int ShowMessageBox(const MessageBoxRequest&) override { return IDOK; }
  } front;
  WindowHandle seen_owner = kNoWindow;
  front.SetPresenter("validator", [&](ModalDialog& dialog, WindowHandle owner) {
    seen_owner = owner;
    static_cast<WordDialog&>(dialog).replacement = "presented";
    return 7;
  });
  EXPECT_TRUE(front.HasPresenter("validator"));
  EXPECT_FALSE(front.HasPresenter("options"));
  WordDialog validator;
  EXPECT_EQ(front.RunDialog(validator, 42), 7);
  EXPECT_EQ(seen_owner, 42u);
  EXPECT_EQ(validator.replacement, "presented");
  WordDialog options("options");
  // A missing presenter gives -1, which differs from the IDCANCEL that a scripted answerer returns
  // for a dialog without an answer.
  EXPECT_EQ(front.RunDialog(options, 42), -1) << "no presenter: the dialog cannot run";
}

TEST(TerminalAnswerer, TakesOneKeyPerButton) {
  struct Row {
    const char* what;
    unsigned type;
    // The whole input, one line per attempt. With "x\no\nn\n" on a Yes/No box, x and o match no
    // button and are passed over, and n then gives IDNO. Empty input must end the loop with the
    // back-out answer instead of asking forever.
    std::string typed;
    int answer;
  } rows[] = {
      {"yes", MB_YESNO, "y\n", IDYES},
      {"no in upper case", MB_YESNO, "N\n", IDNO},
      {"a key of no button, then a real one", MB_YESNO, "x\no\nn\n", IDNO},
      {"leading blanks", MB_OKCANCEL, "  c\n", IDCANCEL},
      {"Enter picks the first button", MB_OKCANCEL, "\n", IDOK},
      {"Enter picks the second with DEFBUTTON2", MB_YESNO | MB_DEFBUTTON2, "\n", IDNO},
      {"retry", MB_RETRYCANCEL, "r\n", IDRETRY},
      {"abort, retry, ignore", 0x2, "i\n", IDIGNORE},
      {"the end of input backs out", MB_YESNOCANCEL, "", IDCANCEL},
      {"the end of input on a question", MB_YESNO, "", IDNO},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::istringstream in(row.typed);
    std::ostringstream out;
    TerminalAnswerer terminal(in, out);
    EXPECT_EQ(terminal.ShowMessageBox({kNoWindow, "Add the word?", "Scrivla", row.type}),
              row.answer);
  }
  // The q is refused first, so the output checked below comes from a box that had to read a second
  // line.
  std::istringstream in("q\ny\n");
  std::ostringstream out;
  TerminalAnswerer terminal(in, out);
  terminal.ShowMessageBox({kNoWindow, "Add the word?", "Scrivla", MB_YESNO});
  const std::string shown = out.str();
  for (const char* part : {"Scrivla", "Add the word?", "[y] Yes", "[n] No"}) {
    EXPECT_NE(shown.find(part), std::string::npos) << part << " in:\n" << shown;
  }
  EXPECT_EQ(shown.find("[o]"), std::string::npos) << "only the box's own buttons are offered";
}

TEST(TerminalAnswerer, ShowsTheTextInTheLocalesCharacterSet) {
  // Both variables take precedence over LANG in POSIX locale lookup, so a value from the machine
  // running the test would hide the one each row sets.
  ScopedEnvironmentVariable lc_all("LC_ALL", std::nullopt);
  ScopedEnvironmentVariable lc_ctype("LC_CTYPE", std::nullopt);
  struct Row {
    const char* lang;
    // The expected bytes are split into two literals because f is a hex digit: written together,
    // "\xBC" followed by "fung" would be read as one longer escape.
    std::string shown;
  } rows[] = {
      {"de_DE.UTF-8",
       "Rechtschreibpr\xC3\xBC"
       "fung \xE2\x82\xAC"},
      {"de_DE.utf8",
       "Rechtschreibpr\xC3\xBC"
       "fung \xE2\x82\xAC"},
      // Whether or not the machine has the locale, its name gives the character set; a
      // character the set lacks is written in its nearest form, else "?".
      {"de_DE.ISO-8859-1",
       "Rechtschreibpr\xFC"
       "fung EUR"},
      {"de_DE.CP1252",
       "Rechtschreibpr\xFC"
       "fung \x80"},
      {"C", "Rechtschreibpr?fung EUR"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lang);
    ScopedEnvironmentVariable lang("LANG", std::string(row.lang));
    std::istringstream in("\n");
    std::ostringstream out;
    TerminalAnswerer terminal(in, out);
    // Windows-1252 text, as the component's strings are.
    terminal.ShowMessageBox({kNoWindow,
                             "Rechtschreibpr\xFC"
                             "fung \x80",
                             "Scrivla", MB_OK});
    // The newlines on both sides make the match cover a full line, so stray bytes before or after
    // the converted text fail the test.
    EXPECT_NE(out.str().find("\n" + row.shown + "\n"), std::string::npos) << out.str();
  }
}

TEST(ActiveWindow, IsTheInnermostOpenWindow) {
  EXPECT_EQ(ActiveWindow(), kNoWindow);
  WindowHandle browser = NewWindowHandle();
  WindowHandle other = NewWindowHandle();
  EXPECT_NE(browser, kNoWindow);
  EXPECT_NE(browser, other);
  {
    ScopedActiveWindow browser_window(browser);
    EXPECT_EQ(ActiveWindow(), browser);
    {
      ScopedActiveWindow second(other);
      EXPECT_EQ(ActiveWindow(), other);
    }
    EXPECT_EQ(ActiveWindow(), browser);
  }
  EXPECT_EQ(ActiveWindow(), kNoWindow);
}

TEST(RunModalDialog, MakesTheDialogsOwnWindowActiveWhileItRuns) {
  auto scripted = std::make_shared<ScriptedAnswerer>();
  WindowHandle inner_active = kNoWindow;
  WindowHandle box_owner_seen = kNoWindow;
  // Capturing by reference also keeps the answerer from holding a shared pointer to itself through
  // its own queued action.
  scripted->AnswerDialog("options", [&](ModalDialog& dialog) {
    static_cast<WordDialog&>(dialog).active_while_running = ActiveWindow();
    // A dialog run from within the dialog gets a window of its own over it.
    WordDialog editor("editor");
    // Runs while the "options" action is still in progress. That entry no longer blocks the queue,
    // so the "editor" answer is next, followed by the one for the box.
    RunModalDialog(editor, ActiveWindow());
    inner_active = editor.active_while_running;
    // A box shown from the dialog is owned by the dialog's window.
    MessageBox(ActiveWindow(), "Saved.", "Scrivla", MB_OK);
    box_owner_seen = scripted->Boxes().back().owner;
    return IDOK;
  });
  scripted->AnswerDialog("editor", [](ModalDialog& dialog) {
    static_cast<WordDialog&>(dialog).active_while_running = ActiveWindow();
    return IDOK;
  });
  scripted->AnswerBox(IDOK);
  ScopedModalAnswerer in_force(scripted);

  WindowHandle browser = NewWindowHandle();
  // With the browser window active beforehand, the final check can tell a restored window from one
  // that was merely cleared.
  ScopedActiveWindow browser_window(browser);
  WordDialog options("options");
  EXPECT_EQ(RunModalDialog(options, browser), IDOK);
  EXPECT_NE(options.active_while_running, kNoWindow);
  EXPECT_NE(options.active_while_running, browser);
  EXPECT_NE(inner_active, kNoWindow);
  // Nested dialogs must get distinct windows; sharing one would leave the box's owner ambiguous.
  EXPECT_NE(inner_active, options.active_while_running);
  EXPECT_EQ(box_owner_seen, options.active_while_running);
  EXPECT_EQ(ActiveWindow(), browser) << "the browser window is active again afterwards";
  EXPECT_TRUE(scripted->Unexpected().empty());
}

}  // namespace
}  // namespace scrivla::platform
