#include "extension/scrivla_extension.h"

#include <new>
#include <string>

#include "checker/spell_checker.h"
#include "document/host/host_document.h"
#include "document/host/host_element.h"
#include "document/host/host_text_range.h"
#include "document/spell_check_html.h"
#include "extension/scrivla_module.h"
#include "lookup/lookup.h"
#include "platform/com/service_provider.h"
#include "platform/text.h"
#include "resources/resource_loader.h"
#include "ui/model/left_out_notice.h"
#include "ui/qt/modal_front_end.h"
#include "ui/terminal/terminal_presenters.h"

namespace scrivla::extension {
namespace {

using com::CComPtr;
using com::E_FAIL;
using com::E_POINTER;
using com::FAILED;
using com::S_OK;
using com::SUCCEEDED;

constexpr char kCaption[] = "Scrivla";
constexpr unsigned kErrorBox = platform::MB_OK | platform::MB_ICONERROR;
constexpr unsigned kQuestionBox = platform::MB_YESNO | platform::MB_ICONQUESTION;
constexpr unsigned kNoticeBox = platform::MB_OK | platform::MB_ICONINFORMATION;

// Strings of the string table.
constexpr int kFinishedSelection = 115;   // "Finished checking the selection. Do you want ..."
constexpr int kFailedToInitialize = 129;  // "Failed to initialize engine!"
constexpr int kCheckComplete = 150;       // "The Spelling check is complete."
constexpr int kNoTextSelected = 153;      // "No text selected. Please select some text ..."

// Runs a method's body so that nothing it throws leaves the method.
template <typename Body>
HRESULT Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return com::E_OUTOFMEMORY;
  } catch (...) {
    return com::E_UNEXPECTED;
  }
}

// The presenters of the dialogs a session runs, for a terminal or a Qt front end in force: the
// component's own, in place of any the host registered for the same kinds, so that they show
// the strings and dialog templates of the resource library this component's settings chose (a
// host's copy of the presenters reads the host's copy of the resource source, which the
// component's settings never switch). On the Qt front end they are the module's presenters,
// reading this component's resource source while they run. Other answerers (the scripted one,
// a host's own) are left as they are. The presenters stay registered after the call, and the
// host's own later dialogs of those kinds use them too; the library and the module are never
// unmapped (-z nodelete), so the source they read and their code outlive a
// CoFreeUnusedLibraries.
void InstallPresenters() {
  std::shared_ptr<platform::ModalAnswerer> answerer = platform::CurrentModalAnswererShared();
  if (auto* terminal = dynamic_cast<platform::TerminalAnswerer*>(answerer.get())) {
    ui::terminal::RegisterTerminalPresenters(*terminal);
  } else if (answerer != nullptr) {
    ui::qt::RegisterQtPresentersFromModule(*answerer);
  }
}

// The host object behind a page object the component was given; null for objects of no host
// the component knows.
template <typename Query>
auto HostPart(com::IUnknown* object, Query query)
    -> decltype(query(std::declval<document::IHostObject&>())) {
  std::shared_ptr<document::IHostObject> host_object = host::HostObjectOf(object);
  if (!host_object) return nullptr;
  return query(*host_object);
}

}  // namespace

CScrivlaExtension::CScrivlaExtension(CScrivlaModule& module) : module_(module) {
  // The original platform empties the thread's message queue here, before the object is
  // handed out; this platform's modal seam runs no queue between calls, so there is none.
  module_.Lock();
}

CScrivlaExtension::~CScrivlaExtension() {
  document_ = nullptr;
  module_.Unlock();
}

void CScrivlaExtension::Box(platform::WindowHandle owner, std::string_view text, unsigned type) {
  platform::MessageBox(owner, text, kCaption, type);
}

HRESULT CScrivlaExtension::GetTopLevelBrowser(IDispatch* disp, host::IWebBrowser2** browser) {
  if (browser == nullptr) return E_POINTER;
  *browser = nullptr;
  if (disp == nullptr) return E_POINTER;
  CComPtr<com::IServiceProvider> provider;
  HRESULT hr = disp->QueryInterface(com::IID_IServiceProvider, provider.put_void());
  if (FAILED(hr)) return hr;
  CComPtr<com::IServiceProvider> top;
  hr = provider->QueryService(com::SID_STopLevelBrowser, com::IID_IServiceProvider, top.put_void());
  if (FAILED(hr)) return hr;
  return top->QueryService(com::SID_SWebBrowserApp, host::IID_IWebBrowser2,
                           reinterpret_cast<void**>(browser));
}

