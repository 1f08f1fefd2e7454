#pragma once
// Silent connections to a loopback port from a child process that runs as another user (nobody,
// 65534): what any local user can do to a listener. Changing user needs root; without it nothing
// starts and `started()` says so. The child is killed when the flood goes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

namespace kelvarin::test {

class ForeignFlood {
 public:
  ForeignFlood(uint16_t port, int connections) {
    if (::geteuid() != 0) return;
    int ready[2];
    if (::pipe(ready) != 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_child = ::fork();
    if (m_child == 0) {
      // Only system calls from here on: the parent may have had other threads.
      ::close(ready[0]);
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
      for (int i = 0; i < connections; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        if (s >= 0) (void)::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
      }
      (void)::write(ready[1], "x", 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    char byte = 0;
    m_started = m_child > 0 && ::poll(&p, 1, 20'000) == 1 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~ForeignFlood() {
    if (m_child <= 0) return;
    ::kill(m_child, SIGKILL);
    ::waitpid(m_child, nullptr, 0);
  }
  ForeignFlood(const ForeignFlood&) = delete;
  ForeignFlood& operator=(const ForeignFlood&) = delete;

  bool started() const { return m_started; }

 private:
  pid_t m_child = -1;
  bool m_started = false;
};

}  // namespace kelvarin::test
