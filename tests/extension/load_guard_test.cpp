// This executable's name ends in "_EXPLORER.EXE": the shell's name, which the library refuses
// as its host whatever the letter case.

#include <gtest/gtest.h>

#include "extension/scrivla_checker.h"
#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "platform/registry.h"
#include "tests/extension/component_fixture.h"
#include "tests/support/test_environment.h"

namespace scrivla::extension::testing {
namespace {

TEST(ScrivlaLoadGuard, RefusesToLoadIntoTheShell) {
  scrivla::testing::TestEnvironment env;
  ASSERT_NE(platform::ExecutablePath().find("_EXPLORER.EXE"), std::string::npos);
  platform::AllowMachineWrites(true);
  EXPECT_EQ(com::RegisterServer(ComponentPath()),
            com::HRESULT_FROM_WIN32(com::ERROR_DLL_INIT_FAILED));
  platform::AllowMachineWrites(false);

  // Registered by another process, it still cannot be created here.
  platform::RegKey key;
  ASSERT_EQ(platform::RegCreateKey(platform::RegKey::Root(platform::RootKey::ClassesRoot),
                                   "CLSID\\{6EC5A970-7A86-483E-B9FF-0D0EBCB744F4}\\InprocServer32",
                                   platform::KEY_WRITE, key),
            platform::ERROR_SUCCESS);
  const std::string path = ComponentPath();
  ASSERT_EQ(platform::RegSetValue(key, "", platform::REG_SZ, path.c_str(),
                                  static_cast<std::uint32_t>(path.size() + 1)),
            platform::ERROR_SUCCESS);
  com::CComPtr<IScrivlaChecker> checker;
  EXPECT_EQ(com::CoCreateInstance(CLSID_ScrivlaExtension, nullptr, com::CLSCTX_INPROC_SERVER,
                                  IID_IScrivlaChecker, checker.put_void()),
            com::HRESULT_FROM_WIN32(com::ERROR_DLL_INIT_FAILED));
  EXPECT_FALSE(checker);
}

}  // namespace
}  // namespace scrivla::extension::testing
