/*
 * Measures, cuts and wraps UTF-8 text for a terminal on which each code point counts as one
 * column. CodePoints is the base: Width counts its elements, Fit cuts between them, and Wrap
 * measures groups and words with them, so a cut does not fall inside a multi-byte character. The
 * functions share no state, and what they are given is left as it was.
 */
#include "ui/terminal/terminal_layout.h"

#include <algorithm>

namespace scrivla::ui::terminal {
namespace {

std::string Joined(const std::vector<std::string>& points, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += points[i];
  return out;
}

// `text` split at each run of `blanks` or more blanks.
std::vector<std::string> Split(const std::string& text, std::size_t blanks) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t at = start;
    while (at < text.size() && text.compare(at, blanks, std::string(blanks, ' ')) != 0) ++at;
    if (at > start) parts.push_back(text.substr(start, at - start));
    start = at;
    while (start < text.size() && text[start] == ' ') ++start;
  }
  return parts;
}

}  // namespace

std::vector<std::string> CodePoints(const std::string& utf8) {
  std::vector<std::string> points;
  for (char c : utf8) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    // A byte of the form 10xxxxxx continues the code point before it: "é", the bytes C3 A9,
    // becomes one element of two bytes. At the very start there is nothing to join, and the byte
    // becomes an element of its own.
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80 && !points.empty()) {
      points.back() += c;
    } else if (static_cast<unsigned char>(c) >= 0x20 ||
               (static_cast<unsigned char>(c) & 0x80) != 0) {
      points.emplace_back(1, c);
    }
  }
  return points;
}

std::size_t Width(const std::string& utf8) { return CodePoints(utf8).size(); }

std::string Fit(const std::string& text, int columns, bool keep_end) {
  const std::vector<std::string> points = CodePoints(text);
  if (columns <= 0) return std::string();
  if (points.size() <= static_cast<std::size_t>(columns)) return Joined(points, 0, points.size());
  if (!keep_end) return Joined(points, 0, static_cast<std::size_t>(columns));
  const std::string dots = columns > 3 ? "..." : "";
  // The dots take three of the columns: "abcdefgh" in 5 columns keeps the code points from 8 - 5 +
  // 3 = 6 on and gives "...gh". At 3 columns or fewer there are no dots, just the end of the text.
  return dots + Joined(points, points.size() - static_cast<std::size_t>(columns) + dots.size(),
                       points.size());
}

std::vector<std::string> Wrap(const std::string& line, int columns) {
  const std::size_t width = static_cast<std::size_t>(std::max(1, columns));
  const std::size_t lead =
      std::min(line.find_first_not_of(' ') == std::string::npos ? 0 : line.find_first_not_of(' '),
               width / 4);
  // At 40 columns a lead of 2 gives the later rows 4 blanks; at 8 columns both are held to 8 / 4 =
  // 2, which leaves room for text on a narrow row.
  const std::size_t indent = std::min(lead + 2, width / 4);
  std::vector<std::string> rows;
  std::string row(lead, ' ');
  std::size_t used = lead;
  bool empty = true;  // nothing but the indent on the row yet
  auto next_row = [&] {
    rows.push_back(row);
    row.assign(indent, ' ');
    used = indent;
    empty = true;
  };
  auto put = [&](const std::string& text, std::size_t text_width, std::size_t gap) {
    if (!empty) row += std::string(gap, ' ');
    row += text;
    used += (empty ? 0 : gap) + text_width;
    empty = false;
  };
  const std::vector<std::string> groups = Split(line, 2);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const std::string& group = groups[g];
    const std::size_t group_width = Width(group);
    if ((empty ? used : used + 2) + group_width <= width) {
      put(group, group_width, 2);
      continue;
    }
    // A group too wide for the rest of this row but not for a fresh one moves down whole, which
    // keeps a key and its label together.
    if (!empty && indent + group_width <= width) {
      next_row();
      put(group, group_width, 2);
      continue;
    }
    const std::vector<std::string> words = Split(group, 1);
    for (std::size_t w = 0; w < words.size(); ++w) {
      const std::size_t gap = w == 0 ? 2 : 1;
      std::vector<std::string> points = CodePoints(words[w]);
      if (!empty && used + gap + points.size() <= width) {
        put(words[w], points.size(), gap);
        continue;
      }
      if (!empty) next_row();
      // A word longer than a row: up to a "/" that fits, else as much as fits.
      while (used + points.size() > width) {
        // The row holds just its indent here, so at least one column is free and each pass
        // shortens the word. The search goes back from the last place that fits and stops above 1,
        // so a "/" that opens the word is not split off alone.
        const std::size_t room = std::max<std::size_t>(1, width - std::min(width - 1, used));
        std::size_t cut = room;
        for (std::size_t i = room; i > 1; --i) {
          if (points[i - 1] == "/") {
            cut = i;
            break;
          }
        }
        put(Joined(points, 0, cut), cut, gap);
        points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(cut));
        next_row();
      }
      put(Joined(points, 0, points.size()), points.size(), gap);
    }
  }
  // A line without words has put nothing on its row, and still gives one row.
  if (!empty || rows.empty()) rows.push_back(row);
  return rows;
}

}  // namespace scrivla::ui::terminal
