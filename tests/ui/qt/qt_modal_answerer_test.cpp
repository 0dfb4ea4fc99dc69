/*
 * Drives CQtModalAnswerer through real Qt modal windows. Showing a box blocks in a nested event
 * loop, so a test first queues an action with WhenModalShown and then shows the box; the action
 * runs inside that loop, copies what is shown into a SeenBox and ends the box by click, key or
 * done. The call then returns a Windows button code to compare. Other tests cover handles that
 * stand for widgets, dialogs run by a presenter for their kind, and button texts that follow the
 * interface language.
 */
#include "ui/qt/qt_modal_answerer.h"

#include <memory>
#include <set>
#include <string>

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/ui/qt/qt_test_support.h"
#include "ui/qt/dialog_builder.h"
#include "ui/qt/qt_translations.h"

namespace scrivla::ui::qt {
namespace {

using namespace platform;
using testing::WhenModalShown;

// Lets a table row name the button to click by the result code it expects. Another code gives
// NoButton, for which QMessageBox::button returns null, so it cannot be clicked.
QMessageBox::StandardButton StandardOf(int code) {
  switch (code) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
  }
  return QMessageBox::NoButton;
}

// What a box showed, seen from inside its event loop.
struct SeenBox {
  // Stays false when the action never ran, which keeps a test from comparing the defaults below as
  // if they had been read.
  bool seen = false;
  QString title;
  QString text;
  Qt::TextFormat format = Qt::AutoText;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // A set, so a comparison does not depend on the order in which the style lays out the buttons.
  std::set<QMessageBox::StandardButton> buttons;
  QMessageBox::StandardButton default_button = QMessageBox::NoButton;
  // Not owned; tests compare it by address.
  QWidget* parent = nullptr;
};

// Copies the values out while the box is alive, since the tests compare them after the box has
// ended.
SeenBox Look(QMessageBox& box) {
  SeenBox seen;
  seen.seen = true;
  seen.title = box.windowTitle();
  seen.text = box.text();
  seen.format = box.textFormat();
  seen.icon = box.icon();
  for (QAbstractButton* button : box.buttons()) seen.buttons.insert(box.standardButton(button));
  // A box may have no default button; NoButton then stays.
  if (box.defaultButton() != nullptr) seen.default_button = box.standardButton(box.defaultButton());
  seen.parent = box.parentWidget();
  return seen;
}

// Shows a box through the answerer and ends it with `end` once it is up.
int ShowAndEnd(CQtModalAnswerer& answerer, const MessageBoxRequest& request, SeenBox& seen,
               const std::function<void(QMessageBox&)>& end) {
  // Has to be queued first, because ShowMessageBox returns only after the box has ended. The seen
  // object is held by reference and must live until then.
  WhenModalShown([&seen, end](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    ASSERT_NE(box, nullptr) << "the modal window is no message box";
    // Looked at before end runs, as end closes the box.
    seen = Look(*box);
    end(*box);
  });
  return answerer.ShowMessageBox(request);
}

TEST(CQtModalAnswerer, ShowsTheTypeAndReturnsTheButtonClicked) {
  // The default button and the clicked one are separate columns: with MB_OKCANCEL the default is
  // Ok but Cancel is clicked, so IDCANCEL can only come from the click. MB_DEFBUTTON2 moves the
  // default to the second button, from Yes to No.
  struct Row {
    unsigned type;
    QMessageBox::Icon icon;
    std::set<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton default_button;
    int click;
  } rows[] = {
      {MB_OK | MB_ICONERROR, QMessageBox::Critical, {QMessageBox::Ok}, QMessageBox::Ok, IDOK},
      {MB_OK | MB_ICONINFORMATION,
       QMessageBox::Information,
       {QMessageBox::Ok},
       QMessageBox::Ok,
       IDOK},
      {MB_YESNO | MB_ICONQUESTION,
       QMessageBox::Question,
       {QMessageBox::Yes, QMessageBox::No},
       QMessageBox::Yes,
       IDYES},
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
       QMessageBox::Question,
       {QMessageBox::Yes, QMessageBox::No},
       QMessageBox::No,
       IDNO},
      {MB_OKCANCEL | MB_ICONWARNING,
       QMessageBox::Warning,
       {QMessageBox::Ok, QMessageBox::Cancel},
       QMessageBox::Ok,
       IDCANCEL},
      {MB_YESNOCANCEL,
       QMessageBox::NoIcon,
       {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
       QMessageBox::Yes,
       IDNO},
      {MB_RETRYCANCEL | MB_ICONERROR,
       QMessageBox::Critical,
       {QMessageBox::Retry, QMessageBox::Cancel},
       QMessageBox::Retry,
       IDRETRY},
      {0x2,
       QMessageBox::NoIcon,
       {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore},
       QMessageBox::Abort,
       IDIGNORE},
  };
  CQtModalAnswerer answerer;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    MessageBoxRequest request{kNoWindow, "Go on?", "Scrivla", row.type};
    SeenBox seen;
    int result = ShowAndEnd(answerer, request, seen, [&row](QMessageBox& box) {
      // The clicked button must be among the row's buttons, or button() returns null.
      box.button(StandardOf(row.click))->click();
    });
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(result, row.click);
    EXPECT_EQ(seen.title, "Scrivla");
    EXPECT_EQ(seen.text, "Go on?");
    EXPECT_EQ(seen.icon, row.icon);
    EXPECT_EQ(seen.buttons, row.buttons);
    EXPECT_EQ(seen.default_button, row.default_button);
  }
}

