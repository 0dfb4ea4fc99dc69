/*
 * Drives the spell validator dialog through its Qt presentation and checks what a person sees,
 * which id comes back for each way of ending it, and what is left in the replacement and the
 * settings record. The fixture registers the Qt presenters and puts their answerer in force. A
 * test then calls Show, which queues a callback for the modal window, enters DoModal and returns
 * its result; the callback runs inside that modal loop and has to end the window. One dialog
 * object and one settings record serve all showings of a test, so a placement carries over from
 * one showing to the next.
 */
#include "ui/qt/spell_validator_view.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/modal.h"
#include "platform/shell.h"
#include "settings/spell_options_registry.h"
#include "tests/support/test_environment.h"
#include "tests/ui/qt/qt_test_support.h"
#include "ui/qt/dialog_builder.h"
#include "ui/qt/modal_front_end.h"
#include "ui/qt/qt_modal_answerer.h"

namespace scrivla::ui::qt {
namespace {

using Dlg = CSpellValidatorDlg;
using testing::WhenModalShown;

// Ends with the equals sign of the query, so a suggestion appended to it completes the address.
constexpr char kLookupUrl[] = "https://en.wiktionary.org/w/index.php?search=";

// The validator of one check run, shown through the seam with the Qt answerer in force, over
// the real registry store of a temporary home.
class SpellValidatorViewTest : public ::testing::Test {
 protected:
  // The members are ready before this body runs: the temporary environment exists before the
  // settings are loaded from it, and the answerer is already in force.
  SpellValidatorViewTest() {
    RegisterQtPresenters(*answerer_);
    settings_ = std::make_unique<settings::CSpellOptionsRegistry>();
    settings_->Load();
    settings_->Language = "English (US)";
    // The dictionary is stored under its name first and then selected by that name; the tests of
    // the look-up link rest on both steps.
    EXPECT_TRUE(settings_->WriteOnlineDic("Wiktionary", kLookupUrl));
    settings_->SetOnlineDic("Wiktionary");
    dialog_.SetSettings(settings_.get());
    platform::ClearShellOpenRequests();
  }

  // Shows the dialog for `word`; `user` acts on the shown window and must end it.
  int Show(std::string word, std::vector<std::string> suggestions,
           std::function<void(QDialog&)> user, platform::WindowHandle owner = platform::kNoWindow) {
    dialog_.SetWord(std::move(word));
    dialog_.SetSuggestions(std::move(suggestions));
    bool shown = false;
    // Queued before DoModal, which does not return until the window has ended. Capturing locals by
    // reference works because the callback runs while this call is still on the stack.
    WhenModalShown([&](QWidget& modal) {
      auto* window = qobject_cast<QDialog*>(&modal);
      ASSERT_NE(window, nullptr);
      shown = true;
      // Taken before the user's step, so it holds where the window opened even when that step
      // moves it.
      shown_geometry_ = window->frameGeometry();
      user(*window);
      testing::FailIfStillShown(*window);
    });
    int result = dialog_.DoModal(owner);
    // Without this, a showing that never reached the callback would skip the expectations inside
    // it and could still pass.
    EXPECT_TRUE(shown);
    return result;
  }

  static QLineEdit& Replacement(QDialog& window) {
    return *Control<QLineEdit>(window, Dlg::kReplacementEditId);
  }
  static QListWidget& List(QDialog& window) {
    return *Control<QListWidget>(window, Dlg::kSuggestionListId);
  }
  static QPushButton& Button(QDialog& window, int id) { return *Control<QPushButton>(window, id); }
  static QLabel& Link(QDialog& window) { return *Control<QLabel>(window, Dlg::kLookupLinkId); }
  // The point is in viewport coordinates, which is why the tests send their clicks to the list's
  // viewport and not to the list itself.
  static QPoint CentreOfItem(QDialog& window, int row) {
    return List(window).visualItemRect(List(window).item(row)).center();
  }

