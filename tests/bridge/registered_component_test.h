#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/com/activation.h"
#include "platform/modal.h"
#include "platform/registry.h"
#include "tests/support/test_environment.h"

namespace scrivla::testing {

// A test of the component as a browser loads it: a fresh environment holding the
// installation's machine hive, the component registered in it, and `user_` answering every
// dialog and box. A derived fixture calls RegisterComponent() from its SetUp (inside
// ASSERT_NO_FATAL_FAILURE); TearDown fails the test on any box nobody expected and lets the
// component go before the environment does.
class RegisteredComponentTest : public ::testing::Test {
 protected:
  void RegisterComponent() {
    env_ = std::make_unique<TestEnvironment>();
    env_->WriteFile("registry/machine.reg", TestEnvironment::ReadFile(TestEnvironment::BinFolder() +
                                                                      "/registry/machine.reg"));
    platform::AllowMachineWrites(true);
    ASSERT_EQ(com::RegisterServer(TestEnvironment::BinFolder() + "/Scrivla.so"), com::S_OK);
    platform::AllowMachineWrites(false);
    answerer_ = std::make_unique<platform::ScopedModalAnswerer>(user_);
  }

  void TearDown() override {
    if (!env_) return;
    EXPECT_TRUE(user_->Unexpected().empty()) << user_->Unexpected().front();
    answerer_.reset();
    com::CoFreeUnusedLibraries();
    env_.reset();
  }

  std::unique_ptr<TestEnvironment> env_;
  std::shared_ptr<platform::ScriptedAnswerer> user_ =
      std::make_shared<platform::ScriptedAnswerer>();
  std::unique_ptr<platform::ScopedModalAnswerer> answerer_;
};

}  // namespace scrivla::testing
