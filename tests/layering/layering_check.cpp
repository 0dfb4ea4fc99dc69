/*
 * Checks which files of a source tree may include which others, against the rules in the tree's
 * DEPS files. CheckTree makes a fresh TreeChecker whose Run makes three passes over shared state:
 * Collect walks the folders and fills the sets of files, units and sources; ReadDeps parses each
 * DEPS and keeps the rules whose target exists; CheckSource resolves the quoted includes of a
 * source and compares the units at both ends. The passes must keep this order, as each looks
 * things up in what the earlier ones filled. Faults become findings, sorted at the end.
 */
#include "tests/layering/layering_check.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <system_error>
#include <tuple>
#include <utility>

namespace scrivla::layering {

namespace fs = std::filesystem;

namespace {

struct Rule {
  std::string target;  // a unit or a file, relative to the root
  int line = 0;
};

struct Unit {
  std::vector<Rule> rules;                              // for every source of the unit
  std::map<std::string, std::vector<Rule>> file_rules;  // file name -> its exceptions
};

bool IsSource(const fs::path& path) {
  static const std::set<std::string> kExtensions = {".h", ".hpp", ".c", ".cc", ".cpp", ".inc"};
  return kExtensions.count(path.extension().string()) != 0;
}

// The "build" prefix counts only directly below the root: "build-debug" there is skipped, while
// "tools/build" is read unless it holds a CMakeCache.txt.
bool IsSkippedFolder(const fs::path& folder, const fs::path& root) {
  const std::string name = folder.filename().string();
  if (!name.empty() && name.front() == '.') return true;
  if (name == "node_modules") return true;  // packages npm installed, not ours
  if (folder.parent_path() == root && name.rfind("build", 0) == 0) return true;
  std::error_code error;
  return fs::exists(folder / "CMakeCache.txt", error);
}

std::string Trim(const std::string& text) {
  // The carriage return is in the set so that a DEPS file with Windows line ends still matches the
  // rule pattern.
  const auto begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  const auto end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// The root-relative form of `path` (already normal), with '/' separators; "." for the root.
std::string Relative(const fs::path& path, const fs::path& root) {
  return path.lexically_relative(root).generic_string();
}

class TreeChecker {
 public:
  explicit TreeChecker(const fs::path& root) : root_(fs::absolute(root).lexically_normal()) {}

  std::vector<Finding> Run() {
    Collect();
    for (const auto& [unit, deps] : deps_files_) ReadDeps(unit, deps);
    for (const auto& source : sources_) CheckSource(source);
    std::sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
      return std::tie(a.file, a.line, a.message) < std::tie(b.file, b.line, b.message);
    });
    return std::move(findings_);
  }