TEST(CQtModalAnswerer, EnterPressesTheDefaultAndBackingOutGivesTheCancellingChoice) {
  // Escape gives Cancel where the box has one, No for Yes/No, and Ok where Ok is the only button.
  struct Row {
    unsigned type;
    int key;  // 0: ended from outside with done(0)
    int expected;
  } rows[] = {
      {MB_YESNO | MB_DEFBUTTON2, Qt::Key_Return, IDNO},
      {MB_YESNO, Qt::Key_Return, IDYES},
      {MB_OKCANCEL, Qt::Key_Return, IDOK},
      {MB_OK, Qt::Key_Escape, IDOK},
      {MB_YESNO, Qt::Key_Escape, IDNO},
      {MB_YESNOCANCEL, Qt::Key_Escape, IDCANCEL},
      {MB_OKCANCEL, Qt::Key_Escape, IDCANCEL},
      {MB_YESNO, 0, IDNO},
      {MB_OK, 0, IDOK},
  };
  CQtModalAnswerer answerer;
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.type << " key " << row.key);
    SeenBox seen;
    int result = ShowAndEnd(answerer, {kNoWindow, "Text", "Scrivla", row.type}, seen,
                            [&row](QMessageBox& box) {
                              if (row.key == 0) {
                                // Ends the box with no button pressed, so the answerer has to
                                // supply the cancelling choice itself: IDNO for MB_YESNO, IDOK for
                                // MB_OK.
                                box.done(0);
                              } else {
                                QTest::keyClick(&box, static_cast<Qt::Key>(row.key));
                              }
                            });
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(result, row.expected);
  }
}

