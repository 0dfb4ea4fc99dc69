// scrivla-reg: exports a registry hive (or one key's tree) as ".reg" text, imports ".reg" text
// into a hive, and tells where a hive lives. It finds the hives exactly as the library does
// (SCRIVLA_HKLM, SCRIVLA_HKCU, SCRIVLA_HKCR, SCRIVLA_REGISTRY_DIR, then the defaults).
//
// Exit codes: 0 done; 1 the registry refused or failed (the reason is printed); 2 the command
// line is wrong.

#include <cstdio>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/modal.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

using scrivla::platform::RootKey;
using scrivla::platform::Status;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// A command line has nobody to click a box: boxes (a damaged hive's report) are printed on
// standard error and answered with their first button.
class CStandardErrorAnswerer : public scrivla::platform::ModalAnswerer {
 public:
  // The text goes to standard error, so a box raised during an export never mixes with the .reg
  // text on standard output. The answer is the first button of the type's list, or IDOK when that
  // list is empty.
  int ShowMessageBox(const scrivla::platform::MessageBoxRequest& request) override {
    std::cerr << "scrivla-reg: " << request.caption << ": " << request.text << "\n";
    std::vector<int> buttons = scrivla::platform::ButtonsOf(request.type);
    return buttons.empty() ? scrivla::platform::IDOK : buttons.front();
  }
  // Returns at once without showing anything; -1 is also what Win32's DialogBox gives when it
  // fails.
  int RunDialog(scrivla::platform::ModalDialog&, scrivla::platform::WindowHandle) override {
    return -1;
  }
};

// Takes the short or the long name in either case, so "hklm" and "HKEY_LOCAL_MACHINE" both give
// LocalMachine. Other text, such as "HKU", gives nullopt, which main turns into exit code 2.
std::optional<RootKey> ParseRoot(const std::string& name) {
  using scrivla::platform::AnsiEqualNoCase;
  if (AnsiEqualNoCase(name, "HKLM") || AnsiEqualNoCase(name, "HKEY_LOCAL_MACHINE")) {
    return RootKey::LocalMachine;
  }
  if (AnsiEqualNoCase(name, "HKCU") || AnsiEqualNoCase(name, "HKEY_CURRENT_USER")) {
    return RootKey::CurrentUser;
  }
  if (AnsiEqualNoCase(name, "HKCR") || AnsiEqualNoCase(name, "HKEY_CLASSES_ROOT")) {
    return RootKey::ClassesRoot;
  }
  return std::nullopt;
}

// Returns the exit code as well as printing, so that a caller can report and leave in one "return
// Fail(...)".
int Fail(const std::string& what, Status status) {
  std::cerr << "scrivla-reg: " << what << ": " << scrivla::platform::FormatSystemMessage(status)
            << " (" << status << ")\n";
  return kExitFailure;
}

// The whole text is built in memory before the output is touched, so an export the registry
// refuses leaves an existing file as it was. An empty `output` (no -o given) and "-" both mean
// standard output.
int Export(RootKey root, const std::string& root_name, const std::string& key,
           const std::string& output) {
  std::string text;
  Status status = scrivla::platform::ExportHive(root, key, text);
  // The root keeps the user's spelling and the backslash appears only with a key: "hkcu" and
  // "Software\Example" give "cannot export hkcu\Software\Example".
  std::string what = "cannot export " + root_name + (key.empty() ? "" : "\\" + key);
  if (status != scrivla::platform::ERROR_SUCCESS) return Fail(what, status);
  if (output.empty() || output == "-") {
    std::cout << text;
    // The flush must come before the test. Buffered text that cannot be written, as on a full
    // disk, would otherwise fail only at exit, after 0 had been returned for a cut-off export.
    std::cout.flush();
    if (!std::cout) return Fail(what + " to standard output", scrivla::platform::ERROR_CANTWRITE);
    return 0;
  }
  Status write_status = scrivla::platform::ERROR_SUCCESS;
  if (!scrivla::platform::WriteFileAtomically(output, text, &write_status)) {
    return Fail(what + " to \"" + output + "\"", write_status);
  }
  return 0;
}