HRESULT CScrivlaExtension::AcquireDocument(IDispatch* disp) {
  // No object at all: nothing of a page to touch, and nobody to tell but the caller.
  if (disp == nullptr) return com::E_INVALIDARG;

  CComPtr<host::IWebBrowser2> browser;
  if (SUCCEEDED(GetTopLevelBrowser(disp, browser.put()))) {
    platform::WindowHandle hwnd = platform::kNoWindow;
    const HRESULT hwnd_result = browser->get_HWND(&hwnd);
    if (FAILED(hwnd_result)) {
      hwnd = platform::ActiveWindow();
      if (hwnd == platform::kNoWindow) {
        Box(platform::kNoWindow, "Failed to get window handle from the web browser.", kErrorBox);
        return hwnd_result;
      }
    }
    browser_window_ = hwnd;
    CComPtr<IDispatch> shown;
    const HRESULT hr = browser->get_Document(shown.put());
    if (FAILED(hr)) {
      Box(platform::kNoWindow, "Failed to get document ptr from the web browser!", kErrorBox);
      return hr;
    }
    CComPtr<host::IHTMLDocument2> document;
    if (!shown || FAILED(shown.QueryInterface(&document))) {
      Box(browser_window_, "Failed to get IHTMLDocument2 interface from the web browser.",
          kErrorBox);
      return E_FAIL;
    }
    document_ = document;
    return S_OK;
  }

  CComPtr<host::IHTMLDocument2> document;
  const HRESULT document_query =
      disp->QueryInterface(host::IID_IHTMLDocument2, document.put_void());
  if (FAILED(document_query)) {
    CComPtr<host::IHTMLWindow2> window;
    CComPtr<host::IHTMLElement> element;
    if (SUCCEEDED(disp->QueryInterface(host::IID_IHTMLWindow2, window.put_void()))) {
      const HRESULT hr = window->get_document(document.put());
      if (FAILED(hr) || !document) {
        Box(platform::kNoWindow, "Failed to get IHTMLDocument2 interface from IHTMLWindow2!",
            kErrorBox);
        return FAILED(hr) ? hr : E_FAIL;
      }
    } else if (SUCCEEDED(disp->QueryInterface(host::IID_IHTMLElement, element.put_void()))) {
      CComPtr<IDispatch> owner_document;
      const HRESULT hr = element->get_document(owner_document.put());
      if (FAILED(hr) || !owner_document) {
        Box(platform::kNoWindow, "Failed to get document ptr from IHTMLElement!", kErrorBox);
        return FAILED(hr) ? hr : E_FAIL;
      }
      if (FAILED(owner_document.QueryInterface(&document))) {
        // Owned by the window an earlier call found: this path has not set it.
        Box(browser_window_, "Failed to get IHTMLDocument2 interface from IDispatch!", kErrorBox);
        return E_FAIL;
      }
    } else {
      Box(platform::kNoWindow, "Failed to get IHTMLElement from IDispatch!", kErrorBox);
      return document_query;
    }
  }
  document_ = document;
  browser_window_ = platform::ActiveWindow();
  return S_OK;
}

HRESULT CScrivlaExtension::ShowOptions(IDispatch*) {
  return Guarded([&]() -> HRESULT {
    InstallPresenters();
    checker::CSpellChecker session;
    if (!session.Initialize(platform::ActiveWindow())) {
      Box(browser_window_, resources::LoadString(kFailedToInitialize), kErrorBox);
      return E_FAIL;
    }
    // OK or Cancel: either way the sheet was shown.
    session.RunOptionsSheet(platform::kNoWindow);
    return S_OK;
  });
}

HRESULT CScrivlaExtension::CheckAllLinkedDocuments(IDispatch* pDisp) {
  LONG result = 0;
  return CheckAllLinkedDocuments2(pDisp, 0, &result);
}

HRESULT CScrivlaExtension::CheckDocumentNode(IDispatch* pDisp) {
  LONG result = 0;
  return CheckDocumentNode2(pDisp, 0, &result);
}

HRESULT CScrivlaExtension::CheckAllLinkedDocuments2(IDispatch* pDisp, LONG bSilent, LONG* bResult) {
  return Guarded([&] { return CheckAllLinkedDocumentsImpl(pDisp, bSilent, bResult); });
}

HRESULT CScrivlaExtension::CheckDocumentNode2(IDispatch* pDisp, LONG bSilent, LONG* bResult) {
  return Guarded([&] { return CheckDocumentNodeImpl(pDisp, bSilent, bResult); });
}

HRESULT CScrivlaExtension::LookupMeaning(IDispatch* pDisp, BSTR bStrText) {
  return Guarded([&] { return LookupImpl(pDisp, u"", bStrText, false); });
}

