/*
 * Runs HTTP requests on pooled libcurl handles and turns their results into bytes, text, JSON or a
 * stream into a sink. Each request method fills a Request and a fresh Exchange and hands both to
 * Impl::perform, which sets up a handle, blocks in curl_easy_perform and puts the handle back.
 * Meanwhile the header, body and progress callbacks fill the Exchange; to stop a transfer they
 * store the reason in its abort field. The method then reads the Outcome and the Exchange, whose
 * responded flag tells a failure before the final headers from one after them. The http_ functions
 * at the end do the same on one cached agent, which is replaced when the wanted configuration
 * differs.
 */
#include "api/http/CurlTransport.h"
#include "api/http/Download.h"
#include "api/http/Http.h"
#include "api/http/ProxyConfig.h"
#include "core/Text.h"
#include "core/Url.h"
#include "core/Utf8.h"

#include <curl/curl.h>
#include <fmt/format.h>
#include <simdjson.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>

namespace kelvarin {

namespace {

constexpr size_t kChunkBytes = 256 * 1024;  // one download chunk
constexpr size_t kMaxIdleHandles = 16;      // kept handles, each with its live connections
constexpr size_t kErrorBodyCharacters = 300;

void ensure_curl_initialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistFree>;

// The line end is cut at the back as well, because libcurl passes header lines with their CR LF.
// The blank line that closes a header block thus becomes empty, which is what on_header tests for.
std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// "scheme://host:port" in lower case: handles that last talked to the same origin are preferred, as
// they may hold a live connection to it.
std::string origin_of(std::string_view url) {
  size_t start = url.find("://");
  start = start == std::string_view::npos ? 0 : start + 3;
  size_t end = url.find_first_of("/?#", start);
  return ascii_lower(url.substr(0, end));
}

// A proxy address without its user name and password.
std::string without_credentials(std::string_view url) {
  size_t start = url.find("://");
  start = start == std::string_view::npos ? 0 : start + 3;
  size_t end = url.find_first_of("/?#", start);
  std::string_view authority = url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  return std::string(url.substr(0, start)) + std::string(url.substr(start + at + 1));
}

// libcurl quotes a proxy address it cannot use in its message, credentials included.
void hide_proxy_credentials(std::string& message, const std::string& proxy_url) {
  if (proxy_url.empty()) return;
  const std::string safe = without_credentials(proxy_url);
  if (safe == proxy_url) return;
  // The search goes on behind the inserted text, so a replacement is not scanned again.
  for (size_t at = message.find(proxy_url); at != std::string::npos; at = message.find(proxy_url, at + safe.size()))
    message.replace(at, proxy_url.size(), safe);
}

std::string url_for_errors(std::string_view url, UrlInErrors naming) {
  return std::string(naming == UrlInErrors::WithoutQuery ? url_without_query(url) : url);
}

// DNS answers and TLS sessions, shared by every handle of one agent. (Connections are not shared
// through it: libcurl does not support that across threads. Each handle keeps its own instead.)
class Share {
 public:
  Share() : m_share(curl_share_init()) {
    // Without a share, get() returns null and the pool leaves CURLOPT_SHARE unset: requests still
    // work, each handle with its own DNS and TLS session data.
    if (!m_share) return;
    curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &Share::lock);
    curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &Share::unlock);
    // The callbacks reach the mutexes through this pointer, so the object must stay at its address
    // as long as the share exists. The deleted copy operations rule out moves too.
    curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_PSL);
  }
  ~Share() {
    // libcurl does not free a share that an easy handle still uses, so the handles have to be
    // cleaned up before this runs.
    if (m_share) curl_share_cleanup(m_share);
  }
  Share(const Share&) = delete;
  Share& operator=(const Share&) = delete;

  CURLSH* get() const { return m_share; }

 private:
  // One mutex per kind of data, so a DNS lookup does not wait for a TLS session access. The access
  // type is ignored: readers lock exclusively too.
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Share*>(user)->m_locks[index(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Share*>(user)->m_locks[index(data)].unlock();
  }
  static size_t index(curl_lock_data data) {
    auto i = static_cast<size_t>(data);
    // An unknown kind falls back to the first mutex, which keeps the array access in range; lock
    // and unlock map it alike, so they stay paired.
    return i < CURL_LOCK_DATA_LAST ? i : 0;
  }

  CURLSH* m_share;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> m_locks;
};

