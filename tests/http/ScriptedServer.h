#pragma once
// A raw HTTP/1.1 server on 127.0.0.1 for transport tests: answers each request with bytes chosen by
// the test, sent in steps with pauses between them (slow, stalled or cut bodies, wrong lengths,
// compressed bodies, redirects), keeps connections alive and counts the connections it accepted.
//
// Thread safety: the handler runs on the connection threads; the accessors may be called from the
// test thread at any time.

#include "core/Text.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kelvarin::test {

struct RawRequest {
  std::string method;
  std::string target;  // as sent: a path, or an absolute URL when the server acts as a proxy
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int connection = 0;  // 1 for the first accepted connection, 2 for the next...

  std::string header(const std::string& name) const;  // first of that name (any case), or ""
};

struct RawStep {
  std::string bytes;
  std::chrono::milliseconds pause_after{0};
};

struct RawResponse {
  std::vector<RawStep> steps;
  bool close = false;  // close the connection after the last step
};

// "HTTP/1.1 <status> X" with Content-Length and the extra header lines ("Name: value"), then the body.
RawResponse http_reply(int status, const std::string& body, const std::vector<std::string>& headers = {});

class ScriptedServer {
 public:
  using Handler = std::function<RawResponse(const RawRequest&)>;

  explicit ScriptedServer(Handler handler);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  int port() const { return m_port; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }

  int connections() const { return m_connections.load(); }
  std::vector<RawRequest> requests() const;

 private:
  void accept_loop();
  void serve(int fd, int connection);
  // Waits, waking early when the server stops; false when it stopped.
  bool pause(std::chrono::milliseconds d);

  Handler m_handler;
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0};
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::vector<RawRequest> m_requests;
  std::vector<int> m_fds;
  std::vector<std::thread> m_threads;
  std::thread m_acceptor;
};

namespace detail {

inline bool send_all(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace detail

inline std::string RawRequest::header(const std::string& name) const {
  for (const auto& [k, v] : headers)
    if (ascii_iequals(k, name)) return v;
  return {};
}

inline RawResponse http_reply(int status, const std::string& body, const std::vector<std::string>& headers) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
                     "\r\n";
  for (const auto& h : headers) head += h + "\r\n";
  head += "\r\n";
  return RawResponse{{RawStep{head + body}}};
}

inline ScriptedServer::ScriptedServer(Handler handler) : m_handler(std::move(handler)) {
  m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
  if (m_listen < 0) throw std::runtime_error("scripted server: socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 64) != 0)
    throw std::runtime_error("scripted server: bind");
  socklen_t len = sizeof addr;
  ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
  m_port = ntohs(addr.sin_port);
  m_acceptor = std::thread([this] { accept_loop(); });
}

inline ScriptedServer::~ScriptedServer() {
  m_stop = true;
  m_wake.notify_all();
  ::shutdown(m_listen, SHUT_RDWR);
  if (m_acceptor.joinable()) m_acceptor.join();
  ::close(m_listen);
  {
    std::lock_guard lock(m_mutex);
    for (int fd : m_fds) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& t : m_threads) t.join();
  for (int fd : m_fds) ::close(fd);
}

inline std::vector<RawRequest> ScriptedServer::requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

inline bool ScriptedServer::pause(std::chrono::milliseconds d) {
  if (d.count() <= 0) return !m_stop;
  std::unique_lock lock(m_mutex);
  return !m_wake.wait_for(lock, d, [this] { return m_stop.load(); });
}

inline void ScriptedServer::accept_loop() {
  while (!m_stop) {
    pollfd p{m_listen, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept(m_listen, nullptr, nullptr);
    if (fd < 0) continue;
    int connection = ++m_connections;
    std::lock_guard lock(m_mutex);
    m_fds.push_back(fd);
    m_threads.emplace_back([this, fd, connection] { serve(fd, connection); });
  }
}

inline void ScriptedServer::serve(int fd, int connection) {
  std::string buffer;
  char chunk[16384];
  auto fill = [&]() {
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
    return true;
  };
  while (!m_stop) {
    size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos)
      if (!fill()) return;
    RawRequest req;
    req.connection = connection;
    std::string head = buffer.substr(0, end);
    buffer.erase(0, end + 4);
    size_t line_end = head.find("\r\n");
    std::string first = head.substr(0, line_end);
    size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
    req.method = first.substr(0, sp1);
    req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
      size_t next = head.find("\r\n", pos);
      if (next == std::string::npos) next = head.size();
      std::string line = head.substr(pos, next - pos);
      size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        req.headers.emplace_back(line.substr(0, colon), value);
      }
      pos = next + 2;
    }
    size_t length = std::strtoul(req.header("Content-Length").c_str(), nullptr, 10);
    while (buffer.size() < length)
      if (!fill()) return;
    req.body = buffer.substr(0, length);
    buffer.erase(0, length);
    {
      std::lock_guard lock(m_mutex);
      m_requests.push_back(req);
    }
    RawResponse res = m_handler(req);
    for (const auto& step : res.steps) {
      if (!detail::send_all(fd, step.bytes)) return;
      if (!pause(step.pause_after)) return;
    }
    if (res.close) {
      ::shutdown(fd, SHUT_RDWR);
      return;
    }
  }
}

}  // namespace kelvarin::test
