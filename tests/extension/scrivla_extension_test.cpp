// CScrivlaExtension through the real library: how its methods find the page behind the object
// they are given, and every message and result of that search.

#include "extension/scrivla_extension.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/host/host_document.h"
#include "document/host/host_element.h"
#include "document/host/host_text_range.h"
#include "host/embedded/embedded_page.h"
#include "platform/com/com_bstr.h"
#include "platform/text.h"
#include "tests/extension/component_fixture.h"
#include "tests/extension/fake_page_object.h"
#include "ui/model/spell_validator_dlg.h"

namespace scrivla::extension::testing {
namespace {

using com::CComPtr;
using host::IID_IHTMLDocument2;
using host::IID_IHTMLElement;
using host::IID_IHTMLWindow2;
using host::IID_IWebBrowser2;

// Only compared with the owner of a message box, so it just has to differ from kNoWindow.
constexpr platform::WindowHandle kBrowserWindow = 0x5150;
constexpr unsigned kErrorBox = platform::MB_OK | platform::MB_ICONERROR;

// A top-level browser, and a page object whose top-level browser it is.
CComPtr<FakePageObject> Browser(com::HRESULT hwnd_result, com::HRESULT document_result,
                                CComPtr<FakePageObject> document) {
  CComPtr<FakePageObject> browser = FakePageObject::Make();
  browser->answers = {com::IID_IServiceProvider, IID_IWebBrowser2};
  browser->hwnd_result = hwnd_result;
  // Keeps the two fields in agreement: a browser that fails to give its handle leaves kNoWindow
  // behind.
  browser->hwnd = com::SUCCEEDED(hwnd_result) ? kBrowserWindow : platform::kNoWindow;
  browser->document_result = document_result;
  browser->document = std::move(document);
  return browser;
}

CComPtr<FakePageObject> InBrowser(CComPtr<FakePageObject> browser) {
  CComPtr<FakePageObject> window = FakePageObject::Make();
  // IServiceProvider lets the search ask for the top-level browser. The window's own document
  // stays empty, so the failures the tests expect come from the browser's side.
  window->answers = {com::IID_IServiceProvider, IID_IHTMLWindow2};
  window->top_level_browser = std::move(browser);
  return window;
}

// With the default empty set the object answers just IUnknown and IDispatch, which makes it a
// document that turns out not to be one.
CComPtr<FakePageObject> Plain(std::set<com::IID> answers = {}) {
  CComPtr<FakePageObject> object = FakePageObject::Make();
  object->answers = std::move(answers);
  return object;
}

// No top-level browser is set here, so a search has to go through the object's own document.
CComPtr<FakePageObject> Holding(std::set<com::IID> answers, com::HRESULT document_result,
                                CComPtr<FakePageObject> document) {
  CComPtr<FakePageObject> object = Plain(std::move(answers));
  object->document_result = document_result;
  object->document = std::move(document);
  return object;
}

using ScrivlaExtensionTest = ComponentTest;

TEST_F(ScrivlaExtensionTest, APageThatCannotBeFoundIsReportedOnce) {
  // Each row stops the search at a different step. A missing window handle ends it only when no
  // active window can stand in: the same E_ACCESSDENIED under an active window gets as far as the
  // document and fails there. Failures of the getters come back unchanged, while a document of the
  // wrong kind gives E_FAIL.
  const struct {
    const char* name;
    // A function rather than an object, so that each row builds its fakes fresh inside the loop.
    std::function<CComPtr<FakePageObject>()> argument;
    bool active_window;
    const char* message;
    bool owned_by_browser;  // else by no window (or the active one, where there is one)
    com::HRESULT expected;
  } rows[] = {
      {"a browser without a window handle",
       [] { return InBrowser(Browser(com::E_ACCESSDENIED, com::S_OK, nullptr)); }, false,
       "Failed to get window handle from the web browser.", false, com::E_ACCESSDENIED},
      {"a browser without a document",
       [] { return InBrowser(Browser(com::S_OK, com::E_ABORT, nullptr)); }, false,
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
         // It answers IServiceProvider but has no top-level browser, so the service request fails
         // and the search has to go on to the element's own document.
         CComPtr<FakePageObject> element =
             Holding({IID_IHTMLElement, com::IID_IServiceProvider}, com::S_OK, Plain());
         return element;
       },
       false, "Failed to get IHTMLDocument2 interface from IDispatch!", false, com::E_FAIL},
      {"an object of no page", [] { return Plain({com::IID_IServiceProvider}); }, false,
       "Failed to get IHTMLElement from IDispatch!", false, com::E_NOINTERFACE},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The checker remembers a browser window between calls, so a shared one could give a later row
    // an owner it should not have.
    CComPtr<IScrivlaChecker> checker = NewChecker();
    CComPtr<FakePageObject> argument = row.argument();
    // Made only for the rows that ask for it and gone at the end of the row, so the next row
    // starts without an active window.
    std::optional<platform::ScopedActiveWindow> active;
    if (row.active_window) active.emplace(platform::NewWindowHandle());
    // The list of boxes grows over all rows, so each row counts from where it began.
    const std::size_t boxes = user_->Boxes().size();
    // One answer for each of the two checks below. A further box would have no scripted answer,
    // and TearDown would report it.
    user_->AnswerBox(platform::IDOK);
    user_->AnswerBox(platform::IDOK);
    // Starts away from 0, so the comparison below shows that a failing call writes the result too.
    LONG result = 7;
    // The 1 suppresses the question and the closing notice of a check, as the later tests show,
    // but not this error box.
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
  // This call fails at the document, but only after the browser has given its window handle, and
  // the checker keeps that handle.
  CComPtr<FakePageObject> in_browser = InBrowser(Browser(com::S_OK, com::S_OK, Plain()));
  EXPECT_EQ(checker->CheckAllLinkedDocuments2(in_browser->AsDispatch(), 1, &result), com::E_FAIL);
  // This element answers no IServiceProvider, so it cannot lead to a browser itself. The owner of
  // its box can only be the window kept from the first call, which is why both calls must use the
  // same checker.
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
  // The 0 lets a check show its boxes, so the empty list at the end means that missing arguments
  // are refused silently by themselves and not because of the flag.
  EXPECT_EQ(checker->CheckAllLinkedDocuments2(window->AsDispatch(), 0, nullptr), com::E_POINTER);
  EXPECT_EQ(checker->CheckDocumentNode2(window->AsDispatch(), 0, nullptr), com::E_POINTER);
  EXPECT_EQ(checker->CheckAllLinkedDocuments2(nullptr, 0, &result), com::E_INVALIDARG);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(checker->CheckDocumentNode2(nullptr, 0, &result), com::E_INVALIDARG);
  EXPECT_TRUE(user_->Boxes().empty());
}

TEST_F(ScrivlaExtensionTest, LookupsWithoutTextSayToSelectSomeFirst) {
  CComPtr<IScrivlaChecker> checker = NewChecker();
  // Looking for a page behind this object would fail with a different message and E_NOINTERFACE.
  // S_OK together with the message about the selection shows that the text is examined first.
  CComPtr<FakePageObject> nowhere = Plain();
  com::CComBSTR empty(u"");
  com::CComBSTR service(u"Merriam%20Webster");
  user_->AnswerBox(platform::IDOK);
  user_->AnswerBox(platform::IDOK);
  EXPECT_EQ(checker->LookupMeaning(nowhere->AsDispatch(), empty), com::S_OK);
  // A null text is treated like one without characters.
  EXPECT_EQ(checker->Lookup(nowhere->AsDispatch(), service, nullptr), com::S_OK);
  ASSERT_EQ(user_->Boxes().size(), 2u) << "the page is not looked for";
  for (const auto& box : user_->Boxes()) {
    EXPECT_EQ(box.text, "No text selected. Please select some text before calling this function.");
    EXPECT_EQ(box.type, kErrorBox);
    EXPECT_EQ(box.owner, platform::kNoWindow);
  }
}

// Whole checks of pages of the embedded host through the real component, with a scripted user.
class ScrivlaCheckTest : public ComponentTest {
 protected:
  using Dlg = ui::CSpellValidatorDlg;

