// The stream proxy's /s/ relay against curl fetching the same file straight from the same local
// origin in the same run: wall-clock throughput (and its ratio) and the time to the first body
// byte (the proxy sends its answer's head before the origin has answered, so the head's arrival
// says nothing about when the media starts). The allocator is set up as the program sets it.
#include "platform/Platform.h"
#include "player/proxy/StreamProxy.h"

#include "../tests/support/TestUpstream.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace kelvarin::proxy {
namespace {

using test::TestUpstream;
using test::UpstreamRequest;

const bool kAllocatorAsInTheProgram = (platform::set_up_allocator(), true);

struct Rig {
  std::string blob;
  std::unique_ptr<TestUpstream> upstream;
  std::unique_ptr<StreamProxy> proxy;
  std::string direct_url, proxied_url;

  Rig() : blob(64u << 20, '\0') {
    std::mt19937_64 rng(3);
    for (size_t i = 0; i + 8 <= blob.size(); i += 8) {
      uint64_t v = rng();
      std::memcpy(&blob[i], &v, 8);
    }
    upstream = std::make_unique<TestUpstream>(
        [this](const UpstreamRequest& req) { return TestUpstream::serve_bytes(req, blob, "video/mp4"); });
    ProxyOptions options;
    options.settings = [] { return ProxySettings{}; };
    proxy = std::move(StreamProxy::start(options)).value();
    direct_url = upstream->origin() + "/videoplayback";
    proxied_url = proxy->stream_url(direct_url, blob.size(), "video/mp4");
  }
};

Rig& rig() {
  static Rig* r = new Rig();
  return *r;
}

using Clock = std::chrono::steady_clock;

struct Fetch {
  double seconds = 0;             // wall clock, from the call to the last body byte
  double first_byte_seconds = 0;  // wall clock, from the call to the first body byte
  size_t bytes = 0;
};

struct Receiver {
  Clock::time_point start;
  std::optional<Clock::time_point> first;
  size_t bytes = 0;
  static size_t on_body(char*, size_t size, size_t n, void* self) {
    auto* r = static_cast<Receiver*>(self);
    if (!r->first && size * n > 0) r->first = Clock::now();
    r->bytes += size * n;
    return size * n;
  }
};

// One GET; on a fresh connection (as a player opens one per proxy request) unless a handle with a
// live connection is given.
Fetch fetch(const std::string& url, const char* range = nullptr, CURL* reuse = nullptr) {
  CURL* c = reuse ? reuse : curl_easy_init();
  Receiver receiver;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Receiver::on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &receiver);
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 262144L);
  curl_easy_setopt(c, CURLOPT_RANGE, range);
  Fetch f;
  receiver.start = Clock::now();
  if (curl_easy_perform(c) == CURLE_OK && receiver.first) {
    f.seconds = std::chrono::duration<double>(Clock::now() - receiver.start).count();
    f.first_byte_seconds = std::chrono::duration<double>(*receiver.first - receiver.start).count();
    f.bytes = receiver.bytes;
  }
  if (!reuse) curl_easy_cleanup(c);
  return f;
}

// Bytes per second of wall-clock time (the fetching thread mostly waits, so its CPU time would
// make the rate look far higher than it is).
void BM_DirectFetch(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) {
    Fetch f = fetch(r.direct_url);
    if (f.bytes != r.blob.size()) state.SkipWithError("short direct fetch");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * r.blob.size()));
}
BENCHMARK(BM_DirectFetch)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_ProxyRelay(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) {
    Fetch f = fetch(r.proxied_url);
    if (f.bytes != r.blob.size()) state.SkipWithError("short relayed fetch");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * r.blob.size()));
}
BENCHMARK(BM_ProxyRelay)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Both fetches alternate within each iteration, so the ratio compares like with like.
void BM_RelayToDirectRatio(benchmark::State& state) {
  Rig& r = rig();
  double direct = 0, relayed = 0;
  for (auto _ : state) {
    Fetch d = fetch(r.direct_url), p = fetch(r.proxied_url);
    if (d.bytes != r.blob.size() || p.bytes != r.blob.size()) state.SkipWithError("short fetch");
    direct += d.seconds;
    relayed += p.seconds;
  }
  double mb = static_cast<double>(r.blob.size()) * static_cast<double>(state.iterations()) / 1e6;
  state.counters["direct_MBps"] = mb / direct;
  state.counters["relay_MBps"] = mb / relayed;
  state.counters["ratio"] = direct / relayed;
}
BENCHMARK(BM_RelayToDirectRatio)->Unit(benchmark::kMillisecond)->MinTime(4.0)->UseRealTime();

// Time to the first body byte of a 64 KiB range: straight from the origin over a warm connection
// and over a fresh one, and through the proxy on a fresh one (the proxy answers one request per
// connection, and reaches the origin over a connection of its own).
void BM_FirstByte(benchmark::State& state) {
  Rig& r = rig();
  CURL* warm = curl_easy_init();
  fetch(r.direct_url, "0-0", warm);
  const char* range = "1000000-1065535";
  double direct = 0, direct_fresh = 0, relayed = 0;
  for (auto _ : state) {
    Fetch d = fetch(r.direct_url, range, warm), f = fetch(r.direct_url, range), p = fetch(r.proxied_url, range);
    if (d.bytes != 65536 || f.bytes != 65536 || p.bytes != 65536) state.SkipWithError("short range");
    direct += d.first_byte_seconds;
    direct_fresh += f.first_byte_seconds;
    relayed += p.first_byte_seconds;
  }
  curl_easy_cleanup(warm);
  double n = static_cast<double>(state.iterations());
  state.counters["direct_us"] = direct / n * 1e6;
  state.counters["direct_fresh_us"] = direct_fresh / n * 1e6;
  state.counters["relay_us"] = relayed / n * 1e6;
  state.counters["added_us"] = (relayed - direct) / n * 1e6;
  state.counters["added_fresh_us"] = (relayed - direct_fresh) / n * 1e6;
}
BENCHMARK(BM_FirstByte)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

}  // namespace
}  // namespace kelvarin::proxy
