#pragma once
// The program's one way of talking HTTP: a process-wide agent whose configuration follows the proxy
// and IPv4-only settings, and blocking helpers on top of it that fetch bytes, text or JSON with a GET
// and post a JSON body and read JSON back.
//
// - Connections are kept and reused across requests and threads (a pool of libcurl handles, each with
//   its live connections; DNS answers and TLS sessions are shared between them).
// - TLS certificates and host names are always verified. Only http and https are spoken, redirects
//   included (at most 10).
// - Responses may come compressed; bodies are decoded before a helper sees them and every body limit
//   counts decoded bytes, so a compressed bomb stops at the limit.
// - API calls run under one overall deadline (30 s) that covers the whole exchange, body included.
//   Downloads (see Download.h) have no deadline but a connect time-out and a stall time-out.
// - Nothing is retried and nothing is cached.
//
// Error texts: a failed exchange is "GET {url}: {cause}" / "POST {url}: {cause}", an error status
// "HTTP {status} for {url}" (GET) or "HTTP {status}: {first 300 characters of the body}" (POST JSON).
// Both status texts begin with "HTTP " and the status code. Pass UrlInErrors::WithoutQuery when the
// URL's query carries a secret: the URL is then named without its query.
//
// Threads: every helper blocks and must not run on the UI thread; any number of threads may call them
// at once.

#include "core/Result.h"
#include "model/JsonView.h"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin {

// The "User-Agent" of every request (a caller's own "User-Agent" header replaces it).
inline constexpr std::string_view kHttpUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/140.0.0.0 "
    "Safari/537.36";

