#pragma once
// Watch-history reporting of the browser session: a playback ping when a video starts, then
// watch-time pings while it plays and a final one when it is left, sent to the statistics addresses
// that the signed player answer hands out. The player sends WatchReport messages; one thread,
// "watch-report", started by the first message, makes every request, so senders never wait.
//
// Ping schedule of one video: about 10 s, 20 s and 30 s after the playback ping, then every 40 s,
// plus one at every change between playing and paused, and a final ping on Stop or on the next Start.
//
// Statistics addresses are outside input: a ping goes only to an address on the web origin's own
// scheme and port whose host is the bare web domain or a subdomain of it, made only of letters,
// digits, dots and hyphens without empty labels; anything else is "unexpected stats host".
//
// Nothing here reaches the user: every error ends in the reporting thread and is dropped.
//
// Threads: send_watch_report may be called from any thread (the UI thread included) and never
// blocks on the network. The request functions block (the reporting thread, or tests).

#include "core/Result.h"
#include "model/JsonFwd.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace kelvarin::web {

struct WatchStart {
  std::string video_id;
  double duration = 0;  // seconds, as far as the player knows it (may be 0)
};
struct WatchProgress {
  std::string video_id;
  double position = 0;
  bool playing = true;
};
struct WatchStop {
  std::string video_id;
  double position = 0;
};
using WatchReport = std::variant<WatchStart, WatchProgress, WatchStop>;

struct WatchTracker {
  std::string video_id;
  std::string playback_url;
  std::string watchtime_url;
  std::string cpn;  // client playback nonce, 16 characters
  std::chrono::steady_clock::time_point started;
  std::chrono::steady_clock::time_point last_ping;
  double length = 0;
  double last_position = 0;
  uint32_t pings = 0;
  bool playing = true;
};

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// ---- Pure helpers ----

// The string at "/playbackTracking/<name>/baseUrl".
std::optional<std::string> playback_tracking_url(JsonView player_answer, std::string_view name);
// `count` characters drawn uniformly from A-Z a-z 0-9 - _ by the strong random generator.
std::string random_token(size_t count);
// The leading ASCII hexadecimal (decimal) digits of the text.
std::string_view take_hex_digits(std::string_view text);
std::string_view take_decimal_digits(std::string_view text);
// "a=1&&b&c=x=y" -> (a,1), (b,""), (c,"x=y").
QueryPairs collect_query_pairs(std::string_view query);
std::string join_query_pairs(const QueryPairs& pairs);
// The address check of a statistics base address, against the configured web origin.
Status check_stats_url(std::string_view base);
// The ping address: the base's own query pairs with the 16 fixed parameters and then `extra` set in
// them (an existing key keeps its place and gets the new value; others are appended).
Result<std::string> stats_ping_address(const WatchTracker& tracker, std::string_view base, const QueryPairs& extra);
// The player script's signature timestamp: "signatureTimestamp:" digits, else "sts:" digits.
std::optional<uint64_t> read_signature_timestamp(std::string_view script);
// The player id in the iframe API page: hex digits after "/s/player/", else after "player\/".
std::optional<std::string> read_player_id(std::string_view page);

// ---- Requests ----

// The signature timestamp of the current web player, cached for six hours.
std::optional<uint64_t> signature_timestamp();
// One GET of the ping address with the session's Cookie (empty without a session), the Referer of
// the video's watch page and the Origin.
Status stats_ping_url(const WatchTracker& tracker, std::string_view base, const QueryPairs& extra);
// Asks the signed player answer for the video's statistics addresses and sends the playback ping.
Result<WatchTracker> watch_history_tracking(std::string_view video_id, double duration);
// One watch-time ping at `position`; errors are dropped and the tracker advances either way.
void watchtime_ping(WatchTracker& tracker, double position, bool playing, bool final);

// ---- The reporting state ----

// The message handling of the reporting thread: at most one tracker, advanced message by message.
class WatchReporter {
 public:
  void handle(const WatchReport& report);
  const std::optional<WatchTracker>& tracker() const { return m_tracker; }

 private:
  std::optional<WatchTracker> m_tracker;
};

// An unbounded channel feeding a WatchReporter on its own thread. The destructor closes the channel;
// the thread handles what was sent before, drops its tracker without a ping and is joined.
class WatchReportThread {
 public:
  WatchReportThread();
  ~WatchReportThread();
  WatchReportThread(const WatchReportThread&) = delete;
  WatchReportThread& operator=(const WatchReportThread&) = delete;

  void send(WatchReport report);

 private:
  void run();
  // The thread's body: takes the messages one by one until the channel is closed and drained.
  void playback_tracking_worker();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<WatchReport> m_queue;
  bool m_closed = false;
  std::thread m_thread;
};

// Whether the player's message goes out: only with a browser session, and a Start only while
// history recording is on (the caller's snapshot's history_enabled).
bool watch_report_wanted(const WatchReport& report, bool history_enabled);

// Starts the process's reporting thread, "watch-report", unless it runs already (idempotent, any
// thread). send_watch_report calls it on the first message.
void start_watch_reporter();

// The player's entry point: sends the message to the process's reporting thread (started on the
// first message, running until the process ends) when a browser session exists; a Start only while
// history recording is on. Never waits for the network.
void send_watch_report(WatchReport report, bool history_enabled);

// Forgets the cached signature timestamp (tests).
void reset_signature_timestamp_for_tests();

}  // namespace kelvarin::web
