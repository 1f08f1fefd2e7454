/*
 * Connects, accepts, reads, writes and waits on IPv4 TCP sockets over Winsock or POSIX calls, and
 * tells whether a loopback peer belongs to the same user. Small helpers at the top hide many of
 * the platform differences and take handles as intptr_t. An outgoing connection is set up in
 * non-blocking mode, then returned to blocking mode, which sending relies on; reads poll against a
 * deadline first. A listener's closed flag is shared between accept() and a close() from another
 * thread. Connecting and binding both start Winsock before they make a socket.
 */
#include "platform/Socket.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace kelvarin::platform {

namespace {

#ifdef _WIN32
using Native = SOCKET;
Native sock(intptr_t h) { return static_cast<SOCKET>(h); }
std::string error_text(int code) { return fmt::format("socket error {}", code); }
std::string last_error() { return error_text(WSAGetLastError()); }
void close_native(intptr_t h) { ::closesocket(sock(h)); }
// The static initialiser runs WSAStartup once, even when several threads arrive together; later
// calls return the remembered outcome, so a failed start is not tried again.
bool ensure_winsock() {
  static const bool ok = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ok;
}
#else
using Native = int;
Native sock(intptr_t h) { return static_cast<int>(h); }
std::string error_text(int code) { return std::strerror(code); }
std::string last_error() { return error_text(errno); }
void close_native(intptr_t h) { ::close(sock(h)); }
bool ensure_winsock() { return true; }
#endif

#ifdef _WIN32
using PollEntry = WSAPOLLFD;
#else
using PollEntry = pollfd;
#endif

// Returns the number of ready entries, 0 on time-out, or a negative value on failure. On POSIX a
// signal restarts the wait, so callers never see EINTR as an error.
int poll_many(PollEntry* entries, size_t n, int timeout_ms) {
#ifdef _WIN32
  return WSAPoll(entries, static_cast<ULONG>(n), timeout_ms);
#else
  int r;
  do r = ::poll(entries, n, timeout_ms);
  while (r < 0 && errno == EINTR);
  return r;
#endif
}

// Gives 1 when the socket is ready. Errors and hang-ups also count as ready although they are not
// in `events`, so the caller's next socket call has to find out which it was.
int poll_one(intptr_t h, short events, int timeout_ms) {
  PollEntry p{};
  p.fd = sock(h);
  p.events = events;
  return poll_many(&p, 1, timeout_ms);
}

// A negative time-out would make poll wait forever, so it becomes 0, which checks once and
// returns. The upper bound, 1073741824 ms or about 12 days, keeps the cast within int.
int clamp_ms(std::chrono::milliseconds ms) { return static_cast<int>(std::clamp<int64_t>(ms.count(), 0, 1 << 30)); }

// A new TCP socket that child processes do not inherit.
intptr_t new_tcp_socket() {
#ifdef _WIN32
  SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  return s == INVALID_SOCKET ? TcpSocket::kInvalid : static_cast<intptr_t>(s);
#else
  // Setting close-on-exec in the same call that creates the socket leaves no gap in which another
  // thread could start a child that inherits it.
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  return s < 0 ? TcpSocket::kInvalid : s;
#endif
}

void set_nonblocking(intptr_t h, bool on) {
#ifdef _WIN32
  u_long mode = on ? 1 : 0;
  ::ioctlsocket(sock(h), FIONBIO, &mode);
#else
  // The current flags are read first so that only O_NONBLOCK changes and the others stay as they
  // were.
  int flags = ::fcntl(sock(h), F_GETFL, 0);
  ::fcntl(sock(h), F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK));
#endif
}

