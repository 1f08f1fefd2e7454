#pragma once
// For the test and benchmark programs: where no session bus address is set, one that refuses at
// once. Without an address, Qt's accessibility bridge on an X server has libdbus fork to launch a
// bus, and the child of a sanitized process with many threads can hang before it runs the launcher.
// Called before the application object is made; an address already set is kept, and the programs
// these start inherit it. POSIX.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kelvarin::test {

inline void refuse_session_bus_when_unset() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
  // Nothing listens there: a missing path, or a file that is not a socket, refuses the connection.
  const auto path = std::filesystem::temp_directory_path() / "kelvarin-no-session-bus";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path.string()).c_str(), 1);
}

}  // namespace kelvarin::test
