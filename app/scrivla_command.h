#pragma once

#include <iosfwd>
#include <string>

namespace scrivla::app {

// The `scrivla` command: each subcommand takes the road a browser takes to the component (a
// script page run by the script host, the object made by its program identifier through the
// classes root, one method called late-bound), over pages of the embedded host.
//
//   check PAGE       checks a page file (every document of it, or one element), writes the
//                    corrected files next to the originals (or in place); "-" reads the page
//                    from standard input and writes it corrected to standard output
//   options          shows the options sheet
//   lookup WORD      looks a word up in an online dictionary
//   register, unregister [LIBRARY]
//   hive export ROOT [KEY], hive import ROOT FILE
//
// Who answers the component's questions: the answers of --answers FILE; nobody with --report
// (or --format json); otherwise the Qt dialogs when there is a display, the terminal at a tty
// (shown where each word is), and with nobody to ask the report of --report: its records on
// standard output, its summary on standard error. docs/cli.md has every option, the answers
// file's form and the report's; docs/report.schema.json the JSON record.
class CScrivlaCommand {
 public:
  // Exit codes.
  static constexpr int kDone = 0;          // the check ran to its end; the work was done
  static constexpr int kNotCompleted = 1;  // cancelled or declined; nothing to open
  static constexpr int kError = 2;         // a wrong command line, a page or file that cannot
                                           // be read, a component or registry failure

  CScrivlaCommand(std::istream& in, std::ostream& out, std::ostream& err);

  int Run(int argc, const char* const* argv);

 private:
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace scrivla::app
