// CScrivlaExtension through the real library: how its methods find the page behind the object
// they are given, and every message and result of that search.

#include "extension/scrivla_extension.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/com/com_bstr.h"
#include "tests/extension/component_fixture.h"
#include "tests/extension/fake_page_object.h"

namespace scrivla::extension::testing {
namespace {

using com::CComPtr;
using host::IID_IHTMLDocument2;
using host::IID_IHTMLElement;
using host::IID_IHTMLWindow2;
using host::IID_IWebBrowser2;

constexpr platform::WindowHandle kBrowserWindow = 0x5150;
constexpr unsigned kErrorBox = platform::MB_OK | platform::MB_ICONERROR;

// A top-level browser, and a page object whose top-level browser it is.
CComPtr<FakePageObject> Browser(com::HRESULT hwnd_result, com::HRESULT document_result,
                                CComPtr<FakePageObject> document) {
  CComPtr<FakePageObject> browser = FakePageObject::Make();
  browser->answers = {com::IID_IServiceProvider, IID_IWebBrowser2};
  browser->hwnd_result = hwnd_result;
  browser->hwnd = com::SUCCEEDED(hwnd_result) ? kBrowserWindow : platform::kNoWindow;
  browser->document_result = document_result;
  browser->document = std::move(document);
  return browser;
}

CComPtr<FakePageObject> InBrowser(CComPtr<FakePageObject> browser) {
  CComPtr<FakePageObject> window = FakePageObject::Make();
  window->answers = {com::IID_IServiceProvider, IID_IHTMLWindow2};
  window->top_level_browser = browser;
  return window;
}

CComPtr<FakePageObject> Plain(std::set<com::IID> answers = {}) {
  CComPtr<FakePageObject> object = FakePageObject::Make();
  object->answers = std::move(answers);
  return object;
}

CComPtr<FakePageObject> Holding(std::set<com::IID> answers, com::HRESULT document_result,
                                CComPtr<FakePageObject> document) {
  CComPtr<FakePageObject> object = Plain(std::move(answers));
  object->document_result = document_result;
  object->document = std::move(document);
  return object;
}

using ScrivlaExtensionTest = ComponentTest;

TEST_F(ScrivlaExtensionTest, APageThatCannotBeFoundIsReportedOnce) {
  const struct {
    const char* name;
    std::function<CComPtr<FakePageObject>()> argument;
    bool active_window;
    const char* message;
    bool owned_by_browser;  // else by no window (or the active one, where there is one)
    com::HRESULT expected;
  } rows[] = {
      {"a browser without a window handle", [] { return InBrowser(Browser(com::E_ACCESSDENIED, com::S_OK, nullptr)); },
       false, "Failed to get window handle from the web browser.", false, com::E_ACCESSDENIED},
      {"a browser without a document", [] { return InBrowser(Browser(com::S_OK, com::E_ABORT, nullptr)); }, false,
       "Failed to get document ptr from the web browser!", false, com::E_ABORT},
      {"a browser whose document is no document",
       [] { return InBrowser(Browser(com::S_OK, com::S_OK, Plain())); }, false,
       "Failed to get IHTMLDocument2 interface from the web browser.", true, com::E_FAIL},
      {"a browser without a window handle, under an active window",
       [] { return InBrowser(Browser(com::E_ACCESSDENIED, com::S_OK, Plain())); }, true,
       "Failed to get IHTMLDocument2 interface from the web browser.", false, com::E_FAIL},
      {"a window without a document",
       [] { return Holding({IID_IHTMLWindow2}, com::E_ABORT, nullptr); }, false,
       "Failed to get IHTMLDocument2 interface from IHTMLWindow2!", false, com::E_ABORT},
      {"an element without a document",
       [] { return Holding({IID_IHTMLElement}, com::E_ABORT, nullptr); }, false,
       "Failed to get document ptr from IHTMLElement!", false, com::E_ABORT},
      {"an element whose document is no document, outside a browser",
       [] {
         CComPtr<FakePageObject> element = Holding({IID_IHTMLElement, com::IID_IServiceProvider}, com::S_OK, Plain());
         return element;
       },
       false, "Failed to get IHTMLDocument2 interface from IDispatch!", false, com::E_FAIL},
      {"an object of no page", [] { return Plain({com::IID_IServiceProvider}); }, false,
       "Failed to get IHTMLElement from IDispatch!", false, com::E_NOINTERFACE},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CComPtr<IScrivlaChecker> checker = NewChecker();
    CComPtr<FakePageObject> argument = row.argument();
    std::optional<platform::ScopedActiveWindow> active;
    if (row.active_window) active.emplace(platform::NewWindowHandle());
    const std::size_t boxes = user_->Boxes().size();
    user_->AnswerBox(platform::IDOK);
    user_->AnswerBox(platform::IDOK);
    LONG result = 7;
    EXPECT_EQ(checker->CheckAllLinkedDocuments2(argument->AsDispatch(), 1, &result), row.expected);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(user_->Boxes().size(), boxes + 1);
    const auto& box = user_->Boxes().back();
    EXPECT_EQ(box.text, row.message);
    EXPECT_EQ(box.caption, "Scrivla");
    EXPECT_EQ(box.type, kErrorBox);
    const platform::WindowHandle owner =
        row.owned_by_browser ? kBrowserWindow : (active ? active->window() : platform::kNoWindow);
    EXPECT_EQ(box.owner, owner);

    // The node check finds its page the same way.
    EXPECT_EQ(checker->CheckDocumentNode2(argument->AsDispatch(), 1, &result), row.expected);
    EXPECT_EQ(user_->Boxes().back().text, row.message);
  }
}

TEST_F(ScrivlaExtensionTest, AnElementsFailingDocumentIsOwnedByTheWindowAnEarlierCallFound) {
  CComPtr<IScrivlaChecker> checker = NewChecker();
  user_->AnswerBox(platform::IDOK);
  user_->AnswerBox(platform::IDOK);
  LONG result = 0;
  CComPtr<FakePageObject> in_browser = InBrowser(Browser(com::S_OK, com::S_OK, Plain()));
  EXPECT_EQ(checker->CheckAllLinkedDocuments2(in_browser->AsDispatch(), 1, &result), com::E_FAIL);
  CComPtr<FakePageObject> element = Holding({IID_IHTMLElement}, com::S_OK, Plain());
  EXPECT_EQ(checker->CheckDocumentNode2(element->AsDispatch(), 1, &result), com::E_FAIL);
  ASSERT_EQ(user_->Boxes().size(), 2u);
  EXPECT_EQ(user_->Boxes()[1].text, "Failed to get IHTMLDocument2 interface from IDispatch!");
  EXPECT_EQ(user_->Boxes()[1].owner, kBrowserWindow);
}

TEST_F(ScrivlaExtensionTest, MissingArgumentsAreRefusedWithoutAMessage) {
  CComPtr<IScrivlaChecker> checker = NewChecker();
  CComPtr<FakePageObject> window = Plain({IID_IHTMLWindow2});
  LONG result = 7;
  EXPECT_EQ(checker->CheckAllLinkedDocuments2(window->AsDispatch(), 0, nullptr), com::E_POINTER);
  EXPECT_EQ(checker->CheckDocumentNode2(window->AsDispatch(), 0, nullptr), com::E_POINTER);
  EXPECT_EQ(checker->CheckAllLinkedDocuments2(nullptr, 0, &result), com::E_INVALIDARG);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(checker->CheckDocumentNode2(nullptr, 0, &result), com::E_INVALIDARG);
  EXPECT_TRUE(user_->Boxes().empty());
}

TEST_F(ScrivlaExtensionTest, LookupsWithoutTextSayToSelectSomeFirst) {
  CComPtr<IScrivlaChecker> checker = NewChecker();
  CComPtr<FakePageObject> nowhere = Plain();
  com::CComBSTR empty(u"");
  com::CComBSTR service(u"Merriam%20Webster");
  user_->AnswerBox(platform::IDOK);
  user_->AnswerBox(platform::IDOK);
  EXPECT_EQ(checker->LookupMeaning(nowhere->AsDispatch(), empty), com::S_OK);
  EXPECT_EQ(checker->Lookup(nowhere->AsDispatch(), service, nullptr), com::S_OK);
  ASSERT_EQ(user_->Boxes().size(), 2u) << "the page is not looked for";
  for (const auto& box : user_->Boxes()) {
    EXPECT_EQ(box.text, "No text selected. Please select some text before calling this function.");
    EXPECT_EQ(box.type, kErrorBox);
    EXPECT_EQ(box.owner, platform::kNoWindow);
  }
}

}  // namespace
}  // namespace scrivla::extension::testing
