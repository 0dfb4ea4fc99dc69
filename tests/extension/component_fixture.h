#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "extension/scrivla_checker.h"
#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "platform/com/inproc_server.h"
#include "platform/modal.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "tests/support/test_environment.h"

namespace scrivla::extension::testing {

inline constexpr char kComponentFile[] = "Scrivla.so";

inline std::string ComponentPath() {
  return scrivla::testing::TestEnvironment::BinFolder() + "/" + kComponentFile;
}

// A fresh registry per test with the component registered the way the registration tool does
// it, and a scripted user. At the end every object must be gone, so that the component can be
// freed, and nobody may have been asked more than the test scripted.
class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The installation's machine-wide settings (its languages), as the build writes them.
    env_.WriteFile("registry/machine.reg",
                   scrivla::testing::TestEnvironment::ReadFile(
                       scrivla::testing::TestEnvironment::BinFolder() + "/registry/machine.reg"));
    platform::AllowMachineWrites(true);
    ASSERT_EQ(com::RegisterServer(ComponentPath()), com::S_OK);
    platform::AllowMachineWrites(false);
  }
  void TearDown() override {
    EXPECT_EQ(Entry<com::DllCanUnloadNowFunction>(com::kDllCanUnloadNowEntry)(), com::S_OK)
        << "every object of the test should be gone";
    com::CoFreeUnusedLibraries();
    EXPECT_TRUE(user_->Unexpected().empty()) << user_->Unexpected().front();
  }

  // A new object, asked for IScrivlaChecker, as a script page's ActiveXObject makes it.
  com::CComPtr<IScrivlaChecker> NewChecker() {
    com::CLSID clsid{};
    EXPECT_EQ(com::CLSIDFromProgID(kVersionIndependentProgID, &clsid), com::S_OK);
    com::CComPtr<IScrivlaChecker> checker;
    EXPECT_EQ(com::CoCreateInstance(clsid, nullptr, com::CLSCTX_INPROC_SERVER, IID_IScrivlaChecker,
                                    checker.put_void()),
              com::S_OK);
    return checker;
  }

  // An entry of the loaded component.
  template <typename Function>
  Function Entry(const char* name) {
    platform::ModuleHandle module = platform::GetModuleHandle(kComponentFile);
    EXPECT_NE(module, nullptr);
    return reinterpret_cast<Function>(platform::GetProcAddress(module, name));
  }

  scrivla::testing::TestEnvironment env_;
  std::shared_ptr<platform::ScriptedAnswerer> user_ =
      std::make_shared<platform::ScriptedAnswerer>();
  platform::ScopedModalAnswerer answerer_{user_};
};

}  // namespace scrivla::extension::testing
