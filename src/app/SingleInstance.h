#pragma once
// One running instance per user. The first start (the primary) listens on a loopback TCP port and
// records port, process id and a random token in the data folder's `instance` file (owner-only). A
// later start reads the file, sends its link to the primary as one line, "KELVARIN <token> <link>",
// and ends once the primary answers "ok".
//
// A later start becomes a primary itself only when there is no live primary: no record (or one that
// is not the owner's own file), a recorded process that has ended, or nothing listening on the
// recorded port. While the recorded process lives, a start that cannot hand over keeps trying for a
// few seconds and then ends without a window of its own, so nobody can make a start open a second
// primary (and leave a stale record behind) by keeping the listener busy. A link too long for one
// request line is refused before anything is sent; the primary is only brought to the front.
//
// The primary serves several connections of this user at once on one thread; each may send at most
// one line of 8 KiB and has 2 seconds in all to do it, so a client that trickles bytes or never ends
// its line cannot hold the listener or grow its memory. Connections of other users are closed as
// soon as they are accepted and take no room. The newest accepted link waits in a HandOffQueue
// until the interface takes it.
//
// Thread safety: try_hand_off() and become_primary() run on the start-up thread; the listener has a
// thread of its own; HandOffQueue may be used from any thread.

#include "core/Executor.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace kelvarin::platform {
class TcpListener;
}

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

// The longest request line the primary takes, its line feed included.
inline constexpr size_t kMaxRequestLine = 8 * 1024;

// The request line for a link: line feeds inside it become spaces.
std::string hand_off_request(std::string_view token, std::string_view link);

// The link of a request line as read (line feed included), or nothing when it is refused: not UTF-8,
// not starting with "KELVARIN ", or not carrying the expected token (compared in constant time).
// Trailing white space is removed first; spaces inside the link stay.
std::optional<std::string> accept_request_line(std::string_view line, std::string_view expected_token);

struct HandOffTimes {
  std::chrono::milliseconds connect{400};
  std::chrono::milliseconds reply{1500};
  // How long a start keeps trying while the recorded primary lives.
  std::chrono::milliseconds patience{6000};
};

enum class HandOff {
  Handed,      // the primary took the link: this start ends now
  NoPrimary,   // no live primary: this start becomes the primary
  Unanswered,  // the recorded primary lives but did not take the link: this start ends, no window
  TooLong,     // the link does not fit a request line: refused, the primary brought to the front
};

// Client side: hands the link to the primary recorded in `data_dir`/instance.
HandOff try_hand_off(const std::filesystem::path& data_dir, std::string_view link, HandOffTimes times = {});

// Links from the listener thread to the interface. Only the newest link waits: one that arrives
// before the interface took the one before replaces it (the last wins), so a burst of later starts
// opens one page and brings the window to the front once, however many links it sent. Links pushed
// before attach() wait the same way; afterwards the interface is asked, once, to take the waiting
// link on its executor's thread, and takes whichever is the newest when it gets there.
class HandOffQueue : public std::enable_shared_from_this<HandOffQueue> {
 public:
  HandOffQueue();
  ~HandOffQueue();  // closes
  HandOffQueue(const HandOffQueue&) = delete;
  HandOffQueue& operator=(const HandOffQueue&) = delete;

  // Listener side. False once the receiver has closed the queue: the listener then stops.
  bool push(std::string link);

  // Receiver side: delivers the waiting link and every later one.
  void attach(Executor& executor, std::function<void(std::string)> handler);
  // The receiver is gone: the listener stops taking connections (a later start finds nobody and
  // becomes the primary itself) and its thread has ended when this returns; later pushes fail.
  void close();

  // The queue's own listener thread, serving `listener` until close().
  void start_listener(std::unique_ptr<platform::TcpListener> listener,
                      std::function<void(platform::TcpListener*)> serve);

 private:
  void ask_to_take();  // with m_mutex held
  void take();

  std::unique_ptr<platform::TcpListener> m_listener;
  std::thread m_thread;

  std::mutex m_mutex;
  std::optional<std::string> m_waiting;
  Executor* m_executor = nullptr;
  std::shared_ptr<std::function<void(std::string)>> m_handler;
  bool m_asked = false;  // a take() is on its way to the executor
  bool m_closed = false;
};

struct ListenerLimits {
  size_t max_line = kMaxRequestLine;         // bytes of one request line, its line feed included
  std::chrono::milliseconds deadline{2000};  // per connection, from accept to the end of its line
  size_t max_connections = 16;               // served at once; more wait in the system's backlog
};

// Primary side: binds 127.0.0.1 on a free port, writes `data_dir`/instance (replacing it, 0600) and
// starts the listener thread. Nothing when any step failed: the program then runs without it.
std::shared_ptr<HandOffQueue> become_primary(const std::filesystem::path& data_dir, ListenerLimits limits = {});

}  // namespace kelvarin::app