// Reads the thread's last error, so it must run straight after connect(), before another call
// replaces it. EINTR counts as in progress because an interrupted POSIX connect carries on in the
// background.
bool connect_in_progress() {
#ifdef _WIN32
  return WSAGetLastError() == WSAEWOULDBLOCK;
#else
  return errno == EINPROGRESS || errno == EINTR;
#endif
}

}  // namespace

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
  // Without this check, self-assignment would close the very handle it is meant to keep. Clearing
  // the source afterwards leaves one owner, so the handle is closed once.
  if (this != &other) {
    close();
    m_handle = other.m_handle;
    other.m_handle = kInvalid;
  }
  return *this;
}

Result<TcpSocket> TcpSocket::connect_ipv4(const std::string& host, uint16_t port, std::chrono::milliseconds timeout,
                                          bool* refused) {
  // Builds the error for a failed attempt. `refused` is only ever set to true here, never cleared,
  // so the caller must start it at false.
  auto refusal = [&](int code) {
#ifdef _WIN32
    if (refused && code == WSAECONNREFUSED) *refused = true;
#else
    if (refused && code == ECONNREFUSED) *refused = true;
#endif
    return Error("connect: " + error_text(code));
  };
  if (!ensure_winsock()) return Error("socket: winsock unavailable");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return Error("connect: bad address " + host);
  // From here the object owns the handle, so each early return below closes it.
  TcpSocket socket(new_tcp_socket());
  if (!socket.valid()) return Error("socket: " + last_error());
  // Connect without blocking, then wait for the outcome at most `timeout`.
  set_nonblocking(socket.m_handle, true);
  if (::connect(sock(socket.m_handle), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
#ifdef _WIN32
    if (!connect_in_progress()) return refusal(WSAGetLastError());
#else
    if (!connect_in_progress()) return refusal(errno);
#endif
    int r = poll_one(socket.m_handle, POLLOUT, clamp_ms(timeout));
    if (r == 0) return Error("connect: timed out");
    if (r < 0) return Error("connect: " + last_error());
    // Readiness says only that the attempt has ended, not how. SO_ERROR holds the result: 0 for
    // connected, otherwise the code that connect() would have given.
    int err = 0;
#ifdef _WIN32
    int len = sizeof err;
#else
    socklen_t len = sizeof err;
#endif
    ::getsockopt(sock(socket.m_handle), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len);
    if (err != 0) return refusal(err);
  }
  // send_all() treats a send that would block as a failure, so the socket must be blocking again
  // before it is handed out.
  set_nonblocking(socket.m_handle, false);
  return socket;
}

// Turns off Nagle's algorithm, so small writes go out without waiting for earlier data to be
// acknowledged. The result is ignored: a failure costs only delay.
void TcpSocket::set_nodelay() {
  int one = 1;
  ::setsockopt(sock(m_handle), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
}

// Each send may take fewer bytes than offered, so the view shrinks by what was accepted until
// nothing is left. Pieces are at most 1 MiB, which keeps the length within int; 2.5 MiB needs at
// least three sends. After an error, part of the data may already have gone out.
Status TcpSocket::send_all(std::string_view bytes) {
  while (!bytes.empty()) {
    int chunk = static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20));
#ifdef _WIN32
    int n = ::send(sock(m_handle), bytes.data(), chunk, 0);
#else
    ssize_t n;
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; otherwise SIGPIPE
    // would by default end the process.
    do n = ::send(sock(m_handle), bytes.data(), static_cast<size_t>(chunk), MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
#endif
    if (n <= 0) return Error("write to client: " + last_error());
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return ok_status();
}

Result<size_t> TcpSocket::recv_some(char* out, size_t cap, std::chrono::steady_clock::time_point deadline) {
  // The cast drops fractions, so 0.9 ms left becomes 0 and counts as timed out. Once the deadline
  // has passed, even data already waiting is not read.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return Error("read from client: timed out");
  int r = poll_one(m_handle, POLLIN, clamp_ms(left));
  if (r == 0) return Error("read from client: timed out");
  if (r < 0) return Error("read from client: " + last_error());
  // `cap` must be above 0: a zero-byte read returns 0, which the caller would take for the end of
  // the stream.
  int want = static_cast<int>(std::min<size_t>(cap, 1 << 20));
#ifdef _WIN32
  int n = ::recv(sock(m_handle), out, want, 0);
#else
  ssize_t n;
  do n = ::recv(sock(m_handle), out, static_cast<size_t>(want), 0);
  while (n < 0 && errno == EINTR);
#endif
  if (n < 0) return Error("read from client: " + last_error());
  return static_cast<size_t>(n);
}

// Resetting the handle makes a second call, or the destructor after an explicit close, do nothing
// instead of closing a number the system may have given to another socket.
void TcpSocket::close() {
  if (m_handle != kInvalid) {
    close_native(m_handle);
    m_handle = kInvalid;
  }
}

namespace {

// The IPv4 ports of a connected socket: its own and its peer's.
std::optional<std::pair<uint16_t, uint16_t>> socket_ports(intptr_t h) {
  sockaddr_in self{}, peer{};
#ifdef _WIN32
  int self_len = sizeof self, peer_len = sizeof peer;
#else
  socklen_t self_len = sizeof self, peer_len = sizeof peer;
#endif
  // An unconnected socket fails at getpeername(), and another address family is turned away, so
  // the ports are read only from filled IPv4 addresses.
  if (::getsockname(sock(h), reinterpret_cast<sockaddr*>(&self), &self_len) != 0 ||
      ::getpeername(sock(h), reinterpret_cast<sockaddr*>(&peer), &peer_len) != 0 || self.sin_family != AF_INET ||
      peer.sin_family != AF_INET)
    return std::nullopt;
  return std::make_pair(ntohs(self.sin_port), ntohs(peer.sin_port));
}

#ifndef _WIN32
// The owner of the loopback TCP socket from `port` to `peer_port`, asked of the kernel's socket
// diagnostics for that one socket (what `ss` uses); none when the kernel does not answer.
std::optional<uint32_t> loopback_socket_owner(uint16_t port, uint16_t peer_port) {
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return std::nullopt;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  // Without a dump flag the kernel looks up the one socket described below instead of listing them
  // all.
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.request.sdiag_family = AF_INET;
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0u;
  // The lookup is from the side of the socket being asked about, so its own port is the source.
  // Ports and addresses go in network byte order, and both ends are taken to be 127.0.0.1.
  message.request.id.idiag_sport = htons(port);
  message.request.id.idiag_dport = htons(peer_port);
  message.request.id.idiag_src[0] = htonl(INADDR_LOOPBACK);
  message.request.id.idiag_dst[0] = htonl(INADDR_LOOPBACK);
  // No cookie is known for this socket, so the kernel is told to match by addresses and ports
  // alone.
  message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  std::optional<uint32_t> owner;
  // A failed send, or no answer within 500 ms, leaves `owner` empty, and peer_is_this_user() then
  // turns to /proc/net/tcp.
  if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) ==
          static_cast<ssize_t>(sizeof message) &&
      poll_one(fd, POLLIN, 500) == 1) {
    alignas(nlmsghdr) char answer[8192];
    const ssize_t n = ::recv(fd, answer, sizeof answer, 0);
    const auto* header = reinterpret_cast<const nlmsghdr*>(answer);
    // The lengths are checked before the payload is read. A refusal arrives as a message of
    // another type, so it also leaves `owner` empty.
    if (n >= static_cast<ssize_t>(sizeof(nlmsghdr)) && NLMSG_OK(header, static_cast<unsigned>(n)) &&
        header->nlmsg_type == SOCK_DIAG_BY_FAMILY && header->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg)))
      owner = reinterpret_cast<const inet_diag_msg*>(NLMSG_DATA(header))->idiag_uid;
  }
  ::close(fd);
  return owner;
}
#endif

