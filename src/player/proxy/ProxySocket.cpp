/*
 * Wraps the system's TCP calls for Windows and POSIX behind one listener and one socket type.
 * bind_ipv4() opens a listening socket on a port the system picks, accept() hands out each
 * connection as a TcpSocket that owns its handle, and recv_some() and send_all() move the bytes.
 * Failures come back as error values with the system's error text. The listener's close() is meant
 * to be called from another thread while accept() blocks, and its atomic flag tells the accepting
 * side that the error was a shutdown.
 */
#include "player/proxy/ProxySocket.h"

#include <cstring>
#include <memory>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace kelvarin::proxy {

namespace {

#ifdef _WIN32
using Native = SOCKET;
Native native(intptr_t h) { return static_cast<SOCKET>(h); }
std::string last_error() { return fmt::format("socket error {}", WSAGetLastError()); }
void close_native(intptr_t h) { ::closesocket(native(h)); }
bool ensure_winsock() {
  // Winsock has to be started before any socket call; the static does that once and remembers
  // whether it worked.
  static const bool ok = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ok;
}
#else
using Native = int;
Native native(intptr_t h) { return static_cast<int>(h); }
std::string last_error() { return std::strerror(errno); }
void close_native(intptr_t h) { ::close(native(h)); }
bool ensure_winsock() { return true; }
#endif

int poll_one(intptr_t h, short events, int timeout_ms) {
#ifdef _WIN32
  WSAPOLLFD p{};
  p.fd = native(h);
  p.events = events;
  return WSAPoll(&p, 1, timeout_ms);
#else
  pollfd p{};
  p.fd = native(h);
  p.events = events;
  int r;
  // A signal can interrupt the wait; it is then started again with the full timeout.
  do r = ::poll(&p, 1, timeout_ms);
  while (r < 0 && errno == EINTR);
  return r;
#endif
}

}  // namespace

// The old handle is closed first and the source is left invalid, so a handle has one owner and is
// closed once. The self-assignment test keeps the socket from closing itself.
TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
  if (this != &other) {
    close();
    m_handle = other.m_handle;
    other.m_handle = kInvalid;
  }
  return *this;
}