// Idle easy handles. A request takes one for itself and gives it back afterwards, with the connection
// it used still open, so the next request to that origin reuses the connection.
class HandlePool {
 public:
  explicit HandlePool(CURLSH* share) : m_share(share) {}
  ~HandlePool() {
    for (auto& idle : m_idle) curl_easy_cleanup(idle.easy);
  }
  HandlePool(const HandlePool&) = delete;
  HandlePool& operator=(const HandlePool&) = delete;

  // Prefers the most recently returned handle of the same origin, then the most recently returned
  // one of another origin, then a new one. The caller owns the handle until release(); null means
  // that libcurl could not create one.
  CURL* acquire(const std::string& origin) {
    {
      std::lock_guard lock(m_mutex);
      if (!m_idle.empty()) {
        auto it = std::find_if(m_idle.rbegin(), m_idle.rend(), [&](const Idle& i) { return i.origin == origin; });
        // Turns the reverse iterator into a forward index for erase: with idle origins A, B, C and
        // B wanted, rend - it is 2, so the index is 1.
        size_t index = it == m_idle.rend() ? m_idle.size() - 1 : size_t(m_idle.rend() - it) - 1;
        CURL* easy = m_idle[index].easy;
        m_idle.erase(m_idle.begin() + static_cast<std::ptrdiff_t>(index));
        // Clears the previous request's options, callbacks and data pointers but keeps the live
        // connections and the share. That is why CURLOPT_SHARE is set for new handles only.
        curl_easy_reset(easy);
        return easy;
      }
    }
    CURL* easy = curl_easy_init();
    if (easy && m_share) curl_easy_setopt(easy, CURLOPT_SHARE, m_share);
    return easy;
  }

  void release(CURL* easy, std::string origin) {
    CURL* dropped = nullptr;
    {
      std::lock_guard lock(m_mutex);
      // The back is the newest entry and the front the oldest. When a 17th handle comes in, the
      // front one, unused for longest, is dropped.
      m_idle.push_back({easy, std::move(origin)});
      if (m_idle.size() > kMaxIdleHandles) {
        dropped = m_idle.front().easy;
        m_idle.erase(m_idle.begin());
      }
    }
    // Done after the lock is gone, since closing connections can take time and other threads
    // should not wait for it.
    if (dropped) curl_easy_cleanup(dropped);
  }

 private:
  struct Idle {
    CURL* easy;
    std::string origin;
  };
  CURLSH* m_share;
  std::mutex m_mutex;
  std::vector<Idle> m_idle;
};

enum class Method { Get, Post };

// The state of one exchange, filled by libcurl's callbacks on the requesting thread.
struct Exchange {
  // Memory mode: the body collected up to `limit` decoded bytes.
  uint64_t limit = 0;
  std::string body;

  // Stream mode (downloads).
  ByteSink* sink = nullptr;
  // Borrowed from the caller of download(), like the sink and the cancel flag; they have to live
  // until that blocking call returns.
  const DownloadChunkObserver* on_chunk = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  std::string chunk;
  // Counts bytes the sink has accepted, not those still gathering in the chunk.
  uint64_t received = 0;
  std::chrono::milliseconds stall{0};
  // Starts with the exchange, so the wait for the first header line counts as silence too.
  std::chrono::steady_clock::time_point last_activity = std::chrono::steady_clock::now();

  // The header block being read, and the final response once it is known.
  long block_status = 0;
  // The block_ fields belong to the header block being read and start afresh at each status line.
  // They reach status and total through adopt_block().
  bool block_has_location = false;
  std::optional<std::string> block_content_length;
  bool block_encoded = false;
  bool responded = false;  // the final response's headers arrived
  long status = 0;
  std::optional<uint64_t> total;  // a valid "content-length" of an unencoded final response

  // Why a callback stopped the transfer; it wins over libcurl's own message.
  std::optional<Error> abort;

  bool streaming() const { return sink != nullptr; }

