/*
 * Checks what the About page shows for three sources of version data: a record made up by the
 * test, no record at all, and the module's own. Each test builds the page by itself without the
 * sheet, shows it, calls Initialize and then reads the labels and the link. The maker's name and
 * address are taken from the resources in each case, so the expected texts are put together from
 * the same functions.
 */
#include "ui/options/spell_options_about_page.h"

#include <QLabel>

#include <gtest/gtest.h>

#include "resources/resource_loader.h"
#include "tests/ui/options/options_test_support.h"

namespace scrivla::ui::options {
namespace {

using namespace testing;
using Page = CSpellOptionsAboutPage;

class AboutPageTest : public OptionsTest {
 protected:
  static QString Text(Page& page, int id) { return page.Control<QLabel>(id)->text(); }
};

TEST_F(AboutPageTest, ShowsTheVersionInBoldTheLegalNoticeAndTheMakersSite) {
  // "struct": a function of the resources shares the name.
  const struct resources::VersionString strings[] = {
      {"CompanyName", "Someone else"},
      {"LegalCopyright", "Copyright (C) 2025"},
  };
  // The last number is the count of entries in strings and has to change along with that array.
  const resources::VersionRecord version{{1, 2, 3, 4}, {1, 2, 3, 4}, 0x0409, 0x04B0, strings, 2};
  const QString maker = QString::fromStdString(resources::MakerName());
  const QString url = QString::fromStdString(resources::MakerUrl());
  ASSERT_FALSE(maker.isEmpty());
  ASSERT_FALSE(url.isEmpty());

  Page page(&version);
  page.show();
  page.Initialize();
  EXPECT_EQ(Text(page, Page::kVersionLabelId), "Scrivla 1.2.3.4");
  EXPECT_TRUE(page.VersionLabel().IsBold());
  // The maker is the build's, whatever the record shown says.
  EXPECT_EQ(Text(page, Page::kLegalNoticeId), "Copyright (C) 2025 " + maker);
  EXPECT_EQ(page.WebSiteLink().Label(), url);
  EXPECT_EQ(page.WebSiteLink().HyperLink(), url.toStdString());
  EXPECT_EQ(page.WebSiteLink().ToolTip(), "Visit Scrivla's homepage for the latest updates!");
  EXPECT_EQ(Text(page, Page::kWebSiteLinkId), url);
}

TEST_F(AboutPageTest, WithoutAVersionRecordTheNumberAndTheNoticeAreLeftOut) {
  Page page(nullptr);
  page.show();
  page.Initialize();
  // The blanks that separate the parts stay: one after the product name here, one before the maker
  // in the notice below.
  EXPECT_EQ(Text(page, Page::kVersionLabelId), "Scrivla ");
  EXPECT_EQ(Text(page, Page::kLegalNoticeId), " " + QString::fromStdString(resources::MakerName()));
}

TEST_F(AboutPageTest, TheModulesOwnRecordIsShownByDefault) {
  const resources::VersionRecord* own = resources::OwnVersionRecord();
  ASSERT_NE(own, nullptr);
  Page page;
  page.show();
  page.Initialize();
  // The expected text is computed from the module's record instead of being written out, so a new
  // version number does not break the test.
  EXPECT_EQ(Text(page, Page::kVersionLabelId).toStdString(),
            "Scrivla " + resources::ProductVersionText(*own));
  EXPECT_EQ(Text(page, Page::kLegalNoticeId).toStdString(),
            resources::VersionString(*own, "LegalCopyright") + " " + resources::MakerName());
}

}  // namespace
}  // namespace scrivla::ui::options