void TcpSocket::set_nodelay() {
  int one = 1;
  ::setsockopt(native(m_handle), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
}

Status TcpSocket::send_all(std::string_view bytes) {
  while (!bytes.empty()) {
    // Winsock takes the length as an int, so a send is capped at 1 MiB. The system may accept less
    // than offered; the loop goes on from the first unsent byte.
    int chunk = static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20));
#ifdef _WIN32
    int n = ::send(native(m_handle), bytes.data(), chunk, 0);
#else
    ssize_t n;
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; without it SIGPIPE
    // would end the process by default.
    do n = ::send(native(m_handle), bytes.data(), static_cast<size_t>(chunk), MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
#endif
    if (n <= 0) return Error("write to client: " + last_error());
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return ok_status();
}

// Returns 0 when the client has closed its side, so `cap` must be above 0 for that to be
// unambiguous. The deadline is a point in time: a caller that reads in a loop passes the same one
// each time, and slow small pieces do not extend it.
Result<size_t> TcpSocket::recv_some(char* out, size_t cap, std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return Error("read from client: timed out");
  // The cap keeps the count within an int for a far deadline.
  int r = poll_one(m_handle, POLLIN, static_cast<int>(std::min<int64_t>(left.count(), 1 << 30)));
  if (r == 0) return Error("read from client: timed out");
  if (r < 0) return Error("read from client: " + last_error());
  int want = static_cast<int>(std::min<size_t>(cap, 1 << 20));
#ifdef _WIN32
  int n = ::recv(native(m_handle), out, want, 0);
#else
  ssize_t n;
  do n = ::recv(native(m_handle), out, static_cast<size_t>(want), 0);
  while (n < 0 && errno == EINTR);
#endif
  if (n < 0) return Error("read from client: " + last_error());
  return static_cast<size_t>(n);
}

void TcpSocket::close() {
  if (m_handle != kInvalid) {
    close_native(m_handle);
    m_handle = kInvalid;
  }
}

Result<std::unique_ptr<TcpListener>> TcpListener::bind_ipv4(const std::string& host) {
  if (!ensure_winsock()) return Error("socket: winsock unavailable");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // Port 0 lets the system choose a free port; getsockname() below reads back which one it was.
  addr.sin_port = 0;
  if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return Error("bind: bad address " + host);
#ifdef _WIN32
  // The no-inherit flag, like SOCK_CLOEXEC on the other side, keeps child processes from holding
  // the port open after this process closes it.
  SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return Error("socket: " + last_error());
  intptr_t h = static_cast<intptr_t>(s);
  BOOL exclusive = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
#else
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return Error("socket: " + last_error());
  intptr_t h = s;
#endif
  auto fail = [&](const char* what) {
    // The error text is read before the close, which may overwrite the system's last error.
    std::string msg = std::string(what) + ": " + last_error();
    close_native(h);
    return Error(msg);
  };
  if (::bind(native(h), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return fail("bind");
  if (::listen(native(h), SOMAXCONN) != 0) return fail("listen");
  sockaddr_in bound{};
#ifdef _WIN32
  int len = sizeof bound;
#else
  socklen_t len = sizeof bound;
#endif
  if (::getsockname(native(h), reinterpret_cast<sockaddr*>(&bound), &len) != 0) return fail("local address");
  auto listener = std::make_unique<TcpListener>();
  listener->m_handle = h;
  listener->m_port = ntohs(bound.sin_port);
  return listener;
}

Result<TcpSocket> TcpListener::accept() {
  if (m_closed) return Error("accept: listener closed");
#ifdef _WIN32
  SOCKET c = ::accept(native(m_handle), nullptr, nullptr);
  if (c == INVALID_SOCKET) return Error("accept: " + last_error());
  ::SetHandleInformation(reinterpret_cast<HANDLE>(c), HANDLE_FLAG_INHERIT, 0);
  return TcpSocket(static_cast<intptr_t>(c));
#else
  int c;
  do c = ::accept4(native(m_handle), nullptr, nullptr, SOCK_CLOEXEC);
  while (c < 0 && errno == EINTR && !m_closed);
  // close() may have run while accept4() was returning, so the flag is tested again and a
  // connection that slipped in is closed instead of handed out.
  if (m_closed) {
    if (c >= 0) ::close(c);
    return Error("accept: listener closed");
  }
  if (c < 0) return Error("accept: " + last_error());
  return TcpSocket(c);
#endif
}

void TcpListener::close() {
  // The exchange lets one caller through, so an explicit close() followed by the destructor's
  // shuts the socket down once.
  if (m_closed.exchange(true)) return;
  if (m_handle == TcpSocket::kInvalid) return;
#ifdef _WIN32
  // Closing the socket makes a blocked accept() return with an error.
  ::closesocket(native(m_handle));
#else
  // shutdown() wakes a blocked accept(); the descriptor itself is closed by the destructor, after
  // the accepting thread is gone, so its number cannot be reused under that thread.
  ::shutdown(native(m_handle), SHUT_RDWR);
#endif
}

bool TcpListener::closed() const { return m_closed; }

TcpListener::~TcpListener() {
  close();
#ifndef _WIN32
  if (m_handle != TcpSocket::kInvalid) ::close(native(m_handle));
#endif
}

void set_current_thread_name(const char* name) {
#ifdef _WIN32
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  auto fn = reinterpret_cast<SetDescription>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (!fn) return;
  std::wstring wide(name, name + std::strlen(name));
  fn(::GetCurrentThread(), wide.c_str());
#else
  ::pthread_setname_np(::pthread_self(), name);
#endif
}

}  // namespace kelvarin::proxy
