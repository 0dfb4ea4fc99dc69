#pragma once

#include <functional>
#include <memory>

#include "extension/scrivla_checker.h"
#include "document/object_model/html_object_model.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch_interface.h"
#include "platform/com/object_safety.h"
#include "platform/modal.h"

namespace scrivla::document {
class CSpellCheckHTML;
class IHostTextRange;
}  // namespace scrivla::document

namespace scrivla::extension {

class CScrivlaModule;

// The one scriptable object of the library: IScrivlaChecker (late-bound through the type
// library's description) and IObjectSafety. Every method runs on the thread that called it
// and finishes its work before it returns: it finds the page, builds its own session (and for
// checks its own walker), and destroys them again. What the object keeps between calls is the
// browser window and the document the last call found (a page script that keeps the object
// sees them carried over).
//
// Each object holds one lock of the module from construction to destruction. Nothing thrown
// inside leaves a method: memory running out is E_OUTOFMEMORY, anything else E_UNEXPECTED.
class CScrivlaExtension final
    : public com::CComObjectImpl<com::CDispatchImpl<IScrivlaChecker, ScrivlaCheckerDispatch>,
                                 com::IObjectSafety> {
 public:
  explicit CScrivlaExtension(CScrivlaModule& module);
  ~CScrivlaExtension() override;

  // IScrivlaChecker.
  HRESULT ShowOptions(IDispatch* pWindow) override;
  HRESULT CheckAllLinkedDocuments(IDispatch* pDisp) override;
  HRESULT CheckDocumentNode(IDispatch* pDisp) override;
  HRESULT CheckAllLinkedDocuments2(IDispatch* pDisp, LONG bSilent, LONG* bResult) override;
  HRESULT CheckDocumentNode2(IDispatch* pDisp, LONG bSilent, LONG* bResult) override;
  HRESULT LookupMeaning(IDispatch* pDisp, BSTR bStrText) override;
  HRESULT Lookup(IDispatch* pDisp, BSTR bStrSelectedService, BSTR bStrText) override;

  // IObjectSafety: INTERFACESAFE_FOR_UNTRUSTED_CALLER is the one option supported; the
  // options in force start at 0 and are one set for the whole object.
  HRESULT GetInterfaceSafetyOptions(com::REFIID riid, com::DWORD* supported,
                                    com::DWORD* enabled) override;
  HRESULT SetInterfaceSafetyOptions(com::REFIID riid, com::DWORD mask, com::DWORD enabled) override;

 private:
  // Sets the browser window and the document from a method's first argument: a window,
  // document or element of a page. In a browser page the document is always the page's top
  // document. Shows its own message and returns the failure when the page cannot be found.
  HRESULT AcquireDocument(IDispatch* disp);
  // The browser application of the top-level browser that hosts `disp`.
  HRESULT GetTopLevelBrowser(IDispatch* disp, host::IWebBrowser2** browser);

  HRESULT CheckAllLinkedDocumentsImpl(IDispatch* disp, LONG silent, LONG* result);
  HRESULT CheckDocumentNodeImpl(IDispatch* disp, LONG silent, LONG* result);
  HRESULT LookupImpl(IDispatch* disp, const char16_t* service, BSTR text, bool by_name);
  // What both checks do around their text: `selection` (null when there is none to check
  // first) is checked first, on a copy, by the same positioning as every region; unless the
  // user cancelled there, or answered No when asked (not when `silent`) whether to go on,
  // `rest` checks the rest, followed (not when `silent`) by the final notice. Then
  // `put_back`, when given, is selected again, else `clear` empties the selections. What the
  // check could not check or place (the walker's list, fed by the hosts of its documents and
  // of `page`) is told right after the final notice, also when `silent` or cancelled: the
  // notice of the parts left out is the only way a caller learns of them. Returns the
  // check's result: 1 when it ran to its end, 0 otherwise.
  LONG CheckSelectionThenRest(document::CSpellCheckHTML& walker, document::IHostObject* page,
                              const std::shared_ptr<document::IHostTextRange>& selection,
                              LONG silent, const std::function<bool()>& rest,
                              const std::shared_ptr<document::IHostTextRange>& put_back,
                              const std::function<void()>& clear);
  // The notice of the parts left out, when there are any.
  void TellLeftOut(const std::vector<document::LeftOutPart>& parts) const;
  // After a failure to reach the page's document: what the host of `disp` knows it could not
  // read is told, so that the failure is never silent.
  void TellLeftOutOf(IDispatch* disp) const;

  // A Yes/No question over the browser window; true for Yes.
  bool Ask(std::string_view question) const;
  // A message box of the system (caption "Scrivla").
  static void Box(platform::WindowHandle owner, std::string_view text, unsigned type);

  CScrivlaModule& module_;
  com::DWORD safety_options_ = 0;
  platform::WindowHandle browser_window_ = platform::kNoWindow;
  com::CComPtr<host::IHTMLDocument2> document_;
};

}  // namespace scrivla::extension
