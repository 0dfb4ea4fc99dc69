#pragma once

// The platform layer is one shared library, so that the process-wide state it keeps (the
// code page, the modal answerer, the active window) is one instance for the command, the
// component loaded into it with dlopen, and the resource libraries.
#define SCRIVLA_PLATFORM_API __attribute__((visibility("default")))
