#pragma once

#include <map>
#include <optional>
#include <string>

namespace scrivla::testing {

// Points everything that could touch a real home at a fresh temporary folder for the
// object's lifetime, and puts the environment back afterwards:
//   HOME, XDG_CONFIG_HOME        <root>/home, <root>/home/.config
//   SCRIVLA_USER_DATA_DIR        <root>/appdata   (the per-user folder is <root>/appdata/Scrivla)
//   SCRIVLA_REGISTRY_DIR         <root>/registry  (machine.reg, user.reg, classes.reg)
//   SCRIVLA_OPEN_COMMAND         "none"           (the shell's open records, starts nothing)
//   SCRIVLA_ASPELL_DICT_DIR      <root>/aspell-system (empty: no dictionary on the machine
//                                beside the data folder's; unset it for the machine's own)
//   SCRIVLA_LANGUAGE             unset            (no language for the process only)
//   LANG, LC_ALL, LC_MESSAGES    "C.UTF-8", unset, unset (a first start stays in English)
// The install folder stays the build's bin folder (with its "data" dictionaries) unless
// UseInstallFolder() moves it. The temporary folder is removed at the end.
class TestEnvironment {
 public:
  TestEnvironment();
  TestEnvironment(const TestEnvironment&) = delete;
  TestEnvironment& operator=(const TestEnvironment&) = delete;
  ~TestEnvironment();

  const std::string& root() const { return root_; }
  std::string AppDataFolder() const { return root_ + "/appdata"; }
  std::string PerUserFolder() const { return root_ + "/appdata/Scrivla"; }
  std::string RegistryFolder() const { return root_ + "/registry"; }
  // A path below the root (the folders on the way are made).
  std::string Path(const std::string& relative) const;

  // Sets SCRIVLA_INSTALL_DIR to `folder` (made if missing).
  void UseInstallFolder(const std::string& folder);
  // Sets (or with nullopt unsets) one variable until the end of the test.
  void SetVariable(const std::string& name, const std::optional<std::string>& value);

  // Writes a file below the root, making its folders; returns its path.
  std::string WriteFile(const std::string& relative, const std::string& contents) const;
  static std::string ReadFile(const std::string& path);

  // The build's bin folder (the install folder of the tests) and the fixtures folder.
  static std::string BinFolder();
  static std::string FixturesFolder();

 private:
  std::string root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace scrivla::testing