HRESULT CScrivlaExtension::Lookup(IDispatch* pDisp, BSTR bStrSelectedService, BSTR bStrText) {
  return Guarded([&] {
    const std::u16string service(com::BstrView(bStrSelectedService));
    return LookupImpl(pDisp, service.c_str(), bStrText, true);
  });
}

HRESULT CScrivlaExtension::CheckAllLinkedDocumentsImpl(IDispatch* disp, LONG silent, LONG* result) {
  if (result == nullptr) return E_POINTER;
  *result = 0;
  const HRESULT hr = AcquireDocument(disp);
  if (FAILED(hr)) {
    TellLeftOutOf(disp);
    return hr;
  }
  // A document of a host the component cannot walk: nothing of it is touched.
  const std::shared_ptr<document::IHostDocument> top = HostPart(
      document_.get(), [](document::IHostObject& object) { return object.QueryDocument(); });
  if (!top) return com::E_NOINTERFACE;

  InstallPresenters();
  checker::CSpellChecker session;
  if (!session.Initialize(browser_window_)) {
    Box(browser_window_, resources::LoadString(kFailedToInitialize), kErrorBox);
    return E_FAIL;
  }
  document::CSpellCheckHTML walker;
  walker.SetChecker(&session, false);
  walker.CollectDocuments(top);

  std::shared_ptr<document::IHostTextRange> selection;
  const bool found = walker.FindSelection(&selection, true) == S_OK && selection;
  const LONG outcome = CheckSelectionThenRest(
      walker, top.get(), found ? selection : nullptr, silent,
      [&walker] { return walker.CheckAllDocuments(); }, found ? selection : nullptr,
      [&walker] { walker.ClearSelections(); });
  *result = outcome;
  return S_OK;
}

HRESULT CScrivlaExtension::CheckDocumentNodeImpl(IDispatch* disp, LONG silent, LONG* result) {
  if (result == nullptr) return E_POINTER;
  *result = 0;
  const HRESULT hr = AcquireDocument(disp);
  if (FAILED(hr)) {
    TellLeftOutOf(disp);
    return hr;
  }

  InstallPresenters();
  checker::CSpellChecker session;
  if (!session.Initialize(browser_window_)) {
    Box(browser_window_, resources::LoadString(kFailedToInitialize), kErrorBox);
    return E_FAIL;
  }
  document::CSpellCheckHTML walker;
  walker.SetChecker(&session, false);

  // The node's document, through the element's own query.
  CComPtr<host::IHTMLElement> element;
  CComPtr<IDispatch> owner;
  CComPtr<host::IHTMLDocument2> owner_document;
  if (FAILED(disp->QueryInterface(host::IID_IHTMLElement, element.put_void())) ||
      FAILED(element->get_document(owner.put())) || !owner ||
      FAILED(owner.QueryInterface(&owner_document))) {
    Box(browser_window_, "Failed to grab document from node!", kErrorBox);
    return E_FAIL;
  }
  const std::shared_ptr<document::IHostElement> node =
      HostPart(element.get(), [](document::IHostObject& object) { return object.QueryElement(); });
  const std::shared_ptr<document::IHostDocument> page = HostPart(
      owner_document.get(), [](document::IHostObject& object) { return object.QueryDocument(); });
  if (!node || !page) return com::E_NOINTERFACE;

  // The node's range: an input's and a text area's own (their text is not part of the body's
  // text), otherwise the body's range moved onto the node's text.
  std::shared_ptr<document::IHostTextRange> range;
  if (auto input = node->QueryInputElement()) {
    // A button, a choice or a picker has no text of a person's to check.
    if (document::IsTextEntryType(input->get_type())) range = input->createTextRange();
  } else if (auto area = node->QueryTextAreaElement()) {
    range = area->createTextRange();
  } else if (auto body = page->get_body() ? page->get_body()->QueryBodyElement() : nullptr) {
    range = body->createTextRange();
    if (range && !range->moveToElementText(*node)) range = nullptr;
  }
  if (!range) return E_FAIL;

  const std::shared_ptr<document::IHostSelection> selection = page->get_selection();
  const std::shared_ptr<document::IHostTextRange> selected =
      selection ? selection->createRange() : nullptr;
  const std::optional<std::u16string> type = selection ? selection->get_type() : std::nullopt;
  const bool counts = selected && type == u"Text" && range->inRange(*selected) == true;
  const LONG outcome = CheckSelectionThenRest(
      walker, page.get(), counts ? selected : nullptr, silent,
      [&walker, &range] { return walker.CheckTextRange(range, document::Positioning::kSearch); },
      selected,
      [&selection] {
        if (selection) selection->empty();
      });
  *result = outcome;
  return S_OK;
}

