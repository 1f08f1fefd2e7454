#pragma once
// One running instance per user. The first start (the primary) listens on a loopback TCP port and
// records port, process id and a random token in the data folder's `instance` file (owner-only). A
// later start reads the file, sends its link to the primary as one line, "KELVARIN <token> <link>",
// and ends once the primary answers "ok". Whatever goes wrong, the later start simply becomes a
// primary itself; nothing here ever stops a start or prints anything.
//
// The primary serves several connections at once on one thread; each may send at most one line of
// 8 KiB and has 2 seconds in all to do it, so a client that trickles bytes or never ends its line
// cannot hold the listener or grow its memory. Accepted links wait in a HandOffQueue until the
// interface attaches to it.
//
// Thread safety: try_hand_off() and become_primary() run on the start-up thread; the listener has a
// thread of its own; HandOffQueue may be used from any thread.

#include "core/Executor.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin::app {

// The `instance` file: "<port> <pid> <token>".
struct InstanceRecord {
  uint16_t port = 0;
  std::optional<uint32_t> pid;  // absent or invalid in the file: the process counts as alive
  std::string token;            // empty when the file has none
};

// Reads the file's text: fields split at any run of white space; the port is required.
std::optional<InstanceRecord> parse_instance_record(std::string_view text);
std::string format_instance_record(uint16_t port, uint32_t pid, std::string_view token);

// The request line for a link: line feeds inside it become spaces.
std::string hand_off_request(std::string_view token, std::string_view link);

// The link of a request line as read (line feed included), or nothing when it is refused: not UTF-8,
// not starting with "KELVARIN ", or not carrying the expected token (compared in constant time).
// Trailing white space is removed first; spaces inside the link stay.
std::optional<std::string> accept_request_line(std::string_view line, std::string_view expected_token);

struct HandOffTimes {
  std::chrono::milliseconds connect{400};
  std::chrono::milliseconds reply{1500};
};

// Client side. True when the primary recorded in `data_dir`/instance accepted the link: this process
// should end now.
bool try_hand_off(const std::filesystem::path& data_dir, std::string_view link, HandOffTimes times = {});

// Links from the listener thread to the interface. Links pushed before attach() wait; afterwards
// each is posted to the executor and handed to the handler there.
class HandOffQueue {
 public:
  // Listener side. False once the receiver has closed the queue: the listener then stops.
  bool push(std::string link);

  // Receiver side: delivers the waiting links and every later one.
  void attach(Executor& executor, std::function<void(std::string)> handler);
  // The receiver is gone; later pushes fail.
  void close();

 private:
  std::mutex m_mutex;
  std::deque<std::string> m_waiting;
  Executor* m_executor = nullptr;
  std::shared_ptr<std::function<void(std::string)>> m_handler;
  bool m_closed = false;
};

struct ListenerLimits {
  size_t max_line = 8 * 1024;                // bytes of one request line, its line feed included
  std::chrono::milliseconds deadline{2000};  // per connection, from accept to the end of its line
  size_t max_connections = 16;               // served at once; more wait in the system's backlog
};

// Primary side: binds 127.0.0.1 on a free port, writes `data_dir`/instance (replacing it, 0600) and
// starts the listener thread. Nothing when any step failed: the program then runs without it.
std::shared_ptr<HandOffQueue> become_primary(const std::filesystem::path& data_dir, ListenerLimits limits = {});

}  // namespace kelvarin::app