#ifdef _WIN32
// Whether the process runs as this process's user; false when it cannot be asked.
bool process_of_this_user(DWORD pid) {
  // The returned SID points into `buffer`, so the caller must keep that buffer alive and unchanged
  // until the comparison is done.
  auto user_of = [](HANDLE process, std::vector<unsigned char>& buffer) -> PSID {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return nullptr;
    // The first query has no buffer and only reports the size needed; if it leaves 0, the second
    // is skipped and the result is null.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    buffer.resize(size);
    const bool ok = size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    ::CloseHandle(token);
    return ok ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid : nullptr;
  };
  HANDLE other = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!other) return false;
  std::vector<unsigned char> mine_buffer, other_buffer;
  PSID mine = user_of(::GetCurrentProcess(), mine_buffer);
  PSID theirs = user_of(other, other_buffer);
  ::CloseHandle(other);
  // Both SIDs must be present, so two failed queries do not pass as a match.
  return mine && theirs && ::EqualSid(mine, theirs);
}
#endif

}  // namespace

std::optional<bool> peer_is_this_user(const TcpSocket& connection) {
  const auto ports = socket_ports(connection.native());
  if (!ports) return std::nullopt;
  // The peer's socket has the same two ports the other way round. If this end is 5000 and the peer
  // 40000, the entry wanted has local port 40000 and remote port 5000.
  const auto [own_port, peer_port] = *ports;
#ifdef _WIN32
  ULONG size = 0;
  ::GetExtendedTcpTable(nullptr, &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_CONNECTIONS, 0);
  // The table can grow between the two calls, so 4096 spare bytes leave room for connections
  // opened meanwhile.
  std::vector<unsigned char> buffer(size + 4096);
  size = static_cast<ULONG>(buffer.size());
  if (::GetExtendedTcpTable(buffer.data(), &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_CONNECTIONS, 0) != NO_ERROR)
    return std::nullopt;
  const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const MIB_TCPROW_OWNER_PID& row = table->table[i];
    // The table keeps each port in network byte order in the low 16 bits, hence the narrowing
    // before ntohs().
    if (ntohs(static_cast<u_short>(row.dwLocalPort)) == peer_port &&
        ntohs(static_cast<u_short>(row.dwRemotePort)) == own_port)
      return process_of_this_user(row.dwOwningPid);
  }
  return std::nullopt;