TEST(CQtModalAnswerer, ShowsTheSystemsTextAsPlainTextWithItsLineBreaks) {
  CQtModalAnswerer answerer;
  SeenBox seen;
  // ANSI in, code page 1252: 0xE9 is "é". "<...>" must not be read as markup.
  MessageBoxRequest request{kNoWindow,
                            "The file <C:\\caf\xE9.dic> cannot be removed!\r\nAccess denied.",
                            "Scrivla \xE9", MB_OK | MB_ICONERROR};
  ShowAndEnd(answerer, request, seen,
             [](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
  ASSERT_TRUE(seen.seen);
  EXPECT_EQ(seen.format, Qt::PlainText);
  // The CR LF pair arrives as a single line feed.
  EXPECT_EQ(seen.text, QString::fromUtf8("The file <C:\\caf\u00e9.dic> cannot be removed!\n"
                                         "Access denied."));
  EXPECT_EQ(seen.title, QString::fromUtf8("Scrivla \u00e9"));
}

TEST(CQtModalAnswerer, ABoxIsOwnedByTheWidgetOfItsOwner) {
  CQtModalAnswerer answerer;
  WindowHandle browser = NewWindowHandle();
  // Never registered with a widget. Such an owner does not stop a box; it is shown without a
  // parent.
  WindowHandle unknown = NewWindowHandle();
  auto window = std::make_unique<QWidget>();
  // The answerer gets a plain pointer, while the unique_ptr keeps ownership and can destroy the
  // widget without telling the answerer.
  answerer.RegisterWindow(browser, window.get());
  EXPECT_EQ(answerer.WidgetOf(browser), window.get());
  EXPECT_EQ(answerer.WidgetOf(unknown), nullptr);
  EXPECT_EQ(answerer.WidgetOf(kNoWindow), nullptr);

  auto click_ok = [](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); };
  SeenBox owned;
  ShowAndEnd(answerer, {browser, "a", "Scrivla", MB_OK}, owned, click_ok);
  EXPECT_EQ(owned.parent, window.get());
  SeenBox unowned;
  ShowAndEnd(answerer, {unknown, "b", "Scrivla", MB_OK}, unowned, click_ok);
  EXPECT_EQ(unowned.parent, nullptr);

  // A destroyed window no longer stands for its handle.
  window.reset();
  // Nothing unregistered the handle, so the answerer has to notice the destruction by itself;
  // otherwise it would hand out a dangling pointer.
  EXPECT_EQ(answerer.WidgetOf(browser), nullptr);
}

// A dialog's data, for a presenter that shows a plain QDialog.
class ProbeDialog : public ModalDialog {
 public:
  // The key by which the presenter is found; it has to match the name given to SetPresenter.
  std::string_view Kind() const override { return "probe"; }
};

TEST(CQtModalAnswerer, BoxesShownFromADialogRunThroughTheSeamAreOwnedByIt) {
  auto answerer = std::make_shared<CQtModalAnswerer>();
  ScopedModalAnswerer in_force(answerer);
  WindowHandle dialog_handle = kNoWindow;
  QDialog* shown = nullptr;
  SeenBox seen;
  // Called from within RunModalDialog below, and what it returns becomes that call's result. It
  // captures the test's locals by reference, which works because they outlive the call.
  answerer->SetPresenter("probe", [&](ModalDialog&, WindowHandle) {
    QDialog dialog;
    dialog_handle = ActiveWindow();
    // Declared after the dialog and so destroyed before it: the handle is unregistered while the
    // widget still exists.
    CQtModalAnswerer::CScopedWindow registered(*answerer, dialog_handle, &dialog);
    shown = &dialog;
    // Two actions nest. This one runs once the dialog's own loop is up, queues the inner one and
    // then blocks in MessageBox. The inner one is given the dialog as the window to look above;
    // without that, polling could take the dialog, itself modal, for the box.
    WhenModalShown([&](QWidget&) {
      // The dialog asks something, owned by its own window, as the pages do.
      WhenModalShown(
          [&](QWidget& modal) {
            seen = Look(*qobject_cast<QMessageBox*>(&modal));
            qobject_cast<QMessageBox*>(&modal)->button(QMessageBox::Yes)->click();
          },
          &dialog);
      int answer = MessageBox(ActiveWindow(), "Sure?", "Scrivla", MB_YESNO | MB_ICONQUESTION);
      // Reached only after the inner action has clicked Yes, so the dialog ends with 1001.
      dialog.done(answer == IDYES ? 1001 : 1002);
    });
    return dialog.exec();
  });

  ProbeDialog probe;
  EXPECT_EQ(RunModalDialog(probe, kNoWindow), 1001);
  ASSERT_TRUE(seen.seen);
  // The dialog is gone by now; the pointers are only compared, not followed.
  EXPECT_EQ(seen.parent, shown);
  EXPECT_NE(dialog_handle, kNoWindow);
  EXPECT_EQ(answerer->WidgetOf(dialog_handle), nullptr) << "registered only while shown";
}

TEST(CQtModalAnswerer, ADialogKindWithoutPresenterCannotRun) {
  auto answerer = std::make_shared<CQtModalAnswerer>();
  ScopedModalAnswerer in_force(answerer);
  ProbeDialog probe;
  // No action is queued here, since without a presenter no window appears and the call returns -1.
  EXPECT_EQ(RunModalDialog(probe, kNoWindow), -1);
}

}  // namespace
}  // namespace scrivla::ui::qt

namespace scrivla::ui::qt {
namespace {

// Qt's own texts follow the interface language: a box's standard buttons read German while the
// German library is the resource source, and English again once it is not.
TEST(CQtModalAnswerer, QtsOwnButtonTextsFollowTheInterfaceLanguage) {
  CQtModalAnswerer answerer;
  const MessageBoxRequest request{kNoWindow, "Weiter?", "Scrivla", MB_YESNOCANCEL};
  // Shows a new box on each call, so the texts are those of the language in force at that moment.
  auto button_texts = [&] {
    std::set<std::string> texts;
    SeenBox seen;
    ShowAndEnd(answerer, request, seen, [&texts](QMessageBox& box) {
      for (QAbstractButton* button : box.buttons()) {
        // Access key marks are taken out, so a text such as "&Yes" compares as "Yes".
        texts.insert(WithoutAccessKeys(button->text()).toStdString());
      }
      box.button(QMessageBox::Cancel)->click();
    });
    return texts;
  };
  {
    // Confined to the inner block: its destructor runs before the English texts are asked for.
    testing::ScopedGermanResources german;
    EXPECT_EQ(button_texts(), (std::set<std::string>{"Abbrechen", "Ja", "Nein"}));
    EXPECT_EQ(QtTranslationsLanguage(), "de-DE");
  }
  EXPECT_EQ(button_texts(), (std::set<std::string>{"Cancel", "Yes", "No"}));
  EXPECT_EQ(QtTranslationsLanguage(), "");
}

}  // namespace
}  // namespace scrivla::ui::qt