LONG CScrivlaExtension::CheckSelectionThenRest(
    document::CSpellCheckHTML& walker, document::IHostObject* page,
    const std::shared_ptr<document::IHostTextRange>& selection, LONG silent,
    const std::function<bool()>& rest, const std::shared_ptr<document::IHostTextRange>& put_back,
    const std::function<void()>& clear) {
  LONG outcome = 1;
  if (selection) {
    // Checked on a copy, so that the user's selection can be put back at the end. Search
    // positioning, as for every region: it takes each word at its place, on whatever line.
    std::shared_ptr<document::IHostTextRange> copy = selection->duplicate();
    outcome =
        walker.CheckTextRange(copy ? copy : selection, document::Positioning::kSearch) ? 1 : 0;
    if (outcome == 1 && silent == 0) {
      outcome = Ask(resources::LoadString(kFinishedSelection)) ? 1 : 0;
    }
  }
  if (outcome == 1) {
    outcome = rest() ? 1 : 0;
    if (outcome == 1 && silent == 0)
      Box(browser_window_, resources::LoadString(kCheckComplete), kNoticeBox);
  }
  walker.CollectLeftOut(page);
  TellLeftOut(walker.LeftOut());
  if (put_back) {
    put_back->select();
  } else {
    clear();
  }
  return outcome;
}

void CScrivlaExtension::TellLeftOut(const std::vector<document::LeftOutPart>& parts) const {
  if (parts.empty()) return;
  std::vector<ui::CLeftOutNotice::Part> listed;
  for (const document::LeftOutPart& part : parts)
    listed.push_back({part.kind, part.frame, part.label});
  ui::CLeftOutNotice(std::move(listed)).Show(browser_window_);
}

void CScrivlaExtension::TellLeftOutOf(IDispatch* disp) const {
  if (const std::shared_ptr<document::IHostObject> object = host::HostObjectOf(disp)) {
    TellLeftOut(object->TakeLeftOut());
  }
}

bool CScrivlaExtension::Ask(std::string_view question) const {
  return platform::MessageBox(browser_window_, question, kCaption, kQuestionBox) == platform::IDYES;
}

HRESULT CScrivlaExtension::LookupImpl(IDispatch* disp, const char16_t* service, BSTR text,
                                      bool by_name) {
  const std::string word = platform::Utf16ToUtf8(com::BstrView(text));
  if (word.empty()) {
    Box(browser_window_, resources::LoadString(kNoTextSelected), kErrorBox);
    return S_OK;
  }
  // Only the browser window is used; the window to open the lookup in is the argument itself.
  const HRESULT hr = AcquireDocument(disp);
  if (FAILED(hr)) return hr;
  InstallPresenters();
  checker::CSpellChecker session;
  if (!session.Initialize(browser_window_)) {
    Box(browser_window_, resources::LoadString(kFailedToInitialize), kErrorBox);
    return E_FAIL;
  }
  const std::shared_ptr<document::IHostObject> window = host::HostObjectOf(disp);
  if (!by_name) {
    lookup::LookupMeaning(*session.GetOptions(), window.get(), word);
    return S_OK;
  }
  const std::string name = platform::Utf16ToAnsi(service);
  return lookup::Lookup(*session.GetOptions(), window.get(), browser_window_, name, word) ? S_OK
                                                                                          : E_FAIL;
}

HRESULT CScrivlaExtension::GetInterfaceSafetyOptions(com::REFIID riid, com::DWORD* supported,
                                                     com::DWORD* enabled) {
  if (supported == nullptr || enabled == nullptr) return E_POINTER;
  CComPtr<com::IUnknown> offered;
  const HRESULT hr = QueryInterface(riid, offered.put_void());
  if (FAILED(hr)) {
    *supported = 0;
    *enabled = 0;
    return hr;
  }
  *supported = com::INTERFACESAFE_FOR_UNTRUSTED_CALLER;
  *enabled = safety_options_;
  return S_OK;
}

HRESULT CScrivlaExtension::SetInterfaceSafetyOptions(com::REFIID riid, com::DWORD mask,
                                                     com::DWORD enabled) {
  CComPtr<com::IUnknown> offered;
  if (FAILED(QueryInterface(riid, offered.put_void()))) return com::E_NOINTERFACE;
  if (mask > com::INTERFACESAFE_FOR_UNTRUSTED_CALLER) return E_FAIL;
  safety_options_ = (safety_options_ & ~mask) | (enabled & mask);
  return S_OK;
}

}  // namespace scrivla::extension
