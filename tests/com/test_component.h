#pragma once

// The identifiers and the interface of the tests' own component library, a small in-process
// server built beside the tests (test_component.cpp) that exports every entry a component
// exports and refuses, like the product, to load into a host whose executable path contains
// "explorer.exe".

#include "platform/com/dispatch.h"
#include "platform/com/guid.h"

namespace scrivla::com::testing {

inline constexpr char kTestComponentFile[] = "com_test_component.so";
inline constexpr char kTestProgID[] = "ScrivlaTest.Greeter.1";
inline constexpr char kTestVersionIndependentProgID[] = "ScrivlaTest.Greeter";
inline constexpr CLSID CLSID_TestGreeter = MakeGuid("{5B0A7E63-2C4D-4F1A-8E9B-1D3C5A7F9E21}");
inline constexpr GUID LIBID_TestGreeterLib = MakeGuid("{9C2E4A61-7B3D-4E5F-A1C2-3D4E5F6A7B8C}");
inline constexpr IID IID_ITestGreeter = MakeGuid("{E4D3C2B1-A5F6-4E7D-8C9B-0A1B2C3D4E5F}");

class ITestGreeter : public IDispatch {
 public:
  static constexpr const IID& kIid = IID_ITestGreeter;
  using Base = IDispatch;

  // DISPID 1: "Hello, " + name + "!".
  virtual HRESULT Greet(BSTR name, BSTR* greeting) = 0;
  // DISPID 2: the executable path that the process-attach entry was given.
  virtual HRESULT HostPath(BSTR* path) = 0;
  // DISPID 3: how often the process-attach entry ran since the library was loaded.
  virtual HRESULT AttachCount(LONG* count) = 0;

 protected:
  ~ITestGreeter() = default;
};

}  // namespace scrivla::com::testing
