#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/export.h"

namespace scrivla::platform {

// The shell's "open" action (ShellExecute with the verb "open"): starts the opener program
// with `target` as its only argument, without a shell and without waiting for it. The opener
// is SCRIVLA_OPEN_COMMAND when set (a program path or name; "none" opens nothing), else
// xdg-open. Every target asked for is recorded, whether or not a program was started, so tests
// and batch runs can see what would have opened.
SCRIVLA_PLATFORM_API bool ShellOpen(std::string_view target, Status* status = nullptr);
SCRIVLA_PLATFORM_API const std::vector<std::string>& ShellOpenRequests();
SCRIVLA_PLATFORM_API void ClearShellOpenRequests();

}  // namespace scrivla::platform
