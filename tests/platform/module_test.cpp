/*
 * Loads the small fixture library, reads a function and a variable out of it, and checks that a
 * search by file name and a search by address both end at the handle LoadLibrary gave. Each test
 * that loads the fixture frees it again, because the first one expects to find it unloaded. The
 * last two tests need no fixture: they cover calls that must fail, and the modules that are in the
 * process anyway, the platform library and the test program.
 */
#include "platform/module.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "platform/text.h"

namespace scrivla::platform {
namespace {

// Must hold a folder as well as a name, since the install folder check cuts it at its last slash.
const std::string kFixture = SCRIVLA_MODULE_FIXTURE;

// Gives ModuleOf an address that lies inside the test executable.
int FunctionOfThisProgram() { return 1; }

TEST(Module, LoadsLooksUpAndFreesALibrary) {
  const std::string file_name = PathFileName(kFixture);
  ASSERT_EQ(GetModuleHandle(file_name), nullptr) << "not loaded before the test";

  // Starts as a failure code, so the check below shows that LoadLibrary wrote ERROR_SUCCESS.
  Status status = 1;
  ModuleHandle module = LoadLibrary(kFixture, &status);
  ASSERT_NE(module, nullptr) << LastModuleError();
  EXPECT_EQ(status, ERROR_SUCCESS);

  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "scrivla_fixture_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  auto* counter = static_cast<int*>(GetProcAddress(module, "scrivla_fixture_counter"));
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(*counter, 7);
  EXPECT_EQ(GetProcAddress(module, "no_such_symbol"), nullptr);
  EXPECT_NE(LastModuleError().find("no_such_symbol"), std::string::npos) << LastModuleError();

  // Found by its file name and by an address inside it, both the same handle.
  EXPECT_EQ(GetModuleHandle(file_name), module);
  EXPECT_EQ(ModuleOf(reinterpret_cast<const void*>(answer)), module);
  EXPECT_EQ(ModuleOf(counter), module);
  EXPECT_EQ(GetModuleFileName(module), kFixture);
  EXPECT_EQ(InstallFolderOf(reinterpret_cast<const void*>(answer)),
            kFixture.substr(0, kFixture.rfind('/')));

  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetModuleHandle(file_name), nullptr) << "the last reference unloads it";
}

// One load is followed by six finds and one FreeLibrary. If a find took a reference, that single
// call would leave the library loaded and the last check would fail.
TEST(Module, FindingAModuleTakesNoReference) {
  ModuleHandle module = LoadLibrary(kFixture);
  ASSERT_NE(module, nullptr) << LastModuleError();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(GetModuleHandle(PathFileName(kFixture)), module);
    EXPECT_EQ(ModuleOf(GetProcAddress(module, "scrivla_fixture_answer")), module);
  }
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetModuleHandle(PathFileName(kFixture)), nullptr);
}

TEST(Module, AMissingLibrarySaysWhy) {
  Status status = ERROR_SUCCESS;
  EXPECT_EQ(LoadLibrary("/no/such/folder/libnothing.so", &status), nullptr);
  EXPECT_EQ(status, ERROR_MOD_NOT_FOUND);
  EXPECT_NE(LastModuleError().find("libnothing.so"), std::string::npos) << LastModuleError();
  EXPECT_EQ(LoadLibrary("", &status), nullptr);
  EXPECT_EQ(status, ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(GetModuleHandle("libnothing.so"), nullptr);
  EXPECT_EQ(GetModuleHandle(""), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
  EXPECT_EQ(GetProcAddress(nullptr, "x"), nullptr);
}

TEST(Module, KnowsThePlatformLibraryAndTheExecutable) {
  ModuleHandle platform = GetModuleHandle("libscrivla_platform.so");
  ASSERT_NE(platform, nullptr);
  EXPECT_EQ(ModuleOf(reinterpret_cast<const void*>(&CodePage)), platform);
  EXPECT_EQ(PathFileName(GetModuleFileName(platform)), "libscrivla_platform.so");

  const std::string executable = ExecutablePath();
  EXPECT_EQ(PathFileName(executable), "platform_core_test");
  // A null handle stands for the running program.
  EXPECT_EQ(GetModuleFileName(nullptr), executable);
  ModuleHandle program = ModuleOf(reinterpret_cast<const void*>(&FunctionOfThisProgram));
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(GetModuleHandle("platform_core_test"), program);
  EXPECT_EQ(GetModuleFileName(program), executable);
  EXPECT_NE(program, platform);
}

}  // namespace
}  // namespace scrivla::platform