  // Replaces the page of an earlier call, so a test that loads one page per row has to fetch its
  // elements again through Named.
  std::shared_ptr<host::CEmbeddedPage> Page(std::string html) {
    host::EmbeddedPageOptions options;
    options.open_windows_with_shell = false;
    page_ = host::CEmbeddedPage::LoadHtml(std::move(html), env_.root(), options);
    EXPECT_NE(page_, nullptr);
    return page_;
  }
  std::shared_ptr<document::IHostElement> Named(const char* name) {
    // Widens the name one char at a time, which is right for ASCII names only.
    auto found = page_->TopDocument()->getElementsByName(
        std::u16string(name, name + std::char_traits<char>::length(name)));
    EXPECT_TRUE(found && !found->empty()) << name;
    return found && !found->empty() ? found->front() : nullptr;
  }
  // Only inputs and text areas have a text range of their own. Any other element gives "?", which
  // a test can take as the sign to read the text another way.
  static std::string TextOf(document::IHostElement& element) {
    std::shared_ptr<document::IHostTextRange> range;
    if (auto input = element.QueryInputElement()) range = input->createTextRange();
    if (auto area = element.QueryTextAreaElement()) range = area->createTextRange();
    return range ? platform::Utf16ToAnsi(range->get_text().value_or(u"")) : std::string("?");
  }
  std::string Selected() {
    auto selection = page_->TopDocument()->get_selection();
    // A page without selected text gives "(none)" and no range is created for it.
    if (selection->get_type() != u"Text") return "(none)";
    return platform::Utf16ToAnsi(selection->createRange()->get_text().value_or(u""));
  }
  // The user's next answer in the validator, with the replacement typed first when given.
  void User(int button, const std::string& replacement = {}) {
    // Scripts one showing of the validator. The function runs later, when the component opens the
    // dialog, so the button and the replacement are captured by value. It notes the word shown
    // before it types the replacement, and the cast to a reference throws if some other kind of
    // dialog turns up under this name.
    user_->AnswerDialog("validator", [this, button, replacement](platform::ModalDialog& dialog) {
      auto& validator = dynamic_cast<Dlg&>(dialog);
      shown_.push_back(validator.GetWord());
      if (!replacement.empty()) validator.SetReplacementText(replacement);
      return button;
    });
  }
  // The returned pointer holds the wrapper's reference. Calling get() on it within an argument
  // list works because the temporary lives until the whole call has returned.
  com::CComPtr<IDispatch> Wrap(std::shared_ptr<document::IHostObject> object) {
    return host::WrapHostObject(std::move(object));
  }
  // Holds every box since the start of the test, so tests with several rows look only at the part
  // added by their own row.
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : user_->Boxes()) texts.push_back(box.text);
    return texts;
  }

