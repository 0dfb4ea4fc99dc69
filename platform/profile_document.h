#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scrivla::platform {

// One profile (INI) file in memory, line by line, so that a write changes only the lines it
// must and keeps every other line (comments, blank lines, unknown text) byte for byte.
//
// A line is a section header when, trimmed, it starts with "[" and holds a "]" (the name lies
// between the "[" and the last "]", trimmed of spaces and tabs); an entry when it is not a
// comment (";" first) and holds "=" after a non-empty key; anything else is kept as text.
// Lines above the first section belong to no section. A section name that occurs more than
// once names one section: its entries are those of every occurrence, in file order.
class CProfileDocument {
 public:
  explicit CProfileDocument(std::string_view contents);

  // Section names in file order, each once (the first spelling), empty names left out.
  std::vector<std::string> SectionNames() const;
  // The section's keys in file order, each once (the first spelling).
  std::vector<std::string> KeyNames(std::string_view section) const;
  // The section's entry lines as they stand, trimmed of blanks at both ends.
  std::vector<std::string> EntryLines(std::string_view section) const;
  // The first entry's value, trimmed and without matching quotes; false when there is none.
  bool Value(std::string_view section, std::string_view key, std::string& value) const;

  // The changes return whether the document changed.
  // Rewrites the first entry of `key` as key=value (in the key's stored case), or adds it
  // after the section's last entry, or adds the section at the end of the file.
  bool SetValue(std::string_view section, std::string_view key, std::string_view value);
  // Removes every entry of `key` in the section.
  bool DeleteKey(std::string_view section, std::string_view key);
  // Removes every occurrence of the section with all its lines.
  bool DeleteSection(std::string_view section);

  // The whole file, every line ended with the line end the file used first (CR LF for a file
  // that had none).
  std::string Text() const;

 private:
  enum class Kind { Text, Section, Entry };
  struct Line {
    std::string text;
    Kind kind = Kind::Text;
    std::string name;  // section name, or entry key
    // The entry's value, trimmed, quotes kept: where it lies in `text` (not a copy of its own,
    // as a value may be megabytes long).
    std::size_t value_offset = 0;
    std::size_t value_length = 0;
    std::string_view value() const {
      return std::string_view(text).substr(value_offset, value_length);
    }
  };
  static Line Classify(std::string text);
  // Calls `visit` with the index of each entry line of the section.
  template <typename Visit>
  void ForEachEntry(std::string_view section, Visit visit) const;

  std::vector<Line> lines_;
  std::string line_end_ = "\r\n";
};

}  // namespace scrivla::platform
