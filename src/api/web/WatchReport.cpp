#include "api/web/WatchReport.h"

#include "api/accounts/AccountsContext.h"
#include "api/http/Http.h"
#include "api/web/SignedRequests.h"
#include "api/web/WebSession.h"
#include "core/Endpoints.h"
#include "core/Utf8.h"
#include "model/Ids.h"
#include "platform/Platform.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <system_error>
#include <cmath>


namespace kelvarin::web {

namespace {

using Seconds = std::chrono::duration<double>;

constexpr std::string_view kTokenAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr auto kTimestampLifetime = std::chrono::seconds(21'600);

std::string three_decimals(double x) { return fmt::format("{:.3f}", x); }
std::string no_decimals(double x) { return fmt::format("{:.0f}", x); }

// Measured on the steady clock, so a change of the system's wall time cannot make an interval jump
// or turn negative.
double seconds_since(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration_cast<Seconds>(auth::accounts_clock().steady_now() - from).count();
}

// The origin's parts: scheme, host, and the port text ("" when the origin names none).
struct OriginParts {
  std::string scheme;
  std::string host;
  std::string port;
};

OriginParts split_origin(std::string_view origin) {
  OriginParts parts;
  auto sep = origin.find("://");
  if (sep == std::string_view::npos) return parts;
  parts.scheme = std::string(origin.substr(0, sep));
  std::string_view authority = origin.substr(sep + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  auto colon = authority.rfind(':');
  // A bracketed authority is left whole, because the colons inside an IPv6 literal would be taken
  // for the port separator.
  if (colon != std::string_view::npos && authority.find(']') == std::string_view::npos) {
    parts.port = std::string(authority.substr(colon + 1));
    authority = authority.substr(0, colon);
  }
  parts.host = std::string(authority);
  return parts;
}

// The counter holds the length of the current label, so ".a", "a..b" and "a." all fail. The cast
// to unsigned char matters: passing a negative char to isalnum is undefined.
bool is_dns_name(std::string_view host) {
  if (host.empty()) return false;
  size_t label = 0;
  for (char c : host) {
    if (c == '.') {
      if (label == 0) return false;
      label = 0;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') {
      ++label;
    } else {
      return false;
    }
  }
  return label > 0;
}

// Built anew for every ping, because rt is the time since tracker.started at the moment of the
// call.
QueryPairs fixed_parameters(const WatchTracker& tracker) {
  return {
      {"ver", "2"},
      {"cpn", tracker.cpn},
      {"c", "WEB"},
      {"cver", std::string(kSignedWebClientVersion)},
      {"cplayer", "UNIPLAYER"},
      {"cbr", "Chrome"},
      {"cbrver", "140.0.0.0"},
      {"cos", "Windows"},
      {"cosver", "10.0"},
      {"cplatform", "DESKTOP"},
      {"fs", "0"},
      {"volume", "100"},
      {"muted", "0"},
      {"lact", "1200"},
      {"len", three_decimals(tracker.length)},
      {"rt", three_decimals(seconds_since(tracker.started))},
  };
}

struct TimestampCache {
  std::mutex mutex;
  std::optional<std::pair<uint64_t, std::chrono::steady_clock::time_point>> held;
};

TimestampCache& timestamp_cache() {
  // Allocated once and never destroyed, so the mutex stays usable for a reporting thread that is
  // still running while static objects are torn down at exit.
  static auto* c = new TimestampCache();
  return *c;
}

std::optional<uint64_t> parse_u64(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // Digits too large for 64 bits set ec and give none instead of a wrapped number; the end test
  // refuses trailing characters.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

std::optional<uint64_t> digits_after(std::string_view script, std::string_view marker) {
  // Only the first occurrence of the marker is considered. If no digit follows it directly, the
  // result is none, even when a later occurrence has digits.
  auto at = script.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  return parse_u64(take_decimal_digits(script.substr(at + marker.size())));
}

// A text that is wholly a floating-point number greater than 0.
std::optional<double> positive_number(std::string_view text) {
  double x = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), x);
  // from_chars also accepts "inf" and "nan". The negated comparison rejects NaN, for which x > 0
  // is false, and isfinite rejects infinity.
  if (ec != std::errc() || end != text.data() + text.size() || !(x > 0) || !std::isfinite(x)) return std::nullopt;
  return x;
}

Result<std::string> get_utf8(const std::string& url) {
  KEL_TRY(std::string body, http_get_bytes(url));
  if (!is_valid_utf8(body)) return Error("not UTF-8");
  return body;
}

}  // namespace

std::optional<std::string> playback_tracking_url(JsonView player_answer, std::string_view name) {
  return player_answer.at_pointer(fmt::format("/playbackTracking/{}/baseUrl", name)).string_copy();
}

std::string random_token(size_t count) {
  // Strong random bytes; 64 divides 256, so the low six bits make every character equally likely.
  const std::string hex = platform::random_hex_token(count);
  std::string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    unsigned byte = 0;
    std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, byte, 16);
    // Two hex digits make one character: "c1" is 193, its low six bits are 1, and the result is
    // 'B'.
    out += kTokenAlphabet[byte & 63];
  }
  return out;
}