  std::shared_ptr<host::CEmbeddedPage> page_;
  // The words in the order the validator asked about them. Tests with several rows clear it before
  // each one.
  std::vector<std::string> shown_;
};

constexpr char kFinished[] =
    "Finished checking the selection. Do you want to check the rest of the document?";
constexpr char kComplete[] = "The Spelling check is complete.";

TEST_F(ScrivlaCheckTest, ASilentCheckTakesTheSelectionFirstThenThePageWithoutAsking) {
  Page(
      "<html><body><textarea name=\"a\">teh qick fox</textarea><input name=\"b\" "
      "value=\"wrold\"></body></html>");
  // Offset 4 and length 4 select "qick" in "teh qick fox".
  ASSERT_TRUE(page_->SelectText(*Named("a"), 4, 4));
  User(Dlg::kChange, "quick");
  User(Dlg::kChange, "the");
  User(Dlg::kChange, "world");
  CComPtr<IScrivlaChecker> checker = NewChecker();
  LONG result = 0;
  EXPECT_EQ(checker->CheckAllLinkedDocuments2(Wrap(page_->TopWindow()).get(), 1, &result),
            com::S_OK);
  EXPECT_EQ(result, 1);
  // The selected word comes first, then the page from its beginning. By then "qick" has been
  // corrected to "quick", so the page pass does not ask about it again.
  EXPECT_EQ(shown_, (std::vector<std::string>{"qick", "teh", "wrold"}));
  EXPECT_TRUE(user_->Boxes().empty());
  EXPECT_EQ(TextOf(*Named("a")), "the quick fox");
  EXPECT_EQ(TextOf(*Named("b")), "world");
  // The correction made the selected word one letter longer, and the selection has grown with it.
  EXPECT_EQ(Selected(), "quick") << "the user's selection is put back";
}

