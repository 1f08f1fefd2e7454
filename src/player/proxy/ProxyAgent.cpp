/*
 * Runs GET requests on pooled curl handles and streams each answer to the caller's callbacks.
 * get() takes a handle from the idle list, passes a Transfer on its own stack to curl as the user
 * pointer, and gives the handle back at the end. on_header gathers the head, on_write reports it
 * ahead of the first body bytes and then passes the body on. The idle list is the only changing
 * state that requests share, and its lock is not held while a transfer runs.
 */
#include "player/proxy/ProxyAgent.h"

#include "api/http/CurlTransport.h"

#include "api/http/ProxyConfig.h"
#include "core/Text.h"
#include "core/Utf8.h"

#include <curl/curl.h>

#include <fmt/format.h>

namespace kelvarin::proxy {

namespace {

// The static's initialiser runs once even when several agents are constructed at the same time.
void global_init_once() {
  static const bool done = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)done;
}

// `name` has to be in lower case, since only the line's side is lowered. "Content-Type: video/mp4"
// against "content-type" yields "video/mp4"; a longer header that merely begins with the name
// fails the colon test.
bool header_is(std::string_view line, std::string_view name, std::string_view& value) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  if (ascii_lower(line.substr(0, name.size())) != name) return false;
  value = trim_ascii(line.substr(name.size() + 1));
  return true;
}

struct Transfer {
  const UpstreamCallbacks* callbacks = nullptr;
  CURL* curl = nullptr;
  UpstreamHead head;
  bool head_sent = false;
  bool stopped = false;

  bool deliver_head() {
    head_sent = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &head.status);
    char* effective = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
      head.effective_url = effective;
    return !callbacks->on_head || callbacks->on_head(head);
  }
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new answer (an interim one, or the next after a redirect): only the last one counts.
    t->head.content_type.reset();
    t->head.content_length.reset();
    t->head.content_range.reset();
    return size * count;
  }
  std::string_view value;
  // A header that is not UTF-8 is skipped, yet the full count is still returned, because curl
  // fails the transfer on any other count.
  if (!is_valid_utf8(line)) return size * count;
  if (header_is(line, "content-type", value)) t->head.content_type = std::string(value);
  else if (header_is(line, "content-length", value)) t->head.content_length = std::string(value);
  else if (header_is(line, "content-range", value)) t->head.content_range = std::string(value);
  return size * count;
}

size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (!t->head_sent && !t->deliver_head()) {
    t->stopped = true;
    // Taking fewer bytes than offered makes curl end with CURLE_WRITE_ERROR; `stopped` lets get()
    // tell this from a real transport failure.
    return 0;
  }
  if (t->callbacks->on_body && !t->callbacks->on_body(std::string_view(data, size * count))) {
    t->stopped = true;
    return 0;
  }
  return size * count;
}

}  // namespace

ProxyAgent::ProxyAgent(AgentConfig config) : m_config(std::move(config)) { global_init_once(); }

ProxyAgent::~ProxyAgent() {
  for (void* h : m_idle) curl_easy_cleanup(static_cast<CURL*>(h));
}

void* ProxyAgent::acquire() {
  {
    std::lock_guard lock(m_mutex);
    if (!m_idle.empty()) {
      // The handle released last is the one whose connection is likeliest to be still open.
      void* h = m_idle.back();
      m_idle.pop_back();
      return h;
    }
  }
  return curl_easy_init();
}

void ProxyAgent::release(void* handle) {
  constexpr size_t kMaxIdle = 32;
  // The reset also drops the pointers into get()'s stack frame (the Transfer and the error buffer)
  // before another request can pick the handle up.
  curl_easy_reset(static_cast<CURL*>(handle));  // keeps the handle's live connections
  std::lock_guard lock(m_mutex);
  if (m_idle.size() < kMaxIdle) {
    m_idle.push_back(handle);
    return;
  }
  curl_easy_cleanup(static_cast<CURL*>(handle));
}

UpstreamOutcome ProxyAgent::get(const std::string& url, const std::optional<std::string>& range,
                                const UpstreamCallbacks& callbacks) {
  UpstreamOutcome outcome;
  CURL* curl = static_cast<CURL*>(acquire());
  if (!curl) {
    outcome.error = Error("GET " + url + ": cannot create a transfer");
    return outcome;
  }
  Transfer t;
  t.callbacks = &callbacks;
  t.curl = curl;
  char errbuf[CURL_ERROR_SIZE] = {0};
  // curl keeps only a pointer to this list, so it must stay alive until the transfer is over and
  // is freed after it.
  curl_slist* headers = nullptr;
  if (range) headers = curl_slist_append(headers, ("Range: " + *range).c_str());

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  set_shared_transport_options(curl, kBrowserUserAgent, m_config.ipv4_only);
  // Relay bodies byte for byte: no Accept-Encoding is sent and nothing is decoded.
  curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_config.connect_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // curl counts whole seconds here and takes 0 as "no limit", so the timeout is rounded up and
  // kept at 1 or more: 1500 ms becomes 2, 0 ms becomes 1.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                   std::max(1L, static_cast<long>((m_config.stall_timeout.count() + 999) / 1000)));
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 262144L);
  // An empty proxy disables curl's own reading of proxy variables: the agent connects directly.
  std::string proxy;
  if (auto parsed = parse_proxy_setting(m_config.proxy); parsed.ok() && parsed->has_value()) proxy = (*parsed)->url;
  curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);

  CURLcode rc = curl_easy_perform(curl);
  // on_write is not called for an empty body, so the head is still unreported at this point.
  if (rc == CURLE_OK && !t.head_sent && !t.deliver_head()) t.stopped = true;
  outcome.got_head = t.head_sent;
  outcome.stopped = t.stopped;
  if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && t.stopped)) {
    std::string detail = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
    outcome.error = Error(detail).context("GET " + url);
  }
  curl_slist_free_all(headers);
  release(curl);
  return outcome;
}

std::shared_ptr<ProxyAgent> ProxyAgentCache::agent() {
  // The source is called before the lock is taken. A replaced agent lives on until the last
  // request holding its shared_ptr is done.
  AgentConfig config = m_source ? m_source() : AgentConfig{};
  std::lock_guard lock(m_mutex);
  if (!m_agent || !(m_agent->config() == config)) m_agent = std::make_shared<ProxyAgent>(std::move(config));
  return m_agent;
}

}  // namespace kelvarin::proxy
