#pragma once

// The layering of the source tree as data: every folder that holds a file named DEPS is a unit,
// and its DEPS lists the other units (and single files) its sources may include. A source file
// belongs to the unit of the nearest folder above it that has a DEPS; a unit's subfolders without
// a DEPS of their own are part of it. An include edge is allowed when both ends are in the same
// unit, or when the including unit's DEPS allows the unit or the file included.
//
// DEPS format, one rule a line ('#' starts a comment, blank lines are ignored):
//   +<unit>              the sources may include files of that unit (a folder with a DEPS; its
//                        subfolders that have a DEPS of their own are other units)
//   +<file>              the sources may include that one file
//   <name>: +<unit|file> only the file <name> of this unit may (an exception: say why above it)
// Every path is relative to the root of the tree. A rule that names neither a unit nor a file of
// the tree is itself a finding, so the lists cannot go stale unseen.

#include <filesystem>
#include <string>
#include <vector>

namespace scrivla::layering {

// One breach of the layering, or one fault of a DEPS file. `file` is relative to the root.
struct Finding {
  std::string file;
  int line = 0;
  std::string message;
};

// "file:line: message", the form compilers use, so that editors can jump to it.
std::string Describe(const Finding& finding);

// Reads every DEPS file under `root` and checks every `#include "..."` line of every C and C++
// source (.h .hpp .c .cc .cpp .inc) against them. Folders whose name starts with '.', build
// folders (those holding a CMakeCache.txt, and "build..." at the top) and "node_modules" (what
// npm installed) are not read. An include
// that names no file of the tree, neither beside the including file nor from the root, is not
// an edge of the tree (a system, third-party or generated header) and is not checked. The
// findings come sorted by file and line.
std::vector<Finding> CheckTree(const std::filesystem::path& root);

}  // namespace scrivla::layering
