// Runs in an executable whose name contains "Explorer.EXE": the test component's process-attach
// entry refuses such a host, and the loader must then fail the activation and free the library.

#include <gtest/gtest.h>

#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "platform/module.h"
#include "tests/com/classes_root_values.h"
#include "tests/com/test_component.h"
#include "tests/support/test_environment.h"

namespace scrivla::com {
namespace {

TEST(LoadGuard, AHostNamedExplorerCannotLoadTheComponent) {
  ASSERT_NE(platform::ExecutablePath().find("Explorer.EXE"), std::string::npos)
      << "this test must run in the executable built for it";
  scrivla::testing::TestEnvironment env;
  const std::string component =
      scrivla::testing::TestEnvironment::BinFolder() + "/" + testing::kTestComponentFile;
  const std::string clsid = GuidToString(testing::CLSID_TestGreeter);
  ASSERT_EQ(testing::SetClassesValue(testing::kTestProgID + std::string("\\CLSID"), "", clsid),
            platform::ERROR_SUCCESS);
  ASSERT_EQ(testing::SetClassesValue("CLSID\\" + clsid + "\\InprocServer32", "", component),
            platform::ERROR_SUCCESS);

  CLSID found;
  ASSERT_EQ(CLSIDFromProgID(std::string_view(testing::kTestProgID), &found), S_OK);
  CComPtr<IUnknown> object;
  EXPECT_EQ(CoCreateInstance(found, nullptr, CLSCTX_ALL, IID_IUnknown, object.put_void()),
            HRESULT_FROM_WIN32(ERROR_DLL_INIT_FAILED));
  EXPECT_FALSE(object);
  EXPECT_EQ(platform::GetModuleHandle(testing::kTestComponentFile), nullptr)
      << "a refused library is freed at once";
  // Registration tools meet the same guard.
  EXPECT_EQ(RegisterServer(component), HRESULT_FROM_WIN32(ERROR_DLL_INIT_FAILED));
  EXPECT_EQ(HResultMessage(HRESULT_FROM_WIN32(ERROR_DLL_INIT_FAILED)),
            "A dynamic link library (DLL) initialization routine failed.");
}

}  // namespace
}  // namespace scrivla::com
