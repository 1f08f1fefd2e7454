/*
 * Binds a loopback TCP socket without listening on it and holds the descriptor until destruction,
 * which frees the port.
 */
#include "DeadPort.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvarin::test {

DeadPort::DeadPort() {
  m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_GE(m_fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // Port zero from the value-initialised addr lets the kernel pick a free one, which getsockname
  // then reads back.
  EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_EQ(::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  m_port = ntohs(addr.sin_port);
}

DeadPort::~DeadPort() {
  // Negative when socket() failed, since EXPECT_GE does not stop construction.
  if (m_fd >= 0) ::close(m_fd);
}

}  // namespace kelvarin::test