std::string_view take_hex_digits(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && std::isxdigit(static_cast<unsigned char>(text[n]))) ++n;
  return text.substr(0, n);
}

std::string_view take_decimal_digits(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  return text.substr(0, n);
}

// Names and values are not percent-decoded, so escapes in a base address reach the ping unchanged.
QueryPairs collect_query_pairs(std::string_view query) {
  QueryPairs pairs;
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (piece.empty()) continue;
    auto eq = piece.find('=');
    if (eq == std::string_view::npos) pairs.emplace_back(std::string(piece), std::string());
    else pairs.emplace_back(std::string(piece.substr(0, eq)), std::string(piece.substr(eq + 1)));
  }
  return pairs;
}

// Nothing is escaped here, so names and values must already be fit for a query. A name that came
// without "=" is written back with one: "b" becomes "b=".
std::string join_query_pairs(const QueryPairs& pairs) {
  std::string out;
  for (const auto& [k, v] : pairs) {
    if (!out.empty()) out += '&';
    out += fmt::format("{}={}", k, v);
  }
  return out;
}

Status check_stats_url(std::string_view base) {
  const Error unexpected("unexpected stats host");
  OriginParts origin = split_origin(endpoints()->web_origin);
  const std::string prefix = origin.scheme + "://";
  // The comparison is exact, including letter case. A base shorter than the prefix simply compares
  // unequal.
  if (origin.scheme.empty() || base.substr(0, prefix.size()) != prefix) return unexpected;
  std::string_view authority = base.substr(prefix.size());
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // What stands before an "@" is user information and not the host, so such an authority is
  // refused instead of being taken apart.
  if (authority.find('@') != std::string_view::npos) return unexpected;
  std::string_view host = authority;
  if (auto colon = authority.find(':'); colon != std::string_view::npos) {
    // Only the origin's own port, and only when the origin names one (a test server).
    if (origin.port.empty() || authority.substr(colon + 1) != origin.port) return unexpected;
    host = authority.substr(0, colon);
  }
  // Checked before the domain test, so that test only sees plain names; an empty host ends here
  // too.
  if (!is_dns_name(host)) return unexpected;
  if (!is_web_cookie_domain(host, web_cookie_domain())) return unexpected;
  return {};
}

// The address is checked before anything is built from it. Since extra follows the fixed
// parameters, it wins when both hold the same key. A base query "a=1&cpn=x" becomes "a=1&cpn=<the
// tracker's nonce>&ver=2&c=WEB" and so on: cpn is replaced where it stood, the others are
// appended.
Result<std::string> stats_ping_address(const WatchTracker& tracker, std::string_view base, const QueryPairs& extra) {
  KEL_TRY_STATUS(check_stats_url(base));
  QueryPairs params = fixed_parameters(tracker);
  params.insert(params.end(), extra.begin(), extra.end());
  auto q = base.find('?');
  std::string_view address = base.substr(0, q);
  QueryPairs pairs = q == std::string_view::npos ? QueryPairs() : collect_query_pairs(base.substr(q + 1));
  for (auto& param : params) {
    // When the base repeats a key, only its first occurrence gets the new value.
    auto it = std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == param.first; });
    if (it != pairs.end()) it->second = param.second;
    else pairs.emplace_back(param.first, param.second);
  }
  return fmt::format("{}?{}", address, join_query_pairs(pairs));
}

std::optional<uint64_t> read_signature_timestamp(std::string_view script) {
  // The second marker is tried both when the first is missing and when no usable number follows
  // it.
  if (auto ts = digits_after(script, "signatureTimestamp:")) return ts;
  return digits_after(script, "sts:");
}

std::optional<std::string> read_player_id(std::string_view page) {
  for (std::string_view marker : {std::string_view("/s/player/"), std::string_view("player\\/")}) {
    auto at = page.find(marker);
    if (at == std::string_view::npos) continue;
    // The digits end at the first other character, so "/s/player/0a1b2c3d/" gives "0a1b2c3d".
    std::string_view id = take_hex_digits(page.substr(at + marker.size()));
    // An empty id could only name a script that does not exist.
    if (id.empty()) return std::nullopt;
    return std::string(id);
  }
  return std::nullopt;
}

