#pragma once

// A whole-page check as the scripted method runs it, over a page of the embedded host: the
// session of tests/checker/session_fixture.h (real store, real engine, scripted user) lent to
// a walker.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/spell_check_html.h"
#include "host/embedded/embedded_page.h"
#include "tests/checker/session_fixture.h"
#include "tests/host/page_test_support.h"

namespace scrivla::testing {

class PageCheckFixture : public SessionFixture {
 protected:
  // A page written below the test's folder from `body` (inside <body>), or a whole document.
  std::shared_ptr<host::CEmbeddedPage> Page(const std::string& html,
                                            const std::string& name = "page.htm") {
    const bool whole = html.rfind("<!", 0) == 0 || html.rfind("<html", 0) == 0;
    return host::testing::LoadPage(
        env_, name, whole ? html : "<!doctype html><html><body>" + html + "</body></html>");
  }
  // A page of tests/fixtures/pages.
  std::shared_ptr<host::CEmbeddedPage> Fixture(const std::string& name) {
    std::string error;
    auto page = host::CEmbeddedPage::Load(TestEnvironment::FixturesFolder() + "/pages/" + name,
                                          host::testing::QuietOptions(), &error);
    EXPECT_NE(page, nullptr) << error;
    return page;
  }

  // Collects the page's documents and checks them all; the walker is kept for a look after.
  // Starts the session first unless the test did (after preparing the user's files).
  bool CheckPage(host::CEmbeddedPage& page) {
    if (session_.GetEngine() == nullptr) Start();
    walker_.SetChecker(&session_, false);
    walker_.CollectDocuments(page.TopDocument());
    return walker_.CheckAllDocuments();
  }

  // The text of an element (by id) of a document, as a range over it reads it (UTF-8).
  static std::string TextOf(document::IHostDocument& document, const std::string& id) {
    auto element = host::testing::FindById(document, id);
    if (!element) return "<no element " + id + ">";
    auto range = host::testing::RangeOver(document, *element);
    if (!range) return "<no range>";
    return host::testing::S(range->get_text());
  }
  // The text of the document's selection now (UTF-8), "" when it has none.
  static std::string SelectedIn(document::IHostDocument& document) {
    auto selection = document.get_selection();
    auto range = selection ? selection->createRange() : nullptr;
    return range ? host::testing::S(range->get_text()) : std::string();
  }

  // After the session, so that it goes before the session it borrows.
  document::CSpellCheckHTML walker_;
};

}  // namespace scrivla::testing
