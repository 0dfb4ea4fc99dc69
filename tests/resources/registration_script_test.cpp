/*
 * Checks the embedded registration script line by line against a fixed list. A first pass finds
 * the expected lines in order; a second counts the remaining structure, so that additions are
 * noticed as well as omissions. Both work on lines stripped of their indentation, which leaves the
 * layout of the script free.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/resource_loader.h"

namespace scrivla::resources {
namespace {

// The script's lines, each trimmed of its indentation.
std::vector<std::string> Lines(std::string_view script) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A last line without a newline is still taken, while a final newline adds no empty line:
  // "a\nb\n" gives a and b.
  while (start < script.size()) {
    std::size_t end = script.find('\n', start);
    if (end == std::string_view::npos) end = script.size();
    std::string_view line = script.substr(start, end - start);
    while (!line.empty() && (line.front() == '\t' || line.front() == ' ')) line.remove_prefix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

// A failure here means that the script and this list differ, so a deliberate change to one needs
// the same change in the other.
TEST(RegistrationScript, HoldsEveryKeyValueAndMark) {
  const std::string_view script = LoadRegistrationScript();
  ASSERT_FALSE(script.empty());
  const std::vector<std::string> lines = Lines(script);
  // In the order they must come, each below the previous one's key where it is a key.
  const char* const expected[] = {
      "HKCR",
      "Scrivla.ScrivlaExtension.1 = s 'ScrivlaExtension Class'",
      "CLSID = s '{6EC5A970-7A86-483E-B9FF-0D0EBCB744F4}'",
      "Scrivla.ScrivlaExtension = s 'ScrivlaExtension Class'",
      "CLSID = s '{6EC5A970-7A86-483E-B9FF-0D0EBCB744F4}'",
      "CurVer = s 'Scrivla.ScrivlaExtension.1'",
      "NoRemove CLSID",
      "ForceRemove {6EC5A970-7A86-483E-B9FF-0D0EBCB744F4} = s 'ScrivlaExtension Class'",
      "ProgID = s 'Scrivla.ScrivlaExtension.1'",
      "VersionIndependentProgID = s 'Scrivla.ScrivlaExtension'",
      "InprocServer32 = s '%MODULE%'",
      "val ThreadingModel = s 'Apartment'",
      "TypeLib = s '{8A965700-DE2D-4478-8F59-E0CA6EE15CCC}'",
      "HKLM",
      "NoRemove Software",
      "NoRemove Microsoft",
      "NoRemove 'Internet Explorer'",
      "NoRemove Extensions",
      "ForceRemove {0E17D5B7-9F5D-4fee-9DF6-CA6EE38B68A8} = s 'Scrivla Class'",
      "val 'Default Visible' = s 'Yes'",
      "val ButtonText = s 'Scrivla'",
      "val CLSID = s '{1FBA04EE-3024-11d2-8F1F-0000F87ABD16}'",
      "val script = s 'res://%MODULE%/SPELLCHECK.HTM'",
      "val MenuText = s 'Scrivla'",
      "val MenuStatusBar = s 'Spell check text fields in the current document.'",
      "val HotIcon = s '%MODULE%,207'",
      "val Icon = s '%MODULE%,208'",
      "ForceRemove {1606D6F9-9D3B-4aea-A025-ED5B2FD488E7} = s 'Scrivla Options'",
      "val CLSID = s '{1FBA04EE-3024-11d2-8F1F-0000F87ABD16}'",
      "val script = s 'res://%MODULE%/SPELLOPTION.HTM'",
      "val MenuText = s 'Scrivla Options'",
      "val MenuStatusBar = s 'Customize Scrivla Options.'",
      "HKCU",
      "NoRemove Software",
      "NoRemove Microsoft",
      "NoRemove 'Internet Explorer'",
      "NoRemove MenuExt",
      "ForceRemove 'Check &Spelling' = s 'res://%MODULE%/SPELLCHECK.HTM'",
      "ForceRemove '&Scrivla Options' = s 'res://%MODULE%/SPELLOPTION.HTM'",
  };
  // The position only moves forward, which is what enforces the order. Lines that do not match,
  // such as braces, are stepped over here and judged by the second pass.
  std::size_t at = 0;
  for (const char* line : expected) {
    SCOPED_TRACE(line);
    while (at < lines.size() && lines[at] != line) ++at;
    ASSERT_LT(at, lines.size()) << "missing or out of order";
    // Moves past the match, so the CLSID line that is listed twice in a row must also occur twice.
    ++at;
  }
  // Nothing else names a value, and the braces pair up.
  int depth = 0;
  // The first pass matched each expected line to a different line of the script, so an equal total
  // leaves no room for an extra statement.
  std::size_t statements = 0;
  for (const std::string& line : lines) {
    // Compares the whole line, because the class ids contain braces too and must count as part of
    // a statement.
    if (line == "{") {
      ++depth;
    } else if (line == "}") {
      // Catches a closing brace that comes before its opening one, which the final depth of 0
      // alone would miss.
      ASSERT_GT(depth, 0);
      --depth;
    } else if (!line.empty()) {
      ++statements;
    }
  }
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(statements, std::size(expected));
}

}  // namespace
}  // namespace scrivla::resources
