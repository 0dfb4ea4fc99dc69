// Both hosts search their texts by the one rule of document/host/host_text_search.h: for every
// code point, a search that ignores case takes for the same letter what the rule folds alike,
// and a whole-word search takes for a letter or digit what the rule does.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "document/host/host_text_search.h"
#include "host/browser/browser_objects.h"
#include "host/browser/browser_page.h"
#include "host/browser/browser_story.h"
#include "tests/host/page_test_support.h"

namespace scrivla::host {
namespace {

using document::FindTextFoldCase;
using document::FindTextIsWordCharacter;
using document::kFindMatchCase;
using document::kFindWholeWord;
using document::kUnitCharacter;

constexpr char32_t kLast = 0x10FFFF;
constexpr char32_t kChunk = 0x10000;

bool Testable(char32_t c) {
  // A CR is a line break in a text given to a host; surrogates are no code points.
  return c != 0x0D && !(c >= 0xD800 && c <= 0xDFFF) && c <= kLast;
}

std::u16string Utf16(char32_t c) {
  std::u16string out;
  if (c >= 0x10000) {
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
  return out;
}

// The code points of [first, first + kChunk) that can be tested, each followed by "q ".
std::u32string ChunkText(char32_t first, std::vector<char32_t>& points) {
  std::u32string text;
  for (char32_t c = first; c < first + kChunk && c <= kLast; ++c) {
    if (!Testable(c)) continue;
    points.push_back(c);
    text += c;
    text += U"q ";
  }
  return text;
}

// Checks one host's findText, given a range over a chunk's text, against the rule.
void CheckChunk(const char* host, document::IHostTextRange& over,
                const std::vector<char32_t>& points) {
  SCOPED_TRACE(host);
  int failures = 0;
  auto expect = [&](bool got, bool want, char32_t c, const char* what) {
    if (got == want || ++failures > 10) return;
    ADD_FAILURE() << what << " at U+" << std::hex << static_cast<unsigned>(c);
  };
  std::shared_ptr<document::IHostTextRange> r = over.duplicate();
  auto search = [&](std::size_t at, char32_t needle, long flags) {
    r->move(kUnitCharacter, -(1L << 40));  // to the start of the text, then to `at`
    r->move(kUnitCharacter, static_cast<long>(at));
    return r->findText(Utf16(needle), 1, flags);
  };
  for (std::size_t i = 0; i < points.size(); ++i) {
    const char32_t c = points[i];
    const std::size_t at = 3 * i;
    expect(search(at + 1, U'q', kFindWholeWord), !FindTextIsWordCharacter(c), c,
           "whole word beside it");
    expect(search(at, c, kFindMatchCase), true, c, "itself");
    expect(search(at, FindTextFoldCase(c), 0), true, c, "its folded form");
    if (c > 0xFFFF) continue;
    for (long d : {1L, -1L, 32L, -32L, 80L, -80L}) {
      const long n = static_cast<long>(c) + d;
      if (n <= 0 || !Testable(static_cast<char32_t>(n))) continue;
      const char32_t other = static_cast<char32_t>(n);
      expect(search(at, other, 0), FindTextFoldCase(c) == FindTextFoldCase(other), c,
             "another letter");
    }
  }
}

TEST(FindTextParity, BothHostsSearchEveryCodePointByTheOneRule) {
  scrivla::testing::TestEnvironment env;
  auto browser_page = std::make_shared<CBrowserPage>(nullptr, 1);
  for (char32_t first = 0; first <= kLast; first += kChunk) {
    SCOPED_TRACE(static_cast<unsigned>(first));
    std::vector<char32_t> points;
    const std::u32string text = ChunkText(first, points);

    // The embedded host: the text in a text area.
    auto page =
        CEmbeddedPage::LoadHtml("<!doctype html><html><body><textarea></textarea></body></html>",
                                env.root(), testing::QuietOptions());
    ASSERT_NE(page, nullptr);
    auto body = page->TopDocument()->get_body();
    auto children = body->get_children();
    auto area = children->item(0)->QueryTextAreaElement();
    ASSERT_NE(area, nullptr);
    std::u16string wide;
    for (char32_t c : text) wide += Utf16(c);
    ASSERT_TRUE(area->createTextRange()->put_text(wide));
    auto embedded = area->createTextRange();
    ASSERT_EQ(embedded->get_text().value_or(u"").size(), wide.size() + (first == 0 ? 1 : 0));
    CheckChunk("embedded", *embedded, points);

    // The browser host: the same text as the page's copy of a text area.
    auto story = std::make_shared<CBrowserStory>(CBrowserStory::Kind::TextArea, 0, 1, text);
    CBrowserTextRange browser(browser_page, story, 0, story->size());
    CheckChunk("browser", browser, points);
  }
}

}  // namespace
}  // namespace scrivla::host