  // Makes the current header block the final response. It runs at the end of a final block, or at
  // the first body bytes or after a successful transfer when no block was adopted before.
  void adopt_block() {
    responded = true;
    status = block_status;
    // An encoded response announces its compressed length while received counts decoded bytes.
    // With 1,000 bytes announced and 4,000 decoded, progress would show 400 percent, so such a
    // response has no total.
    total = block_content_length && !block_encoded ? parse_content_length(*block_content_length) : std::nullopt;
    // A body of known length is collected into one block, with room for the JSON parser's padding.
    if (!streaming() && total && *total <= limit && body.capacity() < *total + simdjson::SIMDJSON_PADDING)
      body.reserve(static_cast<size_t>(*total) + simdjson::SIMDJSON_PADDING);
  }

  // Hands the collected chunk to the sink and the observer; false stops the transfer.
  bool flush_chunk() {
    // Lets download() flush once more at the end without a second report when the body was an
    // exact multiple of the chunk size.
    if (chunk.empty()) return true;
    if (Status written = sink->write(chunk); !written) {
      abort = std::move(written).error();
      return false;
    }
    received += chunk.size();
    chunk.clear();
    // The observer runs before the cancel flag is read, so a flag it sets stops the transfer at
    // this same chunk. The chunk just written stays in the sink.
    if (on_chunk && *on_chunk) (*on_chunk)(received, total);
    if (cancel && cancel->load()) {
      abort = Error("cancelled");
      return false;
    }
    return true;
  }
};

// libcurl calls this once per header line; any return value other than the line's length aborts
// the transfer. Blocks of informational answers and redirects pass through here before the final
// one.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& ex = *static_cast<Exchange*>(user);
  const size_t length = size * count;
  ex.last_activity = std::chrono::steady_clock::now();
  std::string_view line = trim_ows(std::string_view(data, length));
  if (line.starts_with("HTTP/")) {
    // Forgets what an earlier block said; otherwise the length or Location of a redirect would be
    // taken for that of the final response.
    ex.block_status = 0;
    ex.block_has_location = false;
    ex.block_content_length.reset();
    ex.block_encoded = false;
    size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      long code = 0;
      // Reads at most three digits after the first space: "HTTP/1.1 404 Not Found" gives 4, 40,
      // 404. "HTTP/2 200" works the same way, as the version's length does not matter.
      for (size_t i = space + 1; i < line.size() && i < space + 4 && line[i] >= '0' && line[i] <= '9'; ++i)
        code = code * 10 + (line[i] - '0');
      ex.block_status = code;
    }
    return length;
  }
  if (line.empty()) {
    // The end of a block. Informational answers are skipped; a redirect that libcurl follows is not
    // the final response (if it does not follow one, the body or the end of the transfer says so).
    bool redirect = ex.block_status >= 300 && ex.block_status < 400 && ex.block_has_location;
    // A 302 with a Location is passed over here, while a 304 without one is adopted as final.
    if (ex.block_status >= 200 && !redirect) {
      ex.adopt_block();
      // Failing at the headers means that on_body is not reached, so an error page does not end up
      // in the sink. In memory mode the body is still collected, for the methods to judge or
      // quote.
      if (ex.streaming() && ex.status >= 400) {
        ex.abort = Error::format("HTTP {}", ex.status);
        return 0;
      }
    }
    return length;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return length;
  std::string_view name = line.substr(0, colon);
  std::string_view value = trim_ows(line.substr(colon + 1));
  if (ascii_iequals(name, "location")) {
    ex.block_has_location = !value.empty();
  } else if (ascii_iequals(name, "content-length")) {
    // Kept as text and parsed in adopt_block(), when it is known whether the body is encoded. A
    // repeated header replaces the earlier value.
    ex.block_content_length = std::string(value);
  } else if (ascii_iequals(name, "content-encoding")) {
    // "identity" means no coding, so the announced length then still matches the bytes received.
    ex.block_encoded = !value.empty() && !ascii_iequals(value, "identity");
  }
  return length;
}

