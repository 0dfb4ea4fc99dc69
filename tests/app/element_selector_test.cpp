#include "app/element_selector.h"

#include <gtest/gtest.h>

#include "host/embedded/embedded_page.h"
#include "platform/text.h"

namespace scrivla::app {
namespace {

std::string NameOf(const std::shared_ptr<document::IHostElement>& element) {
  if (!element) return "(none)";
  const auto value = element->getAttribute(u"name", 0);
  return value && value->AsString() ? platform::Utf16ToUtf8(*value->AsString()) : "(unnamed)";
}

TEST(ElementSelector, FindsTheFirstMatchInDocumentOrderThroughFrames) {
  const auto page = host::CEmbeddedPage::LoadHtml(
      "<html><body><form class=\"main wide\"><input name=\"a\" id=\"first\" value=\"x\">"
      "<textarea name=\"b\" class=\"note\"></textarea></form>"
      "<div name=\"c\" contenteditable=\"true\"><textarea name=\"d\" "
      "class=\"note\"></textarea></div>"
      "<iframe srcdoc=\"&lt;input name=&quot;e&quot; "
      "id=&quot;framed&quot;&gt;\"></iframe></body></html>",
      "/", host::EmbeddedPageOptions{});
  ASSERT_NE(page, nullptr);
  std::vector<std::shared_ptr<document::IHostDocument>> documents{page->TopDocument()};
  auto objects = page->TopDocument()->EnumObjects(document::kEnumEmbeddings);
  documents.push_back(objects->front()->QueryBrowser()->get_Document());

  const struct {
    const char* selector;
    const char* found;
  } rows[] = {
      {"textarea", "b"},
      {"TEXTAREA.note", "b"},
      {"div textarea", "d"},
      {"div .note", "d"},
      {"form.wide.main input", "a"},
      {"#first", "a"},
      {"input[name=a]", "a"},
      {"[contenteditable=\"true\"]", "c"},
      {"[contenteditable='true'] *", "d"},
      {"#framed", "e"},
      {"form div", "(none)"},
      {".missing", "(none)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.selector);
    std::string error;
    const auto selector = CElementSelector::Parse(row.selector, &error);
    ASSERT_TRUE(selector) << error;
    EXPECT_EQ(NameOf(selector->FindFirst(documents)), row.found);
  }
  EXPECT_EQ(NameOf(CElementSelector::ById("framed").FindFirst(documents)), "e");
}

TEST(ElementSelector, RefusesWhatItDoesNotCover) {
  const struct {
    const char* selector;
    const char* error;
  } rows[] = {
      {"div > p", "selector \"div > p\": \">\" is not part of the selectors understood here"},
      {"input:focus",
       "selector \"input:focus\": \":\" is not part of the selectors understood here"},
      {"#", "selector \"#\": a name must follow \"#\""},
      {"[name", "selector \"[name\": \"]\" expected"},
      {"[name='x]", "selector \"[name='x]\": a quoted value without its closing quote"},
      {"  ", "selector \"  \": empty"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.selector);
    std::string error;
    EXPECT_FALSE(CElementSelector::Parse(row.selector, &error));
    EXPECT_EQ(error, row.error);
  }
}

}  // namespace
}  // namespace scrivla::app
