/*
 * Turns profile text into a list of classified lines when the document is built, answers lookups
 * by walking that list, and joins it back into text once changes are made. No index is kept: a
 * line belongs to the nearest header above it, so the order of the list alone decides which
 * section an entry is in. Lookups pass line numbers around, and these hold only until a line is
 * inserted or erased.
 */
#include "platform/profile_document.h"

#include <algorithm>

#include "platform/text.h"

namespace scrivla::platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool Contains(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& known) { return AnsiEqualNoCase(known, name); });
}

}  // namespace

CProfileDocument::CProfileDocument(std::string_view contents) {
  std::size_t first_end = contents.find('\n');
  // Only the first LF decides: "a\r\nb\nc" gives CR LF, which Text() then puts after all three
  // lines.
  if (first_end != std::string_view::npos) {
    line_end_ = first_end > 0 && contents[first_end - 1] == '\r' ? "\r\n" : "\n";
  }
  std::size_t pos = 0;
  while (pos < contents.size()) {
    std::size_t end = contents.find('\n', pos);
    if (end == std::string_view::npos) end = contents.size();
    std::string_view line = contents.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.push_back(Classify(std::string(line)));
    // Without a final LF this steps past the end and stops the loop, so "a\nb" and "a\nb\n" both
    // give two lines.
    pos = end + 1;
  }
}

CProfileDocument::Line CProfileDocument::Classify(std::string text) {
  Line line;
  std::string_view trimmed = Trim(text);
  if (!trimmed.empty() && trimmed.front() == '[') {
    // The last "]" counts, so "[a]b]" is named "a]b". A line such as "[x=1" stays plain text,
    // because the entry branch is not tried once "[" comes first.
    std::size_t close = trimmed.rfind(']');
    if (close != std::string_view::npos) {
      line.kind = Kind::Section;
      line.name = std::string(Trim(trimmed.substr(1, close - 1)));
    }
  } else if (!trimmed.empty() && trimmed.front() != ';') {
    std::size_t equals = trimmed.find('=');
    if (equals != std::string_view::npos) {
      std::string_view key = Trim(trimmed.substr(0, equals));
      if (!key.empty()) {
        line.kind = Kind::Entry;
        line.name = std::string(key);
        const std::string_view value = Trim(trimmed.substr(equals + 1));
        // Kept as an offset because `text` is moved below, which can leave views into it dangling.
        // For "  a = 10 " the offset is 6 and the length 2.
        line.value_offset = static_cast<std::size_t>(value.data() - text.data());
        line.value_length = value.size();
      }
    }
  }
  line.text = std::move(text);
  return line;
}

template <typename Visit>
void CProfileDocument::ForEachEntry(std::string_view section, Visit visit) const {
  bool inside = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.kind == Kind::Section) {
      // Each header sets this anew, so a repeated section is entered again and any other header
      // leaves it.
      inside = AnsiEqualNoCase(line.name, section);
    } else if (inside && line.kind == Kind::Entry) {
      visit(i);
    }
  }
}

std::vector<std::string> CProfileDocument::SectionNames() const {
  std::vector<std::string> names;
  for (const Line& line : lines_) {
    // An empty name would look like the end of the list once names are copied out NUL-terminated.
    if (line.kind == Kind::Section && !line.name.empty() && !Contains(names, line.name)) {
      names.push_back(line.name);
    }
  }
  return names;
}

std::vector<std::string> CProfileDocument::KeyNames(std::string_view section) const {
  std::vector<std::string> names;
  ForEachEntry(section, [&](std::size_t i) {
    if (!Contains(names, lines_[i].name)) names.push_back(lines_[i].name);
  });
  return names;
}

std::vector<std::string> CProfileDocument::EntryLines(std::string_view section) const {
  std::vector<std::string> entries;
  ForEachEntry(section, [&](std::size_t i) { entries.emplace_back(Trim(lines_[i].text)); });
  return entries;
}

bool CProfileDocument::Value(std::string_view section, std::string_view key,
                             std::string& value) const {
  bool found = false;
  ForEachEntry(section, [&](std::size_t i) {
    // The walk cannot be stopped early, so later duplicates are skipped here.
    if (found || !AnsiEqualNoCase(lines_[i].name, key)) return;
    found = true;
    std::string_view text = lines_[i].value();
    // The length check keeps a lone quote from matching itself; two quotes alone give an empty
    // value.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
        text.back() == text.front()) {
      text = text.substr(1, text.size() - 2);
    }
    value = std::string(text);
  });
  return found;
}

bool CProfileDocument::SetValue(std::string_view section, std::string_view key,
                                std::string_view value) {
  // The line count stands for "not found".
  std::size_t existing = lines_.size();
  ForEachEntry(section, [&](std::size_t i) {
    if (existing == lines_.size() && AnsiEqualNoCase(lines_[i].name, key)) existing = i;
  });
  if (existing != lines_.size()) {
    std::string text = lines_[existing].name + "=" + std::string(value);
    // Whole lines are compared, not values: setting 1 over "a = 1" gives "a=1" and counts as a
    // change.
    if (text == lines_[existing].text) return false;
    lines_[existing] = Classify(std::move(text));
    return true;
  }
  std::string text = std::string(key) + "=" + std::string(value);
  // After the last entry of the section's first occurrence (or right below its header), so
  // that a new key never lands among the blank lines and comments that lead to the next one.
  std::size_t header = lines_.size();
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Kind::Section && AnsiEqualNoCase(lines_[i].name, section)) {
      header = i;
      break;
    }
  }
  if (header != lines_.size()) {
    // With a header at 4, entries at 5 and 6 and a blank line at 7, the new line goes in at 7;
    // with no entries it goes in at 5.
    std::size_t insert_at = header + 1;
    for (std::size_t i = header + 1; i < lines_.size() && lines_[i].kind != Kind::Section; ++i) {
      if (lines_[i].kind == Kind::Entry) insert_at = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at), Classify(text));
    return true;
  }
  // Sets the new section off with one blank line, unless the document is empty or already ends in
  // one.
  if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back(Classify(""));
  lines_.push_back(Classify("[" + std::string(section) + "]"));
  lines_.push_back(Classify(std::move(text)));
  return true;
}

bool CProfileDocument::DeleteKey(std::string_view section, std::string_view key) {
  std::vector<std::size_t> doomed;
  ForEachEntry(section, [&](std::size_t i) {
    if (AnsiEqualNoCase(lines_[i].name, key)) doomed.push_back(i);
  });
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*it));
  }
  return !doomed.empty();
}

bool CProfileDocument::DeleteSection(std::string_view section) {
  std::vector<Line> kept;
  bool inside = false;
  bool changed = false;
  for (Line& line : lines_) {
    if (line.kind == Kind::Section) inside = AnsiEqualNoCase(line.name, section);
    if (inside) {
      changed = true;
    } else {
      kept.push_back(std::move(line));
    }
  }
  // Needed even when nothing matched, since the kept lines were moved out of the old list.
  lines_ = std::move(kept);
  return changed;
}

std::string CProfileDocument::Text() const {
  std::string text;
  for (const Line& line : lines_) {
    text += line.text;
    text += line_end_;
  }
  return text;
}

}  // namespace scrivla::platform