// Finds the player id in the iframe API page, then reads the number from that player's script. Any
// failure gives none and leaves the cache as it was, so the next call tries again.
std::optional<uint64_t> signature_timestamp() {
  TimestampCache& cache = timestamp_cache();
  const Clock& clock = auth::accounts_clock();
  {
    // The lock is held only for the lookup and not during the downloads. Two callers with a stale
    // cache may therefore both download, and the later one to finish sets the value.
    std::lock_guard lock(cache.mutex);
    if (cache.held && clock.steady_now() - cache.held->second < kTimestampLifetime) return cache.held->first;
  }
  const std::string origin = endpoints()->web_origin;
  auto page = get_utf8(origin + "/iframe_api");
  if (!page) return std::nullopt;
  auto player_id = read_player_id(*page);
  if (!player_id) return std::nullopt;
  auto script = get_utf8(fmt::format("{}/s/player/{}/player_ias.vflset/en_US/base.js", origin, *player_id));
  if (!script) return std::nullopt;
  auto ts = read_signature_timestamp(*script);
  if (!ts) return std::nullopt;
  std::lock_guard lock(cache.mutex);
  cache.held = std::make_pair(*ts, clock.steady_now());
  return ts;
}

void reset_signature_timestamp_for_tests() {
  TimestampCache& cache = timestamp_cache();
  std::lock_guard lock(cache.mutex);
  cache.held.reset();
}

Status stats_ping_url(const WatchTracker& tracker, std::string_view base, const QueryPairs& extra) {
  // A refused address ends the call here, before the session's cookies are read for the header.
  KEL_TRY(std::string address, stats_ping_address(tracker, base, extra));
  const std::string origin = endpoints()->web_origin;
  HttpHeaders headers{
      {"Cookie", join_cookie_header().value_or("")},
      {"Referer", watch_url(origin, tracker.video_id)},
      {"Origin", origin},
  };
  // The address carries the playback nonce and account-bound tokens: errors name it without its query.
  KEL_TRY(auto body, http_get_bytes(address, headers, UrlInErrors::WithoutQuery));
  (void)body;
  return {};
}

// Each step depends on the one before: player answer, both addresses, tracker, playback ping. If
// any fails, no tracker is returned, so a video whose playback ping failed gets no watch-time
// pings either.
Result<WatchTracker> watch_history_tracking(std::string_view video_id, double duration) {
  nlohmann::ordered_json body;
  body["videoId"] = video_id;
  body["racyCheckOk"] = true;
  body["contentCheckOk"] = true;
  // The timestamp is optional: without it the player request is sent with no playbackContext
  // instead of failing.
  if (auto ts = signature_timestamp()) {
    nlohmann::ordered_json playback;
    playback["contentPlaybackContext"]["signatureTimestamp"] = *ts;
    playback["contentPlaybackContext"]["html5Preference"] = "HTML5_PREF_WANTS";
    body["playbackContext"] = std::move(playback);
  }
  KEL_TRY(auto answer, innertube_post_signed_in("player", std::move(body)));
  JsonView root = answer.root();
  auto playback_url = playback_tracking_url(root, "videostatsPlaybackUrl");
  if (!playback_url) return Error("no playback tracking");
  auto watchtime_url = playback_tracking_url(root, "videostatsWatchtimeUrl");
  if (!watchtime_url) return Error("no watchtime tracking");

  WatchTracker tracker;
  tracker.video_id = std::string(video_id);
  tracker.playback_url = std::move(*playback_url);
  tracker.watchtime_url = std::move(*watchtime_url);
  auto length = root.at_pointer("/videoDetails/lengthSeconds").string();
  // The answer's length is a text and takes precedence: "212" gives 212. A missing, zero or
  // non-numeric one falls back to the duration the caller passed.
  tracker.length = length ? positive_number(*length).value_or(duration) : duration;
  tracker.cpn = random_token(16);
  const Clock& clock = auth::accounts_clock();
  // Both times must be set before the ping below, since its rt parameter is computed from started.
  tracker.started = clock.steady_now();
  tracker.last_ping = clock.steady_now();
  KEL_TRY_STATUS(stats_ping_url(tracker, tracker.playback_url, {{"cmt", "0"}, {"rtn", "0"}, {"state", "playing"}}));
  return tracker;
}

void watchtime_ping(WatchTracker& tracker, double position, bool playing, bool final) {
  const double last = tracker.last_position;
  // The reported segment runs from the last position to this one only for a plausible step
  // forward. From 30 to 40 it is 30 to 40; a jump back from 300 to 20, or ahead from 30 to 500,
  // gives an empty segment at the new position, so skipped parts are not reported as watched.
  const double start = (last <= position && position - last < 120) ? last : position;
  // Keeps rtn and rti at 1 or more, even for a ping sent right after the start.
  const double r = std::max(1.0, seconds_since(tracker.started));
  QueryPairs extra{
      {"cmt", three_decimals(position)},
      {"st", three_decimals(start)},
      {"et", three_decimals(position)},
      {"state", playing ? "playing" : "paused"},
      {"rtn", no_decimals(r)},
      {"rti", no_decimals(r)},
      {"idpj", "-1"},
      {"ldpj", "-1"},
  };
  if (final) extra.emplace_back("final", "1");
  (void)stats_ping_url(tracker, tracker.watchtime_url, extra);
  // Updated even if the ping failed, so a lost segment is not sent again and the next one starts
  // here.
  tracker.last_position = position;
  tracker.last_ping = auth::accounts_clock().steady_now();
  ++tracker.pings;
  tracker.playing = playing;
}