  // The order of these members matters. The environment is made first and destroyed last, the
  // answerer must exist before it is put in force, and the settings must outlive the dialog, which
  // holds no share in them.
  scrivla::testing::TestEnvironment environment_;
  std::shared_ptr<CQtModalAnswerer> answerer_ = std::make_shared<CQtModalAnswerer>();
  platform::ScopedModalAnswerer in_force_{answerer_};
  std::unique_ptr<settings::CSpellOptionsRegistry> settings_;
  Dlg dialog_;
  QRect shown_geometry_;
};

TEST_F(SpellValidatorViewTest, AWordWithSuggestionsShowsTheFirstSelectedAndReadyToChange) {
  int result = Show("teh", {"the", "tea", "t eh"}, [](QDialog& window) {
    EXPECT_EQ(window.windowTitle(), "Scrivla - English (US)");
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(Control<QLineEdit>(window, Dlg::kWordEditId)->text(), "teh");
    EXPECT_TRUE(Control<QLineEdit>(window, Dlg::kWordEditId)->isReadOnly());
    QListWidget& list = List(window);
    // A failed ASSERT leaves this callback only, before the items are read. The window is then
    // still up, and FailIfStillShown in Show ends it.
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0)->text(), "the");
    EXPECT_EQ(list.item(2)->text(), "t eh");
    EXPECT_TRUE(list.isEnabled());
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_TRUE(list.item(0)->isSelected());
    QLineEdit& replacement = Replacement(window);
    EXPECT_EQ(replacement.text(), "the");
    EXPECT_EQ(replacement.selectedText(), "the") << "the whole text is selected";
    EXPECT_EQ(window.focusWidget(), &replacement);
    EXPECT_TRUE(Button(window, Dlg::kChange).isEnabled());
    EXPECT_TRUE(Button(window, Dlg::kChangeAll).isEnabled());
    EXPECT_TRUE(Link(window).isVisible());
    EXPECT_EQ(Link(window).text(), "Look up meaning");
    EXPECT_EQ(Link(window).toolTip(), "") << "the link has no tool tip";
    Button(window, Dlg::kIgnore).click();
  });
  EXPECT_EQ(result, Dlg::kIgnore);
  // The edit box read "the" when Ignore was pressed, yet no replacement is handed out.
  EXPECT_EQ(dialog_.GetReplacement(), "");
}

TEST_F(SpellValidatorViewTest, TheWordAndItsSuggestionsAreShownInTheirOwnLetters) {
  // UTF-8 from the engine, whatever the code page: Polish and a decomposed accent.
  int result = Show(
      "b\u0142endami e\u0301", {"b\u0142\u0119dami", "\u017ar\u00f3d\u0142o"}, [](QDialog& window) {
        EXPECT_EQ(Control<QLineEdit>(window, Dlg::kWordEditId)->text(),
                  QString::fromUtf8("b\u0142endami e\u0301"));
        EXPECT_EQ(List(window).item(1)->text(), QString::fromUtf8("\u017ar\u00f3d\u0142o"));
        EXPECT_EQ(Replacement(window).text(), QString::fromUtf8("b\u0142\u0119dami"));
        Button(window, Dlg::kChange).click();
      });
  EXPECT_EQ(result, Dlg::kChange);
  EXPECT_EQ(dialog_.GetReplacement(), "b\u0142\u0119dami");
  // The same seven letters as UTF-16 for the page: 7 units, against 9 bytes in UTF-8, where two of
  // the letters take two bytes each.
  EXPECT_EQ(dialog_.GetPageReplacement(), u"b\u0142\u0119dami");
}