#else
  if (auto uid = loopback_socket_owner(peer_port, own_port)) return *uid == ::geteuid();
  // Without the kernel's socket diagnostics: its table, "sl local_address rem_address st tx:rx
  // tr:when retrnsmt uid ...", addresses as hex "ADDR:PORT".
  std::FILE* table = std::fopen("/proc/net/tcp", "re");
  if (!table) return std::nullopt;
  std::optional<bool> answer;
  char line[512];
  while (!answer && std::fgets(line, sizeof line, table)) {
    unsigned local_addr = 0, local_port = 0, remote_addr = 0, remote_port = 0, state = 0, uid = 0;
    // The heading line does not parse as six values and is skipped. Ports here are hex in ordinary
    // number order, so 1F90 reads as 8080 with no ntohs(), while the uid is decimal.
    if (std::sscanf(line, " %*u: %x:%x %x:%x %x %*x:%*x %*x:%*x %*x %u", &local_addr, &local_port, &remote_addr,
                    &remote_port, &state, &uid) != 6)
      continue;
    if (local_port == peer_port && remote_port == own_port) answer = uid == ::geteuid();
  }
  std::fclose(table);
  return answer;
#endif
}

Result<std::unique_ptr<TcpListener>> TcpListener::bind_ipv4(const std::string& host) {
  if (!ensure_winsock()) return Error("socket: winsock unavailable");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = 0;
  if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return Error("bind: bad address " + host);
  intptr_t h = new_tcp_socket();
  if (h == TcpSocket::kInvalid) return Error("socket: " + last_error());
#ifdef _WIN32
  // Must be set before bind(). It keeps another socket from binding the same address and port,
  // even one that uses SO_REUSEADDR.
  BOOL exclusive = TRUE;
  ::setsockopt(sock(h), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
#endif
  // Until the listener takes the handle below, nothing else closes it, so failures go through
  // here. The text is built before closing, since closing could replace the last error.
  auto fail = [&](const char* what) {
    std::string msg = std::string(what) + ": " + last_error();
    close_native(h);
    return Error(msg);
  };
  if (::bind(sock(h), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return fail("bind");
  if (::listen(sock(h), SOMAXCONN) != 0) return fail("listen");
  sockaddr_in bound{};
#ifdef _WIN32
  int len = sizeof bound;
#else
  socklen_t len = sizeof bound;
#endif
  // bind() was given port 0, so the port the system picked is known only by asking for the bound
  // address.
  if (::getsockname(sock(h), reinterpret_cast<sockaddr*>(&bound), &len) != 0) return fail("local address");
  auto listener = std::make_unique<TcpListener>();
  listener->m_handle = h;
  listener->m_port = ntohs(bound.sin_port);
  return listener;
}

Result<TcpSocket> TcpListener::accept() {
  if (m_closed) return Error("accept: listener closed");
#ifdef _WIN32
  SOCKET c = ::accept(sock(m_handle), nullptr, nullptr);
  if (c == INVALID_SOCKET) return Error("accept: " + last_error());
  ::SetHandleInformation(reinterpret_cast<HANDLE>(c), HANDLE_FLAG_INHERIT, 0);
  return TcpSocket(static_cast<intptr_t>(c));
#else
  int c;
  // Retries after a signal, but not once close() has run, so a closing listener does not go back
  // to waiting.
  do c = ::accept4(sock(m_handle), nullptr, nullptr, SOCK_CLOEXEC);
  while (c < 0 && errno == EINTR && !m_closed);
  // A connection that arrived just as close() ran is dropped here, so the caller gets no socket
  // from a closed listener.
  if (m_closed) {
    if (c >= 0) ::close(c);
    return Error("accept: listener closed");
  }
  if (c < 0) return Error("accept: " + last_error());
  return TcpSocket(c);
#endif
}

void TcpListener::close() {
  // The exchange lets just the first caller go on, and it sets the flag before the wake-up below,
  // so a thread leaving accept() already sees the listener as closed.
  if (m_closed.exchange(true)) return;
  if (m_handle == TcpSocket::kInvalid) return;
#ifdef _WIN32
  // Closing the socket makes a blocked accept() return with an error.
  ::closesocket(sock(m_handle));
#else
  // shutdown() wakes a blocked accept(); the descriptor itself is closed by the destructor, after
  // the accepting thread is gone, so its number cannot be reused under that thread.
  ::shutdown(sock(m_handle), SHUT_RDWR);
#endif
}

bool TcpListener::closed() const { return m_closed; }

TcpListener::~TcpListener() {
  close();
#ifndef _WIN32
  // close() only shut the socket down on POSIX and kept the handle, so the descriptor is released
  // here. On Windows close() has already released it.
  if (m_handle != TcpSocket::kInvalid) ::close(sock(m_handle));
#endif
}

Result<std::vector<bool>> wait_readable(std::span<const intptr_t> sockets, std::chrono::milliseconds timeout) {
  std::vector<PollEntry> entries(sockets.size());
  for (size_t i = 0; i < sockets.size(); ++i) {
    entries[i].fd = sock(sockets[i]);
    entries[i].events = POLLIN;
  }
  int r = poll_many(entries.data(), entries.size(), clamp_ms(timeout));
  if (r < 0) return Error("wait for sockets: " + last_error());
  std::vector<bool> ready(sockets.size(), false);
  // Flags are in the same order as `sockets`. Testing for any event, not just POLLIN, is what
  // makes errors and hang-ups count as readable.
  for (size_t i = 0; i < sockets.size(); ++i) ready[i] = entries[i].revents != 0;
  return ready;
}

}  // namespace kelvarin::platform
