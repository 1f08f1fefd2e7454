#pragma once
// A fake HTTP server on 127.0.0.1 for tests: serves canned answers, records every request, and can
// delay an answer, fail it or cut its body short. Plain HTTP only; point a client at origin().
//
// Thread safety: routes may be added and requests read from the test thread while the server runs.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace kelvarin::test {

struct FakeRequest {
  std::string method;
  std::string path;    // without the query
  std::string query;   // the raw query after '?', as sent ("" when none)
  std::string target;  // path and query as sent
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received

  // The first header of that name (case-insensitive), or "".
  std::string header(const std::string& name) const;
  bool has_header(const std::string& name) const;
  // A decoded query parameter, or "".
  std::string param(const std::string& name) const;
  std::multimap<std::string, std::string> params;
};

struct FakeResponse {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds delay{0};  // wait before answering
  bool cut_body = false;               // promise the full length, send half, then close
  bool endless = false;                // send the body again and again, chunked, until the client goes
  // The body goes out as given (identity encoding) unless this asks for the compression the client
  // offers (brotli or gzip, for compressible content types).
  bool compress = false;
};

class FakeServer {
 public:
  using Handler = std::function<FakeResponse(const FakeRequest&)>;

  FakeServer();
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  int port() const { return m_port; }
  // "http://127.0.0.1:<port>"
  std::string origin() const;

  // Answers requests with this method and path (query ignored). A later route for the same
  // method and path replaces the earlier one. Unrouted requests get 404.
  void on(const std::string& method, const std::string& path, FakeResponse response);
  void on(const std::string& method, const std::string& path, Handler handler);
  // Answers every request that no exact route matches.
  void fallback(Handler handler);

  // Copies of the requests received so far, in order.
  std::vector<FakeRequest> requests() const;
  // Requests received for a path.
  std::vector<FakeRequest> requests_to(const std::string& path) const;
  void clear_requests();

 private:
  FakeResponse dispatch(const FakeRequest& req);

  std::unique_ptr<httplib::Server> m_server;
  std::thread m_thread;
  int m_port = 0;
  mutable std::mutex m_mutex;
  std::map<std::pair<std::string, std::string>, Handler> m_routes;
  Handler m_fallback;
  std::vector<FakeRequest> m_requests;
};

}  // namespace kelvarin::test
