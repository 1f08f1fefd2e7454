#pragma once
// The proxy's own upstream HTTP agent over libcurl: GET requests whose answers are streamed to
// callbacks as they arrive, in pieces of at most 256 KiB (curl's receive buffer).
//
// TLS is verified; redirects are followed only to http and https; bodies are passed on exactly as
// sent (no content decoding), so a relayed Content-Length stays right. Error statuses are answers,
// not failures. Easy handles are pooled per agent so windows of one stream reuse their connection.
//
// Thread safety: an agent may run any number of requests at once from different threads.

#include "core/Result.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::proxy {

inline constexpr const char* kBrowserUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/140.0.0.0 "
    "Safari/537.36";

struct AgentConfig {
  std::string proxy;     // the proxy setting as written; used when it is a valid proxy address
  bool ipv4_only = true;
  std::chrono::milliseconds connect_timeout{10'000};
  // The transfer fails when no body byte arrives for this long.
  std::chrono::milliseconds stall_timeout{30'000};

  bool operator==(const AgentConfig&) const = default;
};

// The head of the final answer (after redirects).
struct UpstreamHead {
  long status = 0;
  std::optional<std::string> content_type;
  std::optional<std::string> content_length;
  std::optional<std::string> content_range;
  std::string effective_url;  // the address that answered, after redirects
};

struct UpstreamCallbacks {
  // Called once, before the first body byte (or at the end for an empty body). Return false to
  // stop without reading the body.
  std::function<bool(const UpstreamHead&)> on_head;
  // Called for each piece of the body. Return false to stop.
  std::function<bool(std::string_view)> on_body;
};

struct UpstreamOutcome {
  bool got_head = false;         // on_head was called
  bool stopped = false;          // a callback stopped the transfer
  std::optional<Error> error;    // a transport failure (not set when a callback stopped it)
};

class ProxyAgent {
 public:
  explicit ProxyAgent(AgentConfig config);
  ~ProxyAgent();
  ProxyAgent(const ProxyAgent&) = delete;
  ProxyAgent& operator=(const ProxyAgent&) = delete;

  const AgentConfig& config() const { return m_config; }

  // A GET with the browser user agent and, when given, "Range: <range>" (e.g. "bytes=0-99").
  UpstreamOutcome get(const std::string& url, const std::optional<std::string>& range,
                      const UpstreamCallbacks& callbacks);

 private:
  void* acquire();
  void release(void* handle);

  const AgentConfig m_config;
  std::mutex m_mutex;
  std::vector<void*> m_idle;  // CURL* easy handles with their connection caches
};

// The process-wide agent cache: returns the cached agent while the configuration that
// `config_source` gives stays the same, and builds a new one when it changes.
class ProxyAgentCache {
 public:
  explicit ProxyAgentCache(std::function<AgentConfig()> config_source) : m_source(std::move(config_source)) {}
  std::shared_ptr<ProxyAgent> agent();

 private:
  std::function<AgentConfig()> m_source;
  std::mutex m_mutex;
  std::shared_ptr<ProxyAgent> m_agent;
};

}  // namespace kelvarin::proxy
