/*
 * Runs one accept thread that gives each loopback connection a worker thread of its own. A worker
 * reads a request head, records the request, calls the handler and sends the reply it gets, then
 * waits for the next head or ends. m_mutex guards the open descriptors, the workers and the
 * recorded requests, but is not held while the handler runs, so a handler may block or call
 * requests(). Stopping works by shutting sockets down, which wakes the threads blocked on them,
 * and joining afterwards.
 */
#pragma once
// A raw HTTP/1.1 origin on 127.0.0.1 for the proxy's tests and benchmark: full control over status,
// headers and how much of a body is sent, which a video CDN's misbehaviour needs. Keeps connections
// alive unless a reply says otherwise. Header-only, POSIX.
//
// Thread safety: the handler runs on one thread per connection; requests() may be read meanwhile.

#include "core/Text.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace kelvarin::test {

struct UpstreamRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names lower-cased

  // Expects a lower-case name, as serve() stores names that way; an absent header and an empty one
  // both give an empty text.
  std::string header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct UpstreamReply {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;                // owned body, or
  std::string_view body_view;      // a view into data that outlives the server (used when body is empty)
  // The Content-Length still states the whole body: with a body of 100 bytes and send_only 40, the
  // client is promised 100, gets 40 and sees the connection close.
  std::optional<size_t> send_only; // send only this many body bytes, then close (a cut answer)
  bool no_content_length = false;
  bool close = false;
};

class TestUpstream {
 public:
  using Handler = std::function<UpstreamReply(const UpstreamRequest&)>;

