/*
 * Exercises the shared reference counting and interface lookup through a small object that reports
 * its own destruction. The object is created through CreateComObject, reached through different
 * interface pointers and released step by step. The flag shows the exact moment the last reference
 * goes, so a leaked or doubly released reference fails a check.
 */
#include "platform/com/com_object.h"

#include <gtest/gtest.h>

#include "platform/com/com_ptr.h"
#include "platform/com/object_safety.h"
#include "platform/com/service_provider.h"

namespace scrivla::com {
namespace {

// An object with two unrelated interfaces, to see identity and the query table at work.
class CTwoFaced final : public CComObjectImpl<IServiceProvider, IObjectSafety> {
 public:
  // The flag belongs to the test and is written by the destructor, so it must outlive the last
  // reference to the object.
  explicit CTwoFaced(bool* destroyed) : destroyed_(destroyed) {}
  ~CTwoFaced() override { *destroyed_ = true; }

  HRESULT QueryService(REFGUID service, REFIID riid, void** object) override {
    if (service != SID_STopLevelBrowser) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    // Going through QueryInterface gives the caller a counted reference, and it also deals with
    // interfaces the object lacks.
    return QueryInterface(riid, object);
  }
  HRESULT GetInterfaceSafetyOptions(REFIID, DWORD* supported, DWORD* enabled) override {
    *supported = INTERFACESAFE_FOR_UNTRUSTED_CALLER;
    *enabled = 0;
    return S_OK;
  }
  HRESULT SetInterfaceSafetyOptions(REFIID, DWORD, DWORD) override { return S_OK; }

 private:
  bool* destroyed_;
};

TEST(ComObject, AnswersForEveryInterfaceWithOneIdentity) {
  bool destroyed = false;
  CComPtr<IServiceProvider> provider;
  ASSERT_EQ(CreateComObject<CTwoFaced>(IID_IServiceProvider, provider.put_void(), &destroyed),
            S_OK);

  CComPtr<IObjectSafety> safety = provider.As<IObjectSafety>();
  ASSERT_TRUE(safety);
  // Two unrelated interfaces live at different addresses within one object, so comparing these
  // pointers says nothing about identity. Only the IUnknown pointers compared below do.
  EXPECT_NE(static_cast<void*>(safety.get()), static_cast<void*>(provider.get()));
  CComPtr<IUnknown> from_provider = provider.As<IUnknown>();
  CComPtr<IUnknown> from_safety = safety.As<IUnknown>();
  EXPECT_EQ(from_provider.get(), from_safety.get());
  EXPECT_TRUE(IsSameObject(provider.get(), safety.get()));

  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(provider->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(provider->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

  CComPtr<IObjectSafety> via_service;
  ASSERT_EQ(provider->QueryService(SID_STopLevelBrowser, IID_IObjectSafety, via_service.put_void()),
            S_OK);
  EXPECT_EQ(via_service.get(), safety.get());

  provider = nullptr;
  safety = nullptr;
  from_provider = nullptr;
  from_safety = nullptr;
  // The pointer obtained through QueryService is now the sole owner, which proves that it was
  // counted.
  EXPECT_FALSE(destroyed);
  via_service = nullptr;
  EXPECT_TRUE(destroyed) << "the last reference deletes the object";
}

TEST(ComObject, CreationThatCannotAnswerDestroysTheObject) {
  bool destroyed = false;
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateComObject<CTwoFaced>(IID_IClassFactory, &object, &destroyed), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  // The caller never received a pointer, so nobody else could have released the object.
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(CreateComObject<CTwoFaced>(IID_IUnknown, nullptr, &destroyed), E_POINTER);
}

TEST(ComPtr, CountsCopiesMovesAndAdoption) {
  bool destroyed = false;
  IObjectSafety* raw = nullptr;
  ASSERT_EQ(
      CreateComObject<CTwoFaced>(IID_IObjectSafety, reinterpret_cast<void**>(&raw), &destroyed),
      S_OK);
  CComPtr<IObjectSafety> first = CComPtr<IObjectSafety>::Adopt(raw);  // takes the one reference
  {
    CComPtr<IObjectSafety> copy = first;
    CComPtr<IObjectSafety> moved = std::move(copy);
    EXPECT_FALSE(copy);  // NOLINT(bugprone-use-after-move): the moved-from state
    EXPECT_EQ(moved, first);
    IObjectSafety* out = nullptr;
    ASSERT_EQ(moved.CopyTo(&out), S_OK);
    // CopyTo added a reference for the raw pointer, which has no owner to drop it. Without this
    // call the object would outlive the last check.
    out->Release();
  }
  EXPECT_FALSE(destroyed);
  first = nullptr;
  EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace scrivla::com
