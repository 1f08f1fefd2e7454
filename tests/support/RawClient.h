#pragma once
// A plain-socket HTTP client for the proxy's tests: sends exactly the bytes given and reads the
// whole answer up to the close, so status lines, header order and body lengths can be checked
// byte for byte. POSIX, header-only.

#include "core/Text.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <map>
#include <string>
#include <string_view>

namespace kelvarin::test {

struct RawAnswer {
  std::string raw;   // everything received
  std::string head;  // up to and including the blank line
  std::string body;
  int status = 0;
  std::map<std::string, std::string> headers;  // names lower-cased
  bool timed_out = false;

  std::string header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
  }
};

inline int connect_loopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

inline void set_receive_timeout(int fd, int seconds) {
  timeval tv{seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

inline bool send_bytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

inline RawAnswer parse_answer(std::string raw) {
  RawAnswer a;
  a.raw = std::move(raw);
  size_t end = a.raw.find("\r\n\r\n");
  if (end == std::string::npos) return a;
  a.head = a.raw.substr(0, end + 4);
  a.body = a.raw.substr(end + 4);
  if (a.head.rfind("HTTP/1.1 ", 0) == 0) a.status = std::atoi(a.head.c_str() + 9);
  for (size_t pos = a.head.find("\r\n"); pos + 2 < end;) {
    size_t next = a.head.find("\r\n", pos + 2);
    std::string line = a.head.substr(pos + 2, next - pos - 2);
    pos = next;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    a.headers[ascii_lower(line.substr(0, colon))] = line.substr(line.find_first_not_of(' ', colon + 1));
  }
  return a;
}

// Reads until the peer closes (or the receive timeout passes).
inline std::string read_to_close(int fd, bool* timed_out = nullptr) {
  std::string out;
  char buf[65536];
  while (true) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && timed_out) *timed_out = errno == EAGAIN || errno == EWOULDBLOCK;
    break;
  }
  return out;
}

// Sends the bytes on a new connection and returns the whole answer.
inline RawAnswer exchange(int port, std::string_view request, int timeout_seconds = 60) {
  int fd = connect_loopback(port);
  if (fd < 0) return {};
  set_receive_timeout(fd, timeout_seconds);
  send_bytes(fd, request);
  bool timed_out = false;
  RawAnswer a = parse_answer(read_to_close(fd, &timed_out));
  a.timed_out = timed_out;
  ::close(fd);
  return a;
}

// A request for a path with optional extra header lines (each ending in "\r\n").
inline std::string request(std::string_view method, std::string_view path, std::string_view extra = {}) {
  std::string r(method);
  r += " ";
  r += path;
  r += " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  r += extra;
  r += "\r\n";
  return r;
}

}  // namespace kelvarin::test
