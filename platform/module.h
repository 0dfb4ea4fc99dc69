#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/export.h"

namespace scrivla::platform {

// Loaded libraries (LoadLibrary / GetProcAddress / FreeLibrary over dlopen).
using ModuleHandle = void*;

// dlopen with RTLD_NOW | RTLD_LOCAL. Null on failure; `status` gets ERROR_MOD_NOT_FOUND and
// LastModuleError() the loader's text.
SCRIVLA_PLATFORM_API ModuleHandle LoadLibrary(std::string_view path, Status* status = nullptr);
SCRIVLA_PLATFORM_API void* GetProcAddress(ModuleHandle module, const char* name);
SCRIVLA_PLATFORM_API bool FreeLibrary(ModuleHandle module);
SCRIVLA_PLATFORM_API std::string LastModuleError();

// GetModuleHandle by file name: a module already loaded into the process whose file name (the
// last path component) equals `file_name`; null when none is. Takes no reference.
SCRIVLA_PLATFORM_API ModuleHandle GetModuleHandle(std::string_view file_name);
// The module that contains `address` (dladdr); takes no reference.
SCRIVLA_PLATFORM_API ModuleHandle ModuleOf(const void* address);
// GetModuleFileName: the full path of a loaded module; null is the executable.
SCRIVLA_PLATFORM_API std::string GetModuleFileName(ModuleHandle module);
// The full path of the running executable (/proc/self/exe).
SCRIVLA_PLATFORM_API std::string ExecutablePath();

}  // namespace scrivla::platform
