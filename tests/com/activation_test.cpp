/*
 * Runs the activation path end to end against a real component library: a program identifier
 * becomes a class identifier, the class identifier leads to a library path in the registry, and
 * the library's class object makes the object. The fixture registers the component before each
 * test and afterwards requires that the library can be unloaded, so a leaked reference in a test
 * body shows up as a teardown failure. Loading is state of the whole process, unlike the registry
 * entries, which is why the loaded state is checked on both sides of a test. The failure tables
 * write broken registry entries by hand, since registration would not produce them.
 */
#include "platform/com/activation.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/com/com_bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/com/type_library.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "tests/com/classes_root_values.h"
#include "tests/com/test_component.h"
#include "tests/support/test_environment.h"

namespace scrivla::com {
namespace {

using testing::ClassesKeyExists;
using testing::ClassesValue;
using testing::CLSID_TestGreeter;
using testing::IID_ITestGreeter;
using testing::ITestGreeter;
using testing::LIBID_TestGreeterLib;
using testing::SetClassesValue;

// Looks the module up by its file name and treats a null handle as not loaded. The tests use it to
// observe unloading from outside, without calling into a library that may be gone.
bool ComponentIsLoaded() {
  return platform::GetModuleHandle(testing::kTestComponentFile) != nullptr;
}

// A fresh classes root per test, with the test component registered the way a registration
// tool does it; at the end every object is gone and the component must be unloadable.
class ActivationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A library left over from an earlier test would keep its attach count and its locks, and the
    // counts expected below would then depend on test order.
    ASSERT_FALSE(ComponentIsLoaded()) << "an earlier test left the component loaded";
    ASSERT_EQ(RegisterServer(component_), S_OK);
  }
  // The locals of the test body are destroyed before this runs, so their object references are
  // already released and the sweep can unload the library. A reference held in a fixture member
  // would still be alive here and would make the check fail.
  void TearDown() override {
    CoFreeUnusedLibraries();
    EXPECT_FALSE(ComponentIsLoaded()) << "the component should be freed once nothing is alive";
  }

  // Calls a member late-bound, as a script engine does, with text arguments.
  static HRESULT CallForText(IDispatch* object, const char16_t* member,
                             std::initializer_list<std::u16string_view> args, CComBSTR* text) {
    // GetIDsOfNames takes an array of non-const strings, hence the cast.
    LPOLESTR names[] = {const_cast<LPOLESTR>(member)};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    std::vector<VARIANT> reversed;
    for (std::u16string_view arg : args) {
      VARIANT v;
      VariantInit(&v);
      v.vt = VT_BSTR;
      v.bstrVal = SysAllocStringLen(arg.data(), static_cast<UINT>(arg.size()));
      // Automation expects the last argument first. Inserting at the front turns the call order A,
      // B into rgvarg[0] = B and rgvarg[1] = A.
      reversed.insert(reversed.begin(), v);
    }
    DISPPARAMS params;
    params.rgvarg = reversed.data();
    params.cArgs = static_cast<UINT>(reversed.size());
    VARIANT result;
    VariantInit(&result);
    hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result,
                        nullptr, nullptr);
    // The caller keeps ownership of the argument strings, so they are freed whether or not the
    // call succeeded.
    for (VARIANT& v : reversed) VariantClear(&v);
    // Attach takes over the returned string, so the result must not be cleared afterwards; that
    // would free the text twice.
    if (SUCCEEDED(hr) && result.vt == VT_BSTR) text->Attach(result.bstrVal);
    return hr;
  }

  // The count starts at -1, so a call that fails without writing it cannot be mistaken for a real
  // count.
  static LONG AttachCount(ITestGreeter* greeter) {
    LONG count = -1;
    EXPECT_EQ(greeter->AttachCount(&count), S_OK);
    return count;
  }

  scrivla::testing::TestEnvironment env_;
  // Full path of the component in the build's output folder. Registration uses it, and the failure
  // test writes it under a class the component does not serve.
  const std::string component_ =
      scrivla::testing::TestEnvironment::BinFolder() + "/" + testing::kTestComponentFile;
};