// Receives decoded bytes in pieces of libcurl's choosing. Returning 0 for a piece that is not
// empty aborts the transfer, and the abort field then holds the reason.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& ex = *static_cast<Exchange*>(user);
  const size_t length = size * count;
  ex.last_activity = std::chrono::steady_clock::now();
  // A redirect answer that libcurl does not follow can arrive here without an adopted block; its
  // headers then become the final response.
  if (!ex.responded) ex.adopt_block();
  if (!ex.streaming()) {
    // Tested before appending, so the body does not grow past the limit; a body of exactly the
    // limit passes.
    if (ex.body.size() + length > ex.limit) {
      ex.abort = Error::format("the response body is larger than {} bytes", ex.limit);
      return 0;
    }
    ex.body.append(data, length);
    return length;
  }
  std::string_view rest(data, length);
  while (!rest.empty()) {
    // Fills the chunk to exactly 256 KiB. With 250 KiB collected and 16 KiB arriving, 6 KiB
    // complete the chunk, it is flushed, and 10 KiB start the next. A successful flush empties the
    // chunk, so take is at least 1 and the loop ends.
    size_t take = std::min(rest.size(), kChunkBytes - ex.chunk.size());
    ex.chunk.append(rest.substr(0, take));
    rest.remove_prefix(take);
    if (ex.chunk.size() == kChunkBytes && !ex.flush_chunk()) return 0;
  }
  return length;
}

// libcurl calls this during the transfer, also while no data arrives, which is what lets a silent
// connection be cancelled or timed out. A result other than 0 aborts.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& ex = *static_cast<Exchange*>(user);
  if (ex.cancel && ex.cancel->load()) {
    ex.abort = Error("cancelled");
    return 1;
  }
  // The stall time stays 0 for API calls, which turns this test off; they have the overall
  // deadline instead.
  if (ex.stall.count() > 0 && std::chrono::steady_clock::now() - ex.last_activity > ex.stall) {
    // The format drops trailing zeros: 30,000 ms reads "30 s" and 1,500 ms "1.5 s".
    ex.abort = Error::format("no data received for {:g} s", static_cast<double>(ex.stall.count()) / 1000.0);
    return 1;
  }
  return 0;
}

// Checks the caller's headers before they are joined into lines. A CR or LF would end the line and
// begin another header, and a NUL would cut the C string given to libcurl. The error names the
// header but not its value.
Status check_headers(const HttpHeaders& headers) {
  for (const auto& [name, value] : headers) {
    bool bad_name =
        name.empty() || name.find_first_of(":\r\n \t", 0) != std::string::npos || name.find('\0') != std::string::npos;
    bool bad_value = value.find_first_of("\r\n", 0) != std::string::npos || value.find('\0') != std::string::npos;
    if (bad_name || bad_value) return Error::format("invalid request header \"{}\"", utf8_lossy(name));
  }
  return {};
}

// Holds views and a pointer, not copies: the URL, the caller's headers and the body must outlive
// perform().
struct Request {
  Method method = Method::Get;
  std::string_view url;
  std::vector<std::string> own_headers;  // "Name: value"
  const HttpHeaders* headers = nullptr;
  std::string_view body;  // POST only
  bool download = false;
  Redirects redirects = Redirects::HttpOrHttps;
};

// ok means that the exchange ran to its end, whatever the status: in memory mode a 404 is ok, and
// the caller looks at the Exchange's status.
struct Outcome {
  bool ok = false;
  std::optional<Error> error;  // the client's (or a callback's) error when !ok
};

// The response's text read leniently as the status helpers read it, then parsed when it can be.
std::optional<JsonDocument> lenient_json(std::string_view bytes) {
  std::string text = is_valid_utf8(bytes) ? std::string(bytes) : utf8_lossy(bytes, "?");
  if (text.empty()) return std::nullopt;
  auto doc = JsonDocument::parse(text);
  // The parser's error is dropped: an answer that is not JSON leaves the caller with the status
  // alone.
  if (!doc) return std::nullopt;
  return std::move(doc).value();
}

// The body buffer of this thread's JSON answers, kept between requests (up to kKeptBodyBytes of
// capacity): reading a large answer again writes into memory already in place instead of faulting
// in fresh pages and handing them back afterwards.
constexpr size_t kKeptBodyBytes = 8u << 20;

