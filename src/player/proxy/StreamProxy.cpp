/*
 * Runs a small HTTP server that hands a local player playlists and media fetched from upstream.
 * hls_url, stream_url and make_proxy_url register an upstream address in m_registry and return a
 * local one made of base, secret token, route letter and id. accept_loop gives a connection its
 * own thread, where serve checks the token and picks the route: /h/ rewrites a playlist so that
 * its references come back here, /p/ copies an answer through, /s/ relays a byte range in windows
 * through ClientWriter. The connection threads share the registry, the upstream agent and the
 * m_open count, which the destructor waits on. ProxyService starts one proxy on first use and
 * falls back to the plain address when that fails.
 */
#include "player/proxy/StreamProxy.h"

#include "core/Decimal.h"
#include "core/Log.h"
#include "core/Text.h"
#include "core/Url.h"
#include "core/Utf8.h"
#include "platform/Platform.h"
#include "platform/Socket.h"
#include "player/proxy/HlsRewrite.h"
#include "settings/Settings.h"
#include "settings/SettingsHolder.h"

#include <fmt/format.h>
#include <openssl/crypto.h>

#include <array>
#include <cctype>
#include <deque>
#include <system_error>
#include <vector>

namespace kelvarin::proxy {

namespace {

// The fixed answers carry a zero length and "Connection: close", since a connection serves one
// request and is then closed.
constexpr std::string_view k403 = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view k404 = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view k502 = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view k503 = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
// Must agree with the token made in start(): serve compares exactly this many characters, so a
// shorter token would be read past its end.
constexpr size_t kTokenLength = 48;
// 16 MiB. A longer playlist ends in a 502 and is not cut off, because half a playlist would still
// look like a valid one.
constexpr size_t kMaxPlaylist = 16u << 20;

std::string answer_416(uint64_t total) {
  return fmt::format(
      "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */{}\r\nContent-Length: 0\r\nConnection: "
      "close\r\n\r\n",
      total);
}

// Both ends are inclusive, as in HTTP; no end means "up to the last byte".
struct ByteRange {
  uint64_t start = 0;
  std::optional<uint64_t> end;
};

struct RequestHead {
  std::string method;
  std::string path;
  std::optional<ByteRange> range;
};

// A Range header value; none unless it reads "bytes=<start>[-[<end>]]".
std::optional<ByteRange> parse_range_value(std::string_view value) {
  // "bytes=0-99" gives 0 and 99, "bytes=500-" gives 500 with no end. A suffix range such as
  // "bytes=-500" has no start, so it yields none and the request is handled as if it had no range.
  if (!value.starts_with("bytes=")) return std::nullopt;
  value.remove_prefix(6);
  size_t dash = value.find('-');
  // Without a dash the npos count takes the whole value, so "bytes=500" reads like "bytes=500-".
  auto start = parse_u64(trim_unicode(value.substr(0, dash)));
  if (!start) return std::nullopt;
  ByteRange r{*start, std::nullopt};
  // An end that cannot be parsed leaves the range open instead of rejecting it.
  if (dash != std::string_view::npos) r.end = parse_u64(trim_unicode(value.substr(dash + 1)));
  return r;
}

// Reads the request line and headers within the limits; none when the head is unreadable, too
// large or late. The end of the stream ends the head early.
std::optional<RequestHead> read_request_head(TcpSocket& socket, std::chrono::milliseconds timeout) {
  // One deadline covers the whole head, so a client sending a byte at a time cannot stretch it
  // with each read.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string pending;
  size_t consumed = 0;  // bytes of the head taken as complete lines
  size_t lines = 0;
  bool eof = false;
  char buf[8192];
  RequestHead head;

  // The next line including its "\n" (or the rest at the end of the stream); none on failure.
  auto next_line = [&]() -> std::optional<std::string> {
    while (true) {
      size_t nl = pending.find('\n');
      if (nl != std::string::npos) {
        if (nl + 1 > kMaxHeadLine) return std::nullopt;
        std::string line = pending.substr(0, nl + 1);
        pending.erase(0, nl + 1);
        return line;
      }
      // Checked without a newline in sight, so an endless line is refused before more of it is
      // buffered.
      if (pending.size() > kMaxHeadLine) return std::nullopt;
      // What is left after the end of the stream counts as a last line, possibly an empty one.
      if (eof) {
        std::string line = std::move(pending);
        pending.clear();
        return line;
      }
      auto n = socket.recv_some(buf, sizeof buf, deadline);
      if (!n) return std::nullopt;
      if (*n == 0) {
        eof = true;
        continue;
      }
      // consumed plus pending is everything received so far, so the limit holds before the new
      // bytes are stored.
      if (consumed + pending.size() + *n > kMaxHead) return std::nullopt;
      pending.append(buf, *n);
    }
  };

  auto take = [&]() -> std::optional<std::string> {
    auto line = next_line();
    if (!line) return std::nullopt;
    consumed += line->size();
    if (!is_valid_utf8(*line)) return std::nullopt;
    return line;
  };

  auto request_line = take();
  if (!request_line) return std::nullopt;
  lines = 1;
  while (true) {
    // A client that closes its sending side without the blank line still gets its head accepted.
    if (eof && pending.empty()) break;
    auto line = take();
    if (!line) return std::nullopt;
    if (line->empty() || *line == "\n" || *line == "\r\n") break;
    // The request line is included in the count; the closing blank line is not, as the loop has
    // ended by then.
    if (++lines > kMaxHeadLines) return std::nullopt;
    std::string lower = ascii_lower(*line);
    if (lower.starts_with("range:")) {
      // The value is cut from the original line, which works because lowering ASCII keeps the
      // offsets; 6 is the length of "range:". A later readable Range header replaces an earlier
      // one, an unreadable one leaves it alone.
      if (auto r = parse_range_value(trim_unicode(std::string_view(*line).substr(6)))) head.range = r;
    }
  }

  // Splits off the first two words and ignores the protocol version. A missing path comes out
  // empty, which serve answers with 403.
  std::string_view rest = *request_line;
  auto word = [&]() -> std::string {
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
    size_t n = 0;
    while (n < rest.size() && !std::isspace(static_cast<unsigned char>(rest[n]))) ++n;
    std::string w(rest.substr(0, n));
    rest.remove_prefix(n);
    return w;
  };
  head.method = word();
  head.path = word();
  return head;
}

std::string describe_range(const std::optional<ByteRange>& r) {
  if (!r) return "None";
  if (!r->end) return fmt::format("Some(({}, None))", r->start);
  return fmt::format("Some(({}, Some({})))", r->start, *r->end);
}

// The extension of the last segment of the address's path ("ts" of ".../file/seg.ts?sq=3"): one to
// five ASCII letters or digits after the segment's last "."; empty when there is none.
std::string_view path_extension(std::string_view url) {
  url = url_without_query(url);
  // The host is cut away first so that the dot of a host name is not taken for the start of an
  // extension.
  if (size_t scheme = url.find("://"); scheme != std::string_view::npos) {
    size_t path = url.find('/', scheme + 3);
    if (path == std::string_view::npos) return {};  // "https://host.com" names a host, not a file
    url.remove_prefix(path);
  }
  // With no slash, rfind gives npos and adding 1 wraps to 0, so the whole text is the segment.
  std::string_view segment = url.substr(url.rfind('/') + 1);
  size_t dot = segment.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string_view ext = segment.substr(dot + 1);
  // The limit keeps long tails out of the address: "seg.ts" gives "ts", while "v1.segment" has
  // seven characters after the dot and gives nothing.
  if (ext.empty() || ext.size() > 5) return {};
  for (char c : ext)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return {};
  return ext;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start and stop

StreamProxy::StreamProxy(ProxyOptions options)
    : m_options(std::move(options)), m_registry(m_options.registry_limit, m_options.registry_keep), m_agents([this] {
        // Each run reads the settings afresh, so a config built later carries the proxy and IPv4
        // choices current at that moment. The registry takes its limits from m_options, which
        // therefore has to be declared before it.
        ProxySettings s = settings();
        AgentConfig c;
        c.proxy = s.proxy;
        c.ipv4_only = s.ipv4_only;
        c.connect_timeout = m_options.connect_timeout;
        c.stall_timeout = m_options.stall_timeout;
        return c;
      }) {}

// Port, token and base address are set before the accept thread starts, because that thread and
// the ones it spawns read them without a lock. On an early return the unique_ptr runs the
// destructor, which copes with a missing listener or a thread that was never started.
Result<std::unique_ptr<StreamProxy>> StreamProxy::start(ProxyOptions options) {
  std::unique_ptr<StreamProxy> proxy(new StreamProxy(std::move(options)));
  KEL_TRY(proxy->m_listener, TcpListener::bind_ipv4(proxy->m_options.listen_host));
  proxy->m_port = proxy->m_listener->port();
  proxy->m_token = platform::random_hex_token(24);
  proxy->m_base = fmt::format("http://127.0.0.1:{}/{}", proxy->m_port, proxy->m_token);
  try {
    // The raw pointer stays valid when the unique_ptr is moved to the caller, and the destructor
    // joins this thread before the object goes away.
    proxy->m_accept_thread = std::thread([p = proxy.get()] { p->accept_loop(); });
  } catch (const std::system_error& e) {
    return Error(fmt::format("start proxy thread: {}", e.what()));
  }
  return proxy;
}

// The order matters. Closing the listener ends the accept loop, joining it means no further
// connection can be counted, and only then can the wait for m_open to reach zero be final. The
// connection threads are detached and use this object, so leaving earlier would pull it from under
// them.
StreamProxy::~StreamProxy() {
  if (m_listener) m_listener->close();
  if (m_accept_thread.joinable()) m_accept_thread.join();
  std::unique_lock lock(m_open_mutex);
  m_open_cv.wait(lock, [this] { return m_open.load() == 0; });
}

void StreamProxy::accept_loop() {
  platform::set_current_thread_name("stream-proxy");
  bool failing = false;
  while (!m_listener->closed()) {
    auto accepted = m_listener->accept();
    if (!accepted) {
      if (m_listener->closed()) break;
      // Out of descriptors and the like: wait a little instead of spinning on the error. Only the
      // first failure of a run is logged.
      if (!failing) log(fmt::format("[proxy] accept failed, retrying: {}\n", accepted.error().to_string()));
      failing = true;
      std::this_thread::sleep_for(m_options.accept_backoff);
      continue;
    }
    failing = false;
    auto socket = std::make_shared<TcpSocket>(std::move(accepted).value());
    // Counted before the thread exists; if the thread did this itself, the destructor could see
    // zero while a connection was about to start.
    m_open.fetch_add(1);
    // Lowers the count and notifies while holding the mutex, so the destructor can neither miss
    // the wake-up nor destroy the condition variable while it is being notified.
    auto finished = [this] {
      std::lock_guard lock(m_open_mutex);
      m_open.fetch_sub(1);
      m_open_cv.notify_all();
    };
    // std::function needs a copyable body, hence the shared_ptr. It also keeps the socket usable
    // below when no thread could be started and the body is already gone.
    std::function<void()> body = [this, socket, finished] {
      serve(*socket);
      socket->close();
      // Has to come last: once the count reaches zero the proxy may be destroyed.
      finished();
    };
    if (!spawn_thread(std::move(body))) {
      // No thread for this one: tell the client and keep accepting the next connections.
      (void)socket->send_all(k503);
      socket->close();
      finished();
    }
  }
}

// False must mean that the body has not run and will not run. The caller then closes the socket
// and lowers m_open itself, so a body that ran as well would lower it twice.
bool StreamProxy::spawn_thread(std::function<void()> body) {
  if (m_options.spawn) return m_options.spawn(std::move(body));
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

ProxySettings StreamProxy::settings() const { return m_options.settings ? m_options.settings() : ProxySettings{}; }

std::shared_ptr<ProxyAgent> StreamProxy::agent() { return m_agents.agent(); }

void StreamProxy::log(std::string_view line) const {
  if (m_options.log) m_options.log(line);
}

// ---------------------------------------------------------------------------------------------
// Addresses

std::string StreamProxy::hls_url(const std::string& url, uint32_t max, const std::optional<std::string>& audio) {
  // Every call registers a new id, even for an address seen before. The audio choice is
  // percent-encoded so that an "&" in it does not split the query that serve reads back.
  uint64_t id = m_registry.register_stream(url, std::nullopt, kKindHls);
  if (audio) return fmt::format("{}/h/{}?max={}&audio={}", m_base, id, max, url_encode(*audio));
  return fmt::format("{}/h/{}?max={}", m_base, id, max);
}

std::string StreamProxy::stream_url(const std::string& url, std::optional<uint64_t> length, const std::string& mime) {
  return fmt::format("{}/s/{}", m_base, m_registry.register_stream(url, length, mime));
}

std::string StreamProxy::make_proxy_url(const std::string& url, bool playlist) {
  uint64_t id = m_registry.register_stream(url, std::nullopt, playlist ? kKindHls : kKindPass);
  if (playlist) return fmt::format("{}/h/{}?max=0", m_base, id);
  // The extension only dresses up the address for the player: id 12 of ".../seg.ts" becomes
  // "/p/12.ts", and lookup_url drops everything from the dot on.
  std::string_view ext = path_extension(url);
  return ext.empty() ? fmt::format("{}/p/{}", m_base, id) : fmt::format("{}/p/{}.{}", m_base, id, ext);
}

// ---------------------------------------------------------------------------------------------
// One connection

void StreamProxy::serve(TcpSocket& socket) {
  socket.set_nodelay();
  auto head = read_request_head(socket, m_options.head_timeout);
  // An unreadable head gets no answer; the thread body closes the socket after the return.
  if (!head) return;

  const std::string& path = head->path;
  // Index 0 is the slash, 1 to 48 the token, 49 the next slash. The length test comes first so
  // that the comparison stays inside the path, and the test for exactly 49 characters guards the
  // read of index 49. CRYPTO_memcmp takes equally long wherever the first difference lies.
  if (path.empty() || path.front() != '/' || path.size() < 1 + kTokenLength ||
      CRYPTO_memcmp(path.data() + 1, m_token.data(), kTokenLength) != 0 || path.size() == 1 + kTokenLength ||
      path[1 + kTokenLength] != '/') {
    (void)socket.send_all(k403);
    return;
  }
  // Starts after the token, which also keeps the token out of the log line below.
  std::string_view route = std::string_view(path).substr(1 + kTokenLength);
  log(fmt::format("[proxy] {} {} range={}\n", head->method, route, describe_range(head->range)));
  if (route.size() < 3) {
    (void)socket.send_all(k404);
    return;
  }
  std::string_view letter = route.substr(0, 3);
  std::string_view text = route.substr(3);
  bool head_only = head->method == "HEAD";

  if (letter == "/h/") {
    uint32_t max = 0;
    std::optional<std::string> audio;
    bool have_max = false;
    size_t q = text.find('?');
    std::string_view query = q == std::string_view::npos ? std::string_view() : text.substr(q + 1);
    // No loop condition, because an empty query takes one harmless pass and leaves at the missing
    // "&". The first max and the first audio win; later duplicates are skipped.
    for (std::string_view rest = query;;) {
      size_t amp = rest.find('&');
      std::string_view param = rest.substr(0, amp);
      if (!have_max && param.starts_with("max=")) {
        have_max = true;
        // An unreadable max counts as 0, the value make_proxy_url gives to nested playlists.
        max = parse_u32(param.substr(4)).value_or(0);
      } else if (!audio && param.starts_with("audio=")) {
        audio = url_decode(param.substr(6));
      }
      if (amp == std::string_view::npos) break;
      rest.remove_prefix(amp + 1);
    }
    // The text may still carry its query, since lookup_url stops at the "?".
    auto url = m_registry.lookup_url(text);
    if (!url) {
      (void)socket.send_all(k404);
      return;
    }
    (void)serve_hls(socket, *url, max, audio, head_only);
    return;
  }
  if (letter == "/p/") {
    auto url = m_registry.lookup_url(text);
    if (!url) {
      (void)socket.send_all(k404);
      return;
    }
    // Rebuilt from the parsed numbers, so upstream sees a normalised range, or none when the
    // client's could not be read.
    std::optional<std::string> range;
    if (head->range)
      range = head->range->end ? fmt::format("bytes={}-{}", head->range->start, *head->range->end)
                               : fmt::format("bytes={}-", head->range->start);
    (void)serve_pass_through(socket, *url, range, head_only);
    return;
  }
  if (letter == "/s/") {
    // stream_url adds neither extension nor query, so the whole remaining text has to be the id.
    auto id = parse_u64(text);
    if (!id) {
      (void)socket.send_all(k404);
      return;
    }
    std::optional<uint64_t> start, end;
    if (head->range) {
      start = head->range->start;
      end = head->range->end;
    }
    (void)serve_stream(socket, *id, start, end, head_only);
    return;
  }
  (void)socket.send_all(k404);
}

// ---------------------------------------------------------------------------------------------
// /h/: playlists

Status StreamProxy::serve_hls(TcpSocket& socket, const std::string& url, uint32_t max,
                              const std::optional<std::string>& audio, bool head_only) {
  // Stays empty until a complete, valid UTF-8 playlist is in hand; nothing is sent to the client
  // before that, so any failure can still become a 502.
  std::optional<std::string> body;
  std::string base = url;
  for (int tries = 1; tries <= 3; ++tries) {
    bool good_status = false, too_long = false;
    std::string text;
    UpstreamHead answered;
    UpstreamCallbacks cb;
    cb.on_head = [&](const UpstreamHead& h) {
      answered = h;
      good_status = h.status < 400;
      return good_status;
    };
    cb.on_body = [&](std::string_view piece) {
      // Tested before appending, so the text cannot grow past the limit whatever the size of the
      // piece.
      if (text.size() + piece.size() > kMaxPlaylist) {
        too_long = true;
        return false;
      }
      text.append(piece);
      return true;
    };
    UpstreamOutcome out = agent()->get(url, std::nullopt, cb);
    if (out.got_head && good_status) {
      // The request succeeded; a failed body read is not retried.
      if (!out.error && !too_long && is_valid_utf8(text)) {
        body = std::move(text);
        // Relative references must resolve against the address that really answered. If a redirect
        // led to "/b/list.m3u8", "seg.ts" means "/b/seg.ts", not a file beside the address first
        // asked for.
        if (!answered.effective_url.empty()) base = answered.effective_url;
      }
      break;
    }
    // Waits one, two, then three units, so the 502 after three failures comes six units later than
    // the requests alone would take.
    std::this_thread::sleep_for(m_options.retry_unit * tries);
  }
  if (!body) return socket.send_all(k502);

  ProxySettings s = settings();
  // Resolves a reference and registers it under a fresh id, so each refresh of a live playlist
  // adds entries to the registry. None tells the rewriter that there is no usable address.
  MakeProxyUrl make_url = [&](std::string_view reference, bool playlist) -> std::optional<std::string> {
    auto absolute = resolve_playlist_reference(base, reference);
    if (!absolute) return std::nullopt;
    return make_proxy_url(*absolute, playlist);
  };
  // Rewriting comes before the header because Content-Length is the size of the rewritten text,
  // not of the upstream one.
  std::string answer = rewrite_hls_playlist(*body, max, audio, s.codec_pref, make_url);
  KEL_TRY_STATUS(
      socket.send_all(fmt::format("HTTP/1.1 200 OK\r\nContent-Type: application/vnd.apple.mpegurl\r\nContent-Length: "
                                  "{}\r\nConnection: close\r\n\r\n",
                                  answer.size())));
  if (head_only) return ok_status();
  return socket.send_all(answer);
}

// ---------------------------------------------------------------------------------------------
// /p/: pass-through

Status StreamProxy::serve_pass_through(TcpSocket& socket, const std::string& url,
                                       const std::optional<std::string>& range, bool head_only) {
  // Retries are possible only until a head is accepted. From then on the client has received a
  // status line, and a second answer could not follow it on the same connection.
  for (int tries = 1; tries <= 3; ++tries) {
    bool accepted = false;
    std::optional<Error> write_error;
    UpstreamCallbacks cb;
    cb.on_head = [&](const UpstreamHead& h) {
      // Upstream errors are not passed on: a 404 is tried three times and then reaches the client
      // as 502.
      if (h.status >= 400) return false;
      accepted = true;
      std::string out =
          fmt::format("HTTP/1.1 {} {}\r\nContent-Type: {}\r\nConnection: close\r\n", h.status,
                      h.status == 206 ? "Partial Content" : "OK", h.content_type.value_or("application/octet-stream"));
      // When upstream gives no length the header is left out, and the closing of the connection
      // marks the end of the body.
      if (h.content_length) out += fmt::format("Content-Length: {}\r\n", *h.content_length);
      if (h.content_range) out += fmt::format("Content-Range: {}\r\n", *h.content_range);
      out += "\r\n";
      if (auto st = socket.send_all(out); !st.ok()) {
        write_error = st.error();
        return false;
      }
      return !head_only;
    };
    cb.on_body = [&](std::string_view piece) {
      if (auto st = socket.send_all(piece); !st.ok()) {
        write_error = st.error();
        return false;
      }
      return true;
    };
    UpstreamOutcome out = agent()->get(url, range, cb);
    if (accepted) {
      // The write error goes first, as a failed write is what made the callback stop the transfer.
      if (write_error) return *write_error;
      if (out.error) return *out.error;
      return ok_status();
    }
    std::this_thread::sleep_for(m_options.retry_unit * tries);
  }
  return socket.send_all(k502);
}

// ---------------------------------------------------------------------------------------------
// /s/: ranged streams

std::optional<uint64_t> StreamProxy::probe_stream_length(const std::string& url) {
  // Asks for a single byte and reads the total from the answer's range: "bytes 0-0/12345" gives
  // 12345. A "*" for the total, or no Content-Range at all, gives none. The head callback returns
  // false because the body is of no use.
  std::optional<uint64_t> total;
  UpstreamCallbacks cb;
  cb.on_head = [&](const UpstreamHead& h) {
    if (h.content_range) {
      std::string_view cr = *h.content_range;
      size_t slash = cr.rfind('/');
      if (slash != std::string_view::npos) total = parse_u64(trim_unicode(cr.substr(slash + 1)));
    }
    return false;
  };
  UpstreamOutcome out = agent()->get(url, std::string("bytes=0-0"), cb);
  if (!out.got_head) return std::nullopt;
  return total;
}

Status StreamProxy::serve_stream(TcpSocket& socket, uint64_t id, const std::optional<uint64_t>& start,
                                 const std::optional<uint64_t>& end, bool head_only) {
  auto target = m_registry.lookup(id);
  if (!target) return socket.send_all(k404);
  uint64_t total;
  if (target->length) {
    total = *target->length;
  } else {
    auto probed = probe_stream_length(target->url);
    if (!probed) return socket.send_all(k502);
    // Saves later requests for this id the probe. The entry may have been dropped meanwhile, which
    // does no harm here since target is a copy.
    m_registry.set_length(id, *probed);
    total = *probed;
  }

  uint64_t first = 0, last = 0;
  if (!start) {
    // Without this, total - 1 would wrap around for an empty resource.
    if (total == 0) return socket.send_all(answer_416(total));
    last = total - 1;
    KEL_TRY_STATUS(
        socket.send_all(fmt::format("HTTP/1.1 200 OK\r\nContent-Type: {}\r\nAccept-Ranges: bytes\r\nContent-Length: "
                                    "{}\r\nConnection: close\r\n\r\n",
                                    target->kind, total)));
  } else {
    first = *start;
    // A start at or past the end, or an end before the start, cannot be served.
    if (first >= total || (end && *end < first)) return socket.send_all(answer_416(total));
    // Clamps the end to the resource: with a total of 1000, "bytes=200-5000" becomes 200-999 and a
    // length of 800. The check above has ruled out a total of 0, so the subtraction cannot wrap.
    last = end && *end < total - 1 ? *end : total - 1;
    KEL_TRY_STATUS(socket.send_all(
        fmt::format("HTTP/1.1 206 Partial Content\r\nContent-Type: {}\r\nAccept-Ranges: bytes\r\nContent-Range: bytes "
                    "{}-{}/{}\r\nContent-Length: {}\r\nConnection: close\r\n\r\n",
                    target->kind, first, last, total, last - first + 1)));
  }
  if (head_only) return ok_status();
  // The header is already out, so a relay that fails can only show as a body shorter than
  // promised.
  relay_windows(socket, target->url, first, last);
  return ok_status();
}

namespace {

// Writes a relayed body to the client on a thread of its own, so that reading the upstream and
// writing the client overlap instead of taking turns on one thread (on a fast link each costs about
// as much as the other). Pieces gather in one of kSlots buffers of kSlotSize bytes. The reading side
// hands a buffer over when it is full; the writer also takes a partly filled one once it has waited
// kGather for more, so a slow upstream still reaches the client promptly while a fast one is
// written in large blocks with few wake-ups. Until parallel() is called (and whenever no thread
// can be started) pieces are written inline: short answers need no second thread.
class ClientWriter {
 public:
  static constexpr size_t kSlots = 4;
  static constexpr size_t kSlotSize = 1 << 20;
  static constexpr std::chrono::milliseconds kGather{2};

  explicit ClientWriter(TcpSocket& socket) : m_socket(socket) {}

  // From now on, writes go through the writer thread.
  void parallel() {
    // May be called for each window: it does nothing once the thread runs or a write has failed.
    // The slots and the free list are filled before the thread starts and so need no lock.
    if (!m_inline || m_thread.joinable() || m_error) return;
    for (size_t i = 0; i < kSlots; ++i) {
      m_slots[i].reserve(kSlotSize);
      m_free.push_back(i);
    }
    try {
      m_thread = std::thread([this] { run(); });
      m_inline = false;
    } catch (const std::system_error&) {
      // Stays inline, and empties the list so that a later call can try again without entering
      // slots twice.
      m_free.clear();
    }
  }

  // Joins the thread, which a std::thread needs before it is destroyed, and sends what is still
  // queued when relay_windows returns early.
  ~ClientWriter() { (void)finish(); }

  // Queues the bytes; false once writing to the client has failed (the error is kept).
  bool write(std::string_view bytes) {
    if (m_inline) {
      if (!m_error)
        if (auto st = m_socket.send_all(bytes); !st.ok()) m_error = st.error();
      return !m_error;
    }
    std::unique_lock lock(m_mutex);
    while (!bytes.empty()) {
      if (!m_filling) {
        // Holds the upstream reader back when all four 1 MiB slots are taken, so a slow client
        // cannot make memory grow.
        m_cv.wait(lock, [this] { return !m_free.empty() || m_error; });
        if (m_error) return false;
        m_filling = m_free.front();
        m_free.pop_front();
      }
      std::string& slot = m_slots[*m_filling];
      bool was_empty = slot.empty();
      // A piece may span slots: with 1,000,000 bytes in the slot and a piece of 100,000, 48,576 go
      // in here and the other 51,424 into the next slot.
      size_t n = std::min(bytes.size(), kSlotSize - slot.size());
      slot.append(bytes.data(), n);
      bytes.remove_prefix(n);
      // The first bytes of an answer go out at once; later ones gather into large writes.
      if (slot.size() == kSlotSize || !m_started) {
        m_started = true;
        m_full.push_back(*m_filling);
        m_filling.reset();
        m_cv.notify_all();
      } else if (was_empty) {
        m_cv.notify_all();  // the writer starts its gathering wait
      }
    }
    // True means queued, not delivered; a later failure shows up in the next write or in finish().
    return !m_error;
  }

  // Writes what is still queued and stops the writer; the first write error, if any.
  std::optional<Error> finish() {
    // Can be called twice, since the second call finds no thread to join. After the join m_error
    // needs no lock. Once the thread has been used, no write may follow: nothing would be left to
    // send the bytes.
    if (m_thread.joinable()) {
      {
        std::lock_guard lock(m_mutex);
        m_done = true;
        m_cv.notify_all();
      }
      m_thread.join();
    }
    return m_error;
  }

 private:
  bool filling_has_data() const { return m_filling && !m_slots[*m_filling].empty(); }

  void run() {
    std::unique_lock lock(m_mutex);
    while (true) {
      m_cv.wait(lock, [this] { return !m_full.empty() || m_done || filling_has_data(); });
      // Gives the reader a short time to fill the slot, and ends early when one is full or the
      // work is done.
      if (m_full.empty() && !m_done) m_cv.wait_for(lock, kGather, [this] { return !m_full.empty() || m_done; });
      if (m_full.empty()) {
        if (filling_has_data()) {
          m_full.push_back(*m_filling);  // take the partly filled buffer
          // Done under the lock, so the reader's next write picks another slot and cannot append
          // to the one being sent.
          m_filling.reset();
        } else if (m_done) {
          // Reached only when neither a full nor a partly filled slot is left, so finish() loses
          // no bytes.
          return;
        } else {
          continue;
        }
      }
      size_t slot = m_full.front();
      m_full.pop_front();
      // Sending without the lock lets the reader fill other slots meanwhile. This slot is in no
      // list and is not m_filling, so nobody else touches it.
      lock.unlock();
      Status st = m_socket.send_all(m_slots[slot]);
      lock.lock();
      m_slots[slot].clear();
      m_free.push_back(slot);
      m_cv.notify_all();
      if (!st.ok()) {
        // Set after the notification but before the lock is released, so a reader woken for the
        // free slot sees the error too.
        m_error = st.error();
        return;
      }
    }
  }

  TcpSocket& m_socket;
  std::array<std::string, kSlots> m_slots;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::optional<size_t> m_filling;  // the buffer being filled
  // While the thread runs, a slot index is in one place at a time: m_free, m_filling, m_full, or
  // in the writer's hands during a send. Full slots leave in the order they came, which keeps the
  // bytes in order.
  std::deque<size_t> m_free, m_full;
  std::optional<Error> m_error;
  bool m_started = false;
  bool m_done = false;
  bool m_inline = true;
  std::thread m_thread;
};

}  // namespace

// Fetches first..last as a chain of smaller ranges and writes them as one continuous body.
// position is the next byte the client needs, and it moves only when the writer has taken bytes,
// so a broken window can resume exactly where it stopped.
void StreamProxy::relay_windows(TcpSocket& socket, const std::string& url, uint64_t first, uint64_t last) {
  ClientWriter writer(socket);
  uint64_t position = first;
  uint64_t window = m_options.first_window;
  int short_windows = 0;
  while (position <= last) {
    // Inclusive, hence the -1: with windows of 1000 bytes, 0..2499 is fetched as 0-999, 1000-1999
    // and 2000-2499.
    uint64_t window_last = std::min(last, position + window - 1);
    if (position != first) writer.parallel();  // a long answer: overlap reading and writing
    bool accepted = false, client_closed = false;
    for (int tries = 1; tries <= 4 && !accepted; ++tries) {
      UpstreamCallbacks cb;
      cb.on_head = [&](const UpstreamHead& h) {
        log(fmt::format("[proxy] {}-{} -> {}\n", position, window_last, h.status));
        if (h.status == 206) {
          // The answer must start where we asked; bytes from elsewhere would land at the wrong offset.
          if (h.content_range) {
            std::string_view cr = *h.content_range;
            if (cr.starts_with("bytes ")) {
              // In "bytes 200-999/1000" the dash is at index 9, so three characters from index 6
              // give 200. A 206 whose range is missing or unreadable is taken at its word.
              auto begin = parse_u64(
                  cr.substr(6, cr.find('-') == std::string_view::npos ? std::string_view::npos : cr.find('-') - 6));
              if (begin && *begin != position) return false;
            }
          }
          accepted = true;
        } else if (h.status == 200 && position == 0) {
          // A whole-resource answer is right only from byte 0; the window's end still applies.
          accepted = true;
        }
        return accepted;
      };
      cb.on_body = [&](std::string_view piece) {
        // Cuts off bytes beyond the window, as a 200 answer would bring the whole resource. In
        // window 0-999 at position 900 only 100 bytes of a 500-byte piece are kept.
        uint64_t room = window_last - position + 1;
        if (piece.size() > room) piece = piece.substr(0, room);
        if (!writer.write(piece)) {
          client_closed = true;
          return false;
        }
        position += piece.size();
        return position <= window_last;
      };
      UpstreamOutcome out = agent()->get(url, fmt::format("bytes={}-{}", position, window_last), cb);
      // Comes before the accepted test, since both flags are set when the client leaves in
      // mid-body.
      if (client_closed) {
        auto error = writer.finish();
        log(fmt::format("[proxy] client closed at {}: {}\n", position, error ? error->to_string() : ""));
        return;
      }
      // A body that broke off is not retried here; the outer loop asks again from the position
      // reached.
      if (accepted) {
        if (out.error) log(fmt::format("[proxy] upstream read error at {}: {}\n", position, out.error->to_string()));
        break;
      }
      if (!out.got_head && out.error)
        log(fmt::format("[proxy] {}-{} -> error {}\n", position, window_last, out.error->to_string()));
      // Four refused tries end the relay, with waits of one, two and three units between them.
      if (tries == 4) return;
      std::this_thread::sleep_for(m_options.retry_unit * tries);
    }
    // Counts windows that ended early over the whole relay, without a reset; the sixth one gives
    // up, so an upstream that keeps breaking off cannot hold the loop forever.
    if (position <= window_last && ++short_windows > 5) return;
    window = m_options.later_window;
  }
  // Bytes queued last may fail only now, after write() has already returned true for them.
  if (auto error = writer.finish()) log(fmt::format("[proxy] client closed at {}: {}\n", position, error->to_string()));
}

// ---------------------------------------------------------------------------------------------
// The process-wide proxy

StreamProxy* ProxyService::start() {
  // Runs once even with several callers, the others waiting for the result. A failed start is not
  // repeated: m_proxy stays null and later calls return null as well.
  std::call_once(m_once, [this] {
    auto started = StreamProxy::start(m_options);
    if (started) m_proxy = std::move(started).value();
  });
  return m_proxy.get();
}

std::optional<std::string> ProxyService::proxied_hls_url(const std::string& url, uint32_t max,
                                                         const std::optional<std::string>& audio) {
  if (!is_plain_http_url(url)) return std::nullopt;
  StreamProxy* proxy = start();
  // Without a proxy the caller gets the upstream address itself, so max and audio have no effect
  // then.
  return proxy ? proxy->hls_url(url, max, audio) : url;
}

std::optional<std::string> ProxyService::proxy_stream_url(const std::string& url, std::optional<uint64_t> length,
                                                          const std::string& mime) {
  if (!is_plain_http_url(url)) return std::nullopt;
  // Streams from elsewhere go to the player directly and do not cause the proxy to start.
  if (url.find(kVideoCdnDomain) == std::string::npos) return url;
  StreamProxy* proxy = start();
  return proxy ? proxy->stream_url(url, length, mime) : url;
}

ProxyOptions program_proxy_options(SettingsHolder& settings) {
  ProxyOptions options;
  // Captured by reference, so the holder must outlive every proxy made with these options.
  options.settings = [&settings] {
    // Holding one snapshot makes the three values belong together even if the settings change in
    // between.
    const std::shared_ptr<const Settings> current = settings.current();
    return ProxySettings{current->proxy, current->ipv4_only, current->codec_pref};
  };
  options.log = [](std::string_view line) { log_debug("proxy", line); };
  return options;
}

}  // namespace kelvarin::proxy
