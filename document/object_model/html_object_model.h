#pragma once

#include <memory>

#include "document/host/host_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/modal.h"

namespace scrivla::host {

// The browser's objects as a component receives them: a page's window, document or element
// arrives as an IDispatch (from a script page's `external.menuArguments`, or from a script
// that passes `window.document` or an element), and the component asks it, by interface id,
// what it is. These are the interfaces and the queries the component relies on; they carry
// the operations it needs to find the page's top document and browser window. Everything it
// does with the page after that goes through the host interface (document/host), reached with
// IHostObjectAccess.
//
// WrapHostObject makes such a dispatch object over any host object. It answers:
//   IUnknown, IDispatch, IHostObjectAccess   always;
//   IServiceProvider                         always; SID_STopLevelBrowser gives the top-level
//                                            browser of the page (fails outside a browser),
//                                            SID_SWebBrowserApp asked of a browser gives it;
//   IWebBrowser2                             for a browser object;
//   IHTMLWindow2, IHTMLDocument2, IHTMLElement  for a window, a document, an element.
// Its IDispatch has no members (scripts reach the page through the script host's own object
// model); it exists so that the object travels as a VT_DISPATCH.

using com::HRESULT;
using com::IDispatch;

inline constexpr com::IID IID_IWebBrowser2 =
    com::MakeGuid("{D30C1661-CDAF-11D0-8A3E-00C04FC9E26E}");
inline constexpr com::IID IID_IHTMLWindow2 =
    com::MakeGuid("{332C4427-26CB-11D0-B483-00C04FD90119}");
inline constexpr com::IID IID_IHTMLDocument2 =
    com::MakeGuid("{332C4425-26CB-11D0-B483-00C04FD90119}");
inline constexpr com::IID IID_IHTMLElement =
    com::MakeGuid("{3050F1FF-98B5-11CF-BB82-00AA00BDCE0B}");
// Ours: the host object behind a dispatch object of this host.
inline constexpr com::IID IID_IHostObjectAccess =
    com::MakeGuid("{4B3E2D1C-6A5F-4E8D-9C7B-2F1E0D3C4B5A}");

class IHTMLDocument2;

// The browser that shows a page (the top-level browser) or one frame.
class IWebBrowser2 : public IDispatch {
 public:
  static constexpr const com::IID& kIid = IID_IWebBrowser2;
  using Base = IDispatch;

  // The browser's window handle; E_FAIL when it has none to give.
  virtual HRESULT get_HWND(platform::WindowHandle* hwnd) = 0;
  // The document shown, as a dispatch object; E_FAIL (and null) when there is none.
  virtual HRESULT get_Document(IDispatch** document) = 0;

 protected:
  ~IWebBrowser2() = default;
};

class IHTMLWindow2 : public IDispatch {
 public:
  static constexpr const com::IID& kIid = IID_IHTMLWindow2;
  using Base = IDispatch;

  // The window's document; E_FAIL (and null) when it has none.
  virtual HRESULT get_document(IHTMLDocument2** document) = 0;

 protected:
  ~IHTMLWindow2() = default;
};

class IHTMLDocument2 : public IDispatch {
 public:
  static constexpr const com::IID& kIid = IID_IHTMLDocument2;
  using Base = IDispatch;

 protected:
  ~IHTMLDocument2() = default;
};

class IHTMLElement : public IDispatch {
 public:
  static constexpr const com::IID& kIid = IID_IHTMLElement;
  using Base = IDispatch;

  // The document the element belongs to, as a dispatch object; E_FAIL when it cannot be had.
  virtual HRESULT get_document(IDispatch** document) = 0;

 protected:
  ~IHTMLElement() = default;
};

// The host object behind a dispatch object. Component and host share the process and the
// host interface's classes, so the component takes the object itself and calls it directly.
class IHostObjectAccess : public com::IUnknown {
 public:
  static constexpr const com::IID& kIid = IID_IHostObjectAccess;
  using Base = com::IUnknown;

  // Never null for an object made by WrapHostObject.
  virtual std::shared_ptr<document::IHostObject> HostObject() = 0;

 protected:
  ~IHostObjectAccess() = default;
};

// A dispatch object over `object` (a counted reference of its own, holding the host object
// alive); null for a null `object` or when memory runs out.
com::CComPtr<IDispatch> WrapHostObject(std::shared_ptr<document::IHostObject> object);

// The host object behind `object`, when it is one made by WrapHostObject; null otherwise.
std::shared_ptr<document::IHostObject> HostObjectOf(com::IUnknown* object);

}  // namespace scrivla::host
