/*
 * Answers COM calls from public fields that a test fills in before handing the object over.
 * QueryInterface consults the set of allowed interfaces, QueryService leads to another fake or
 * back to the object itself, and the document getters give either a stored fake or a chosen
 * failure. Fakes hold each other through counted pointers, so a chain from window to browser to
 * document lives as long as its outermost object is held. An object deletes itself when its last
 * reference goes.
 */
#pragma once

#include <atomic>
#include <set>

#include "document/object_model/html_object_model.h"
#include "platform/com/service_provider.h"

namespace scrivla::extension::testing {

// A page object of a browser whose every answer the test decides: which interfaces it
// answers, what its top-level browser is, and what its window handle and document calls give.
// For the caller's contract of finding the page, down to the failures a real page never shows.
class FakePageObject final : public host::IWebBrowser2,
                             public host::IHTMLWindow2,
                             public host::IHTMLDocument2,
                             public host::IHTMLElement,
                             public com::IServiceProvider {
 public:
  // The count starts at zero, so the CComPtr built here is the first owner. The private
  // constructor and destructor rule out objects on the stack, which Release would wrongly delete.
  static com::CComPtr<FakePageObject> Make() {
    FakePageObject* object = new FakePageObject;
    return com::CComPtr<FakePageObject>(object);
  }
  static constexpr const com::IID& kIid = com::IID_IUnknown;

  // What it answers besides IUnknown and IDispatch.
  std::set<com::IID> answers;
  // SID_STopLevelBrowser gives this (when set and answering IServiceProvider).
  com::CComPtr<FakePageObject> top_level_browser;
  com::HRESULT hwnd_result = com::S_OK;
  platform::WindowHandle hwnd = platform::kNoWindow;
  // get_Document (browser), get_document (window, element).
  com::HRESULT document_result = com::S_OK;
  com::CComPtr<FakePageObject> document;

  // IDispatch is a base of several of the interfaces, so a direct cast would be ambiguous. Going
  // through one fixed base also gives the same pointer each time, which COM requires of IUnknown
  // for comparing identities.
  com::IDispatch* AsDispatch() { return static_cast<host::IHTMLDocument2*>(this); }

  com::HRESULT QueryInterface(com::REFIID riid, void** out) override {
    if (out == nullptr) return com::E_POINTER;
    *out = nullptr;
    // Tested before the set of answers, so even an object with an empty set can be passed as an
    // IDispatch.
    if (riid == com::IID_IUnknown || riid == com::IID_IDispatch) {
      *out = AsDispatch();
    } else if (!answers.count(riid)) {  // NOLINT(bugprone-branch-clone): not told to answer it
      return com::E_NOINTERFACE;
    } else if (riid == com::IID_IServiceProvider) {
      *out = static_cast<com::IServiceProvider*>(this);
    } else if (riid == host::IID_IWebBrowser2) {
      *out = static_cast<host::IWebBrowser2*>(this);
    } else if (riid == host::IID_IHTMLWindow2) {
      *out = static_cast<host::IHTMLWindow2*>(this);
    } else if (riid == host::IID_IHTMLDocument2) {
      *out = static_cast<host::IHTMLDocument2*>(this);
    } else if (riid == host::IID_IHTMLElement) {
      *out = static_cast<host::IHTMLElement*>(this);
    } else {
      return com::E_NOINTERFACE;
    }
    // Reached only when an interface was found. The early returns leave the out pointer null and
    // the count as it was.
    AddRef();
    return com::S_OK;
  }
  com::ULONG AddRef() override { return ++count_; }
  com::ULONG Release() override {
    // Kept in a local because the member no longer exists after the delete.
    const com::ULONG count = --count_;
    if (count == 0) delete this;
    return count;
  }
  com::HRESULT GetTypeInfoCount(com::UINT* count) override {
    *count = 0;
    return com::S_OK;
  }
  com::HRESULT GetTypeInfo(com::UINT, com::LCID, com::ITypeInfo**) override {
    return com::DISP_E_BADINDEX;
  }
  com::HRESULT GetIDsOfNames(com::REFIID, com::LPOLESTR*, com::UINT, com::LCID,
                             com::DISPID*) override {
    return com::DISP_E_UNKNOWNNAME;
  }
  com::HRESULT Invoke(com::DISPID, com::REFIID, com::LCID, com::WORD, com::DISPPARAMS*,
                      com::VARIANT*, com::EXCEPINFO*, com::UINT*) override {
    return com::DISP_E_MEMBERNOTFOUND;
  }

  com::HRESULT QueryService(com::REFGUID service, com::REFIID riid, void** out) override {
    *out = nullptr;
    // Without a top-level browser this request falls through to E_NOINTERFACE, which is how an
    // object outside a browser looks to the caller.
    if (service == com::SID_STopLevelBrowser && top_level_browser) {
      return top_level_browser->QueryInterface(riid, out);
    }
    if (service == com::SID_SWebBrowserApp && answers.count(host::IID_IWebBrowser2)) {
      return QueryInterface(riid, out);
    }
    return com::E_NOINTERFACE;
  }
  com::HRESULT get_HWND(platform::WindowHandle* handle) override {
    *handle = hwnd;
    // The handle is written even when the result is a failure, so a test has to set both fields to
    // agree.
    return hwnd_result;
  }
  com::HRESULT get_Document(com::IDispatch** out) override { return Give(out); }
  com::HRESULT get_document(com::IDispatch** out) override { return Give(out); }
  com::HRESULT get_document(host::IHTMLDocument2** out) override {
    *out = nullptr;
    if (com::FAILED(document_result)) return document_result;
    if (!document) return com::S_OK;
    // A stored object that does not answer IHTMLDocument2 makes this overload fail with
    // E_NOINTERFACE, while the IDispatch getters hand out the same object with S_OK.
    return document->QueryInterface(host::IID_IHTMLDocument2, reinterpret_cast<void**>(out));
  }

 private:
  FakePageObject() = default;
  ~FakePageObject() = default;

  // The reference added here belongs to the caller. A success without a stored document gives S_OK
  // and a null pointer, so a caller has to check both.
  com::HRESULT Give(com::IDispatch** out) {
    *out = nullptr;
    if (com::FAILED(document_result)) return document_result;
    if (document) {
      *out = document->AsDispatch();
      (*out)->AddRef();
    }
    return com::S_OK;
  }

  std::atomic<com::ULONG> count_{0};
};

}  // namespace scrivla::extension::testing