TEST_F(ActivationTest, CreatesAnObjectByProgramIdentifierAndCallsItLateBound) {
  // The version-independent identifier leads through CurVer.
  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID(u"ScrivlaTest.Greeter", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_TestGreeter);
  // The same class must also be found through the full program identifier, which is the form
  // ProgIDFromCLSID gives back below.
  ASSERT_EQ(CLSIDFromProgID(std::string_view(testing::kTestProgID), &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_TestGreeter);
  std::string progid;
  ASSERT_EQ(ProgIDFromCLSID(clsid, &progid), S_OK);
  EXPECT_EQ(progid, testing::kTestProgID);

  CComPtr<IDispatch> object;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, object.put_void()), S_OK);
  EXPECT_TRUE(ComponentIsLoaded());
  CComBSTR greeting;
  ASSERT_EQ(CallForText(object.get(), u"greet", {u"World"}, &greeting), S_OK);
  EXPECT_EQ(greeting.view(), u"Hello, World!");
  // The component was told the host's executable, for its load guard.
  CComBSTR host;
  ASSERT_EQ(CallForText(object.get(), u"HostPath", {}, &host), S_OK);
  // Each UTF-16 unit is narrowed to one char, so the comparison relies on the executable's path
  // being ASCII.
  EXPECT_EQ(std::string(host.view().begin(), host.view().end()), platform::ExecutablePath());
}

TEST_F(ActivationTest, LoadsALibraryOnceAndFreesItWhenNothingHoldsIt) {
  CComPtr<ITestGreeter> first;
  CComPtr<ITestGreeter> second;
  ASSERT_EQ(CoCreateInstance(CLSID_TestGreeter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestGreeter,
                             first.put_void()),
            S_OK);
  ASSERT_EQ(CoCreateInstance(CLSID_TestGreeter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestGreeter,
                             second.put_void()),
            S_OK);
  // Asked after the second creation: a count of 2 would mean that creating another object had
  // attached the library again instead of reusing it.
  EXPECT_EQ(AttachCount(second.get()), 1) << "one load, one process attach";

  // Only the first object goes away here. The sweep has to leave the library mapped, because the
  // second object's code lives in it.
  first = nullptr;
  CoFreeUnusedLibraries();
  EXPECT_TRUE(ComponentIsLoaded()) << "an object is still alive";

  // A server lock keeps the library without any object.
  CComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_TestGreeter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             factory.put_void()),
            S_OK);
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  second = nullptr;
  CoFreeUnusedLibraries();
  EXPECT_TRUE(ComponentIsLoaded()) << "the server lock holds it";
  ASSERT_EQ(factory->LockServer(FALSE), S_OK);
  // The factory's own code is in the library too, so its pointer is released before the sweep.
  // Releasing it after the unload would call into unmapped memory.
  factory = nullptr;
  CoFreeUnusedLibraries();
  EXPECT_FALSE(ComponentIsLoaded());

  // Loaded again, it starts afresh.
  ASSERT_EQ(CoCreateInstance(CLSID_TestGreeter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestGreeter,
                             first.put_void()),
            S_OK);
  // The counter lives in the library and vanished with it. A count of 2 here would mean the
  // earlier sweep had not really unloaded it.
  EXPECT_EQ(AttachCount(first.get()), 1);
}

