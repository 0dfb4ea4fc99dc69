#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

// Inside the layer only: string values of the classes root.
namespace scrivla::com::classes_root {

// The REG_SZ value `name` ("" is the default value) of HKCR\<path>, without its NUL.
// ERROR_FILE_NOT_FOUND when the key or the value is missing, ERROR_INVALID_DATA when the
// value is not a REG_SZ, else the registry's failure.
platform::Status ReadString(std::string_view path, std::string_view name, std::string* value);
// Sets the REG_SZ value, creating the key and every key on its path.
platform::Status WriteString(std::string_view path, std::string_view name, std::string_view value);

}  // namespace scrivla::com::classes_root
