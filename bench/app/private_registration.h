#pragma once

// The machine-wide settings of the build and the component registered in a private registry
// (the hives of `environment`'s folder), as `scrivla hive import` and `scrivla register` make
// them: what every benchmark of the command needs before its first check.

#include <string>

#include "platform/com/activation.h"
#include "platform/com/inproc_server.h"
#include "platform/registry.h"
#include "tests/support/test_environment.h"

namespace scrivla::bench {

// Empty when the component is registered; otherwise why not.
inline std::string RegisterPrivately(scrivla::testing::TestEnvironment& environment) {
  using scrivla::testing::TestEnvironment;
  environment.WriteFile(
      "registry/machine.reg",
      TestEnvironment::ReadFile(TestEnvironment::BinFolder() + "/registry/machine.reg"));
  scrivla::platform::AllowMachineWrites(true);
  const bool registered = scrivla::com::RegisterServer(TestEnvironment::BinFolder() +
                                                       "/Scrivla.so") == scrivla::com::S_OK;
  scrivla::platform::AllowMachineWrites(false);
  return registered ? std::string() : "the component cannot be registered";
}

}  // namespace scrivla::bench
