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
// and batch runs can see what would have opened. The opener gets /dev/null as its standard
// input and output (ours may be the channel to the browser), runs in a session of its own, and
// is reaped when it ends. An empty target, or one starting with "-" (which the opener would
// read as an option), starts nothing and gives ERROR_INVALID_PARAMETER; an opener that cannot
// be started gives ERROR_FILE_NOT_FOUND (or the reason). "none" gives success.
SCRIVLA_PLATFORM_API bool ShellOpen(std::string_view target, Status* status = nullptr);
// Starts `arguments[0]` (a path, or a name looked up in PATH) with the rest as its arguments,
// without a shell and without waiting, the way ShellOpen starts its opener (standard input
// and output /dev/null, a session of its own, reaped when it ends). Not recorded.
SCRIVLA_PLATFORM_API bool StartProgram(const std::vector<std::string>& arguments,
                                       Status* status = nullptr);
// Runs `arguments[0]` (a path, or a name looked up in PATH) with the rest as its arguments,
// without a shell, and waits until it ends: standard input and output /dev/null, its standard
// error read meanwhile and the last 4 KiB of it kept in `errors`. Programs it started keep
// the pipe open: after it ended, their ending is waited for (they close it) for at most two
// seconds. While it runs, an interrupt
// or quit at the terminal goes to it and not to us, so the caller outlives it and can clean
// up. `exit_code` gets its exit status, or 128 + the signal that ended it. False, with the
// reason in `status` (ERROR_FILE_NOT_FOUND for no such program), when it could not be started.
SCRIVLA_PLATFORM_API bool RunProgram(const std::vector<std::string>& arguments, int* exit_code,
                                     std::string* errors, Status* status = nullptr);
// Whether the process runs as the superuser (a browser's sandbox refuses to run so).
SCRIVLA_PLATFORM_API bool RunningAsRoot();
SCRIVLA_PLATFORM_API const std::vector<std::string>& ShellOpenRequests();
SCRIVLA_PLATFORM_API void ClearShellOpenRequests();

}  // namespace scrivla::platform