TEST_F(SpellValidatorViewTest, AWordWithoutSuggestionsShowsTheNoticeAndCannotChange) {
  int result = Show("qzxv", {}, [](QDialog& window) {
    QListWidget& list = List(window);
    // The notice takes up a row, so the count is 1 and not 0. The disabled list and the empty
    // selection keep it from passing for a suggestion.
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.item(0)->text(), "<No Suggestions>");
    EXPECT_FALSE(list.isEnabled());
    EXPECT_TRUE(list.selectedItems().isEmpty());
    EXPECT_EQ(Replacement(window).text(), "");
    EXPECT_FALSE(Button(window, Dlg::kChange).isEnabled());
    EXPECT_FALSE(Button(window, Dlg::kChangeAll).isEnabled());
    EXPECT_FALSE(Link(window).isVisible());
    for (int id : {Dlg::kIgnore, Dlg::kIgnoreAll, Dlg::kAdd, Dlg::kOptions, Dlg::kCancel}) {
      EXPECT_TRUE(Button(window, id).isEnabled()) << id;
    }
    // Enter presses nothing while Change is off.
    QTest::keyClick(&Replacement(window), Qt::Key_Return);
    EXPECT_TRUE(window.isVisible());
    Button(window, Dlg::kAdd).click();
  });
  // Also shows that the Enter above did not end the dialog, as the result would then not be that
  // of the Add button.
  EXPECT_EQ(result, Dlg::kAdd);
}

TEST_F(SpellValidatorViewTest, TypingIntoTheReplacementTurnsChangeOffAndOnAgain) {
  int result = Show("teh", {"the"}, [](QDialog& window) {
    QLineEdit& replacement = Replacement(window);
    // The text is selected: one key empties it.
    QTest::keyClick(&replacement, Qt::Key_Backspace);
    EXPECT_EQ(replacement.text(), "");
    EXPECT_FALSE(Button(window, Dlg::kChange).isEnabled());
    EXPECT_FALSE(Button(window, Dlg::kChangeAll).isEnabled());
    QTest::keyClicks(&replacement, "t");
    EXPECT_TRUE(Button(window, Dlg::kChange).isEnabled());
    EXPECT_TRUE(Button(window, Dlg::kChangeAll).isEnabled());
    QTest::keyClicks(&replacement, "en");
    EXPECT_EQ(List(window).currentRow(), 0) << "typing leaves the selection";
    Button(window, Dlg::kChangeAll).click();
  });
  EXPECT_EQ(result, Dlg::kChangeAll);
  // The typed text wins over the selected suggestion: "t" and then "en" make "ten", while row 0
  // still reads "the".
  EXPECT_EQ(dialog_.GetReplacement(), "ten");
}

TEST_F(SpellValidatorViewTest, ChoosingAnotherSuggestionOverwritesWhatWasTypedAndAimsTheLink) {
  int result = Show("teh", {"the", "tea", "t eh"}, [](QDialog& window) {
    // The first suggestion stands in the box fully selected, so the typing replaces it and leaves
    // "typed", which the click on row 2 then overwrites.
    QTest::keyClicks(&Replacement(window), "typed");
    QTest::mouseClick(List(window).viewport(), Qt::LeftButton, {}, CentreOfItem(window, 2));
    EXPECT_EQ(Replacement(window).text(), "t eh");
    EXPECT_TRUE(Link(window).isVisible());
    // The link opens the dictionary's URL with the suggestion appended as it is; the dialog
    // stays open.
    QTest::mouseClick(&Link(window), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(window.isVisible());
    Button(window, Dlg::kChange).click();
  });
  EXPECT_EQ(result, Dlg::kChange);
  EXPECT_EQ(dialog_.GetReplacement(), "t eh");
  ASSERT_EQ(platform::ShellOpenRequests().size(), 1u);
  EXPECT_EQ(platform::ShellOpenRequests().front(), std::string(kLookupUrl) + "t eh");
}

TEST_F(SpellValidatorViewTest, ADoubleClickOnASuggestionChangesTheWordToIt) {
  int result = Show("teh", {"the", "tea"}, [](QDialog& window) {
    QPoint second = CentreOfItem(window, 1);
    QTest::mouseClick(List(window).viewport(), Qt::LeftButton, {}, second);
    // The single click has already moved the selection from row 0 to row 1, so the double click
    // has "tea" to change to.
    QTest::mouseDClick(List(window).viewport(), Qt::LeftButton, {}, second);
  });
  EXPECT_EQ(result, Dlg::kChange);
  EXPECT_EQ(dialog_.GetReplacement(), "tea");
}

TEST_F(SpellValidatorViewTest, EnterChangesEscapeAndTheCloseBoxCancel) {
  EXPECT_EQ(Show("teh", {"the"},
                 [](QDialog& window) { QTest::keyClick(&Replacement(window), Qt::Key_Return); }),
            Dlg::kChange);
  EXPECT_EQ(dialog_.GetReplacement(), "the");
  EXPECT_EQ(Show("teh", {"the"},
                 [](QDialog& window) { QTest::keyClick(&Replacement(window), Qt::Key_Escape); }),
            Dlg::kCancel);
  // The same dialog object gave "the" one showing earlier, so the empty text shows that a
  // cancelled showing does not keep an old replacement.
  EXPECT_EQ(dialog_.GetReplacement(), "");
  EXPECT_EQ(Show("teh", {"the"}, [](QDialog& window) { window.close(); }), Dlg::kCancel);
}

TEST_F(SpellValidatorViewTest, EveryButtonEndsTheDialogWithItsId) {
  for (int id : {Dlg::kIgnore, Dlg::kIgnoreAll, Dlg::kChange, Dlg::kChangeAll, Dlg::kAdd,
                 Dlg::kOptions, Dlg::kCancel}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Show("teh", {"the"}, [id](QDialog& window) { Button(window, id).click(); }), id);
    // The two change buttons alone hand out text. Add comes right after Change All in the list, so
    // its empty result also shows that the earlier "the" is gone.
    bool changes = id == Dlg::kChange || id == Dlg::kChangeAll;
    EXPECT_EQ(dialog_.GetReplacement(), changes ? "the" : "");
  }
}