 private:
  void Collect() {
    std::error_code error;
    fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied,
                                        error);
    if (error) {
      findings_.push_back({".", 0, "cannot read the tree: " + error.message()});
      return;
    }
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
      if (error) break;
      const fs::path path = it->path().lexically_normal();
      if (it->is_directory(error)) {
        // Must be called before the iterator moves on, as it only holds back the descent into the
        // current folder.
        if (IsSkippedFolder(path, root_)) it.disable_recursion_pending();
        continue;
      }
      const std::string relative = Relative(path, root_);
      files_.insert(relative);
      if (path.filename() == "DEPS") {
        const std::string unit = Relative(path.parent_path(), root_);
        deps_files_[unit] = path;
        // Indexing creates the entry, so a DEPS without a single rule still makes its folder a
        // unit. The root's own DEPS gives the unit ".".
        units_[unit];
      } else if (IsSource(path)) {
        sources_.push_back(relative);
      }
    }
    std::sort(sources_.begin(), sources_.end());
  }

  void ReadDeps(const std::string& unit, const fs::path& deps) {
    // Group 1 is the optional file of an exception, group 2 the target: "g.h: +high" gives "g.h"
    // and "high", while "+low" leaves group 1 unmatched.
    static const std::regex kRule(R"(^(?:([^\s:]+)\s*:\s*)?\+(\S+)$)");
    const std::string deps_name = Relative(deps, root_);
    std::ifstream in(deps);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      const auto hash = text.find('#');
      if (hash != std::string::npos) text.erase(hash);
      text = Trim(text);
      if (text.empty()) continue;
      std::smatch match;
      if (!std::regex_match(text, match, kRule)) {
        findings_.push_back({deps_name, line,
                             "cannot read \"" + text +
                                 "\": a rule is +<unit or file>, or "
                                 "<file>: +<unit or file>"});
        continue;
      }
      // Rules are compared with the tree's names as text, so "./low/inner/../a.h" has to become
      // "low/a.h" first.
      const std::string target = fs::path(match[2].str()).lexically_normal().generic_string();
      if (units_.count(target) == 0 && files_.count(target) == 0) {
        findings_.push_back({deps_name, line,
                             "\"" + target +
                                 "\" is neither a unit (a folder with a DEPS) nor a "
                                 "file of the tree"});
        continue;
      }
      Unit& owner = units_[unit];
      if (!match[1].matched) {
        owner.rules.push_back({target, line});
        continue;
      }
      const std::string file = match[1].str();
      // Names in `files_` carry no "./" in front, so in the root unit the file name stands alone,
      // while "d.cpp" in the unit high becomes "high/d.cpp".
      const std::string path = unit == "." ? file : (fs::path(unit) / file).generic_string();
      if (files_.count(path) == 0 || UnitOf(path) != unit) {
        std::string message = "\"" + file;
        message += "\" is no source of the unit ";
        message += unit;
        findings_.push_back({deps_name, line, std::move(message)});
        continue;
      }
      owner.file_rules[file].push_back({target, line});
    }
  }

  // The unit of a root-relative file: the nearest folder above it with a DEPS; "" if none.
  std::string UnitOf(const std::string& file) const {
    // "low/inner/b.h" tries "low/inner", then "low". The empty folder stands for the root, which
    // is listed as "."; once that has been tried there is nothing above it and the search ends.
    fs::path folder = fs::path(file).parent_path();
    for (;;) {
      std::string name = folder.empty() ? "." : folder.generic_string();
      if (units_.count(name) != 0) return name;
      if (folder.empty()) return {};
      folder = folder.parent_path();
    }
  }

  // Targets must match exactly, so "+low" does not admit low/sub/c.h when low/sub has a DEPS of
  // its own: the unit there is "low/sub".
  static bool Admits(const std::vector<Rule>& rules, const std::string& file,
                     const std::string& unit) {
    return std::any_of(rules.begin(), rules.end(), [&](const Rule& rule) {
      return rule.target == file || rule.target == unit;
    });
  }

  // The root-relative file an include names: beside the including file first, then from the
  // root, as the compiler looks with the root as include path; "" if it names no file here.
  std::string Resolve(const std::string& from, const std::string& name) const {
    // From "low/f.h" the name "../high/d.h" is joined to low/../high/d.h and normalised to
    // "high/d.h", the form in which `files_` holds it.
    for (const fs::path& base : {fs::path(from).parent_path(), fs::path()}) {
      const fs::path candidate = (root_ / base / name).lexically_normal();
      std::string relative = Relative(candidate, root_);
      if (relative.rfind("..", 0) != 0 && files_.count(relative) != 0) return relative;
    }
    return {};
  }

  void CheckSource(const std::string& source) {
    // Matches quoted includes at the start of a line, with blanks allowed around the '#', so
    // `#include <vector>` and a line commented out with two slashes are passed over.
    static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
    const std::string unit = UnitOf(source);
    if (unit.empty()) {
      findings_.push_back({source, 0, "no DEPS file governs this source"});
      return;
    }
    const Unit& rules = units_.at(unit);
    const auto exceptions = rules.file_rules.find(fs::path(source).filename().string());
    std::ifstream in(root_ / source);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      std::smatch match;
      if (!std::regex_search(text, match, kInclude)) continue;
      const std::string target = Resolve(source, match[1].str());
      if (target.empty()) continue;
      const std::string target_unit = UnitOf(target);
      if (target_unit == unit || Admits(rules.rules, target, target_unit)) continue;
      if (exceptions != rules.file_rules.end() && Admits(exceptions->second, target, target_unit)) {
        continue;
      }
      std::string message = "includes \"" + target;
      message += target_unit.empty() ? "\" (no unit)" : "\" (unit " + target_unit + ")";
      message += ", which ";
      message += unit == "." ? "DEPS" : unit + "/DEPS";
      message += " does not allow";
      findings_.push_back({source, line, std::move(message)});
    }
  }

  fs::path root_;
  std::set<std::string> files_;
  std::vector<std::string> sources_;
  std::map<std::string, fs::path> deps_files_;
  std::map<std::string, Unit> units_;
  std::vector<Finding> findings_;
};

}  // namespace

std::string Describe(const Finding& finding) {
  return finding.file + ":" + std::to_string(finding.line) + ": " + finding.message;
}

std::vector<Finding> CheckTree(const fs::path& root) { return TreeChecker(root).Run(); }

}  // namespace scrivla::layering
