#pragma once

#include <string>
#include <string_view>

namespace scrivla::fuzz {

// A private folder for the whole run of a fuzz target (below $TMPDIR or /tmp, named after the
// process), removed when the process ends normally. Targets that read files write each input
// into it.
const std::string& ScratchFolder();
// Writes `contents` to `name` in the scratch folder (replacing it); returns the path.
std::string WriteScratchFile(const std::string& name, std::string_view contents);
std::string ReadScratchFile(const std::string& path);

}  // namespace scrivla::fuzz