  explicit TestUpstream(Handler handler) : m_handler(std::move(handler)) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero here, so the system picks a free one and several upstreams can run side
    // by side; getsockname then reads back which it was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 512) != 0)
      throw std::runtime_error("test upstream: bind failed");
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // Started in the body, not the initialiser list, because the loop uses members declared after
    // m_accept. The socket already listens, so clients can connect as soon as the constructor
    // returns.
    m_accept = std::thread([this] { accept_loop(); });
  }

  ~TestUpstream() {
    // Set before the shutdown, so the accept loop, woken by a failing accept4, sees it and returns
    // instead of trying again.
    m_stopping = true;
    ::shutdown(m_listen, SHUT_RDWR);
    // Joined before the lists are touched: from here on no connection or worker can be added.
    m_accept.join();
    ::close(m_listen);
    std::vector<Worker> threads;
    {
      std::lock_guard lock(m_mutex);
      for (int fd : m_open) ::shutdown(fd, SHUT_RDWR);
      threads.swap(m_threads);
    }
    // Joined without the lock, because each worker takes m_mutex in finish() before it ends;
    // holding it here would deadlock.
    for (auto& w : threads) w.thread.join();
  }

  TestUpstream(const TestUpstream&) = delete;
  TestUpstream& operator=(const TestUpstream&) = delete;

  int port() const { return m_port; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }

  std::vector<UpstreamRequest> requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
  }
  size_t request_count() const {
    std::lock_guard lock(m_mutex);
    return m_requests.size();
  }

  // A reply with no body and the given status line.
  static UpstreamReply status_only(int status, std::string reason) {
    UpstreamReply r;
    r.status = status;
    r.reason = std::move(reason);
    return r;
  }

  // The reply of an origin that honours "Range: bytes=a-b" / "bytes=a-" over `data` (206), and
  // answers 200 with everything otherwise. `data` must outlive the server.
  static UpstreamReply serve_bytes(const UpstreamRequest& req, std::string_view data,
                                   const std::string& type = "application/octet-stream") {
    UpstreamReply r;
    r.headers.emplace_back("Content-Type", type);
    r.headers.emplace_back("Accept-Ranges", "bytes");
    std::string range = req.header("range");
    if (range.rfind("bytes=", 0) == 0) {
      std::string spec = range.substr(6);
      size_t dash = spec.find('-');
      if (dash != std::string::npos && dash > 0) {
        uint64_t start = std::stoull(spec.substr(0, dash));
        uint64_t end = dash + 1 < spec.size() ? std::stoull(spec.substr(dash + 1)) : data.size() - 1;
        end = std::min<uint64_t>(end, data.size() - 1);
        // Also covers empty data, where data.size() - 1 above wraps round to a huge value: every
        // start is then at or past the size.
        if (start >= data.size() || end < start) {
          r.status = 416;
          r.reason = "Range Not Satisfiable";
          r.headers.emplace_back("Content-Range", "bytes */" + std::to_string(data.size()));
          return r;
        }
        r.status = 206;
        r.reason = "Partial Content";
        r.headers.emplace_back("Content-Range", "bytes " + std::to_string(start) + "-" + std::to_string(end) + "/" +
                                                    std::to_string(data.size()));
        r.body_view = data.substr(start, end - start + 1);
        return r;
      }
    }
    r.body_view = data;
    return r;
  }

 private:
  void accept_loop() {
    while (!m_stopping) {
      int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (m_stopping) return;
        continue;
      }
      // Head and body leave in separate sends; without TCP_NODELAY a small body could wait for the
      // acknowledgement of the head.
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::lock_guard lock(m_mutex);
      // Join connection threads that have ended, so a long run does not pile them up.
      for (auto it = m_threads.begin(); it != m_threads.end();) {
        // done is set after serve() has returned and released the mutex, so this join under the
        // lock is short and cannot deadlock.
        if (it->done->load()) {
          it->thread.join();
          it = m_threads.erase(it);
        } else {
          ++it;
        }
      }
      m_open.push_back(fd);
      auto done = std::make_shared<std::atomic<bool>>(false);
      m_threads.push_back(Worker{std::thread([this, fd, done] {
                                   serve(fd);
                                   done->store(true);
                                 }),
                                 done});
    }
  }

  static bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      // MSG_NOSIGNAL turns a client that hung up into an error here instead of a SIGPIPE that
      // would end the test process.
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  void serve(int fd) {
    std::string pending;
    char buf[16384];
    while (!m_stopping) {
      size_t end;
      // Bytes past the blank line stay in pending and start the next request, so a head that has
      // already arrived is handled without another recv.
      while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
          finish(fd);
          return;
        }
        pending.append(buf, static_cast<size_t>(n));
      }
      UpstreamRequest req;
      std::string head = pending.substr(0, end);
      pending.erase(0, end + 4);
      size_t line_end = head.find("\r\n");
      std::string first = head.substr(0, line_end);
      // For "GET /v HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4:
      // "/v".
      size_t sp1 = first.find(' '), sp2 = first.find(' ', sp1 + 1);
      req.method = first.substr(0, sp1);
      req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
      // pos stands on the line break before each header, hence the + 2. The head was cut before
      // its final blank line, so the last header has no break after it and next becomes npos,
      // which ends the loop.
      for (size_t pos = line_end; pos != std::string::npos && pos < head.size();) {
        size_t next = head.find("\r\n", pos + 2);
        std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
        pos = next;
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        size_t v = line.find_first_not_of(' ', colon + 1);
        req.headers[ascii_lower(line.substr(0, colon))] = v == std::string::npos ? "" : line.substr(v);
      }
      {
        // Recorded before the handler runs, so a test can count a request whose reply is still
        // held back.
        std::lock_guard lock(m_mutex);
        m_requests.push_back(req);
      }
      UpstreamReply reply = m_handler(req);
      std::string_view body = reply.body.empty() ? reply.body_view : std::string_view(reply.body);
      std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
      for (const auto& [k, v] : reply.headers) out += k + ": " + v + "\r\n";
      if (!reply.no_content_length) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
      // Without a length, only the end of the connection marks the end of the body, and after a
      // cut body the client could not tell where a next reply starts, so both force a close.
      bool close = reply.close || reply.send_only || reply.no_content_length || req.header("connection") == "close";
      if (close) out += "Connection: close\r\n";
      out += "\r\n";
      bool ok = send_all(fd, out);
      if (ok && req.method != "HEAD") ok = send_all(fd, reply.send_only ? body.substr(0, *reply.send_only) : body);
      if (!ok || close) break;
    }
    finish(fd);
  }

  void finish(int fd) {
    // Closing and erasing under one lock keeps the destructor from shutting down a descriptor
    // number that was already closed and perhaps given out again.
    std::lock_guard lock(m_mutex);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    m_open.erase(std::remove(m_open.begin(), m_open.end(), fd), m_open.end());
  }

  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  Handler m_handler;
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stopping{false};
  std::thread m_accept;
  mutable std::mutex m_mutex;
  std::vector<int> m_open;
  std::vector<Worker> m_threads;
  std::vector<UpstreamRequest> m_requests;
};

}  // namespace kelvarin::test
