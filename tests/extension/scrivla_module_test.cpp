// The library as a loader and a registration tool see it: its entries, the class object, the
// lock count, and what registration writes to and removes from the registry.

#include "extension/scrivla_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/com_bstr.h"
#include "platform/com/inproc_server.h"
#include "platform/com/object_safety.h"
#include "platform/com/type_library.h"
#include "tests/extension/component_fixture.h"

namespace scrivla::extension::testing {
namespace {

using com::CComPtr;
using com::IClassFactory;
using com::IUnknown;
using platform::RootKey;

// A class id the library does not serve. It must stay different from CLSID_ScrivlaExtension, or
// the refusal it is used for would no longer be tested.
constexpr com::CLSID kOtherClass = com::MakeGuid("{00000000-1111-2222-3333-444444444444}");

// Reaches the library by two roads: ClassObject goes through the COM runtime, while CanUnloadNow
// and the tests that use Entry call the exported functions directly. The tests expect the
// component to be registered already when their bodies start.
class ScrivlaModuleTest : public ComponentTest {
 protected:
  // Returns an empty pointer when the runtime refuses. The check is an EXPECT because a gtest
  // ASSERT cannot be used in a function that returns a value, so a caller has to test the result
  // where emptiness matters.
  CComPtr<IClassFactory> ClassObject() {
    CComPtr<IClassFactory> factory;
    EXPECT_EQ(com::CoGetClassObject(CLSID_ScrivlaExtension, com::CLSCTX_INPROC_SERVER, nullptr,
                                    com::IID_IClassFactory, factory.put_void()),
              com::S_OK);
    return factory;
  }
  // S_FALSE, the "not yet" answer, is a success code too, so callers compare with the exact value
  // and not merely for success or failure.
  com::HRESULT CanUnloadNow() {
    return Entry<com::DllCanUnloadNowFunction>(com::kDllCanUnloadNowEntry)();
  }
};

TEST_F(ScrivlaModuleTest, HandsOutOneClassObjectForItsClassOnly) {
  CComPtr<IClassFactory> factory = ClassObject();
  ASSERT_TRUE(factory);
  // The exported entry is called without the runtime in between, so the results below are the
  // library's own.
  auto get_class_object = Entry<com::DllGetClassObjectFunction>(com::kDllGetClassObjectEntry);

  CComPtr<IClassFactory> again;
  EXPECT_EQ(get_class_object(CLSID_ScrivlaExtension, com::IID_IClassFactory, again.put_void()),
            com::S_OK);
  EXPECT_EQ(again.get(), factory.get()) << "made once, then the same object";

  // Starts from a non-null junk value, so that the null check afterwards proves the refusing call
  // cleared the out-pointer and did not just leave it alone.
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(get_class_object(kOtherClass, com::IID_IClassFactory, &other),
            com::CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(get_class_object(CLSID_ScrivlaExtension, com::IID_IClassFactory, nullptr),
            com::E_POINTER);
  // The class is right and only the interface is wrong, so the error has to be E_NOINTERFACE and
  // not the one for an unknown class.
  CComPtr<IUnknown> not_a_factory;
  EXPECT_EQ(get_class_object(CLSID_ScrivlaExtension, IID_IScrivlaChecker, not_a_factory.put_void()),
            com::E_NOINTERFACE);
}

TEST_F(ScrivlaModuleTest, CanUnloadOnlyWithoutLiveObjectsOrServerLocks) {
  EXPECT_EQ(CanUnloadNow(), com::S_OK);
  {
    // The inner block bounds the checker's life: its reference is released at the closing brace,
    // and the next check relies on that.
    CComPtr<IScrivlaChecker> checker = NewChecker();
    ASSERT_TRUE(checker);
    EXPECT_EQ(CanUnloadNow(), com::S_FALSE) << "an object is alive";
    // Asks the loaded libraries whether they can go. The checker is still held here, so this one
    // has to answer no and stay in the process.
    com::CoFreeUnusedLibraries();
    EXPECT_EQ(CanUnloadNow(), com::S_FALSE) << "a library with a live object stays";
  }
  EXPECT_EQ(CanUnloadNow(), com::S_OK);

  CComPtr<IClassFactory> factory = ClassObject();
  EXPECT_EQ(factory->LockServer(com::TRUE), com::S_OK);
  EXPECT_EQ(CanUnloadNow(), com::S_FALSE) << "the server is locked";
  EXPECT_EQ(factory->LockServer(com::FALSE), com::S_OK);
  // The class object is still held by factory here, yet the library may unload: a reference to it
  // alone does not count, only a server lock or a live object does.
  EXPECT_EQ(CanUnloadNow(), com::S_OK);
}

TEST_F(ScrivlaModuleTest, CreateInstanceRefusesAggregationAndMissingInterfaces) {
  CComPtr<IClassFactory> factory = ClassObject();
  CComPtr<IScrivlaChecker> outer = NewChecker();
  // The first row makes the one request that COM allows when aggregating, IUnknown together with
  // an outer object. Its refusal therefore shows that aggregation itself is unsupported, not that
  // the wrong interface was asked for.
  const struct {
    const char* name;
    // Borrowed from the smart pointer above, which must keep its object until the loop is done.
    IUnknown* outer;
    com::IID iid;
    // False passes a null out-pointer in place of the address of object.
    bool out;
    com::HRESULT expected;
  } rows[] = {
      {"with an outer object, asking for IUnknown", outer.get(), com::IID_IUnknown, true,
       com::CLASS_E_NOAGGREGATION},
      {"with an outer object, asking for the interface", outer.get(), IID_IScrivlaChecker, true,
       com::CLASS_E_NOAGGREGATION},
      {"without an out-pointer", nullptr, IID_IScrivlaChecker, false, com::E_POINTER},
      {"for an interface the object lacks", nullptr, com::IID_IClassFactory, true,
       com::E_NOINTERFACE},
      {"for IDispatch", nullptr, com::IID_IDispatch, true, com::S_OK},
      {"for IObjectSafety", nullptr, com::IID_IObjectSafety, true, com::S_OK},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(row.outer, row.iid, row.out ? &object : nullptr),
              row.expected);
    // Nothing was handed to the call to write into, so object still holds the junk value and must
    // not be inspected or released.
    if (!row.out) continue;
    if (row.expected == com::S_OK) {
      ASSERT_NE(object, nullptr);
      // COM interfaces all begin with the IUnknown methods, so this cast serves whichever
      // interface the row asked for. Without the release the object would stay alive and the
      // unload check at the end would fail.
      static_cast<IUnknown*>(object)->Release();
    } else {
      EXPECT_EQ(object, nullptr);
    }
  }
  // The outer object is itself a checker from this library and would hold the count up. The raw
  // pointers in rows dangle from here on and are not used again.
  outer = nullptr;
  EXPECT_EQ(CanUnloadNow(), com::S_OK) << "every object made or refused is gone";
}

// Whether a key exists, and a value of it.
bool KeyExists(RootKey root, const std::string& path) {
  platform::RegKey key;
  // An open that fails for whatever reason counts as a missing key.
  return platform::RegOpenKey(platform::RegKey::Root(root), path, platform::KEY_READ, key) ==
         platform::ERROR_SUCCESS;
}

// Gives nullopt for a missing key, a missing value, a type other than REG_SZ or data of no bytes.
// A stored empty string still has its terminator and comes back as "", so absent and empty stay
// distinguishable. An empty name reads the default value.
std::optional<std::string> Value(RootKey root, const std::string& path, const std::string& name) {
  platform::RegKey key;
  if (platform::RegOpenKey(platform::RegKey::Root(root), path, platform::KEY_READ, key) !=
      platform::ERROR_SUCCESS) {
    return std::nullopt;
  }
  char data[1024] = {};
  std::uint32_t type = 0;
  // Goes in as the room in data and comes back as the number of bytes the value holds.
  std::uint32_t size = sizeof(data);
  if (platform::RegQueryValue(key, name, &type, data, &size) != platform::ERROR_SUCCESS)
    return std::nullopt;
  if (type != platform::REG_SZ || size == 0) return std::nullopt;
  // The stored size counts the terminator: "Yes" takes 4 bytes and gives a string of 3 characters.
  return std::string(data, size - 1);
}

// Creates the key if needed. It returns void because ASSERT_EQ leaves the function without a
// value. Writing under LocalMachine needs AllowMachineWrites(true) first.
void Write(RootKey root, const std::string& path, const std::string& name,
           const std::string& value) {
  platform::RegKey key;
  ASSERT_EQ(platform::RegCreateKey(platform::RegKey::Root(root), path, platform::KEY_WRITE, key),
            platform::ERROR_SUCCESS);
  // The terminator is written as part of the data, so "old" is stored as 4 bytes; Value takes that
  // byte off again.
  ASSERT_EQ(platform::RegSetValue(key, name, platform::REG_SZ, value.c_str(),
                                  static_cast<std::uint32_t>(value.size() + 1)),
            platform::ERROR_SUCCESS);
}

// The whole hive as text. Comparing two such exports notices a key or value that was added, lost
// or changed, without having to name it.
std::string Hive(RootKey root) {
  std::string text;
  EXPECT_EQ(platform::ExportHive(root, "", text), platform::ERROR_SUCCESS);
  return text;
}

// One expected value. Several entries may share a key and differ only in name.
struct RegistryEntry {
  RootKey root;
  std::string key;
  std::string name;  // "" for the default value
  std::string value;
};

// Every key and value that registration writes, [library path] filled in.
std::vector<RegistryEntry> RegisteredEntries(const std::string& path) {
  const std::string clsid = "CLSID\\{6EC5A970-7A86-483E-B9FF-0D0EBCB744F4}";
  const std::string extensions = "Software\\Microsoft\\Internet Explorer\\Extensions\\";
  const std::string check = extensions + "{0E17D5B7-9F5D-4fee-9DF6-CA6EE38B68A8}";
  const std::string options = extensions + "{1606D6F9-9D3B-4aea-A025-ED5B2FD488E7}";
  const std::string menu = "Software\\Microsoft\\Internet Explorer\\MenuExt\\";
  const std::string handler = "{1FBA04EE-3024-11d2-8F1F-0000F87ABD16}";
  const RootKey cr = RootKey::ClassesRoot;
  const RootKey lm = RootKey::LocalMachine;
  const RootKey cu = RootKey::CurrentUser;
  return {
      {cr, "Scrivla.ScrivlaExtension.1", "", "ScrivlaExtension Class"},
      {cr, "Scrivla.ScrivlaExtension.1\\CLSID", "", "{6EC5A970-7A86-483E-B9FF-0D0EBCB744F4}"},
      {cr, "Scrivla.ScrivlaExtension", "", "ScrivlaExtension Class"},
      {cr, "Scrivla.ScrivlaExtension\\CLSID", "", "{6EC5A970-7A86-483E-B9FF-0D0EBCB744F4}"},
      {cr, "Scrivla.ScrivlaExtension\\CurVer", "", "Scrivla.ScrivlaExtension.1"},
      {cr, clsid, "", "ScrivlaExtension Class"},
      {cr, clsid + "\\ProgID", "", "Scrivla.ScrivlaExtension.1"},
      {cr, clsid + "\\VersionIndependentProgID", "", "Scrivla.ScrivlaExtension"},
      {cr, clsid + "\\InprocServer32", "", path},
      {cr, clsid + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {cr, clsid + "\\TypeLib", "", "{8A965700-DE2D-4478-8F59-E0CA6EE15CCC}"},
      {lm, check, "", "Scrivla Class"},
      {lm, check, "Default Visible", "Yes"},
      {lm, check, "ButtonText", "Scrivla"},
      {lm, check, "CLSID", handler},
      {lm, check, "script", "res://" + path + "/SPELLCHECK.HTM"},
      {lm, check, "MenuText", "Scrivla"},
      {lm, check, "MenuStatusBar", "Spell check text fields in the current document."},
      {lm, check, "HotIcon", path + ",207"},
      {lm, check, "Icon", path + ",208"},
      {lm, options, "", "Scrivla Options"},
      {lm, options, "CLSID", handler},
      {lm, options, "script", "res://" + path + "/SPELLOPTION.HTM"},
      {lm, options, "MenuText", "Scrivla Options"},
      {lm, options, "MenuStatusBar", "Customize Scrivla Options."},
      {cu, menu + "Check &Spelling", "", "res://" + path + "/SPELLCHECK.HTM"},
      {cu, menu + "&Scrivla Options", "", "res://" + path + "/SPELLOPTION.HTM"},
  };
}

TEST_F(ScrivlaModuleTest, RegistrationWritesEveryEntryOfTheScriptAndTheTypeLibrary) {
  // Nothing is registered in this body; it reads what the fixture's setup left in the registry.
  for (const RegistryEntry& entry : RegisteredEntries(ComponentPath())) {
    SCOPED_TRACE(entry.key + " : " + entry.name);
    EXPECT_EQ(Value(entry.root, entry.key, entry.name), entry.value);
  }
  EXPECT_EQ(Value(RootKey::CurrentUser,
                  "Software\\Microsoft\\Internet Explorer\\MenuExt\\Check &Spelling", "Contexts"),
            std::nullopt)
      << "the menu entries are written without a Contexts value";
  std::string typelib_path;
  // Looks the library up by its id, version 1.0 and locale 0x409, as a client of the type library
  // would, instead of reading its keys by hand.
  EXPECT_EQ(com::QueryPathOfRegTypeLib(LIBID_SCRIVLALib, 1, 0, 0x409, &typelib_path), com::S_OK);
  EXPECT_EQ(typelib_path, ComponentPath());
  // Checked apart because RegisteredEntries does not list the interface keys.
  EXPECT_EQ(Value(RootKey::ClassesRoot, "Interface\\{F86A261C-4D3A-44D0-99D6-30462C657080}", ""),
            "IScrivlaChecker");
}

TEST_F(ScrivlaModuleTest, RegisteringTwiceLeavesOneSetAndRewritesReplacedKeysWhole) {
  const RootKey roots[] = {RootKey::ClassesRoot, RootKey::LocalMachine, RootKey::CurrentUser};
  std::vector<std::string> once;
  // Taken while only the first registration has run, before the leftovers are planted, so it is
  // the state that the second one must reproduce.
  for (RootKey root : roots) once.push_back(Hive(root));

  // Leftovers inside replaced keys go; everything else of the user's stays.
  Write(RootKey::ClassesRoot, "CLSID\\{6EC5A970-7A86-483E-B9FF-0D0EBCB744F4}\\Stale", "", "old");
  // Needed by the write below and by RegisterServer as well, since both change LocalMachine.
  platform::AllowMachineWrites(true);
  // The leftover here is a named value, where the class key above got a subkey, so both kinds have
  // to disappear.
  Write(
      RootKey::LocalMachine,
      "Software\\Microsoft\\Internet Explorer\\Extensions\\{0E17D5B7-9F5D-4fee-9DF6-CA6EE38B68A8}",
      "Stale", "old");
  EXPECT_EQ(com::RegisterServer(ComponentPath()), com::S_OK);
  platform::AllowMachineWrites(false);

  for (std::size_t i = 0; i < std::size(roots); ++i) {
    SCOPED_TRACE(i);
    // Equality shows at once that nothing was doubled, that the leftovers are gone and that the
    // rest of the hive is untouched.
    EXPECT_EQ(Hive(roots[i]), once[i]);
  }
}

TEST_F(ScrivlaModuleTest, UnregistrationRemovesItsKeysAndKeepsTheKeptOnes) {
  const std::string ie = "Software\\Microsoft\\Internet Explorer";
  // Three neighbours are planted, each under a parent key that registration also writes into.
  // Removing a whole parent instead of the library's own subkey would take them along.
  Write(RootKey::ClassesRoot, "CLSID\\{11111111-2222-3333-4444-555555555555}", "", "Another Class");
  Write(RootKey::CurrentUser, ie + "\\MenuExt\\Another Entry", "", "file:///another.htm");
  platform::AllowMachineWrites(true);
  Write(RootKey::LocalMachine, ie + "\\Extensions\\{22222222-3333-4444-5555-666666666666}", "",
        "Another Extension");
  EXPECT_EQ(com::UnregisterServer(ComponentPath()), com::S_OK);
  // By now the first call has removed the keys, so this one runs against a registry without them.
  EXPECT_EQ(com::UnregisterServer(ComponentPath()), com::S_OK)
      << "nothing left to remove is no failure";
  platform::AllowMachineWrites(false);

  for (const RegistryEntry& entry : RegisteredEntries(ComponentPath())) {
    SCOPED_TRACE(entry.key);
    // Entries that share a key check it more than once, which does no harm.
    EXPECT_FALSE(KeyExists(entry.root, entry.key));
  }
  std::string typelib_path;
  EXPECT_EQ(com::QueryPathOfRegTypeLib(LIBID_SCRIVLALib, 1, 0, 0x409, &typelib_path),
            com::TYPE_E_LIBNOTREGISTERED);
  EXPECT_FALSE(
      KeyExists(RootKey::ClassesRoot, "Interface\\{F86A261C-4D3A-44D0-99D6-30462C657080}"));

  // The shared parents and the planted neighbours, all of which must outlive unregistration.
  const struct {
    RootKey root;
    std::string key;
  } kept[] = {
      {RootKey::ClassesRoot, "CLSID"},
      {RootKey::ClassesRoot, "CLSID\\{11111111-2222-3333-4444-555555555555}"},
      {RootKey::LocalMachine, ie + "\\Extensions"},
      {RootKey::LocalMachine, ie + "\\Extensions\\{22222222-3333-4444-5555-666666666666}"},
      {RootKey::CurrentUser, ie + "\\MenuExt"},
      {RootKey::CurrentUser, ie + "\\MenuExt\\Another Entry"},
  };
  for (const auto& key : kept) {
    SCOPED_TRACE(key.key);
    EXPECT_TRUE(KeyExists(key.root, key.key));
  }
}

TEST_F(ScrivlaModuleTest, RegistrationFailsWithTheRegistrysReasonWhenTheMachineIsReadOnly) {
  // AllowMachineWrites is not called in this test, so it relies on the machine hive being
  // read-only by default. The expected result is the registry's own error carried over into an
  // HRESULT: ERROR_ACCESS_DENIED, 5, becomes 0x80070005.
  ASSERT_EQ(com::UnregisterServer(ComponentPath()), com::E_ACCESSDENIED)
      << "the machine's keys cannot be removed while its hive is read-only";
  EXPECT_EQ(com::RegisterServer(ComponentPath()), com::E_ACCESSDENIED);
}

TEST_F(ScrivlaModuleTest, TheObjectDescribesItsInterfaceAsTheTypeLibraryDeclaresIt) {
  CComPtr<IScrivlaChecker> checker = NewChecker();
  CComPtr<com::ITypeInfo> info;
  ASSERT_EQ(checker->GetTypeInfo(0, com::LOCALE_USER_DEFAULT, info.put()), com::S_OK);
  com::IID iid{};
  EXPECT_EQ(info->GetGuid(&iid), com::S_OK);
  EXPECT_EQ(iid, IID_IScrivlaChecker);
  com::CComBSTR name;
  com::CComBSTR help;
  // MEMBERID_NIL asks for the name and help text of the interface itself instead of one of its
  // members.
  EXPECT_EQ(info->GetDocumentation(com::MEMBERID_NIL, name.put(), help.put(), nullptr, nullptr),
            com::S_OK);
  EXPECT_EQ(name.view(), u"IScrivlaChecker");
  EXPECT_EQ(help.view(), u"ScrivlaChecker Interface");

  // The help texts are compared character for character with those in the type library, so their
  // wording has to follow it exactly. Each of these two is shared by a member and its "2" variant.
  const std::u16string all =
      u"Check spelling of the all linked documents (Text input fields only).";
  const std::u16string node =
      u"Check spelling of the a single document node (Text input fields only).";
  const struct {
    com::DISPID dispid;
    std::vector<std::u16string> names;  // the member, then its parameters
    std::u16string help;
  } rows[] = {
      {1, {u"ShowOptions", u"pWindow"}, u"Show Scrivla's options."},
      {2, {u"CheckAllLinkedDocuments", u"pDisp"}, all},
      {3, {u"CheckDocumentNode", u"pDisp"}, node},
      {4, {u"CheckAllLinkedDocuments2", u"pDisp", u"bSilent", u"bResult"}, all},
      {5, {u"CheckDocumentNode2", u"pDisp", u"bSilent", u"bResult"}, node},
      {6, {u"LookupMeaning", u"pDisp", u"bStrText"}, u"Look up meaning of the selected word."},
      {7,
       {u"Lookup", u"pDisp", u"bStrSelectedService", u"bStrText"},
       u"Look up the selected word using the selected online service."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.dispid);
    // One slot more than the longest row needs. The largest has 4 names, so a parameter too many
    // would show as a count of 5 and not be cut off unseen.
    com::CComBSTR names[5];
    com::BSTR raw[5] = {};
    com::UINT count = 0;
    ASSERT_EQ(info->GetNames(row.dispid, raw, 5, &count), com::S_OK);
    // Takes ownership of the returned strings before the count is asserted, so they are freed even
    // when that assertion ends the test.
    for (com::UINT i = 0; i < count; ++i) names[i].Attach(raw[i]);
    // Has to stop the test on a mismatch, because the next loop indexes row.names up to count.
    ASSERT_EQ(count, row.names.size());
    for (com::UINT i = 0; i < count; ++i) EXPECT_EQ(names[i].view(), row.names[i]);
    com::CComBSTR doc;
    EXPECT_EQ(info->GetDocumentation(row.dispid, nullptr, doc.put(), nullptr, nullptr), com::S_OK);
    EXPECT_EQ(doc.view(), row.help);

    // Scripts find the member by its name in any case.
    std::u16string upper;
    // Raises ASCII letters only: 'a' is 97 and becomes 65, 'A', while the digit in
    // "CheckDocumentNode2" passes through unchanged.
    for (char16_t c : row.names[0]) upper += (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    com::LPOLESTR member[] = {upper.data()};
    com::DISPID found = 0;
    EXPECT_EQ(checker->GetIDsOfNames(com::IID_NULL, member, 1, com::LOCALE_USER_DEFAULT, &found),
              com::S_OK);
    EXPECT_EQ(found, row.dispid);
  }
}

TEST_F(ScrivlaModuleTest, ObjectSafetyOffersTheUntrustedCallerOptionOnly) {
  // The temporary checker pointer is gone after this statement; safety alone keeps the object
  // alive.
  CComPtr<com::IObjectSafety> safety = NewChecker().As<com::IObjectSafety>();
  ASSERT_TRUE(safety);
  // Differs from the 0 and 1 that the rows expect, so an output the call never wrote is noticed.
  // The refused Get must write zeros as well.
  constexpr com::DWORD kUnset = 99;
  // Each row runs on the state the rows before it left.
  const struct {
    const char* name;
    bool set;  // SetInterfaceSafetyOptions (else Get)
    com::IID iid;
    com::DWORD mask;
    com::DWORD options;
    com::HRESULT expected;
    // Filled with zeros in the Set rows, where neither this nor enabled is checked.
    com::DWORD supported;  // Get: what it reports
    com::DWORD enabled;
  } rows[] = {
      {"a new object", false, IID_IScrivlaChecker, 0, 0, com::S_OK, 1, 0},
      {"asked for IDispatch", false, com::IID_IDispatch, 0, 0, com::S_OK, 1, 0},
      {"asked for an interface it lacks", false, com::IID_IClassFactory, 0, 0, com::E_NOINTERFACE,
       0, 0},
      {"the untrusted-caller option set", true, IID_IScrivlaChecker, 1, 1, com::S_OK, 0, 0},
      {"reports it", false, IID_IScrivlaChecker, 0, 0, com::S_OK, 1, 1},
      {"untrusted data asked for too", true, IID_IScrivlaChecker, 3, 3, com::E_FAIL, 0, 0},
      {"leaves the options as they were", false, IID_IScrivlaChecker, 0, 0, com::S_OK, 1, 1},
      {"untrusted data alone", true, IID_IScrivlaChecker, 2, 2, com::E_FAIL, 0, 0},
      {"an empty mask changes nothing", true, IID_IScrivlaChecker, 0, 0, com::S_OK, 0, 0},
      {"still set", false, IID_IScrivlaChecker, 0, 0, com::S_OK, 1, 1},
      {"set for an interface it lacks", true, com::IID_IClassFactory, 1, 0, com::E_NOINTERFACE, 0,
       0},
      {"cleared through the mask", true, com::IID_IUnknown, 1, 0, com::S_OK, 0, 0},
      {"reports it cleared", false, IID_IScrivlaChecker, 0, 0, com::S_OK, 1, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.set) {
      EXPECT_EQ(safety->SetInterfaceSafetyOptions(row.iid, row.mask, row.options), row.expected);
      continue;
    }
    com::DWORD supported = kUnset;
    com::DWORD enabled = kUnset;
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(row.iid, &supported, &enabled), row.expected);
    EXPECT_EQ(supported, row.supported);
    EXPECT_EQ(enabled, row.enabled);
  }
  // Each out-pointer is left null in turn; the same variable stands in for the other one, as its
  // value does not matter.
  com::DWORD supported = 0;
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IScrivlaChecker, &supported, nullptr),
            com::E_POINTER);
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IScrivlaChecker, nullptr, &supported),
            com::E_POINTER);
}

// A plain TEST, since the function works on a path alone and needs no registered component.
TEST(ScrivlaModule, RefusesTheShellAsItsHost) {
  // The refused rows show that letter case does not matter and that a match in a directory name,
  // as in "explorer.exe.d", is enough. The accepted ones show that the extension is required and
  // that "iexplore.exe" does not match, because it has no "r" before the dot.
  const struct {
    const char* path;
    bool refused;
  } rows[] = {
      {"C:\\WINDOWS\\EXPLORER.EXE", true},
      {"/usr/lib/shell/Explorer.exe", true},
      {"/opt/explorer.exe.d/bin/browser", true},
      {"/usr/lib/chromium/chromium", false},
      {"/usr/bin/explorer", false},
      {"/usr/bin/iexplore.exe", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(IsRefusedHost(row.path), row.refused);
  }
}

}  // namespace
}  // namespace scrivla::extension::testing
