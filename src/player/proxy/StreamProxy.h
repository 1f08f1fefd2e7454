#pragma once
// The local stream proxy: a small HTTP/1.1 server on 127.0.0.1 that serves the player engine,
// the hover preview and external players. It relays byte ranges of progressive streams (/s/),
// passes segments and keys through unchanged (/p/) and serves HLS playlists rewritten to point
// back at itself (/h/). Every path starts with a per-process random token; one connection carries
// one request and is closed after the answer.
//
// Threads: one accept thread ("stream-proxy") and one short-lived thread per connection. The
// registry and the agent cache have a lock each; none is held across network I/O.

#include "core/Result.h"
#include "player/proxy/ProxyAgent.h"
#include "player/proxy/ProxyRegistry.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace kelvarin {
class SettingsHolder;
}

namespace kelvarin::platform {
class TcpListener;
class TcpSocket;
}  // namespace kelvarin::platform

namespace kelvarin::proxy {

using platform::TcpListener;
using platform::TcpSocket;

// The settings the proxy reads, taken afresh for every upstream request and master playlist.
struct ProxySettings {
  std::string proxy;  // the proxy setting as written
  bool ipv4_only = true;
  std::string codec_pref = "vp9";  // "av1", "vp9" or "h264", compared byte for byte
};

struct ProxyOptions {
  std::string listen_host = "127.0.0.1";
  // Where the settings come from; the defaults of ProxySettings when not set.
  std::function<ProxySettings()> settings;
  // Diagnostic lines ("[proxy] ..."); the program's options send them to the log as debug records.
  std::function<void(std::string_view)> log;
  // Upstream retries sleep this times the number of tries made so far.
  std::chrono::milliseconds retry_unit{300};
  // The whole request head must arrive within this time.
  std::chrono::milliseconds head_timeout{10'000};
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds stall_timeout{30'000};
  // Pause after a failed accept (e.g. out of descriptors) so the loop does not spin.
  std::chrono::milliseconds accept_backoff{50};
  uint64_t first_window = 1u << 20;  // bytes of the first upstream request of a /s/ answer
  uint64_t later_window = 8u << 20;  // bytes of every later one
  // Starts the thread of one connection; false when no thread could be made. A detached
  // std::thread when not set.
  std::function<bool(std::function<void()>)> spawn;
  size_t registry_limit = ProxyRegistry::kDefaultLimit;
  size_t registry_keep = ProxyRegistry::kDefaultKeep;
};

// Request-head limits: longer lines, longer heads or more lines (request line and header lines, not
// the closing blank line) close the connection unanswered.
inline constexpr size_t kMaxHeadLine = 8 * 1024;
inline constexpr size_t kMaxHead = 32 * 1024;
inline constexpr size_t kMaxHeadLines = 100;

class StreamProxy {
 public:
  // Binds the listener, makes the token and starts the accept thread.
  static Result<std::unique_ptr<StreamProxy>> start(ProxyOptions options = {});
  // Stops accepting and waits until every open connection has finished.
  ~StreamProxy();
  StreamProxy(const StreamProxy&) = delete;
  StreamProxy& operator=(const StreamProxy&) = delete;

  uint16_t port() const { return m_port; }
  const std::string& token() const { return m_token; }
  // "http://127.0.0.1:<port>/<token>"
  const std::string& base() const { return m_base; }
  ProxyRegistry& registry() { return m_registry; }

  // "{base}/h/{id}?max={max}" (with "&audio={name}" percent-encoded when given) for a playlist.
  std::string hls_url(const std::string& url, uint32_t max, const std::optional<std::string>& audio);
  // "{base}/s/{id}" for a progressive stream with its length (when known) and MIME type.
  std::string stream_url(const std::string& url, std::optional<uint64_t> length, const std::string& mime);
  // "{base}/h/{id}?max=0" for a nested playlist, "{base}/p/{id}" for anything else. A pass-through
  // address ends in the upstream path's extension when it has a short one ("{base}/p/{id}.ts"):
  // players such as FFmpeg refuse HLS segments whose address has no media extension.
  std::string make_proxy_url(const std::string& url, bool playlist);

  // Connections accepted and not yet finished.
  size_t open_connections() const { return m_open.load(); }

 private:
  explicit StreamProxy(ProxyOptions options);
  void accept_loop();
  bool spawn_thread(std::function<void()> body);
  void serve(TcpSocket& socket);
  ProxySettings settings() const;
  std::shared_ptr<ProxyAgent> agent();
  void log(std::string_view line) const;

  Status serve_hls(TcpSocket& socket, const std::string& url, uint32_t max, const std::optional<std::string>& audio,
                   bool head_only);
  Status serve_pass_through(TcpSocket& socket, const std::string& url, const std::optional<std::string>& range,
                            bool head_only);
  Status serve_stream(TcpSocket& socket, uint64_t id, const std::optional<uint64_t>& start,
                      const std::optional<uint64_t>& end, bool head_only);
  std::optional<uint64_t> probe_stream_length(const std::string& url);
  void relay_windows(TcpSocket& socket, const std::string& url, uint64_t first, uint64_t last);

  ProxyOptions m_options;
  std::unique_ptr<TcpListener> m_listener;
  uint16_t m_port = 0;
  std::string m_token;
  std::string m_base;
  ProxyRegistry m_registry;
  ProxyAgentCache m_agents;
  std::thread m_accept_thread;
  std::atomic<size_t> m_open{0};
  std::mutex m_open_mutex;
  std::condition_variable m_open_cv;
};

// The proxy of this process: started on first use and then kept until the process ends, or absent
// for good when its start failed (then the address functions hand their input back). The address
// functions take only plain http(s) addresses (core/Url.h) and give none for anything else, so an
// address from an answer never reaches a player unchecked, with or without the proxy.
class ProxyService {
 public:
  explicit ProxyService(ProxyOptions options = {}) : m_options(std::move(options)) {}
  // Starts the proxy once; concurrent first callers wait. Null when the proxy is absent.
  StreamProxy* start();
  // The proxy address of an HLS playlist, or the input when the proxy is absent.
  std::optional<std::string> proxied_hls_url(const std::string& url, uint32_t max,
                                             const std::optional<std::string>& audio);
  // The proxy address of a stream on the video CDN, or the input for other hosts or without proxy.
  std::optional<std::string> proxy_stream_url(const std::string& url, std::optional<uint64_t> length,
                                              const std::string& mime);

 private:
  ProxyOptions m_options;
  std::once_flag m_once;
  std::unique_ptr<StreamProxy> m_proxy;
};

// The program's options: the defaults, with the settings read from `settings` and the diagnostic
// lines as debug records of the log (category "proxy").
ProxyOptions program_proxy_options(SettingsHolder& settings);

// The video CDN's domain: only addresses containing it are proxied by ProxyService::proxy_stream_url.
inline constexpr const char* kVideoCdnDomain = "googlevideo.com";

}  // namespace kelvarin::proxy