TEST_F(ActivationTest, RegistrationWritesClassAndTypeLibraryAndTakesThemAwayAgain) {
  EXPECT_EQ(ClassesValue("CLSID\\" + GuidToString(CLSID_TestGreeter) + "\\InprocServer32"),
            platform::GetModuleFileName(platform::GetModuleHandle(testing::kTestComponentFile)));
  std::string path;
  ASSERT_EQ(QueryPathOfRegTypeLib(LIBID_TestGreeterLib, 1, 0, 0x409, &path), S_OK);
  // The type library is found in the same file as the server, so both registrations must name one
  // path.
  EXPECT_EQ(path, ClassesValue("CLSID\\" + GuidToString(CLSID_TestGreeter) + "\\InprocServer32"));
  const std::string itf = "Interface\\" + GuidToString(IID_ITestGreeter);
  EXPECT_EQ(ClassesValue(itf), "ITestGreeter");
  EXPECT_EQ(ClassesValue(itf + "\\ProxyStubClsid32"), "{00020424-0000-0000-C000-000000000046}");
  EXPECT_EQ(ClassesValue(itf + "\\TypeLib"), GuidToString(LIBID_TestGreeterLib));
  EXPECT_EQ(ClassesValue(itf + "\\TypeLib", "Version"), "1.0");
  const std::string version = "TypeLib\\" + GuidToString(LIBID_TestGreeterLib) + "\\1.0";
  EXPECT_EQ(ClassesValue(version), "TestGreeter 1.0 Type Library");

  // Registering again leaves one set of entries.
  std::string before;
  // The whole classes root is exported as text before and after, so the comparison catches a
  // duplicate, a changed value or a stray key anywhere in it, not just under the keys checked
  // above.
  ASSERT_EQ(platform::ExportHive(platform::RootKey::ClassesRoot, "", before),
            platform::ERROR_SUCCESS);
  ASSERT_EQ(RegisterServer(component_), S_OK);
  std::string after;
  ASSERT_EQ(platform::ExportHive(platform::RootKey::ClassesRoot, "", after),
            platform::ERROR_SUCCESS);
  EXPECT_EQ(after, before);

  ASSERT_EQ(UnregisterServer(component_), S_OK);
  CLSID clsid;
  // From here on, lookups by program identifier, class and type library must each fail with their
  // own code, which shows that no part of the registration was left behind.
  EXPECT_EQ(CLSIDFromProgID(std::string_view(testing::kTestProgID), &clsid), CO_E_CLASSSTRING);
  CComPtr<IUnknown> object;
  EXPECT_EQ(
      CoCreateInstance(CLSID_TestGreeter, nullptr, CLSCTX_ALL, IID_IUnknown, object.put_void()),
      REGDB_E_CLASSNOTREG);
  EXPECT_EQ(QueryPathOfRegTypeLib(LIBID_TestGreeterLib, 1, 0, 0x409, &path),
            TYPE_E_LIBNOTREGISTERED);
  EXPECT_FALSE(ClassesKeyExists(itf));
  EXPECT_FALSE(ClassesKeyExists("TypeLib\\" + GuidToString(LIBID_TestGreeterLib)));
  EXPECT_TRUE(ClassesKeyExists("CLSID")) << "the shared parent key stays";
}

