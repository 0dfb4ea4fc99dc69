// The contract both settings stores keep, written once over both: what `Save` and `Load` give
// back, what a session writes, and what a second process sees of the first one's settings.
// The tests of one store's own layout and messages are in spell_options_registry_test.cpp and
// spell_options_ini_test.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/modal.h"
#include "settings/spell_options_ini.h"
#include "settings/spell_options_registry.h"
#include "tests/support/test_environment.h"

namespace scrivla::settings {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using testing::TestEnvironment;

// What a typed test needs to know of one store: where its per-user source lies, and whether
// it keeps the dialog's placement.
struct RegistryStore {
  using Store = CSpellOptionsRegistry;
  static constexpr bool kKeepsPlacement = true;
  static std::string UserFile(const TestEnvironment& env) {
    return env.RegistryFolder() + "/user.reg";
  }
  static void Prepare(TestEnvironment&) {}
};

struct IniStore {
  using Store = CSpellOptionsINI;
  static constexpr bool kKeepsPlacement = false;
  static std::string UserFile(const TestEnvironment& env) {
    return env.PerUserFolder() + "/user.ini";
  }
  static void Prepare(TestEnvironment& env) { env.UseInstallFolder(env.Path("install")); }
};

template <typename Traits>
class SettingsStoreTest : public ::testing::Test {
 protected:
  using Store = typename Traits::Store;

  SettingsStoreTest() { Traits::Prepare(env_); }

  std::string UserFile() const { return Traits::UserFile(env_); }
  const std::vector<platform::ScriptedAnswerer::ShownBox>& Boxes() const {
    return answerer_->Boxes();
  }

  // Runs `session` in a process of its own, as a new command would, with a scripted user of
  // its own; the texts of the boxes it showed, or one line saying why it did not end well.
  static std::vector<std::string> BoxesOfAProcess(const std::function<void()>& session) {
    char name[] = "/tmp/scrivla-boxes-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return {"cannot make a file for the child's boxes"};
    close(fd);
    const pid_t child = fork();
    if (child == 0) {
      auto answerer = std::make_shared<platform::ScriptedAnswerer>();
      {
        platform::ScopedModalAnswerer scoped(answerer);
        session();
      }
      std::ofstream out(name, std::ios::trunc);
      for (const auto& box : answerer->Boxes()) out << box.text << '\n';
      out.close();
      _exit(out ? 0 : 1);
    }
    int status = 0;
    std::vector<std::string> boxes;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      boxes.push_back("the child process did not end well");
    } else {
      std::ifstream in(name);
      for (std::string line; std::getline(in, line);) boxes.push_back(line);
    }
    std::filesystem::remove(name);
    return boxes;
  }

  TestEnvironment env_;
  std::shared_ptr<platform::ScriptedAnswerer> answerer_ =
      std::make_shared<platform::ScriptedAnswerer>();
  platform::ScopedModalAnswerer scoped_answerer_{answerer_};
};

using Stores = ::testing::Types<RegistryStore, IniStore>;
class StoreNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, RegistryStore> ? "Registry" : "Ini";
  }
};
TYPED_TEST_SUITE(SettingsStoreTest, Stores, StoreNames);

// Found by a colleague: on a machine without languages (a fresh registry folder), the second
// of two processes that each load, remember the placement and save showed "The system cannot
// find the file specified." before the validator appeared. The first `Save` stores the empty
// language, and the next load asked the machine's missing catalogue for it.
TYPED_TEST(SettingsStoreTest, ASecondProcessAfterASaveOnAMachineWithoutLanguagesShowsNoBox) {
  using Store = typename TestFixture::Store;
  const auto session = [] {
    Store store;
    store.Load();
    store.rem_validator_wp = 1;
    store.Save();
  };
  EXPECT_THAT(this->BoxesOfAProcess(session), IsEmpty());
  ASSERT_TRUE(std::filesystem::exists(this->UserFile()));
  EXPECT_THAT(this->BoxesOfAProcess(session), IsEmpty());
  EXPECT_THAT(this->BoxesOfAProcess(session), IsEmpty());
  EXPECT_THAT(this->Boxes(), IsEmpty());
}

}  // namespace
}  // namespace scrivla::settings
