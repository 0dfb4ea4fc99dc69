// scrivla-extension-pack FOLDER: writes the extension's files that come from the module's
// resources (pages.js and the icons) into FOLDER, which the build fills with the rest.

#include <fstream>
#include <iostream>
#include <string>

#include "host/browser/extension_files.h"

namespace {

bool Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Closing before the test flushes the buffer, so an error that shows only when the last bytes go
  // out is still reported.
  out.close();
  if (!out) std::cerr << "scrivla-extension-pack: cannot write " << path << "\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: scrivla-extension-pack FOLDER\n";
    return 2;
  }
  const std::string folder = argv[1];
  std::string error;
  const std::string pages = scrivla::host::ExtensionPagesScript(&error);
  if (pages.empty()) {
    std::cerr << "scrivla-extension-pack: " << error << "\n";
    return 1;
  }
  struct Icon {
    const char* file;
    int id;
    int scale;
  };
  // Icon 201 is written twice, plain and with each pixel drawn as a 4 by 4 square.
  const Icon icons[] = {{"toolbar16.png", 208, 1},
                        {"toolbar16_hot.png", 207, 1},
                        {"scrivla32.png", 201, 1},
                        {"scrivla128.png", 201, 4}};
  bool ok = Write(folder + "/pages.js", pages);
  for (const Icon& icon : icons) {
    const std::string png = scrivla::host::ExtensionIconPng(icon.id, icon.scale);
    if (png.empty()) {
      std::cerr << "scrivla-extension-pack: the module has no icon " << icon.id << "\n";
      return 1;
    }
    // Write stands before ok in the condition, so an earlier failed write does not keep the
    // remaining icons from being written; the exit code still reports it. A missing icon, by
    // contrast, ends the run at once and leaves the files already written.
    ok = Write(folder + "/icons/" + icon.file, png) && ok;
  }
  return ok ? 0 : 1;
}