void WatchReporter::handle(const WatchReport& report) {
  if (const auto* start = std::get_if<WatchStart>(&report)) {
    if (m_tracker) {
      // A new start closes the previous video first, even when it is the same one. The message has
      // no position for the old video, so its last reported position is used and the final segment
      // is empty.
      WatchTracker old = std::move(*m_tracker);
      m_tracker.reset();
      watchtime_ping(old, old.last_position, false, true);
    }
    auto tracker = watch_history_tracking(start->video_id, start->duration);
    // On failure the tracker stays empty, and later progress and stop messages for this video are
    // ignored.
    if (tracker) m_tracker = std::move(tracker).value();
  } else if (const auto* progress = std::get_if<WatchProgress>(&report)) {
    // Drops messages that arrive without a tracker or belong to a video other than the tracked
    // one.
    if (!m_tracker || m_tracker->video_id != progress->video_id) return;
    const double since = seconds_since(m_tracker->last_ping);
    // There is no timer: a ping falls due only when a progress message arrives. With one message
    // per second, pings go out at about 10, 20, 30 and then 70 seconds. Pings caused by a change
    // between playing and paused also count towards the first three and restart the interval; the
    // playback ping is not counted.
    const bool due = progress->playing != m_tracker->playing || (m_tracker->pings < 3 ? since >= 10 : since >= 40);
    if (due) watchtime_ping(*m_tracker, progress->position, progress->playing, false);
  } else if (const auto* stop = std::get_if<WatchStop>(&report)) {
    if (!m_tracker || m_tracker->video_id != stop->video_id) return;
    watchtime_ping(*m_tracker, stop->position, false, true);
    m_tracker.reset();
  }
}

// m_thread is the last member declared, so the mutex, condition, queue and flag already exist when
// the new thread starts using them. Keep it last.
WatchReportThread::WatchReportThread() : m_thread([this] { run(); }) {}

WatchReportThread::~WatchReportThread() {
  {
    // The flag is set under the lock so the worker cannot miss it between testing its condition
    // and going to sleep. The join then waits for the queued messages, including their requests.
    std::lock_guard lock(m_mutex);
    m_closed = true;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void WatchReportThread::send(WatchReport report) {
  {
    std::lock_guard lock(m_mutex);
    // After closing, messages are dropped silently, so the queue can only shrink and the worker is
    // able to finish.
    if (m_closed) return;
    m_queue.push_back(std::move(report));
  }
  m_wake.notify_one();
}

void WatchReportThread::run() { playback_tracking_worker(); }

void WatchReportThread::playback_tracking_worker() {
  platform::set_current_thread_name("watch-report");
  WatchReporter reporter;
  for (;;) {
    WatchReport next;
    {
      std::unique_lock lock(m_mutex);
      // The predicate covers spurious wake-ups as well as messages queued before the thread first
      // waits.
      m_wake.wait(lock, [this] { return m_closed || !m_queue.empty(); });
      if (m_queue.empty()) return;  // closed and drained: the tracker goes without a ping
      next = std::move(m_queue.front());
      m_queue.pop_front();
    }
    // Handled after the lock is released, so senders are not held up while a request is running.
    reporter.handle(next);
  }
}

bool watch_report_wanted(const WatchReport& report, bool history_enabled) {
  if (!web_session_connected()) return false;
  return !std::holds_alternative<WatchStart>(report) || history_enabled;
}

namespace {

// Started by the first message and never stopped: it lives as long as the process. When it cannot
// be started, none is made and every message is dropped.
WatchReportThread* reporting_thread() {
  // A function-local static is initialised once, even with several threads calling at the same
  // time. A null result is kept too, so a failed start is not tried again.
  static WatchReportThread* thread = []() -> WatchReportThread* {
    try {
      return new WatchReportThread();
    } catch (const std::system_error&) {
      return nullptr;
    }
  }();
  return thread;
}

}  // namespace

void start_watch_reporter() { (void)reporting_thread(); }

void send_watch_report(WatchReport report, bool history_enabled) {
  if (!watch_report_wanted(report, history_enabled)) return;
  start_watch_reporter();
  if (WatchReportThread* thread = reporting_thread()) thread->send(std::move(report));
}

}  // namespace kelvarin::web
