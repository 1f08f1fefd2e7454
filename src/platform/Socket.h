#pragma once
// Minimal blocking TCP sockets over the IPv4 loopback interface: listeners, accepted and outgoing
// connections, and a wait for several sockets at once. POSIX and Winsock behind one interface.
// The local stream proxy and the single-instance hand-off use them.
//
// Thread safety: one socket object is used by one thread at a time, except that close() of a
// listener may be called from another thread to wake a blocked accept().

#include "core/Result.h"
#include "platform/Platform.h"  // set_current_thread_name, for the threads that serve sockets

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::platform {

// A connected socket; closed by its destructor.
class TcpSocket {
 public:
  TcpSocket() = default;
  explicit TcpSocket(intptr_t handle) : m_handle(handle) {}
  ~TcpSocket() { close(); }
  TcpSocket(TcpSocket&& other) noexcept : m_handle(other.m_handle) { other.m_handle = kInvalid; }
  TcpSocket& operator=(TcpSocket&& other) noexcept;
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Connects to an IPv4 address given in dotted form, giving up after `timeout`. When the other side
  // refused the connection (nothing listens there), `refused` is set.
  static Result<TcpSocket> connect_ipv4(const std::string& host, uint16_t port, std::chrono::milliseconds timeout,
                                        bool* refused = nullptr);

  bool valid() const { return m_handle != kInvalid; }
  intptr_t native() const { return m_handle; }
  void set_nodelay();
  // Writes all bytes; fails when the peer is gone or the write fails.
  Status send_all(std::string_view bytes);
  // Reads up to `cap` bytes, waiting at most until `deadline`. 0 bytes = end of stream.
  // Fails on a read error or when the deadline passes first ("timed out").
  Result<size_t> recv_some(char* out, size_t cap, std::chrono::steady_clock::time_point deadline);
  void close();

  static constexpr intptr_t kInvalid = -1;

 private:
  intptr_t m_handle = kInvalid;
};

// Whether the other end of a connection over the loopback interface is a process of this user:
// true or false, or none when the system cannot tell. Linux asks the kernel's socket diagnostics
// for the peer's socket (its table, /proc/net/tcp, where that does not answer), Windows the owner
// of the peer's process from the system's TCP table.
std::optional<bool> peer_is_this_user(const TcpSocket& connection);

// A listening socket bound to host:0 (the system picks the port).
class TcpListener {
 public:
  TcpListener() = default;
  // Closes the socket; no thread may still be in accept().
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  // Binds and listens on an IPv4 address given in dotted form.
  static Result<std::unique_ptr<TcpListener>> bind_ipv4(const std::string& host);
  uint16_t port() const { return m_port; }
  intptr_t native() const { return m_handle; }

  // Blocks for the next connection. Fails on accept errors (e.g. too many open files) and after
  // close() (then `closed()` is true).
  Result<TcpSocket> accept();
  // Wakes a blocked accept() and makes later ones fail. Safe from any thread.
  void close();
  bool closed() const;

 private:
  intptr_t m_handle = TcpSocket::kInvalid;
  uint16_t m_port = 0;
  std::atomic<bool> m_closed{false};
};

// Waits until at least one of the sockets (native() of a TcpSocket or TcpListener) can be read
// without blocking (for a listener: a connection is waiting), or the time-out passes. Returns one
// flag per socket, all false after the time-out; a socket that failed or whose peer hung up counts
// as readable (its read then says so).
Result<std::vector<bool>> wait_readable(std::span<const intptr_t> sockets, std::chrono::milliseconds timeout);

}  // namespace kelvarin::platform
