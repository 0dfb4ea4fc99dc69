#pragma once

#include "platform/com/unknown.h"

namespace scrivla::com {

inline constexpr IID IID_IServiceProvider = MakeGuid("{6D5140C1-7436-11CE-8034-00AA006009FA}");

// Services a browser offers behind its windows, documents and elements: the top-level
// browser (asked for IServiceProvider) and, from that, the browser application.
inline constexpr GUID SID_STopLevelBrowser = MakeGuid("{4C96BE40-915C-11CF-99D3-00AA004AE837}");
inline constexpr GUID SID_SWebBrowserApp = MakeGuid("{0002DF05-0000-0000-C000-000000000046}");

class IServiceProvider : public IUnknown {
 public:
  static constexpr const IID& kIid = IID_IServiceProvider;
  using Base = IUnknown;

  // The service `service` as interface `riid`: E_NOINTERFACE when the service lacks the
  // interface, another failure (usually E_NOINTERFACE or E_FAIL) when there is no such service.
  virtual HRESULT QueryService(REFGUID service, REFIID riid, void** object) = 0;

 protected:
  ~IServiceProvider() = default;
};

}  // namespace scrivla::com
