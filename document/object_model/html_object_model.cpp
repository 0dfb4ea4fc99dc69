/*
 * Carries host objects across COM interfaces and gets them back. WrapHostObject puts a host object
 * into a reference-counted CHostDispatch, whose QueryInterface asks that object what kind it is
 * before handing out a browser, window, document or element interface. The getters and
 * QueryService follow the host object's links and wrap what they reach, while HostObjectOf goes
 * the other way through IHostObjectAccess. Each wrapping makes a new COM object, so two wrappers
 * of one host object have different pointers; compare the host objects to tell whether they are
 * the same.
 */
#include "document/object_model/html_object_model.h"

#include <atomic>
#include <new>
#include <utility>

#include "document/host/host_document.h"
#include "document/host/host_element.h"
#include "platform/com/service_provider.h"

namespace scrivla::host {
namespace {

using com::REFGUID;
using com::REFIID;
using com::S_OK;

// One dispatch object over one host object. It derives from every interface it may answer;
// QueryInterface answers those that fit the host object's kind.
class CHostDispatch final : public IWebBrowser2,
                            public IHTMLWindow2,
                            public IHTMLDocument2,
                            public IHTMLElement,
                            public com::IServiceProvider,
                            public IHostObjectAccess {
 public:
  // The object must not be null, because the methods dereference it unchecked; WrapHostObject
  // tests this before constructing.
  explicit CHostDispatch(std::shared_ptr<document::IHostObject> object)
      : object_(std::move(object)) {}

  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return com::E_POINTER;
    *out = nullptr;
    // IDispatch is inherited along several paths, so a direct cast would be ambiguous. Going
    // through IHTMLDocument2 picks one of them, and using it for both ids gives the same IUnknown
    // pointer on every query, as COM identity requires.
    if (riid == com::IID_IUnknown || riid == com::IID_IDispatch) {
      *out = static_cast<IDispatch*>(static_cast<IHTMLDocument2*>(this));
    } else if (riid == IID_IHostObjectAccess) {
      *out = static_cast<IHostObjectAccess*>(this);
    } else if (riid == com::IID_IServiceProvider) {
      *out = static_cast<com::IServiceProvider*>(this);
    } else if (riid == IID_IWebBrowser2 && object_->QueryBrowser()) {
      *out = static_cast<IWebBrowser2*>(this);
    } else if (riid == IID_IHTMLWindow2 && object_->QueryWindow()) {
      *out = static_cast<IHTMLWindow2*>(this);
    } else if (riid == IID_IHTMLDocument2 && object_->QueryDocument()) {
      *out = static_cast<IHTMLDocument2*>(this);
    } else if (riid == IID_IHTMLElement && object_->QueryElement()) {
      *out = static_cast<IHTMLElement*>(this);
    } else {
      return com::E_NOINTERFACE;
    }
    // Reached by each successful branch, so the caller owns one reference; a refused id has
    // already returned with a null result and the count untouched.
    AddRef();
    return S_OK;
  }
  com::ULONG AddRef() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  com::ULONG Release() override {
    // The release half publishes this thread's writes and the acquire half lets the thread that
    // reaches zero see them before it deletes. AddRef can be relaxed because its caller already
    // keeps the object alive.
    const com::ULONG count = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) delete this;
    return count;
  }

