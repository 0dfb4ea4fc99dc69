#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/embedded/embedded_page.h"

namespace scrivla::app {

// Writes a checked page next to its files instead of over them: each file the check changed,
// "page.html", is written as "page.checked.html" (a name without an extension gets
// ".checked"), with exactly the bytes the embedded host would write over it; the original
// files are never touched.
//
// The host knows which files changed and what each document would now write; which document
// a file belongs to is learnt when the page is loaded, from the document's source then (it is
// the file's bytes). Made right after the load, before anything changes.
class CCheckedPageWriter {
 public:
  explicit CCheckedPageWriter(host::CEmbeddedPage& page);

  static std::string CheckedPath(std::string_view path);

  // The changed files, each written to its CheckedPath. A file shown by two documents that
  // both changed cannot be written this way (the host merges them only in place): it is
  // reported as an error and not written.
  host::SaveReport WriteNextToOriginals();

 private:
  host::CEmbeddedPage& page_;
  // Each document of the page with its source as loaded.
  std::vector<std::pair<std::shared_ptr<document::IHostDocument>, std::string>> loaded_;
};

}  // namespace scrivla::app
