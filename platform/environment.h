#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace scrivla::platform {

// The process environment, as GetEnvironmentVariableA and SetEnvironmentVariableA give it:
// nullopt for a variable that is not set; setting nullopt removes it. Not for concurrent use
// with other threads that read the environment.
SCRIVLA_PLATFORM_API std::optional<std::string> GetEnvironmentVariable(std::string_view name);
SCRIVLA_PLATFORM_API bool SetEnvironmentVariable(std::string_view name,
                                                 const std::optional<std::string>& value);

// Sets a variable for the object's lifetime and puts the old value back at its end.
class SCRIVLA_PLATFORM_API ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(std::string name, const std::optional<std::string>& value);
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;
  ~ScopedEnvironmentVariable();

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace scrivla::platform