int Import(RootKey root, const std::string& root_name, const std::string& file) {
  std::string text;
  if (file == "-") {
    // Stream-buffer iterators take every character up to end of input. Reading with >> would drop
    // white space and line ends, which .reg text depends on.
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    Status read_status = scrivla::platform::ERROR_SUCCESS;
    if (!scrivla::platform::ReadWholeFile(file, text, &read_status)) {
      return Fail("cannot read \"" + file + "\"", read_status);
    }
  }
  // An install tool: it may write the machine-wide hive.
  if (root == RootKey::LocalMachine) scrivla::platform::AllowMachineWrites(true);
  std::string error;
  Status status = scrivla::platform::ImportHive(root, text, &error);
  // Bad .reg text comes with its own explanation, which is printed in place of the system message.
  // The same status without an explanation goes on to the general report below.
  if (status == scrivla::platform::ERROR_INVALID_DATA && !error.empty()) {
    std::cerr << "scrivla-reg: " << (file == "-" ? "standard input" : file) << ": " << error
              << "; nothing was imported\n";
    return kExitFailure;
  }
  if (status != scrivla::platform::ERROR_SUCCESS) {
    // The hive's path is part of the message because environment variables can move a root, and
    // the root's name alone would not show which file was meant.
    return Fail("cannot import \"" + file + "\" into " + root_name + " (" +
                    scrivla::platform::HivePath(root) + ")",
                status);
  }
  return 0;
}

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): what escapes (out of memory) ends the tool, as meant
int main(int argc, char** argv) {
  // Set before any registry call, so that a box raised while a hive is being read already finds
  // this answerer.
  scrivla::platform::SetModalAnswerer(std::make_shared<CStandardErrorAnswerer>());

  CLI::App app{
      "Exports and imports Scrivla's registry hives in the \".reg\" text format.\n"
      "ROOT is HKLM, HKCU or HKCR (or HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT).\n"
      "The hives are found as the library finds them: SCRIVLA_HKLM, SCRIVLA_HKCU, SCRIVLA_HKCR,\n"
      "else SCRIVLA_REGISTRY_DIR, else the default folders.\n"
      "Exit codes: 0 done, 1 the registry refused or failed, 2 wrong command line.",
      "scrivla-reg"};
  // Exactly one subcommand is required: none at all is a parse error, and the dispatch at the end
  // of main relies on this.
  app.require_subcommand(1);

  // The options below are bound to these variables by reference and filled in during parse, so
  // they must live in main. All three subcommands can share root_name because only one of them
  // runs.
  std::string root_name;
  std::string key;
  std::string output;
  std::string file;

  CLI::App* export_command =
      app.add_subcommand("export", "Print a hive, or the tree below one key, as .reg text");
  export_command->add_option("ROOT", root_name, "The root whose hive to export")->required();
  // KEY is not required; when it is left out, `key` stays empty and Export takes the whole hive.
  export_command->add_option("KEY", key, "A key path below the root, as Software\\Example");
  export_command->add_option("-o,--output", output, "Write to this file instead (atomically)");

  CLI::App* import_command = app.add_subcommand(
      "import", "Merge a .reg file into a hive (all or nothing; HKLM is allowed)");
  import_command->add_option("ROOT", root_name, "The root whose hive to change")->required();
  import_command->add_option("FILE", file, "The .reg file, or - for standard input")->required();

  CLI::App* path_command = app.add_subcommand("path", "Print the file that holds a root");
  path_command->add_option("ROOT", root_name, "The root")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 reports --help by an exception too. exit() prints the help or the error and returns 0
    // for help but varying codes for errors; these are folded into 2 to keep the documented exit
    // codes.
    int code = app.exit(error);
    return code == 0 ? 0 : kExitUsage;
  }

  // The parser only ensures that ROOT is present. Its value is checked here, once for all three
  // subcommands and before any hive is touched.
  std::optional<RootKey> root = ParseRoot(root_name);
  if (!root) {
    std::cerr << "scrivla-reg: \"" << root_name
              << "\" is not a root; use HKLM, HKCU or HKCR (see --help)\n";
    return kExitUsage;
  }
  if (export_command->parsed()) return Export(*root, root_name, key, output);
  if (import_command->parsed()) return Import(*root, root_name, file);
  // Only "path" can be left at this point, since the parser let exactly one of the three
  // subcommands through.
  std::cout << scrivla::platform::HivePath(*root) << "\n";
  return 0;
}
