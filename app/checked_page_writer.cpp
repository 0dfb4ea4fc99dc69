/*
 * Writes the corrected sources of a page's documents to new files beside the originals. The
 * constructor records each document's source, so the writer has to be made before corrections
 * begin. WriteNextToOriginals later compares those records with the files on disk to learn which
 * document belongs to which file. A file that fails is put in the report, and the loop goes on
 * with the next.
 */
#include "app/checked_page_writer.h"

#include <sys/stat.h>

#include "app/page_documents.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace scrivla::app {

CCheckedPageWriter::CCheckedPageWriter(host::CEmbeddedPage& page) : page_(page) {
  for (const auto& entry : CPageDocuments::Of(page.TopDocument(), "")) {
    if (auto source = page.CurrentSource(*entry.document))
      loaded_.emplace_back(entry.document, *source);
  }
}

std::string CCheckedPageWriter::CheckedPath(std::string_view path) {
  const std::string name = platform::PathFileName(path);
  // "a/page.html" gives "a/page.checked.html" and "page" gives "page.checked". A leading dot
  // starts no extension, so ".page" gives ".page.checked".
  const std::size_t dot = name.rfind('.');
  const std::string folder(path.substr(0, path.size() - name.size()));
  if (dot == std::string::npos || dot == 0) return folder + name + ".checked";
  return folder + name.substr(0, dot) + ".checked" + name.substr(dot);
}

host::SaveReport CCheckedPageWriter::WriteNextToOriginals() {
  host::SaveReport report;
  for (const std::string& path : page_.ChangedFiles()) {
    std::string original;
    platform::Status status = platform::ERROR_SUCCESS;
    if (!platform::ReadWholeFile(path, original, &status)) {
      report.errors.push_back(path + ": " + platform::FormatSystemMessage(status));
      continue;
    }
    // The documents that showed this file, and what they would write now.
    std::vector<std::string> changed;
    for (const auto& [document, loaded] : loaded_) {
      // Documents are matched by content, as loaded_ holds no paths. A file edited on disk since
      // loading matches none.
      if (loaded != original) continue;
      std::optional<std::string> now = page_.CurrentSource(*document);
      if (now && *now != loaded) changed.push_back(std::move(*now));
    }
    // When two documents show the file and one changed, that one is written; with two changed,
    // either choice would drop the other's corrections.
    if (changed.size() != 1) {
      report.errors.push_back(path + ": " +
                              (changed.empty() ? "its document could not be told apart"
                                               : "shown twice and changed in both places") +
                              "; write the page in place to keep these corrections");
      continue;
    }
    // A new checked copy is as private or as public as the page it copies.
    const std::string target = CheckedPath(path);
    struct stat page_info {};
    // Keeps the permission bits alone; if the page cannot be examined, the copy is for its owner
    // only.
    const unsigned mode = ::stat(platform::NativePath(path).c_str(), &page_info) == 0
                              ? page_info.st_mode & 0777
                              : 0600;
    if (!platform::WriteFileAtomically(target, changed.front(), &status,
                                       platform::AtomicLinks::ReplaceTheName, mode)) {
      report.errors.push_back(target + ": " + platform::FormatSystemMessage(status));
      continue;
    }
    report.written.push_back(target);
  }
  return report;
}

}  // namespace scrivla::app