TEST_F(ActivationTest, FailuresNameTheirCause) {
  // Four made-up classes, each broken at a different stage: no server entry, a library that does
  // not know the class, a path to a missing file, and a library that loads but lacks the entry
  // point.
  const std::string other_class = "{0D2A9C51-3E7B-4B8F-9F60-7A1C2B3D4E5F}";
  const std::string unserved = "{1E3B0D62-4F8C-4C90-A071-8B2D3C4E5F60}";
  const std::string broken = "{2F4C1E73-5A9D-4DA1-B182-9C3E4D5F6071}";
  const std::string no_entry = "{3A5D2F84-6BAE-4EB2-8293-AD4F5E607182}";
  // This key holds a valid class identifier, so a lookup that simply appended the name to a path
  // would succeed. The refusal expected below must therefore come from the backslash in the name.
  ASSERT_EQ(SetClassesValue("Evil\\Path\\CLSID", "", GuidToString(CLSID_TestGreeter)),
            platform::ERROR_SUCCESS);
  ASSERT_EQ(SetClassesValue("Bad.Value\\CLSID", "", "not an identifier"), platform::ERROR_SUCCESS);
  ASSERT_EQ(SetClassesValue("Loop.A\\CurVer", "", "Loop.B"), platform::ERROR_SUCCESS);
  ASSERT_EQ(SetClassesValue("Loop.B\\CurVer", "", "Loop.A"), platform::ERROR_SUCCESS);
  ASSERT_EQ(SetClassesValue("CLSID\\" + other_class, "", "No server"), platform::ERROR_SUCCESS);
  ASSERT_EQ(SetClassesValue("CLSID\\" + unserved + "\\InprocServer32", "", component_),
            platform::ERROR_SUCCESS);
  ASSERT_EQ(SetClassesValue("CLSID\\" + broken + "\\InprocServer32", "", env_.Path("missing.so")),
            platform::ERROR_SUCCESS);
  ASSERT_EQ(
      SetClassesValue("CLSID\\" + no_entry + "\\InprocServer32", "",
                      scrivla::testing::TestEnvironment::BinFolder() + "/libscrivla_platform.so"),
      platform::ERROR_SUCCESS);

  struct ProgIDRow {
    const char* progid;
    HRESULT hr;
  } progids[] = {
      {"No.Such.Program", CO_E_CLASSSTRING},
      {"Evil\\Path", CO_E_CLASSSTRING},  // never a path into the classes root
      {"", CO_E_CLASSSTRING},
      {"Bad.Value", CO_E_CLASSSTRING},
      {"Loop.A", CO_E_CLASSSTRING},  // a CurVer cycle ends
  };
  for (const ProgIDRow& row : progids) {
    SCOPED_TRACE(row.progid);
    // Starts as a real class, so finding GUID_NULL afterwards proves that a failed lookup
    // overwrites the out argument.
    CLSID clsid = CLSID_TestGreeter;
    EXPECT_EQ(CLSIDFromProgID(std::string_view(row.progid), &clsid), row.hr);
    EXPECT_EQ(clsid, GUID_NULL);
  }

  struct CreateRow {
    const char* what;
    CLSID clsid;
    DWORD context;
    // Only a flag, because the outer object is created after the table; the loop turns it into a
    // pointer at the time of the call.
    bool outer;
    IID iid;
    HRESULT hr;
  } creates[] = {
      {"class without a server", *GuidFromString(other_class), CLSCTX_ALL, false, IID_IUnknown,
       REGDB_E_CLASSNOTREG},
      {"class not registered at all", MakeGuid("{4B6E3095-7CBF-4FC3-93A4-BE506F718293}"),
       CLSCTX_ALL, false, IID_IUnknown, REGDB_E_CLASSNOTREG},
      {"library that is not there", *GuidFromString(broken), CLSCTX_ALL, false, IID_IUnknown,
       HRESULT_FROM_WIN32(platform::ERROR_MOD_NOT_FOUND)},
      {"library without DllGetClassObject", *GuidFromString(no_entry), CLSCTX_ALL, false,
       IID_IUnknown, CO_E_ERRORINDLL},
      {"library that does not serve the class", *GuidFromString(unserved), CLSCTX_ALL, false,
       IID_IUnknown, CLASS_E_CLASSNOTAVAILABLE},
      {"out-of-process only", CLSID_TestGreeter, CLSCTX_LOCAL_SERVER, false, IID_IUnknown,
       REGDB_E_CLASSNOTREG},
      {"aggregation", CLSID_TestGreeter, CLSCTX_ALL, true, IID_IUnknown, CLASS_E_NOAGGREGATION},
      {"an interface the object lacks", CLSID_TestGreeter, CLSCTX_ALL, false, IID_IClassFactory,
       E_NOINTERFACE},
  };
  // The class object serves as the outer object. The aggregation row asks for IID_IUnknown, the
  // one interface aggregation permits, so the refusal cannot be blamed on the interface requested.
  CComPtr<IUnknown> outer;
  ASSERT_EQ(
      CoGetClassObject(CLSID_TestGreeter, CLSCTX_ALL, nullptr, IID_IUnknown, outer.put_void()),
      S_OK);
  for (const CreateRow& row : creates) {
    SCOPED_TRACE(row.what);
    // A non-null marker: if a failing call left the out pointer untouched, it would still be 1 and
    // the null check would fail.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(row.clsid, row.outer ? outer.get() : nullptr, row.context, row.iid,
                               &object),
              row.hr);
    EXPECT_EQ(object, nullptr);
  }
  EXPECT_EQ(CoCreateInstance(CLSID_TestGreeter, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr),
            E_POINTER);
  // Nothing that failed holds the library (the fixture checks it is freed at the end).
}

}  // namespace
}  // namespace scrivla::com