TEST_F(SpellValidatorViewTest, TheNextShowingOpensWhereTheLastWasLeftWithItsOwnSize) {
  // A length of 0 means no placement has been saved yet; the centring checked below depends on
  // that.
  ASSERT_EQ(settings_->validator_wp.length, 0u);
  QSize first_size;
  Show("teh", {"the"}, [&](QDialog& window) {
    // No placement known: centred on the screen (no owner window).
    QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // One pixel is allowed because center() works in whole pixels: a frame 100 wide at 0 has its
    // centre at 49, not 49.5.
    EXPECT_LE(std::abs(window.frameGeometry().center().x() - available.center().x()), 1);
    EXPECT_LE(std::abs(window.frameGeometry().center().y() - available.center().y()), 1);
    first_size = window.frameGeometry().size();
    // move() sets the corner of the frame, not of the client area, so the written corner and
    // frameGeometry() can both be compared with 123, 77.
    window.move(123, 77);
    Button(window, Dlg::kIgnore).click();
  });
  // Written at the close, in the settings record.
  const settings::WindowPlacement& written = settings_->validator_wp;
  EXPECT_EQ(written.length, 44u);
  EXPECT_EQ(written.show_cmd, 1u);
  EXPECT_EQ(written.normal_left, 123);
  EXPECT_EQ(written.normal_top, 77);
  // The right edge is stored as left plus width. With a width of 400 it would be 523, where
  // QRect::right() would say 522.
  EXPECT_EQ(written.normal_right - written.normal_left, first_size.width());
  EXPECT_EQ(written.normal_bottom - written.normal_top, first_size.height());

  Show("wrod", {"word"}, [](QDialog& window) { Button(window, Dlg::kIgnore).click(); });
  EXPECT_EQ(shown_geometry_, QRect(QPoint(123, 77), first_size));
}

TEST_F(SpellValidatorViewTest, ASavedPlacementOfAnotherSizeKeepsOnlyItsCorner) {
  settings::WindowPlacement saved;
  saved.length = 44;
  saved.show_cmd = 1;
  saved.normal_left = 100;
  saved.normal_top = 80;
  // Together with the corner this makes a saved size of 50 by 40, which the dialog must not take
  // on.
  saved.normal_right = 150;
  saved.normal_bottom = 120;
  settings_->validator_wp = saved;
  QSize shown_size;
  Show("teh", {"the"}, [&](QDialog& window) {
    shown_size = window.size();
    Button(window, Dlg::kIgnore).click();
  });
  EXPECT_EQ(shown_geometry_.topLeft(), QPoint(100, 80));
  // A second dialog, built from the same template and never shown, supplies the expected size, so
  // no pixel numbers are fixed here.
  std::unique_ptr<QDialog> templated = BuildDialog(Dlg::kTemplateId);
  EXPECT_EQ(shown_size, templated->size()) << "the dialog's own size";
}