TEST_F(ScrivlaCheckTest, TheQuestionAfterTheSelectionDecidesWhetherThePageFollows) {
  // Ignore settles only the occurrence in front of the user, so "qick" comes up again once the
  // page is checked from its beginning. The result is 1 only when that page check ran to its end;
  // answering No leaves it at 0.
  const struct {
    const char* name;
    int answer;
    std::vector<std::string> shown;
    std::vector<std::string> boxes;
    LONG result;
  } rows[] = {
      {"No: the rest is not checked", platform::IDNO, {"qick"}, {kFinished}, 0},
      {"Yes: the page follows, then the notice",
       platform::IDYES,
       {"qick", "teh", "qick", "wrold"},
       {kFinished, kComplete},
       1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Page(
        "<html><body><textarea name=\"a\">teh qick fox</textarea><input name=\"b\" "
        "value=\"wrold\"></body></html>");
    ASSERT_TRUE(page_->SelectText(*Named("a"), 4, 4));
    shown_.clear();
    const std::size_t before = user_->Boxes().size();
    User(Dlg::kIgnore);
    user_->AnswerBox(row.answer);
    if (row.answer == platform::IDYES) {
      // Starts at 1 because the answer for the first word is already scripted above.
      for (std::size_t i = 1; i < row.shown.size(); ++i) User(Dlg::kIgnore);
      user_->AnswerBox(platform::IDOK);
    }
    CComPtr<IScrivlaChecker> checker = NewChecker();
    LONG result = 7;
    EXPECT_EQ(checker->CheckAllLinkedDocuments2(Wrap(page_->TopWindow()).get(), 0, &result),
              com::S_OK);
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(shown_, row.shown);
    const std::vector<std::string> all = BoxTexts();
    // The entry at this position is read below, so the test has to stop here if no box was added.
    ASSERT_GT(all.size(), before) << "the question about the rest of the page was not asked";
    std::vector<std::string> boxes(all.begin() + static_cast<long>(before), all.end());
    EXPECT_EQ(boxes, row.boxes);
    EXPECT_EQ(user_->Boxes()[before].type, platform::MB_YESNO | platform::MB_ICONQUESTION);
    // The page has been found by now, so its window owns the question.
    EXPECT_EQ(user_->Boxes()[before].owner, page_->WindowHandle());
    if (row.answer == platform::IDYES) {
      EXPECT_EQ(user_->Boxes().back().type, platform::MB_OK | platform::MB_ICONINFORMATION);
    }
    // The selection is put back after either answer.
    EXPECT_EQ(Selected(), "qick");
  }
}

TEST_F(ScrivlaCheckTest, CancelDuringTheSelectionEndsEverything) {
  Page(
      "<html><body><textarea name=\"a\">teh qick fox</textarea><input name=\"b\" "
      "value=\"wrold\"></body></html>");
  ASSERT_TRUE(page_->SelectText(*Named("a"), 4, 4));
  // No box is scripted although the 0 below permits them, so a question or a notice would appear
  // in the list and also fail TearDown.
  User(Dlg::kCancel);
  CComPtr<IScrivlaChecker> checker = NewChecker();
  LONG result = 7;
  EXPECT_EQ(checker->CheckAllLinkedDocuments2(Wrap(page_->TopWindow()).get(), 0, &result),
            com::S_OK);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(shown_, (std::vector<std::string>{"qick"}));
  EXPECT_TRUE(user_->Boxes().empty()) << "no question, no notice";
}

TEST_F(ScrivlaCheckTest, ASelectionOutsideTheFieldsIsNotCheckedFirstAndIsCleared) {
  Page(
      "<html><body><p name=\"p\">some tetx here</p><textarea "
      "name=\"a\">wrold</textarea></body></html>");
  // Offset 5 and length 4 select "tetx". It is misspelled but lies in a paragraph that cannot be
  // edited, so neither the selection pass nor the page pass asks about it.
  ASSERT_TRUE(page_->SelectText(*Named("p"), 5, 4));
  User(Dlg::kIgnore);
  CComPtr<IScrivlaChecker> checker = NewChecker();
  LONG result = 0;
  EXPECT_EQ(checker->CheckAllLinkedDocuments2(Wrap(page_->TopWindow()).get(), 1, &result),
            com::S_OK);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(shown_, (std::vector<std::string>{"wrold"}));
  // Unlike a selection inside a field, this one is not put back after the check.
  EXPECT_EQ(Selected(), "(none)");
}

TEST_F(ScrivlaCheckTest, AFramesWindowLeadsToTheWholePageFromTheTop) {
  Page(
      "<html><body><input name=\"b\" value=\"wrold\">"
      "<iframe srcdoc=\"&lt;textarea&gt;teh&lt;/textarea&gt;\"></iframe></body></html>");
  // The frame is the only embedded object of the page. The way to its window leads from the object
  // to its browser, to that browser's document and on to the parent window.
  auto objects = page_->TopDocument()->EnumObjects(document::kEnumEmbeddings);
  ASSERT_TRUE(objects && objects->size() == 1u);
  auto frame_window = objects->front()->QueryBrowser()->get_Document()->get_parentWindow();
  ASSERT_NE(frame_window, nullptr);
  User(Dlg::kIgnore);
  User(Dlg::kIgnore);
  CComPtr<IScrivlaChecker> checker = NewChecker();
  LONG result = 0;
  EXPECT_EQ(checker->CheckAllLinkedDocuments2(Wrap(frame_window).get(), 1, &result), com::S_OK);
  EXPECT_EQ(result, 1);
  // The outer input comes first although the check was given the frame's window, so the search
  // climbed to the top page and then worked down into the frame.
  EXPECT_EQ(shown_, (std::vector<std::string>{"wrold", "teh"}));
}

TEST_F(ScrivlaCheckTest, TheNodeCheckTakesASelectionInsideTheNodeFirst) {
  // In the first row "wrold" is asked as the selection and once more when the node is checked from
  // its start, since it was only ignored. In the second row the selection lies in another element,
  // so only the node's two words come up and "qick" is never asked.
  const struct {
    const char* name;
    const char* selected;  // the element whose text holds the selection
    std::vector<std::string> shown;
  } rows[] = {
      {"a selection in the input", "a", {"wrold", "teh", "wrold"}},
      {"a selection elsewhere does not count", "c", {"teh", "wrold"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Page(
        "<html><body><input name=\"a\" value=\"teh wrold\"><textarea name=\"c\">qick "
        "wrold</textarea></body></html>");
    // "wrold" begins at 4 in "teh wrold" and at 5 in "qick wrold". Both selections therefore read
    // the same afterwards.
    ASSERT_TRUE(
        page_->SelectText(*Named(row.selected), std::string(row.selected) == "a" ? 4 : 5, 5));
    shown_.clear();
    for (std::size_t i = 0; i < row.shown.size(); ++i) User(Dlg::kIgnore);
    CComPtr<IScrivlaChecker> checker = NewChecker();
    LONG result = 0;
    EXPECT_EQ(checker->CheckDocumentNode2(Wrap(Named("a")).get(), 1, &result), com::S_OK);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(shown_, row.shown);
    EXPECT_EQ(Selected(), "wrold") << "the selection is put back";
  }
}

TEST_F(ScrivlaCheckTest, TheNodeCheckTakesTextAreasAndDivisionsWhateverTheirMarks) {
  // Naming the node outright overrides the disabled state and the ignore mark. The paragraph
  // beside it holds "qick", which must stay unasked because it lies outside the node.
  const struct {
    const char* name;
    const char* page;
    std::vector<std::string> shown;
  } rows[] = {
      {"a text area, on its own text",
       "<textarea name=\"n\" disabled>teh wrold</textarea><p>qick</p>",
       {"teh", "wrold"}},
      {"an ignored division, on the body's text",
       "<div name=\"n\" Scrivla_ignored><b>teh</b> wrold</div><p>qick</p>",
       {"teh", "wrold"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Page(std::string("<html><body>") + row.page + "</body></html>");
    shown_.clear();
    for (std::size_t i = 0; i < row.shown.size(); ++i) User(Dlg::kIgnore);
    user_->AnswerBox(platform::IDOK);
    CComPtr<IScrivlaChecker> checker = NewChecker();
    // This form takes no flag and returns no result. It ends with the completion notice, which is
    // the one box scripted above.
    EXPECT_EQ(checker->CheckDocumentNode(Wrap(Named("n")).get()), com::S_OK);
    EXPECT_EQ(shown_, row.shown);
    EXPECT_EQ(BoxTexts().back(), kComplete);
  }
}

// Both checks reach every word of their text, on every line, in the selection checked first
// as in the node or the page after it, also after corrections that change lengths.
TEST_F(ScrivlaCheckTest, EveryWordOfEveryLineIsAskedInNodesAndSelections) {
  const std::string clean(
      "This line is long and clean, and it goes on for a good while so that what follows it lies "
      "well beyond its length, far out of the reach of a search that stops at the line's end.");
  // Several replacements differ in length from the word they replace: "these" is two letters
  // longer than "teh". Words after it are found and changed in the right place only if the check
  // follows that shift. The line breaks of text areas, <br>, <div> and <p> alike read back as CR
  // LF.
  const struct {
    const char* name;
    std::string body;
    bool node;          // CheckDocumentNode2 on "n", else CheckAllLinkedDocuments2
    long select_start;  // a selection in "n" checked first, when not negative
    long select_length;
    std::vector<std::string> replacements;  // Change with each, in order
    std::vector<std::string> shown;
    std::string result;  // the text of "n" afterwards
  } rows[] = {
      {"node: a two-line text area",
       "<textarea name=n>Good people.\nIt jumpd high.</textarea>",
       true,
       -1,
       0,
       {"jumped"},
       {"jumpd"},
       "Good people.\r\nIt jumped high."},
      {"node: <br> lines",
       "<div name=n contenteditable=true>Good people.<br>It jumpd high.</div>",
       true,
       -1,
       0,
       {"jumped"},
       {"jumpd"},
       "Good people.\r\nIt jumped high."},
      {"node: <div> and <p> lines after a long clean one",
       "<div name=n><div>" + clean + "</div><div>teh end</div><p>the wrold</p></div>",
       true,
       -1,
       0,
       {"these", "world"},
       {"teh", "wrold"},
       clean + "\r\nthese end\r\nthe world"},
      {"node: a selection over two lines inside the division",
       "<div name=n contenteditable=true>" + clean + "<br>teh cat<br>wrold and teh</div>",
       true,
       static_cast<long>(clean.size()) + 1,
       13,
       {"these", "world", "the"},
       {"teh", "wrold", "teh"},
       clean + "\r\nthese cat\r\nworld and the"},
      {"page: a selection over two lines of an editable division",
       "<div name=n contenteditable=true>" + clean + "<br>teh cat<br>wrold and teh</div>",
       false,
       static_cast<long>(clean.size()) + 1,
       13,
       {"these", "world", "the"},
       {"teh", "wrold", "teh"},
       clean + "\r\nthese cat\r\nworld and the"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Page("<html><body>" + row.body + "</body></html>");
    std::shared_ptr<document::IHostElement> n = Named("n");
    ASSERT_NE(n, nullptr);
    if (row.select_start >= 0) {
      // A line break counts as one position, so the clean line's length plus 1 is the start of
      // "teh cat". Length 13 covers its 7 characters, the break and the 5 of "wrold". The final
      // "teh" lies outside and is reached only by the pass over the node or page.
      ASSERT_TRUE(page_->SelectText(*n, row.select_start, row.select_length));
    }
    shown_.clear();
    for (const std::string& replacement : row.replacements) User(Dlg::kChange, replacement);
    CComPtr<IScrivlaChecker> checker = NewChecker();
    LONG result = 0;
    const HRESULT hr =
        row.node ? checker->CheckDocumentNode2(Wrap(n).get(), 1, &result)
                 : checker->CheckAllLinkedDocuments2(Wrap(page_->TopWindow()).get(), 1, &result);
    EXPECT_EQ(hr, com::S_OK);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(shown_, row.shown);
    std::string text = TextOf(*n);
    // A division has no range of its own, so its text is read by moving a range of the body onto
    // the element.
    if (text == "?") {
      auto range = page_->TopDocument()->get_body()->QueryBodyElement()->createTextRange();
      text = range && range->moveToElementText(*n)
                 ? platform::Utf16ToAnsi(range->get_text().value_or(u""))
                 : "<no range>";
    }
    EXPECT_EQ(text, row.result);
    // An answer left over would mean a misspelled word was skipped, even if the text happened to
    // look right.
    EXPECT_EQ(user_->Pending(), 0u);
  }
  EXPECT_TRUE(user_->Unexpected().empty());
}

TEST_F(ScrivlaCheckTest, TheNodeCheckNeedsAnElement) {
  Page("<html><body><textarea>teh</textarea></body></html>");
  user_->AnswerBox(platform::IDOK);
  CComPtr<IScrivlaChecker> checker = NewChecker();
  LONG result = 7;
  // A window is enough to find the page but is no node to check. The failure comes after the page
  // was found, so its window owns the box, and "teh" is never asked about.
  EXPECT_EQ(checker->CheckDocumentNode2(Wrap(page_->TopWindow()).get(), 0, &result), com::E_FAIL);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(BoxTexts(), (std::vector<std::string>{"Failed to grab document from node!"}));
  EXPECT_EQ(user_->Boxes()[0].owner, page_->WindowHandle());
  EXPECT_TRUE(shown_.empty());
}

TEST_F(ScrivlaCheckTest, EveryMethodReportsASessionThatCannotStart) {
  // Two languages' dictionaries together, which the engine cannot open.
  env_.WriteFile("registry/user.reg",
                 "Windows Registry Editor Version 5.00\r\n\r\n"
                 "[HKEY_CURRENT_USER\\SOFTWARE\\Tallowmere co\\Scrivla]\r\n"
                 "\"Language\"=\"Mixed\"\r\n");
  // Writing under LocalMachine is enabled only around these calls. The user's setting chooses the
  // language "Mixed", and this value maps that name to two dictionaries separated by a semicolon.
  platform::AllowMachineWrites(true);
  platform::RegKey languages;
  ASSERT_EQ(platform::RegCreateKey(platform::RegKey::Root(platform::RootKey::LocalMachine),
                                   "SOFTWARE\\Tallowmere co\\Scrivla\\Languages",
                                   platform::KEY_WRITE, languages),
            platform::ERROR_SUCCESS);
  const std::string mixed = "en_US.multi;de_DE.multi";
  // The size counts the closing zero as part of the stored text.
  ASSERT_EQ(platform::RegSetValue(languages, "Mixed", platform::REG_SZ, mixed.c_str(),
                                  static_cast<std::uint32_t>(mixed.size() + 1)),
            platform::ERROR_SUCCESS);
  platform::AllowMachineWrites(false);
  Page("<html><body><textarea name=\"a\">teh</textarea></body></html>");
  com::CComBSTR word(u"teh");
  const struct {
    const char* name;
    std::function<com::HRESULT(IScrivlaChecker&)> call;
    // ShowOptions has no owner for its box even though it is handed the page's window. The others
    // find the page before they start the session, so their boxes belong to its window.
    platform::WindowHandle owner;
  } rows[] = {
      {"ShowOptions",
       [&](IScrivlaChecker& c) { return c.ShowOptions(Wrap(page_->TopWindow()).get()); },
       platform::kNoWindow},
      {"CheckAllLinkedDocuments",
       [&](IScrivlaChecker& c) {
         return c.CheckAllLinkedDocuments(Wrap(page_->TopWindow()).get());
       },
       page_->WindowHandle()},
      {"CheckDocumentNode",
       [&](IScrivlaChecker& c) { return c.CheckDocumentNode(Wrap(Named("a")).get()); },
       page_->WindowHandle()},
      {"LookupMeaning",
       [&](IScrivlaChecker& c) { return c.LookupMeaning(Wrap(page_->TopWindow()).get(), word); },
       page_->WindowHandle()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    user_->AnswerBox(platform::IDOK);  // the engine's own message
    user_->AnswerBox(platform::IDOK);
    const std::size_t before = user_->Boxes().size();
    // A new object per row, so that each method has to start a session itself.
    CComPtr<IScrivlaChecker> checker = NewChecker();
    EXPECT_EQ(row.call(*checker), com::E_FAIL);
    // The engine reports the failure first and the component adds its own box after it, so the
    // last box is the component's.
    ASSERT_EQ(user_->Boxes().size(), before + 2);
    EXPECT_EQ(user_->Boxes().back().text, "Failed to initialize engine!");
    EXPECT_EQ(user_->Boxes().back().type, kErrorBox);
    EXPECT_EQ(user_->Boxes().back().owner, row.owner);
  }
  // Neither the options sheet nor the validator may open once the session has failed.
  EXPECT_TRUE(user_->DialogsRun().empty());
}

TEST_F(ScrivlaCheckTest, ShowOptionsSucceedsWhicheverWayTheSheetEnds) {
  for (int code : {platform::IDOK, platform::IDCANCEL}) {
    SCOPED_TRACE(code);
    user_->AnswerDialog("options", [code](platform::ModalDialog&) { return code; });
    CComPtr<IScrivlaChecker> checker = NewChecker();
    // A null page is accepted here, while the checks refuse one with E_INVALIDARG. Cancel is an
    // ordinary way to leave the sheet, so it is not turned into a failure.
    EXPECT_EQ(checker->ShowOptions(nullptr), com::S_OK);
  }
  // The list covers both passes of the loop, one sheet for each.
  EXPECT_EQ(user_->DialogsRun().size(), 2u);
}

}  // namespace
}  // namespace scrivla::extension::testing
