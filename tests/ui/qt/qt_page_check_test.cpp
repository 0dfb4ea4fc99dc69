// A whole check of a page with the Qt dialog: the embedded host's page, the walker, the real
// session (registry store in a temporary home, the engine with the build's dictionaries), and
// the Not in Dictionary dialog on Qt, answered by QTest the way a person would.

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/document/page_check_fixture.h"
#include "tests/ui/qt/qt_test_support.h"
#include "ui/qt/dialog_builder.h"
#include "ui/qt/modal_front_end.h"
#include "ui/qt/qt_modal_answerer.h"

namespace scrivla::ui::qt {
namespace {

using Dlg = CSpellValidatorDlg;
using Step = std::function<void(QDialog&)>;

class QtPageCheckTest : public scrivla::testing::PageCheckFixture {
 protected:
  QtPageCheckTest() { RegisterQtPresenters(*qt_); }

  // The person's steps, one per showing of the dialog, in order.
  void Play(std::deque<Step> steps) {
    steps_ = std::move(steps);
    Next();
  }

  static QPushButton& Button(QDialog& window, int id) { return *Control<QPushButton>(window, id); }
  static QListWidget& List(QDialog& window) {
    return *Control<QListWidget>(window, Dlg::kSuggestionListId);
  }
  static QLineEdit& Replacement(QDialog& window) {
    return *Control<QLineEdit>(window, Dlg::kReplacementEditId);
  }
  static QString Word(QDialog& window) {
    return Control<QLineEdit>(window, Dlg::kWordEditId)->text();
  }
  // Clicks the suggestion that reads `text`; fails when there is none.
  static void ClickSuggestion(QDialog& window, const QString& text) {
    QList<QListWidgetItem*> found = List(window).findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << "no suggestion " << text.toStdString();
    QTest::mouseClick(List(window).viewport(), Qt::LeftButton, {},
                      List(window).visualItemRect(found.front()).center());
  }

  std::vector<std::string> words_seen_;
  std::vector<QPoint> corners_;

 private:
  void Next() {
    if (steps_.empty()) return;
    testing::WhenModalShown([this](QWidget& modal) {
      auto* window = qobject_cast<QDialog*>(&modal);
      ASSERT_NE(window, nullptr);
      if (Control<QLineEdit>(*window, Dlg::kWordEditId) == nullptr) {
        ADD_FAILURE() << "a window other than the validator: "
                      << window->windowTitle().toStdString();
        window->done(-2);
        return;
      }
      words_seen_.push_back(Word(*window).toStdString());
      corners_.push_back(window->frameGeometry().topLeft());
      Step step = std::move(steps_.front());
      steps_.pop_front();
      // The next showing is a new window; its step waits for it.
      Next();
      step(*window);
      testing::FailIfStillShown(*window);
    });
  }

  std::shared_ptr<CQtModalAnswerer> qt_ = std::make_shared<CQtModalAnswerer>();
  platform::ScopedModalAnswerer qt_in_force_{qt_};
  std::deque<Step> steps_;
};

TEST_F(QtPageCheckTest, EveryWordIsDecidedInTheQtDialogAndThePageIsCorrected) {
  auto page = Page(
      "<p>Static text wiht typos is not checked.</p>"
      "<input id=\"f1\" type=\"text\" value=\"I wnat to tset it.\">"
      "<textarea id=\"f2\">Teh tset again.</textarea>");
  ASSERT_NE(page, nullptr);

  Play({
      // wnat: pick "want" from the list, moving the dialog meanwhile, then Change.
      [](QDialog& window) {
        window.move(60, 50);
        ClickSuggestion(window, QStringLiteral("want"));
        EXPECT_EQ(Replacement(window).text(), "want");
        Button(window, Dlg::kChange).click();
      },
      // tset: type the correction and change it everywhere.
      [](QDialog& window) {
        Replacement(window).selectAll();
        QTest::keyClicks(&Replacement(window), "test");
        Button(window, Dlg::kChangeAll).click();
      },
      // Teh: leave it.
      [](QDialog& window) { Button(window, Dlg::kIgnore).click(); },
  });
  EXPECT_TRUE(CheckPage(*page));

  // The later tset was changed without asking; the dialog came back where it was left.
  EXPECT_EQ(words_seen_, (std::vector<std::string>{"wnat", "tset", "Teh"}));
  ASSERT_EQ(corners_.size(), 3u);
  EXPECT_EQ(corners_[1], QPoint(60, 50));
  EXPECT_EQ(corners_[2], QPoint(60, 50));
  auto document = page->TopDocument();
  EXPECT_EQ(TextOf(*document, "f1"), "I want to test it.");
  EXPECT_EQ(TextOf(*document, "f2"), "Teh test again.");
  EXPECT_EQ(session_.GetOptions()->validator_wp.normal_left, 60);
  EXPECT_EQ(session_.GetOptions()->validator_wp.normal_top, 50);
}

TEST_F(QtPageCheckTest, CancelInTheDialogStopsTheWholeCheck) {
  auto page = Page(
      "<input id=\"f1\" type=\"text\" value=\"Frist fiel\">"
      "<input id=\"f2\" type=\"text\" value=\"Secnod fiel\">");
  ASSERT_NE(page, nullptr);
  Play({
      [](QDialog& window) { QTest::keyClick(&Replacement(window), Qt::Key_Escape); },
  });
  EXPECT_FALSE(CheckPage(*page));
  EXPECT_EQ(words_seen_, std::vector<std::string>{"Frist"});
  auto document = page->TopDocument();
  EXPECT_EQ(TextOf(*document, "f1"), "Frist fiel");
  EXPECT_EQ(TextOf(*document, "f2"), "Secnod fiel");
}

}  // namespace
}  // namespace scrivla::ui::qt
