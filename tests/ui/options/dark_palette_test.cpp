// Under a dark palette, in both languages: what the dialogs paint is the palette's. The
// pictures are read pixel by pixel and compared with the palette's colours, never with stored
// pictures: the lookup link and the maker's address in the palette's link colour (not the
// fixed blue that is barely readable on dark grey), the version label without a band of a
// colour of its own.

#include <optional>
#include <string>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include <gtest/gtest.h>

#include "resources/resource_loader.h"
#include "tests/ui/options/options_test_support.h"
#include "tests/ui/qt/qt_test_support.h"
#include "ui/model/spell_validator_dlg.h"
#include "ui/options/spell_options_about_page.h"
#include "ui/qt/dialog_builder.h"
#include "ui/qt/modal_front_end.h"

namespace scrivla::ui::options {
namespace {

using namespace testing;
using Dlg = CSpellValidatorDlg;

const QColor kWindow(45, 45, 48);
const QColor kButton(80, 80, 104);  // unlike the windows, so that a band in it shows
const QColor kLink(120, 180, 255);
const QColor kFixedBlue(0, 0, 255);

QPalette Dark() {
  QPalette dark;
  dark.setColor(QPalette::Window, kWindow);
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  dark.setColor(QPalette::Button, kButton);
  dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  dark.setColor(QPalette::Highlight, QColor(60, 110, 170));
  dark.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
  dark.setColor(QPalette::Link, kLink);
  dark.setColor(QPalette::LinkVisited, QColor(200, 150, 255));
  return dark;
}

// How many pixels of `widget`, as its window paints it, have `colour` exactly.
int PixelsOf(QWidget& widget, const QColor& colour) {
  QWidget* window = widget.window();
  const QImage image = window->grab(QRect(widget.mapTo(window, QPoint()), widget.size())).toImage();
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y).rgb() == colour.rgb()) ++count;
    }
  }
  return count;
}

class DarkPaletteTest : public OptionsTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    qt::RegisterQtPresenters(*answerer_);
    if (GetParam()) german_.emplace();
    QApplication::setPalette(Dark());
  }
  void TearDown() override { QApplication::setPalette(saved_); }

  QPalette saved_ = QApplication::palette();
  std::optional<qt::testing::ScopedGermanResources> german_;
};

TEST_P(DarkPaletteTest, TheValidatorsLinkHasThePalettesLinkColour) {
  auto store = MakeStore();
  ASSERT_TRUE(store->WriteOnlineDic("Lexicon", "http://lexicon.example/?q="));
  store->SetOnlineDic("Lexicon");
  CSpellValidatorDlg validator;
  validator.SetSettings(store.get());
  validator.SetWord("teh");
  validator.SetSuggestions({"the"});
  qt::testing::WhenModalShown([](QWidget& window) {
    QWidget* link = qt::FindControl(window, Dlg::kLookupLinkId);
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(link->isVisible());
    EXPECT_GT(PixelsOf(*link, kLink), 0) << "the link is not drawn in the palette's colour";
    EXPECT_EQ(PixelsOf(window, kFixedBlue), 0) << "something is drawn in the fixed blue";
    qt::Control<QPushButton>(window, Dlg::kIgnore)->click();
  });
  EXPECT_EQ(validator.DoModal(platform::kNoWindow), Dlg::kIgnore);
}

TEST_P(DarkPaletteTest, TheAboutPagesLabelsHaveNoBandAndItsAddressIsALinkInThePalettesColour) {
  CSpellOptionsAboutPage page(resources::OwnVersionRecord());
  page.show();
  page.Initialize();
  QLabel* version = page.Control<QLabel>(CSpellOptionsAboutPage::kVersionLabelId);
  QLabel* address = page.Control<QLabel>(CSpellOptionsAboutPage::kWebSiteLinkId);
  ASSERT_NE(version, nullptr);
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(PixelsOf(*version, kButton), 0) << "the version label paints a band of its own";
  EXPECT_GT(PixelsOf(*version, kWindow), 0) << "the page's background does not show through";
  EXPECT_GT(PixelsOf(*address, kLink), 0) << "the address is not drawn in the palette's colour";
  EXPECT_EQ(PixelsOf(page, kFixedBlue), 0) << "something is drawn in the fixed blue";
}

INSTANTIATE_TEST_SUITE_P(Languages, DarkPaletteTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "German" : "English";
                         });

}  // namespace
}  // namespace scrivla::ui::options
