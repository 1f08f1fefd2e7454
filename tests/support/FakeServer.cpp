#include "FakeServer.h"

#include "core/Text.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <stdexcept>

namespace kelvarin::test {

std::string FakeRequest::header(const std::string& name) const {
  for (const auto& [k, v] : headers)
    if (ascii_iequals(k, name)) return v;
  return {};
}

bool FakeRequest::has_header(const std::string& name) const {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return ascii_iequals(h.first, name); });
}

std::string FakeRequest::param(const std::string& name) const {
  auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

FakeServer::FakeServer() : m_server(std::make_unique<httplib::Server>()) {
  auto handle = [this](const httplib::Request& in, httplib::Response& out) {
    FakeRequest req;
    req.method = in.method;
    req.path = in.path;
    req.target = in.target;
    if (auto q = in.target.find('?'); q != std::string::npos) req.query = in.target.substr(q + 1);
    req.body = in.body;
    for (const auto& [k, v] : in.headers) req.headers.emplace_back(k, v);
    for (const auto& [k, v] : in.params) req.params.emplace(k, v);
    FakeResponse res = dispatch(req);
    if (res.delay.count() > 0) std::this_thread::sleep_for(res.delay);
    out.status = res.status;
    for (const auto& [k, v] : res.headers) out.set_header(k, v);
    if (res.endless) {
      // The body repeated into pieces of at least 64 KiB: a short body would go out a few bytes a write.
      auto body = std::make_shared<std::string>();
      const std::string unit = res.body.empty() ? std::string(1, '\0') : std::move(res.body);
      while (body->size() < (64u << 10)) *body += unit;
      out.set_chunked_content_provider(res.content_type, [body](size_t, httplib::DataSink& sink) {
        return sink.is_writable() && sink.write(body->data(), body->size());
      });
    } else if (res.cut_body) {
      auto body = std::make_shared<std::string>(std::move(res.body));
      out.set_content_provider(body->size(), res.content_type, [body](size_t offset, size_t, httplib::DataSink& sink) {
        size_t half = body->size() / 2;
        if (offset < half) sink.write(body->data() + offset, half - offset);
        return false;  // drop the connection mid-body
      });
    } else if (res.compress || res.body.empty()) {
      out.set_content(res.body, res.content_type);
    } else {
      // The library compresses a whole body whenever the client accepts it, which costs more than
      // anything a test does with the answer; a body of known length through a provider goes out as is.
      auto body = std::make_shared<std::string>(std::move(res.body));
      out.set_content_provider(body->size(), res.content_type,
                               [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                 return sink.write(body->data() + offset, std::min(length, body->size() - offset));
                               });
    }
  };
  m_server->Get(".*", handle);
  m_server->Post(".*", handle);
  m_server->Put(".*", handle);
  m_server->Delete(".*", handle);
  m_server->Patch(".*", handle);
  m_server->Options(".*", handle);
  m_server->set_payload_max_length(64u << 20);
  // A client that keeps its connection open (every pooled HTTP client does) would hold stop() for the
  // whole keep-alive time-out; close idle connections at once instead.
  m_server->set_keep_alive_timeout(0);
  // That time-out also bounds the wait for a new connection's first request: the server gives up
  // after about 10 ms and closes the connection unanswered, which a client slowed down by a busy
  // machine sees as an empty reply. Deferring the accept until the request's first bytes are in
  // lets the server read it at once however late it was sent. (This replaces the library's
  // default options, which also share the port with other listeners through SO_REUSEPORT.)
  m_server->set_socket_options([](socket_t sock) {
    int seconds = 60;
    ::setsockopt(sock, IPPROTO_TCP, TCP_DEFER_ACCEPT, &seconds, sizeof seconds);
  });
  m_port = m_server->bind_to_any_port("127.0.0.1");
  if (m_port <= 0) throw std::runtime_error("fake server: bind failed");
  m_thread = std::thread([this] { m_server->listen_after_bind(); });
  while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeServer::~FakeServer() {
  m_server->stop();
  if (m_thread.joinable()) m_thread.join();
}

std::string FakeServer::origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }

void FakeServer::on(const std::string& method, const std::string& path, FakeResponse response) {
  on(method, path, [response](const FakeRequest&) { return response; });
}

void FakeServer::on(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(m_mutex);
  m_routes[{method, path}] = std::move(handler);
}

void FakeServer::fallback(Handler handler) {
  std::lock_guard lock(m_mutex);
  m_fallback = std::move(handler);
}

FakeResponse FakeServer::dispatch(const FakeRequest& req) {
  Handler handler;
  {
    std::lock_guard lock(m_mutex);
    m_requests.push_back(req);
    if (auto it = m_routes.find({req.method, req.path}); it != m_routes.end()) handler = it->second;
    else handler = m_fallback;
  }
  if (!handler) return FakeResponse{404, "not found", "text/plain"};
  return handler(req);
}

std::vector<FakeRequest> FakeServer::requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

std::vector<FakeRequest> FakeServer::requests_to(const std::string& path) const {
  std::lock_guard lock(m_mutex);
  std::vector<FakeRequest> out;
  for (const auto& r : m_requests)
    if (r.path == path) out.push_back(r);
  return out;
}

void FakeServer::clear_requests() {
  std::lock_guard lock(m_mutex);
  m_requests.clear();
}

}  // namespace kelvarin::test
