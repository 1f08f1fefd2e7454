#pragma once
// Shared set-up of the community-service tests: a fake server on 127.0.0.1 that every remote host
// points at, and settings that persist nothing.

#include "FakeServer.h"
#include "core/Endpoints.h"
#include "settings/SettingsHolder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvarin::test {

class ServiceTest : public ::testing::Test {
 protected:
  ~ServiceTest() override {
    for (int fd : m_reserved) ::close(fd);
  }

  FakeServer server;
  ScopedSettings settings;
  ScopedEndpoints hosts{endpoints_at(server.origin())};

  // The origin of a port on 127.0.0.1 where nothing listens, for the rest of the test. The port stays
  // bound (never listening) by this test, so no server of a test running beside it can take it and
  // answer: connecting is refused every time.
  std::string dead_origin() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    m_reserved.push_back(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  }

 private:
  std::vector<int> m_reserved;
};

}  // namespace kelvarin::test