class ThreadBody {
 public:
  // Lends the thread's buffer to the exchange, capacity included. It must be declared after its
  // Exchange, so that it is destroyed first and can still take the body back, on error returns
  // too.
  explicit ThreadBody(Exchange& ex) : m_ex(ex) {
    m_ex.body = std::move(buffer());
    m_ex.body.clear();
  }
  ~ThreadBody() {
    // A buffer grown past 8 MiB is freed with the exchange, and the next request on this thread
    // starts with an empty one, so one huge answer does not hold its memory for the thread's
    // lifetime.
    if (m_ex.body.capacity() > kKeptBodyBytes) return;
    buffer() = std::move(m_ex.body);
    buffer().clear();
  }
  ThreadBody(const ThreadBody&) = delete;
  ThreadBody& operator=(const ThreadBody&) = delete;

 private:
  static std::string& buffer() {
    thread_local std::string kept;
    return kept;
  }
  Exchange& m_ex;
};

Result<JsonDocument> parse_json_body(std::string& text) {
  auto doc = JsonDocument::parse_in_place(text);
  if (doc) return std::move(doc).value();
  std::string message = doc.error().root().message();
  // The outer error already says "invalid json", so the same words are cut from the cause:
  // "invalid JSON: x" becomes "x".
  constexpr std::string_view kPrefix = "invalid JSON: ";
  if (std::string_view(message).starts_with(kPrefix)) message.erase(0, kPrefix.size());
  return Error("invalid json", Error(std::move(message)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The agent

struct HttpAgent::Impl {
  AgentConfig config;
  std::optional<Error> config_error;
  std::optional<ProxyAddress> proxy;  // the setting's proxy, when it holds one
  EnvironmentProxies environment;
  Share share;
  // Must stay below share: it is initialised from share.get(), and members are destroyed in
  // reverse order, so the idle handles go before the share they use.
  HandlePool pool{share.get()};

  explicit Impl(AgentConfig c) : config(std::move(c)) {
    auto parsed = parse_proxy_setting(config.proxy);
    if (parsed) proxy = std::move(parsed).value();
    else config_error = std::move(parsed).error();
    environment = EnvironmentProxies::from_environment();
  }

  // Runs one exchange from start to end. A bad proxy setting or caller header fails before a
  // handle is taken; afterwards each way out gives the handle back to the pool. The Exchange must
  // be new, as its counters and flags are not reset here.
  Outcome perform(const Request& request, Exchange& ex) {
    if (config_error) return {false, *config_error};
    if (Status valid = request.headers ? check_headers(*request.headers) : Status{}; !valid)
      return {false, std::move(valid).error()};

    std::string origin = origin_of(request.url);
    CURL* easy = pool.acquire(origin);
    if (!easy) return {false, Error("out of memory")};

    // A string_view need not end in a NUL, and libcurl wants a C string.
    std::string url(request.url);
    std::array<char, CURL_ERROR_SIZE> message{};
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, message.data());
    // Passing data() works because the constant views a whole literal, which ends in a NUL.
    set_shared_transport_options(easy, kHttpUserAgent.data(), config.ipv4_only);
    // Set after the shared options, so it has the last word. It limits redirect targets, not the
    // scheme of the first URL.
    if (request.redirects == Redirects::HttpsOnly) curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");  // every coding libcurl can decode
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    // Without this, the "200" a proxy sends for an https tunnel would reach on_header and be
    // adopted as the final response before the server has answered.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    // Always name the proxy (or none): left alone, libcurl would read part of the environment itself.
    std::string proxy_url = proxy ? proxy->url : environment.for_url(request.url);
    // An empty string switches proxies off, whereas an unset option would let libcurl look at the
    // environment.
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy_url.c_str());
    // The exception list belongs to the environment's proxies. A proxy from the setting serves all
    // hosts, and the empty string also keeps libcurl from reading no_proxy itself.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, proxy ? "" : environment.no_proxy.c_str());

    if (request.download) {
      curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                       static_cast<long>(config.limits.download_connect_timeout.count()));
      ex.stall = config.limits.download_stall_timeout;
      ex.chunk.reserve(kChunkBytes);
    } else {
      // Covers the whole transfer, connecting and body included, which is why downloads do not set
      // it.
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(config.limits.request_deadline.count()));
    }

    std::vector<std::string> lines = request.own_headers;
    if (request.headers)
      for (const auto& [name, value] : *request.headers)
        lines.push_back(value.empty() ? name + ";" : name + ": " + value);
    if (request.method == Method::Post) lines.push_back("Expect:");  // no 100-continue round trip
    Slist list;
    for (const auto& line : lines) {
      curl_slist* head = curl_slist_append(list.get(), line.c_str());
      if (!head) {
        pool.release(easy, std::move(origin));
        return {false, Error("out of memory")};
      }
      // Appending to a list returns the same head again, and reset() would then free the list it
      // has just been given; release() comes first to prevent that. After a failed append the old
      // list is still owned and is freed on return.
      list.release();
      list.reset(head);
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list.get());

    if (request.method == Method::Post) {
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      // libcurl keeps the pointer and does not copy the body, so it must stay alive until the
      // transfer ends. The explicit size is needed because the view carries no terminator.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }

    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &ex);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &ex);
    // Progress calls are off by default; without this line neither the cancel flag nor the stall
    // time would be looked at while waiting.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    CURLcode code = curl_easy_perform(easy);
    if (code == CURLE_OK) {
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      // Covers a transfer that ended without body bytes or an adopted block, such as a redirect
      // that was not followed: the last block is adopted now, with libcurl's status.
      ex.block_status = status;
      if (!ex.responded) ex.adopt_block();
      ex.status = status;
    }
    // The handle stays usable whatever happened; libcurl closes a connection it cannot reuse.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    // Both the header list and the message buffer end with this call, while the handle goes on to
    // other requests, so it must not keep pointers to them.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    pool.release(easy, std::move(origin));

    if (code == CURLE_OK) return {true, std::nullopt};
    if (ex.abort) return {false, std::move(*ex.abort)};
    // The buffer holds the detailed message when libcurl wrote one; otherwise the general text for
    // the code is used.
    std::string text = message[0] != '\0' ? std::string(message.data()) : std::string(curl_easy_strerror(code));
    hide_proxy_credentials(text, proxy_url);
    return {false, Error(std::move(text))};
  }
};

