#pragma once

#include "platform/com/unknown.h"

namespace scrivla::com {

inline constexpr IID IID_IObjectSafety = MakeGuid("{CB5BDC81-93C1-11CF-8F20-00805F2CD064}");

// Safety options (the INTERFACESAFE_ values).
inline constexpr DWORD INTERFACESAFE_FOR_UNTRUSTED_CALLER = 0x1;
inline constexpr DWORD INTERFACESAFE_FOR_UNTRUSTED_DATA = 0x2;
inline constexpr DWORD INTERFACE_USES_DISPEX = 0x4;
inline constexpr DWORD INTERFACE_USES_SECURITY_MANAGER = 0x8;

// How an object declares itself safe for scripts (per interface of the object).
class IObjectSafety : public IUnknown {
 public:
  static constexpr const IID& kIid = IID_IObjectSafety;
  using Base = IUnknown;

  virtual HRESULT GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) = 0;
  virtual HRESULT SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) = 0;

 protected:
  ~IObjectSafety() = default;
};

}  // namespace scrivla::com
