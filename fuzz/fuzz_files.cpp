/*
 * Gives a fuzz target one temporary folder per process, created on first use and shared by later
 * inputs, so writing a name again replaces the earlier file.
 */
#include "fuzz/fuzz_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace scrivla::fuzz {
namespace {

struct Scratch {
  std::filesystem::path folder;
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::random_device random;
    folder = std::filesystem::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") /
             ("scrivla-fuzz-" + std::to_string(random()));
    std::filesystem::create_directories(folder);
  }
  ~Scratch() {
    // With an error code, a failed removal does not throw; an exception leaving a destructor would
    // end the process.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

Scratch& TheScratch() {
  // Destroyed at normal exit only: the abort in FUZZ_CHECK skips the destructor and leaves the
  // folder behind.
  static Scratch scratch;
  return scratch;
}

}  // namespace

const std::string& ScratchFolder() {
  static const std::string folder = TheScratch().folder.string();
  return folder;
}

std::string WriteScratchFile(const std::string& name, std::string_view contents) {
  const std::string path = ScratchFolder() + "/" + name;
  // Closed by its destructor on return, so the caller can open the path at once.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  return path;
}

std::string ReadScratchFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace scrivla::fuzz
