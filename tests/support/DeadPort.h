#pragma once

#include <string>

namespace kelvarin::test {

// A port on 127.0.0.1 where connecting is refused for as long as this object lives. The port stays bound
// (never listening), so a server of a test running beside this one cannot take it over and answer.
class DeadPort {
 public:
  DeadPort();
  ~DeadPort();
  DeadPort(const DeadPort&) = delete;
  DeadPort& operator=(const DeadPort&) = delete;

  int port() const { return m_port; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }

 private:
  int m_fd = -1;
  int m_port = 0;
};

}  // namespace kelvarin::test