  // IDispatch: no members of its own.
  HRESULT GetTypeInfoCount(com::UINT* count) override {
    if (count == nullptr) return com::E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(com::UINT, com::LCID, com::ITypeInfo** info) override {
    if (info != nullptr) *info = nullptr;
    return com::DISP_E_BADINDEX;
  }
  HRESULT GetIDsOfNames(REFIID, com::LPOLESTR*, com::UINT count, com::LCID,
                        com::DISPID* ids) override {
    if (ids != nullptr) {
      // Each requested name gets an id, so a caller that reads the array despite the error finds
      // DISPID_UNKNOWN and not leftover memory.
      for (com::UINT i = 0; i < count; ++i) ids[i] = com::DISPID_UNKNOWN;
    }
    return com::DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(com::DISPID, REFIID, com::LCID, com::WORD, com::DISPPARAMS*, com::VARIANT*,
                 com::EXCEPINFO*, com::UINT*) override {
    return com::DISP_E_MEMBERNOTFOUND;
  }

  // IServiceProvider.
  HRESULT QueryService(REFGUID service, REFIID riid, void** out) override {
    if (out == nullptr) return com::E_POINTER;
    *out = nullptr;
    if (service == com::SID_STopLevelBrowser) {
      // A top browser stands for itself; a frame's browser, like a window, document or element,
      // asks its host object for the page's browser.
      std::shared_ptr<document::IHostBrowser> top = object_->QueryBrowser() && IsTopLevel()
                                                        ? object_->QueryBrowser()
                                                        : object_->QueryTopLevelBrowser();
      if (!top) return com::E_NOINTERFACE;
      com::CComPtr<IDispatch> wrapped = WrapHostObject(top);
      if (!wrapped) return com::E_OUTOFMEMORY;
      // The query adds the caller's reference before the local pointer drops its own. If the
      // interface is refused, that drop destroys the new wrapper.
      return wrapped->QueryInterface(riid, out);
    }
    // Unlike the service above, this one gives a frame's browser itself and does not climb to the
    // page's.
    if (service == com::SID_SWebBrowserApp && object_->QueryBrowser()) {
      return QueryInterface(riid, out);
    }
    return com::E_NOINTERFACE;
  }

  // IWebBrowser2.
  HRESULT get_HWND(platform::WindowHandle* hwnd) override {
    if (hwnd == nullptr) return com::E_POINTER;
    *hwnd = platform::kNoWindow;
    std::shared_ptr<document::IHostBrowser> browser = object_->QueryBrowser();
    // A host object that is no browser and a browser without a handle end alike: E_FAIL, with
    // kNoWindow left in the output.
    std::optional<platform::WindowHandle> handle = browser ? browser->get_HWND() : std::nullopt;
    if (!handle) return com::E_FAIL;
    *hwnd = *handle;
    return S_OK;
  }
  HRESULT get_Document(IDispatch** document) override {
    std::shared_ptr<document::IHostBrowser> browser = object_->QueryBrowser();
    return Hand(browser ? browser->get_Document() : nullptr, document);
  }

  // IHTMLWindow2.
  HRESULT get_document(IHTMLDocument2** document) override {
    if (document == nullptr) return com::E_POINTER;
    *document = nullptr;
    std::shared_ptr<document::IHostWindow> window = object_->QueryWindow();
    std::shared_ptr<document::IHostDocument> shown = window ? window->get_document() : nullptr;
    if (!shown) return com::E_FAIL;
    com::CComPtr<IDispatch> wrapped = WrapHostObject(shown);
    if (!wrapped) return com::E_OUTOFMEMORY;
    // The new wrapper's count goes from 1 to 2 here and back to 1 when the local pointer goes,
    // leaving the caller's reference.
    return wrapped->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(document));
  }

  // IHTMLElement.
  HRESULT get_document(IDispatch** document) override {
    std::shared_ptr<document::IHostElement> element = object_->QueryElement();
    return Hand(element ? element->get_document() : nullptr, document);
  }

  // IHostObjectAccess.
  std::shared_ptr<document::IHostObject> HostObject() override { return object_; }

 private:
  // Private, so that outside code cannot delete a wrapper or put one on the stack; its life ends
  // in Release.
  ~CHostDispatch() = default;

  // A browser object is its own top-level browser when it is the top one (a frame's browser
  // answers QueryTopLevelBrowser with the page's).
  bool IsTopLevel() {
    std::shared_ptr<document::IHostBrowser> top = object_->QueryTopLevelBrowser();
    // A browser that reports no top-level browser counts as the top one.
    return !top || top == object_->QueryBrowser();
  }

  // Shared ending of the getters that return IDispatch: clears the output, then fails on a null
  // object or wraps it. Detach passes the local pointer's reference to the caller without changing
  // the count.
  static HRESULT Hand(std::shared_ptr<document::IHostObject> object, IDispatch** out) {
    if (out == nullptr) return com::E_POINTER;
    *out = nullptr;
    if (!object) return com::E_FAIL;
    com::CComPtr<IDispatch> wrapped = WrapHostObject(std::move(object));
    if (!wrapped) return com::E_OUTOFMEMORY;
    *out = wrapped.Detach();
    return S_OK;
  }

  // Starts at zero; the smart pointer returned by WrapHostObject takes the first reference.
  std::atomic<com::ULONG> count_{0};
  std::shared_ptr<document::IHostObject> object_;
};

}  // namespace

com::CComPtr<IDispatch> WrapHostObject(std::shared_ptr<document::IHostObject> object) {
  if (!object) return nullptr;
  // The non-throwing form turns an allocation failure into a null result, which callers here
  // report as E_OUTOFMEMORY.
  CHostDispatch* wrapper = new (std::nothrow) CHostDispatch(std::move(object));
  if (wrapper == nullptr) return nullptr;
  return com::CComPtr<IDispatch>(static_cast<IDispatch*>(static_cast<IHTMLDocument2*>(wrapper)));
}

std::shared_ptr<document::IHostObject> HostObjectOf(com::IUnknown* object) {
  if (object == nullptr) return nullptr;
  com::CComPtr<IHostObjectAccess> access;
  // Other COM objects refuse this private id, which is how they are told apart from wrappers.
  if (com::FAILED(object->QueryInterface(IID_IHostObjectAccess, access.put_void()))) return nullptr;
  // The result shares ownership of the host object, so it stays valid after the wrapper is
  // released.
  return access->HostObject();
}

}  // namespace scrivla::host
