#include "app/SingleInstance.h"

#include "core/Crypto.h"
#include "core/Decimal.h"
#include "core/Utf8.h"
#include "model/Unicode.h"
#include "platform/Platform.h"
#include "platform/Socket.h"

#include <fmt/format.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace kelvarin::app {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kPrefix = "KELVARIN ";
constexpr std::string_view kLoopback = "127.0.0.1";
constexpr size_t kTokenBytes = 32;

fs::path instance_file(const fs::path& data_dir) { return data_dir / "instance"; }

std::vector<std::string_view> fields_of(std::string_view text) {
  std::vector<std::string_view> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = pos;
    size_t next = pos;
    if (is_unicode_space(next_code_point(text, next))) {
      pos = next;
      continue;
    }
    while (pos < text.size()) {
      next = pos;
      if (is_unicode_space(next_code_point(text, next))) break;
      pos = next;
    }
    out.push_back(text.substr(start, pos - start));
  }
  return out;
}

// One connection of the listener, until its line is complete or it runs out of time or room.
struct Pending {
  platform::TcpSocket socket;
  std::string line;
  Clock::time_point deadline;
};

// Reads what the connection has sent. A finished line (or the end of the stream) gives its text;
// nothing while it is still coming. `drop` is set when the connection is to be closed unanswered.
std::optional<std::string> read_some(Pending& p, const ListenerLimits& limits, bool& drop) {
  char buf[2048];
  size_t room = limits.max_line - p.line.size();
  auto got = p.socket.recv_some(buf, std::min(sizeof buf, room), p.deadline);
  if (!got) {
    drop = true;
    return std::nullopt;
  }
  if (*got == 0) {  // the client ended its side: what it sent is the line
    if (p.line.empty()) drop = true;
    return std::move(p.line);
  }
  std::string_view chunk(buf, *got);
  if (size_t lf = chunk.find('\n'); lf != std::string_view::npos) {
    p.line.append(chunk.substr(0, lf + 1));
    return std::move(p.line);
  }
  p.line.append(chunk);
  if (p.line.size() >= limits.max_line) drop = true;  // no line feed within the cap
  return std::nullopt;
}

// Serves the listener until the queue closes it (the queue joins this thread before it goes).
void run_listener(platform::TcpListener* listener, std::string token, HandOffQueue* queue, ListenerLimits limits) {
  platform::set_current_thread_name("instance");
  std::vector<Pending> pending;
  std::vector<intptr_t> handles;
  for (;;) {
    const bool accepting = pending.size() < limits.max_connections;
    handles.clear();
    if (accepting) handles.push_back(listener->native());
    for (const auto& p : pending) handles.push_back(p.socket.native());

    auto wait = std::chrono::milliseconds(60'000);
    const auto now = Clock::now();
    for (const auto& p : pending)
      wait =
          std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(std::max(p.deadline - now, Clock::duration(0))));
    auto ready = platform::wait_readable(handles, wait);
    if (listener->closed()) return;
    if (!ready) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // e.g. out of memory for the wait
      continue;
    }

    size_t first_client = accepting ? 1 : 0;
    std::vector<bool> done(pending.size(), false);
    for (size_t i = 0; i < pending.size(); ++i) {
      auto& p = pending[i];
      if (!(*ready)[first_client + i]) {
        done[i] = Clock::now() >= p.deadline;  // out of time: closed unanswered
        continue;
      }
      bool drop = false;
      auto line = read_some(p, limits, drop);
      if (drop) {
        done[i] = true;
        continue;
      }
      if (!line) continue;
      done[i] = true;
      auto link = accept_request_line(*line, token);
      if (!link) continue;
      // Queued before the answer, so a client that reads "ok" knows its link has arrived.
      const bool delivered = queue->push(std::move(*link));
      (void)p.socket.send_all("ok\n");  // the client may have given up; the link still counts
      if (!delivered) return;
    }
    for (size_t i = pending.size(); i-- > 0;)
      if (done[i]) pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));

    if (accepting && (*ready)[0]) {
      auto accepted = listener->accept();  // an accept error drops that connection only
      // Another user's connection is closed at once: it takes no room from this user's starts.
      if (accepted && platform::peer_is_this_user(*accepted) != false)
        pending.push_back({std::move(accepted).value(), {}, Clock::now() + limits.deadline});
    }
  }
}

}  // namespace

std::optional<InstanceRecord> parse_instance_record(std::string_view text) {
  auto fields = fields_of(text);
  if (fields.empty()) return std::nullopt;
  auto port = parse_unsigned<uint16_t>(fields[0]);
  if (!port) return std::nullopt;
  InstanceRecord record;
  record.port = *port;
  if (fields.size() > 1) record.pid = parse_u32(fields[1]);
  if (fields.size() > 2) record.token = std::string(fields[2]);
  return record;
}

std::string format_instance_record(uint16_t port, uint32_t pid, std::string_view token) {
  return fmt::format("{} {} {}", port, pid, token);
}

std::string hand_off_request(std::string_view token, std::string_view link) {
  std::string line;
  line.reserve(kPrefix.size() + token.size() + link.size() + 2);
  line.append(kPrefix).append(token).push_back(' ');
  for (char c : link) line.push_back(c == '\n' ? ' ' : c);
  line.push_back('\n');
  return line;
}

std::optional<std::string> accept_request_line(std::string_view line, std::string_view expected_token) {
  if (!is_valid_utf8(line)) return std::nullopt;
  line = trim_unicode_end(line);
  if (!line.starts_with(kPrefix)) return std::nullopt;
  std::string_view rest = line.substr(kPrefix.size());
  size_t space = rest.find(' ');
  std::string_view token = rest.substr(0, space);
  std::string_view link = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  if (!constant_time_equal(token, expected_token)) return std::nullopt;
  return std::string(link);
}

