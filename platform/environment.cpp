/*
 * Reads and changes process environment variables through the C library, with a scope object that
 * restores the earlier state.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace scrivla::platform {

std::optional<std::string> GetEnvironmentVariable(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  // The result is a copy because later changes to the environment can invalidate getenv's pointer.
  return std::string(value);
}

bool SetEnvironmentVariable(std::string_view name, const std::optional<std::string>& value) {
  const std::string key(name);
  if (key.empty() || key.find('=') != std::string::npos) return false;
  // An empty string sets an empty variable; only nullopt removes it.
  if (value) return ::setenv(key.c_str(), value->c_str(), 1) == 0;
  return ::unsetenv(key.c_str()) == 0;
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name,
                                                     const std::optional<std::string>& value)
    : name_(std::move(name)), previous_(GetEnvironmentVariable(name_)) {
  SetEnvironmentVariable(name_, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  SetEnvironmentVariable(name_, previous_);
}

}  // namespace scrivla::platform