HttpAgent::HttpAgent(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
HttpAgent::~HttpAgent() = default;

std::shared_ptr<HttpAgent> HttpAgent::create(AgentConfig config) {
  // Has to come before Impl is built, because its Share member already calls into libcurl.
  ensure_curl_initialised();
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<HttpAgent>(new HttpAgent(std::make_unique<Impl>(std::move(config))));
}

const AgentConfig& HttpAgent::config() const { return m_impl->config; }
const std::optional<Error>& HttpAgent::config_error() const { return m_impl->config_error; }

namespace {

// A GET whose body is collected into `ex`; the errors of get_bytes.
Status get_into(HttpAgent::Impl& impl, std::string_view url, const HttpHeaders& headers, UrlInErrors naming,
                Exchange& ex) {
  ex.limit = impl.config.limits.max_body_bytes;
  Request request{Method::Get, url, {}, &headers};
  Outcome out = impl.perform(request, ex);
  if (!out.ok) {
    // The method and URL are added only while no final headers have arrived. A later failure, such
    // as a body over the limit, is passed on as it is.
    if (!ex.responded) return Error(fmt::format("GET {}", url_for_errors(url, naming)), std::move(*out.error));
    return std::move(*out.error);
  }
  // Looked at after the body has been read, so a 404 whose body passes the limit reports the
  // limit.
  if (ex.status > 399) return Error::format("HTTP {} for {}", ex.status, url_for_errors(url, naming));
  return {};
}

}  // namespace

Result<std::string> HttpAgent::get_bytes(std::string_view url, const HttpHeaders& headers, UrlInErrors naming) const {
  Exchange ex;
  KEL_TRY_STATUS(get_into(*m_impl, url, headers, naming, ex));
  return std::move(ex.body);
}

Result<std::string> HttpAgent::get_text(std::string_view url, UrlInErrors naming) const {
  KEL_TRY(std::string bytes, get_bytes(url, {}, naming));
  if (is_valid_utf8(bytes)) return bytes;
  return utf8_lossy(bytes);
}

Result<JsonDocument> HttpAgent::get_json(std::string_view url, UrlInErrors naming) const {
  Exchange ex;
  ThreadBody kept(ex);
  // The header list is a temporary that lives until get_into has returned, long enough for the
  // pointer its Request keeps.
  KEL_TRY_STATUS(get_into(*m_impl, url, {{"Accept", "application/json"}}, naming, ex));
  return parse_json_body(ex.body);
}

Result<JsonStatus> HttpAgent::get_json_status(std::string_view url, UrlInErrors) const {
  Exchange ex;
  ex.limit = m_impl->config.limits.max_status_body_bytes;
  Request request{Method::Get, url, {"Accept: application/json"}};
  Outcome out = m_impl->perform(request, ex);
  // Once the final headers are in, a failure in the body no longer counts as an error: the status
  // is returned without JSON.
  if (!out.ok && !ex.responded) return std::move(*out.error);
  JsonStatus result;
  result.status = static_cast<uint16_t>(std::clamp<long>(ex.status, 0, 65535));
  if (out.ok) result.json = lenient_json(ex.body);
  return result;
}

Result<JsonDocument> HttpAgent::post_json(std::string_view url, nlohmann::ordered_json body, const HttpHeaders& headers,
                                          UrlInErrors naming) const {
  // Done first, so a body that cannot be serialized fails before anything is sent. The text stays
  // in this scope because the Request only views it.
  KEL_TRY(std::string text, serialize_request_body(body));
  Exchange ex;
  ThreadBody kept(ex);
  ex.limit = m_impl->config.limits.max_body_bytes;
  Request request{Method::Post, url, {"Content-Type: application/json"}, &headers, text};
  Outcome out = m_impl->perform(request, ex);
  if (!out.ok) {
    if (!ex.responded) return Error(fmt::format("POST {}", url_for_errors(url, naming)), std::move(*out.error));
    return std::move(*out.error);
  }
  if (ex.status >= 400) {
    // Read leniently: a body that is not UTF-8 must not hide the status.
    std::string lenient = utf8_lossy(ex.body);
    // Cuts by characters, not bytes, so a multi-byte character is not split.
    return Error::format("HTTP {}: {}", ex.status, utf8_prefix(lenient, kErrorBodyCharacters));
  }
  if (!is_valid_utf8(ex.body)) return Error("the response body is not valid UTF-8");
  return parse_json_body(ex.body);
}

Result<JsonStatus> HttpAgent::post_json_status(std::string_view url, nlohmann::ordered_json body,
                                               const HttpHeaders& headers, UrlInErrors naming) const {
  KEL_TRY(std::string text, serialize_request_body(body));
  Exchange ex;
  ex.limit = m_impl->config.limits.max_status_body_bytes;
  Request request{Method::Post, url, {"Content-Type: application/json"}, &headers, text};
  Outcome out = m_impl->perform(request, ex);
  // As in get_json_status, a failure after the final headers still gives the status; here the
  // error names the URL.
  if (!out.ok && !ex.responded)
    return Error(fmt::format("POST {}", url_for_errors(url, naming)), std::move(*out.error));
  JsonStatus result;
  result.status = static_cast<uint16_t>(std::clamp<long>(ex.status, 0, 65535));
  if (out.ok) result.json = lenient_json(ex.body);
  return result;
}

Status HttpAgent::download(std::string_view url, ByteSink& sink, const DownloadChunkObserver& on_chunk,
                           const std::atomic<bool>* cancel, Redirects redirects) const {
  Exchange ex;
  ex.sink = &sink;
  ex.on_chunk = &on_chunk;
  ex.cancel = cancel;
  Request request{Method::Get, url};
  request.download = true;
  request.redirects = redirects;
  Outcome out = m_impl->perform(request, ex);
  if (!out.ok) return std::move(*out.error);
  // on_body flushes full chunks only, so the rest is written here: 600 KiB go out as 256, 256 and
  // 88. When the transfer itself failed, the return above leaves that rest unwritten. A sink error
  // or a cancel at this last chunk still fails the download.
  if (!ex.flush_chunk()) return std::move(*ex.abort);
  return {};
}

// ---------------------------------------------------------------------------------------------
// The shared agent

namespace {

// Two locks, not held together: limits_mutex for brief copies of the limits and network,
// cache_mutex for the agent, held while a new one is built. Reading the settings therefore does
// not wait for that.
struct SharedState {
  std::mutex limits_mutex;
  HttpLimits limits;
  HttpNetwork network;  // under limits_mutex
  std::mutex cache_mutex;
  std::shared_ptr<HttpAgent> agent;
};

SharedState& shared_state() {
  static auto* state = new SharedState();  // never destroyed: workers may outlive static destruction
  return *state;
}

}  // namespace

HttpLimits shared_http_limits() {
  auto& s = shared_state();
  std::lock_guard lock(s.limits_mutex);
  return s.limits;
}

// The previous limits are read before the body takes the lock; shared_http_limits() locks the same
// mutex, which is not recursive. Overlapping scopes must end in reverse order, or an older value
// is put back too late.
ScopedHttpLimits::ScopedHttpLimits(HttpLimits limits) : m_previous(shared_http_limits()) {
  auto& s = shared_state();
  std::lock_guard lock(s.limits_mutex);
  s.limits = limits;
}

ScopedHttpLimits::~ScopedHttpLimits() {
  auto& s = shared_state();
  std::lock_guard lock(s.limits_mutex);
  s.limits = m_previous;
}

HttpNetwork shared_http_network() {
  auto& s = shared_state();
  std::lock_guard lock(s.limits_mutex);
  return s.network;
}

void set_shared_http_network(HttpNetwork network) {
  auto& s = shared_state();
  std::lock_guard lock(s.limits_mutex);
  s.network = std::move(network);
}

ScopedHttpNetwork::ScopedHttpNetwork(HttpNetwork network) : m_previous(shared_http_network()) {
  set_shared_http_network(std::move(network));
}

ScopedHttpNetwork::~ScopedHttpNetwork() { set_shared_http_network(std::move(m_previous)); }

std::shared_ptr<HttpAgent> http_shared_agent() {
  AgentConfig wanted;
  {
    auto& s = shared_state();
    std::lock_guard lock(s.limits_mutex);
    // Copies the settings under one lock, so the proxy, the flag and the limits belong together.
    wanted.proxy = s.network.proxy;
    wanted.ipv4_only = s.network.ipv4_only;
    wanted.limits = s.limits;
  }
  auto& s = shared_state();
  std::lock_guard lock(s.cache_mutex);
  // Compared and built under the cache lock, so threads that want the same new configuration share
  // one agent instead of each building its own. Replacing it drops the cache's reference; requests
  // still running hold theirs.
  if (!s.agent || !(s.agent->config() == wanted)) s.agent = HttpAgent::create(std::move(wanted));
  return s.agent;
}

Result<std::string> http_get_bytes(std::string_view url, const HttpHeaders& headers, UrlInErrors naming) {
  // The temporary shared_ptr lives until the call has returned, so the agent outlasts the request
  // even if another thread replaces it meanwhile. The helpers below rely on the same.
  return http_shared_agent()->get_bytes(url, headers, naming);
}
Result<std::string> http_get_text(std::string_view url, UrlInErrors naming) {
  return http_shared_agent()->get_text(url, naming);
}
Result<JsonDocument> http_get_json(std::string_view url, UrlInErrors naming) {
  return http_shared_agent()->get_json(url, naming);
}
Result<JsonStatus> http_get_json_status(std::string_view url, UrlInErrors naming) {
  return http_shared_agent()->get_json_status(url, naming);
}
Result<JsonDocument> http_post_json(std::string_view url, nlohmann::ordered_json body, const HttpHeaders& headers,
                                    UrlInErrors naming) {
  return http_shared_agent()->post_json(url, std::move(body), headers, naming);
}
Result<JsonStatus> http_post_json_status(std::string_view url, nlohmann::ordered_json body, const HttpHeaders& headers,
                                         UrlInErrors naming) {
  return http_shared_agent()->post_json_status(url, std::move(body), headers, naming);
}

Result<std::string> serialize_request_body(const nlohmann::ordered_json& body) {
  try {
    // The strict handler makes dump() throw on ill-formed UTF-8; the catch turns that into an
    // Error, so callers see a failed Result and not an exception.
    return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
  } catch (const std::exception& e) {
    return Error("serialize the request body", Error(e.what()));
  }
}

}  // namespace kelvarin
