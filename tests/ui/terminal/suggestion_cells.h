#pragma once

// What a screen of the terminal validator shows of its suggestions, read back from the text of
// the screen: the tests of the presenters (a string stream) and of the command in a real
// terminal (tmux's capture of the pane) read it the same way.

#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace scrivla::testing {

// The suggestion cells of a screen's rows (" 1 sugg0", "*2 sugg1"), as their numbers and words.
inline std::vector<std::pair<std::string, std::string>> SuggestionCells(const std::string& screen) {
  static const std::regex row("^(?:[ *][0-9] \\S+ *)+$");
  static const std::regex cell("[ *]([0-9]) (\\S+)");
  std::vector<std::pair<std::string, std::string>> cells;
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    if (!std::regex_match(line, row)) continue;
    for (std::sregex_iterator it(line.begin(), line.end(), cell), end; it != end; ++it)
      cells.emplace_back((*it)[1], (*it)[2]);
  }
  return cells;
}

}  // namespace scrivla::testing
