#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Text laid out in the columns of a terminal (UTF-8, each code point taken as one column; tabs
// and line breaks as blanks, other control characters dropped).

namespace scrivla::ui::terminal {

// The code points of `utf8`, each one column.
std::vector<std::string> CodePoints(const std::string& utf8);
// The columns `utf8` takes.
std::size_t Width(const std::string& utf8);
// At most `columns` columns of `text`; with `keep_end`, its end rather than its start, after
// "..." when it was cut.
std::string Fit(const std::string& text, int columns, bool keep_end = false);
// One line of text in rows of at most `columns` columns. The runs of words that two blanks
// separate ("[s] OK  [q] Cancel") stay whole on a row when they fit one; otherwise the line
// breaks between words, and a word longer than a row (a path) after a "/" or at the row's end.
// The rows after the first are indented by the line's own indent and two more (a quarter of
// the width at most). An empty line stays one empty row.
std::vector<std::string> Wrap(const std::string& line, int columns);

}  // namespace scrivla::ui::terminal