TEST_F(SpellValidatorViewTest, ASavedPlacementOffTheScreenIsBroughtBackOnIt) {
  settings::WindowPlacement saved;
  saved.length = 44;
  saved.show_cmd = 1;
  saved.normal_left = 30000;
  saved.normal_top = 30000;
  saved.normal_right = 30500;
  saved.normal_bottom = 30200;
  settings_->validator_wp = saved;
  Show("teh", {"the"}, [](QDialog& window) { Button(window, Dlg::kIgnore).click(); });
  QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  // Asks for the whole frame to be inside the available area, not just its corner.
  EXPECT_TRUE(available.contains(shown_geometry_))
      << "shown at " << shown_geometry_.x() << "," << shown_geometry_.y();
}

TEST_F(SpellValidatorViewTest, TheDialogIsOwnedByItsOwnersWindowAndCentredOverIt) {
  QWidget browser;
  browser.setGeometry(40, 30, 700, 500);
  browser.show();
  platform::WindowHandle handle = platform::NewWindowHandle();
  // The dialog is given its owner as a handle; this entry lets the answerer find the widget behind
  // it, so it must be made before Show.
  answerer_->RegisterWindow(handle, &browser);
  Show(
      "teh", {"the"},
      [&](QDialog& window) {
        EXPECT_EQ(window.parentWidget(), &browser);
        EXPECT_LE(
            std::abs(window.frameGeometry().center().x() - browser.frameGeometry().center().x()),
            1);
        EXPECT_LE(
            std::abs(window.frameGeometry().center().y() - browser.frameGeometry().center().y()),
            1);
        // Boxes the dialog's code shows are owned by the dialog.
        EXPECT_EQ(answerer_->WidgetOf(platform::ActiveWindow()), &window);
        Button(window, Dlg::kIgnore).click();
      },
      handle);
}

TEST_F(SpellValidatorViewTest, TheGermanLibraryGivesAGermanDialog) {
  // Lives to the end of the test, so the template looked up inside the callback is the German one
  // too.
  testing::ScopedGermanResources german;
  settings_->Language = "Deutsch";
  Show("Haus", {}, [](QDialog& window) {
    EXPECT_EQ(window.windowTitle(), "Scrivla - Deutsch");
    EXPECT_EQ(Button(window, Dlg::kIgnore).text(), "&Ignorieren");
    EXPECT_EQ(Link(window).text(), "Bedeutung nachschlagen");
    EXPECT_EQ(List(window).item(0)->text(), QString::fromUtf8("<Keine Vorschläge>"));
    // The template's width is 282 dialog units. Converting it with the base units of the
    // template's own font keeps the check independent of the fonts on the machine.
    EXPECT_EQ(window.width(),
              BaseUnitsOf(TemplateFont(*FindDialogTemplate(Dlg::kTemplateId))).X(282));
    Button(window, Dlg::kCancel).click();
  });
}

TEST_F(SpellValidatorViewTest, InstallingTheQtFrontEndPresentsTheValidator) {
  // Takes the place of the fixture's answerer with none at all, so the showing below depends on
  // what InstallModalFrontEnd puts in force.
  platform::ScopedModalAnswerer restore(nullptr);
  ModalFrontEndOptions options;
  ASSERT_EQ(InstallModalFrontEnd(options, {true, false}), ModalFrontEnd::kQt);
  EXPECT_EQ(Show("teh", {"the"}, [](QDialog& window) { Button(window, Dlg::kAdd).click(); }),
            Dlg::kAdd);
}

}  // namespace
}  // namespace scrivla::ui::qt
