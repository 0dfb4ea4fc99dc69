/*
 * Gives a test a private folder tree and environment, and undoes both at the end. The constructor
 * makes the folder and redirects the variables through SetVariable, which remembers each earlier
 * value for the destructor to restore. The environment belongs to the whole process, so
 * overlapping objects must be destroyed in reverse order of creation, or a later one would restore
 * values that point into a removed folder.
 */
#include "tests/support/test_environment.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace scrivla::testing {
namespace {

// Returns a copy, since a later setenv may invalidate getenv's pointer; nullopt keeps unset apart
// from set but empty.
std::optional<std::string> GetVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

TestEnvironment::TestEnvironment() {
  std::string pattern = (std::filesystem::temp_directory_path() / "scrivla-test-XXXXXX").string();
  // mkdtemp writes the generated name over the X's in place, so it needs a modifiable buffer, and
  // `pattern` then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // Must be set before the calls below, as AppDataFolder() and RegistryFolder() build on it.
  root_ = pattern;
  for (const char* folder : {"home/.config", "appdata", "registry", "aspell-system"}) {
    std::filesystem::create_directories(root_ + "/" + folder);
  }
  SetVariable("HOME", root_ + "/home");
  SetVariable("XDG_CONFIG_HOME", root_ + "/home/.config");
  SetVariable("SCRIVLA_USER_DATA_DIR", AppDataFolder());
  SetVariable("SCRIVLA_REGISTRY_DIR", RegistryFolder());
  SetVariable("SCRIVLA_OPEN_COMMAND", "none");
  SetVariable("SCRIVLA_HKLM", std::nullopt);
  SetVariable("SCRIVLA_HKCU", std::nullopt);
  SetVariable("SCRIVLA_HKCR", std::nullopt);
  SetVariable("SCRIVLA_INSTALL_DIR", std::nullopt);
  SetVariable("SCRIVLA_ASPELL_DICT_DIR", root_ + "/aspell-system");
  SetVariable("SCRIVLA_LANGUAGE", std::nullopt);
  // A first start takes the interface language from the locale: the same one everywhere.
  SetVariable("LC_ALL", std::nullopt);
  SetVariable("LC_MESSAGES", std::nullopt);
  SetVariable("LANG", "C.UTF-8");
}

TestEnvironment::~TestEnvironment() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would end the process.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string TestEnvironment::Path(const std::string& relative) const {
  std::filesystem::path path = std::filesystem::path(root_) / relative;
  // Only the parent is made: for "a/b.txt" the folder "a" exists afterwards, but "b.txt" does not.
  std::filesystem::create_directories(path.parent_path());
  return path.string();
}

void TestEnvironment::UseInstallFolder(const std::string& folder) {
  std::filesystem::create_directories(folder);
  SetVariable("SCRIVLA_INSTALL_DIR", folder);
}

void TestEnvironment::SetVariable(const std::string& name,
                                  const std::optional<std::string>& value) {
  // Only the first change saves a value. If a test sets LANG again, the saved one is still that
  // from before the constructor, not "C.UTF-8".
  if (!saved_.count(name)) saved_[name] = GetVariable(name);
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}

std::string TestEnvironment::WriteFile(const std::string& relative,
                                       const std::string& contents) const {
  std::string path = Path(relative);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

std::string TestEnvironment::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  // A file that cannot be opened gives an empty string, just as an empty file does.
  contents << in.rdbuf();
  return contents.str();
}

std::string TestEnvironment::BinFolder() {
  const char* bin = std::getenv("SCRIVLA_BIN_DIR");
  return bin != nullptr ? bin : SCRIVLA_DEFAULT_BIN_DIR;
}

std::string TestEnvironment::FixturesFolder() {
  const char* data = std::getenv("SCRIVLA_TEST_DATA");
  return data != nullptr ? data : SCRIVLA_DEFAULT_TEST_DATA;
}

}  // namespace scrivla::testing
