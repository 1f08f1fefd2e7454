#pragma once
// The platform test program doubles as the child its process tests start: started with
// KELVARIN_TEST_CHILD=<role> in its environment, it does that one job and exits before any test
// runs. Roles:
//   argv   writes each argument after the program name to stdout, each followed by a NUL byte
//   fds    writes the numbers of its open descriptors to stdout, space-separated, ascending
//   pipes  reads fd 3 to its end and writes "got:" and what it read to fd 4
//   flood  writes $KELVARIN_TEST_BYTES bytes to each of stdout ('o') and stderr ('e'), in
//          alternating 64 KiB pieces, then exits with code 7
//   stdin  writes the number of bytes it could read from stdin

#include "platform/Platform.h"

#include <string>

namespace kelvarin::test {

inline constexpr const char* kChildRoleVar = "KELVARIN_TEST_CHILD";

// Options that start this test program in the given role.
inline platform::SpawnOptions child_role(const std::string& role) {
  platform::SpawnOptions o;
  o.program = platform::executable_path();
  o.env = {{kChildRoleVar, role}};
  return o;
}

}  // namespace kelvarin::test
