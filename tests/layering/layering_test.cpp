/*
 * Runs the layering check on small trees written to a temporary folder, then on the real source
 * tree. Each case lays its changes over the base tree, writes the result through Check and
 * compares the described findings in order. The base tree alone must give none, so a finding in
 * another case comes from that case's changes.
 */
#include "tests/layering/layering_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_environment.h"

namespace scrivla::layering {
namespace {

namespace fs = std::filesystem;

using Tree = std::map<std::string, std::string>;  // root-relative path -> content

// A two-layer tree: `low` at the bottom, `low/sub` beside it (its own unit), `high` on `low`.
const Tree kBase = {
    {"low/DEPS", "# the bottom: depends on nothing\n"},
    {"low/a.h", "#pragma once\n"},
    {"low/inner/b.h", "#include \"low/a.h\"\n"},
    {"low/sub/DEPS", "+low\n"},
    {"low/sub/c.h", "#include \"low/a.h\"\n"},
    {"high/DEPS", "+low\n"},
    {"high/d.cpp", "#include \"high/d.h\"\n#include \"low/a.h\"\n#include <vector>\n"},
    {"high/d.h", "#pragma once\n#include \"low/inner/b.h\"\n"},
};

struct Case {
  const char* name;
  Tree changes;                       // added to (or replacing files of) kBase
  std::vector<std::string> expected;  // Describe() of each finding, in order
};

// Writes the files into a "tree" folder below the environment's root, so that anything else in
// that root is not read, and gives the findings as text, which gtest can compare and print.
std::vector<std::string> Check(const scrivla::testing::TestEnvironment& env, const Tree& tree) {
  for (const auto& [name, content] : tree) env.WriteFile("tree/" + name, content);
  const fs::path root = fs::path(env.root()) / "tree";
  std::vector<std::string> found;
  for (const Finding& finding : CheckTree(root)) found.push_back(Describe(finding));
  return found;
}

TEST(LayeringCheck, FindsEachBreachWithFileLineAndEdge) {
  const std::vector<Case> cases = {
      {"the base tree keeps its rules", {}, {}},
      {"a planted back-edge: the bottom includes what sits on it",
       {{"low/a.h", "#pragma once\n\n#include \"high/d.h\"\n"}},
       {"low/a.h:3: includes \"high/d.h\" (unit high), which low/DEPS does not allow"}},
      {"a unit's rule does not admit a subfolder that is a unit of its own",
       {{"high/e.h", "#include \"low/sub/c.h\"\n"}},
       {"high/e.h:1: includes \"low/sub/c.h\" (unit low/sub), which high/DEPS does not allow"}},
      {"an include beside the file resolves there",
       {{"low/f.h", "#include \"../high/d.h\"\n"}},
       {"low/f.h:1: includes \"high/d.h\" (unit high), which low/DEPS does not allow"}},
      {"a rule naming one file admits that file only",
       {{"low/DEPS", "+high/d.h\n"},
        {"low/g.h", "#include \"high/d.h\"\n#include \"high/d.cpp\"\n"}},
       {"low/g.h:2: includes \"high/d.cpp\" (unit high), which low/DEPS does not allow"}},
      {"an exception holds for its one file",
       {{"low/DEPS", "# g.h reaches up on purpose\ng.h: +high\n"},
        {"low/g.h", "#include \"high/d.h\"\n"},
        {"low/h.h", "#include \"high/d.h\"\n"}},
       {"low/h.h:1: includes \"high/d.h\" (unit high), which low/DEPS does not allow"}},
      {"a source no DEPS governs",
       {{"loose/i.cpp", "#include \"low/a.h\"\n"}},
       {"loose/i.cpp:0: no DEPS file governs this source"}},
      {"a rule that names nothing of the tree, and a line that is no rule",
       {{"high/DEPS", "+low\n+gone\nlow\nnothere.h: +low\n"}},
       {"high/DEPS:2: \"gone\" is neither a unit (a folder with a DEPS) nor a file of the tree",
        "high/DEPS:3: cannot read \"low\": a rule is +<unit or file>, or <file>: +<unit or file>",
        "high/DEPS:4: \"nothere.h\" is no source of the unit high"}},
      {"includes of no file of the tree, and build folders, are not checked",
       {{"low/j.h", "#include \"generated.h\"\n#include \"third_party/x.h\"\n"},
        {"build/k.cpp", "#include \"high/d.h\"\n"},
        {"out/CMakeCache.txt", ""},
        {"out/l.cpp", "#include \"high/d.h\"\n"},
        {"low/node_modules/m/m.c", "#include \"high/d.h\"\n"}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New for each case, so files written for one case, such as low/g.h, are not found by the
    // next.
    scrivla::testing::TestEnvironment env;
    Tree tree = kBase;
    // Assignment replaces a base file of the same name, so a case that gives low/DEPS sets all of
    // that unit's rules.
    for (const auto& [name, content] : c.changes) tree[name] = content;
    EXPECT_EQ(Check(env, tree), c.expected);
  }
}

// The tree itself: every include edge of the product, the tests, the benchmarks and the fuzz
// targets keeps the DEPS of its folder.
TEST(LayeringCheck, SourceTreeKeepsItsDeps) {
  const std::vector<Finding> findings = CheckTree(SCRIVLA_SOURCE_DIR);
  // Each finding becomes a failure of its own, so one run lists every breach with its file and
  // line.
  for (const Finding& finding : findings) ADD_FAILURE() << Describe(finding);
  EXPECT_TRUE(findings.empty());
}

}  // namespace
}  // namespace scrivla::layering
