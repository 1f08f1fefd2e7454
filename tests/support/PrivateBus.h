#pragma once
// A private session bus for tests. POSIX, header-only.

#include "TempDir.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace kelvarin::test {

// A private session bus: a real dbus-daemon listening on a socket in a temporary folder, with no
// service files, so nothing but what a test starts can answer on it.
class PrivateBus {
 public:
  explicit PrivateBus(const TempDir& dir) {
    m_socket = dir / "bus";
    auto config = dir.write(
        "bus.conf",
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:path=" +
            m_socket.string() +
            "</listen><policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
            "<allow own=\"*\"/></policy></busconfig>\n");
    platform::SpawnOptions opts;
    opts.program = "dbus-daemon";
    opts.args = {"--nofork", "--config-file=" + config.string()};
    auto proc = platform::spawn_process(opts);
    EXPECT_TRUE(proc.ok()) << (proc.ok() ? "" : proc.error().to_string());
    if (proc.ok()) m_daemon = std::move(*proc);
    for (int i = 0; i < 500 && !accepting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string address() const { return "unix:path=" + m_socket.string(); }

 private:
  // Whether the daemon accepts connections yet (its socket appears before it listens).
  bool accepting() const {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", m_socket.c_str());
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
  }

  std::filesystem::path m_socket;
  std::unique_ptr<platform::Process> m_daemon;  // killed with the bus
};

}  // namespace kelvarin::test