// Request headers, sent in this order after the helper's own header.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Time and size limits. Tests shorten the times; the program uses the defaults.
struct HttpLimits {
  // API calls: the whole exchange from start to the end of the body.
  std::chrono::milliseconds request_deadline{30'000};
  // Downloads: establishing the connection (TCP, proxy, TLS).
  std::chrono::milliseconds download_connect_timeout{30'000};
  // Downloads: the longest time without a single byte arriving.
  std::chrono::milliseconds download_stall_timeout{30'000};
  // Bodies read into memory (64 MiB), and bodies of the status-tolerant JSON helpers (10 MiB).
  uint64_t max_body_bytes = 64ull << 20;
  uint64_t max_status_body_bytes = 10ull << 20;
  // Tool and installer downloads whose release announces no size stop past this (512 MiB: several
  // times the largest build of any of them).
  uint64_t max_unsized_release_bytes = 512ull << 20;

  bool operator==(const HttpLimits&) const = default;
};

// What an agent is built from.
struct AgentConfig {
  std::string proxy;       // the proxy setting as stored; blank means the environment's proxies
  bool ipv4_only = false;  // connect to IPv4 addresses only
  HttpLimits limits;

  bool operator==(const AgentConfig&) const = default;
};

// How a request's URL appears in error texts.
enum class UrlInErrors { Full, WithoutQuery };

// The answer of a status-tolerant helper: the status, whatever it is, and the body's JSON when the
// body was readable and parsed.
struct JsonStatus {
  uint16_t status = 0;
  std::optional<JsonDocument> json;
};

class ByteSink;

// Where a redirect may send a download: any http(s) address, or https addresses only.
enum class Redirects { HttpOrHttps, HttpsOnly };

// Called by a download after every chunk it wrote: the bytes written so far and the total size when
// the response announced a valid "content-length".
using DownloadChunkObserver = std::function<void(uint64_t received, std::optional<uint64_t> total)>;

// A configured HTTP client. Copies of the shared_ptr refer to the same client; a request keeps its copy
// until it is finished, so a replaced agent lives on for the requests still using it.
class HttpAgent {
 public:
  // Never fails: a proxy setting that does not parse makes every request of this agent fail with a
  // message naming the setting (see config_error), instead of silently going around the proxy.
  static std::shared_ptr<HttpAgent> create(AgentConfig config);
  ~HttpAgent();
  HttpAgent(const HttpAgent&) = delete;
  HttpAgent& operator=(const HttpAgent&) = delete;

  const AgentConfig& config() const;
  // Why every request fails, when the proxy setting did not parse.
  const std::optional<Error>& config_error() const;

  // GET; the body (at most max_body_bytes) whatever the status, then "HTTP {} for {}" when the status
  // is above 399.
  Result<std::string> get_bytes(std::string_view url, const HttpHeaders& headers = {},
                                UrlInErrors naming = UrlInErrors::Full) const;
  // get_bytes without headers, the bytes read as UTF-8 with U+FFFD for ill-formed sequences.
  Result<std::string> get_text(std::string_view url, UrlInErrors naming = UrlInErrors::Full) const;
  // get_bytes with "Accept: application/json", parsed; "invalid json" (cause: the parser's message).
  Result<JsonDocument> get_json(std::string_view url, UrlInErrors naming = UrlInErrors::Full) const;
  // GET with "Accept: application/json"; no status is an error. The body (at most
  // max_status_body_bytes, ill-formed UTF-8 replaced by "?") parsed as JSON when it can be; a body
  // that cannot be read (too long, cut, timed out) counts as empty. A failed exchange is the client's
  // error without context.
  Result<JsonStatus> get_json_status(std::string_view url, UrlInErrors naming = UrlInErrors::Full) const;
  // POST of the compact JSON text with "Content-Type: application/json" then the caller's headers.
  // Status below 400: the body (strict UTF-8) parsed as JSON. Status 400 or above: "HTTP {}: {}" with
  // the first 300 characters of the body, decoded leniently so the status is never lost.
  Result<JsonDocument> post_json(std::string_view url, nlohmann::ordered_json body, const HttpHeaders& headers = {},
                                 UrlInErrors naming = UrlInErrors::Full) const;
  // POST as above, then the body as get_json_status reads it; no status is an error.
  Result<JsonStatus> post_json_status(std::string_view url, nlohmann::ordered_json body,
                                      const HttpHeaders& headers = {}, UrlInErrors naming = UrlInErrors::Full) const;

  // GET streamed into `sink` in chunks of 256 KiB, without a size limit and without the overall
  // deadline: the connect and stall time-outs apply instead. Status 400 or above fails with
  // "HTTP {}" before anything is written. `on_chunk` runs on this thread after every chunk written.
  // When `cancel` is given it is looked at after every chunk and while waiting for data; once set the
  // download fails with "cancelled". Other failures are the client's or the sink's error as it stands.
  // With Redirects::HttpsOnly a redirect to anything but https fails the download before it is
  // followed.
  Status download(std::string_view url, ByteSink& sink, const DownloadChunkObserver& on_chunk,
                  const std::atomic<bool>* cancel = nullptr, Redirects redirects = Redirects::HttpOrHttps) const;

  struct Impl;

 private:
  explicit HttpAgent(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

// The proxy setting (as it is stored) and the IPv4-only switch the shared agent is built with. The
// composition root sets them from its settings at start-up and after every change of either; until
// then: no proxy, IPv4 only (as the default settings).
struct HttpNetwork {
  std::string proxy;
  bool ipv4_only = true;

  bool operator==(const HttpNetwork&) const = default;
};

HttpNetwork shared_http_network();
void set_shared_http_network(HttpNetwork network);

// Sets the shared agent's network for a scope (the root; tests) and puts the previous one back
// afterwards. Not nestable across threads.
class ScopedHttpNetwork {
 public:
  explicit ScopedHttpNetwork(HttpNetwork network);
  ~ScopedHttpNetwork();
  ScopedHttpNetwork(const ScopedHttpNetwork&) = delete;
  ScopedHttpNetwork& operator=(const ScopedHttpNetwork&) = delete;

 private:
  HttpNetwork m_previous;
};

// The process-wide agent for the shared network. It is rebuilt only when the proxy setting text (byte
// for byte) or the IPv4-only flag differs from what the cached agent was built from (or the limits,
// which only tests change).
std::shared_ptr<HttpAgent> http_shared_agent();

// The limits the shared agent is built with.
HttpLimits shared_http_limits();

// Replaces the shared agent's limits for a scope (tests) and puts the previous ones back afterwards.
class ScopedHttpLimits {
 public:
  explicit ScopedHttpLimits(HttpLimits limits);
  ~ScopedHttpLimits();
  ScopedHttpLimits(const ScopedHttpLimits&) = delete;
  ScopedHttpLimits& operator=(const ScopedHttpLimits&) = delete;

 private:
  HttpLimits m_previous;
};

// The helpers, on the shared agent (see HttpAgent for each).
Result<std::string> http_get_bytes(std::string_view url, const HttpHeaders& headers = {},
                                   UrlInErrors naming = UrlInErrors::Full);
Result<std::string> http_get_text(std::string_view url, UrlInErrors naming = UrlInErrors::Full);
Result<JsonDocument> http_get_json(std::string_view url, UrlInErrors naming = UrlInErrors::Full);
Result<JsonStatus> http_get_json_status(std::string_view url, UrlInErrors naming = UrlInErrors::Full);
Result<JsonDocument> http_post_json(std::string_view url, nlohmann::ordered_json body, const HttpHeaders& headers = {},
                                    UrlInErrors naming = UrlInErrors::Full);
Result<JsonStatus> http_post_json_status(std::string_view url, nlohmann::ordered_json body,
                                         const HttpHeaders& headers = {}, UrlInErrors naming = UrlInErrors::Full);

// The compact JSON text of a request body: no white space, members in insertion order, non-ASCII
// written as UTF-8, control characters escaped. Fails when a string is not valid UTF-8.
Result<std::string> serialize_request_body(const nlohmann::ordered_json& body);

}  // namespace kelvarin
