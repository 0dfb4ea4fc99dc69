#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/host/host_document.h"
#include "document/host/host_element.h"
#include "document/host/host_text_range.h"
#include "host/embedded/embedded_page.h"
#include "platform/text.h"
#include "tests/support/test_environment.h"

namespace scrivla::host::testing {

using document::IHostDocument;
using document::IHostElement;
using document::IHostTextRange;

inline std::u16string U(const std::string& utf8) { return platform::Utf8ToUtf16(utf8); }
inline std::string S(const std::u16string& text) { return platform::Utf16ToUtf8(text); }
inline std::string S(const std::optional<std::u16string>& text) {
  return text ? platform::Utf16ToUtf8(*text) : std::string("<nullopt>");
}

inline EmbeddedPageOptions QuietOptions() {
  EmbeddedPageOptions options;
  options.open_windows_with_shell = false;
  return options;
}

// Writes `html` as `name` below the test's folder and loads it; fails the test when it does
// not load.
inline std::shared_ptr<CEmbeddedPage> LoadPage(
    const scrivla::testing::TestEnvironment& env, const std::string& name, const std::string& html,
    const EmbeddedPageOptions& options = QuietOptions()) {
  const std::string path = env.WriteFile(name, html);
  std::string error;
  std::shared_ptr<CEmbeddedPage> page = CEmbeddedPage::Load(path, options, &error);
  EXPECT_NE(page, nullptr) << error;
  return page;
}

// The element with the id attribute `id` under `document`'s root (walked through the host
// interface, without recursion).
inline std::shared_ptr<IHostElement> FindById(IHostDocument& document, const std::string& id) {
  std::shared_ptr<IHostElement> body = document.get_body();
  std::vector<std::shared_ptr<IHostElement>> stack;
  if (body) stack.push_back(body);
  while (!stack.empty()) {
    std::shared_ptr<IHostElement> e = stack.back();
    stack.pop_back();
    const std::optional<document::CHostVariant> v = e->getAttribute(u"id", 0);
    if (v && v->AsString() != nullptr && S(*v->AsString()) == id) return e;
    std::shared_ptr<document::IHostElementCollection> children = e->get_children();
    const long n = children ? children->get_length().value_or(0) : 0;
    for (long i = n - 1; i >= 0; --i) {
      if (auto child = children->item(i)) stack.push_back(child);
    }
  }
  return nullptr;
}

// A text range over the element's own text: its own range for a text area or input, else the
// body's range moved onto it.
inline std::shared_ptr<IHostTextRange> RangeOver(IHostDocument& document, IHostElement& element) {
  if (auto area = element.QueryTextAreaElement()) return area->createTextRange();
  if (auto input = element.QueryInputElement()) return input->createTextRange();
  std::shared_ptr<IHostElement> body = document.get_body();
  if (!body || !body->QueryBodyElement()) return nullptr;
  std::shared_ptr<IHostTextRange> range = body->QueryBodyElement()->createTextRange();
  if (!range || !range->moveToElementText(element)) return nullptr;
  return range;
}

inline std::string ReadFile(const std::string& path) {
  return scrivla::testing::TestEnvironment::ReadFile(path);
}

}  // namespace scrivla::host::testing