namespace {

enum class Attempt { Accepted, Refused, Failed };

// One request to the primary: accepted ("ok"), refused (nothing listens on the port) or failed.
Attempt send_request(uint16_t port, std::optional<uint32_t> pid, const std::string& request,
                     const HandOffTimes& times) {
  bool refused = false;
  auto socket = platform::TcpSocket::connect_ipv4(std::string(kLoopback), port, times.connect, &refused);
  if (!socket) return refused ? Attempt::Refused : Attempt::Failed;
  if (pid) platform::allow_set_foreground(*pid);
  if (!socket->send_all(request)) return Attempt::Failed;

  // One line of reply, each read waiting at most `times.reply`.
  std::string reply;
  char buf[256];
  while (reply.find('\n') == std::string::npos && reply.size() < 8 * 1024) {
    auto got = socket->recv_some(buf, sizeof buf, Clock::now() + times.reply);
    if (!got || *got == 0) break;
    reply.append(buf, *got);
  }
  if (size_t lf = reply.find('\n'); lf != std::string::npos) reply.resize(lf + 1);
  return is_valid_utf8(reply) && trim_unicode(reply) == "ok" ? Attempt::Accepted : Attempt::Failed;
}

}  // namespace

HandOff try_hand_off(const fs::path& data_dir, std::string_view link, HandOffTimes times) {
  const fs::path file = instance_file(data_dir);
  // Only the owner's own record counts: the folder may be shared, the file planted by someone else.
  if (!platform::is_private_file(file)) return HandOff::NoPrimary;
  auto text = platform::read_file(file, 4096);
  if (!text || !is_valid_utf8(*text)) return HandOff::NoPrimary;
  auto record = parse_instance_record(*text);
  if (!record) return HandOff::NoPrimary;
  if (record->pid && !platform::process_alive(*record->pid)) return HandOff::NoPrimary;

  std::string request = hand_off_request(record->token, link);
  const bool too_long = request.size() > kMaxRequestLine;
  if (too_long) {
    if (!record->pid) return HandOff::NoPrimary;    // no primary known to refuse it for
    request = hand_off_request(record->token, "");  // only brings the window forward
  }
  const auto give_up = Clock::now() + times.patience;
  for (;;) {
    switch (send_request(record->port, record->pid, request, times)) {
      case Attempt::Accepted: return too_long ? HandOff::TooLong : HandOff::Handed;
      case Attempt::Refused: return HandOff::NoPrimary;  // nothing listens there: a stale record
      case Attempt::Failed: break;
    }
    // Without a process id nothing says a primary lives: one try, as before.
    if (!record->pid) return HandOff::NoPrimary;
    if (Clock::now() >= give_up) return too_long ? HandOff::TooLong : HandOff::Unanswered;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

bool HandOffQueue::push(std::string link) {
  std::lock_guard lock(m_mutex);
  if (m_closed) return false;
  m_waiting = std::move(link);
  ask_to_take();
  return true;
}

void HandOffQueue::attach(Executor& executor, std::function<void(std::string)> handler) {
  std::lock_guard lock(m_mutex);
  m_executor = &executor;
  m_handler = std::make_shared<std::function<void(std::string)>>(std::move(handler));
  ask_to_take();
}

void HandOffQueue::ask_to_take() {
  if (!m_executor || m_asked || !m_waiting) return;
  m_asked = true;
  m_executor->post([weak = weak_from_this()] {
    if (auto queue = weak.lock()) queue->take();
  });
}

void HandOffQueue::take() {
  std::optional<std::string> link;
  std::shared_ptr<std::function<void(std::string)>> handler;
  {
    std::lock_guard lock(m_mutex);
    m_asked = false;
    if (m_closed) return;
    link = std::exchange(m_waiting, std::nullopt);
    handler = m_handler;
  }
  if (link && handler) (*handler)(std::move(*link));
}

HandOffQueue::HandOffQueue() = default;

HandOffQueue::~HandOffQueue() { close(); }

void HandOffQueue::start_listener(std::unique_ptr<platform::TcpListener> listener,
                                  std::function<void(platform::TcpListener*)> serve) {
  m_listener = std::move(listener);
  // A thread that cannot start throws and ends the process.
  m_thread = std::thread(std::move(serve), m_listener.get());
}

void HandOffQueue::close() {
  std::thread listener;
  {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_waiting.reset();
    if (m_listener) m_listener->close();  // wakes the listener's wait
    listener = std::move(m_thread);
  }
  if (listener.joinable()) listener.join();
}

std::shared_ptr<HandOffQueue> become_primary(const fs::path& data_dir, ListenerLimits limits) {
  auto listener = platform::TcpListener::bind_ipv4(std::string(kLoopback));
  if (!listener) return nullptr;
  std::string token = platform::random_hex_token(kTokenBytes);
  auto record = format_instance_record((*listener)->port(), platform::current_pid(), token);
  // The record matters only while this process lives, which a crash of the machine ends too: it is
  // not flushed to the disk, a wait that could hold the start up for as long as the disk is busy.
  if (!platform::write_file_atomic(instance_file(data_dir), record, platform::FileFlush::None)) return nullptr;
  auto queue = std::make_shared<HandOffQueue>();
  queue->start_listener(std::move(listener).value(),
                        [token = std::move(token), queue = queue.get(), limits](platform::TcpListener* socket) mutable {
                          run_listener(socket, std::move(token), queue, limits);
                        });
  return queue;
}

}  // namespace kelvarin::app
