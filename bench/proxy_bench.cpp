// The stream proxy's /s/ relay against curl fetching the same file straight from the same local
// origin in the same run: throughput (and its ratio) and the time to the first byte.
#include "player/proxy/StreamProxy.h"

#include "../tests/proxy/TestUpstream.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>
#include <random>
#include <string>

namespace kelvarin::proxy {
namespace {

using test::TestUpstream;
using test::UpstreamRequest;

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

size_t discard(char*, size_t size, size_t n, void*) { return size * n; }

struct Fetch {
  double seconds = 0;
  double first_byte_seconds = 0;
  curl_off_t bytes = 0;
};

// One GET; on a fresh connection (as a player opens one per proxy request) unless a handle with a
// live connection is given.
Fetch fetch(const std::string& url, const char* range = nullptr, CURL* reuse = nullptr) {
  CURL* c = reuse ? reuse : curl_easy_init();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 262144L);
  if (range) curl_easy_setopt(c, CURLOPT_RANGE, range);
  Fetch f;
  if (curl_easy_perform(c) == CURLE_OK) {
    curl_off_t total = 0, first = 0;
    curl_easy_getinfo(c, CURLINFO_TOTAL_TIME_T, &total);
    curl_easy_getinfo(c, CURLINFO_STARTTRANSFER_TIME_T, &first);
    curl_easy_getinfo(c, CURLINFO_SIZE_DOWNLOAD_T, &f.bytes);
    f.seconds = static_cast<double>(total) / 1e6;
    f.first_byte_seconds = static_cast<double>(first) / 1e6;
  }
  if (!reuse) curl_easy_cleanup(c);
  return f;
}

void BM_DirectFetch(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) {
    Fetch f = fetch(r.direct_url);
    if (static_cast<size_t>(f.bytes) != r.blob.size()) state.SkipWithError("short direct fetch");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * r.blob.size()));
}
BENCHMARK(BM_DirectFetch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ProxyRelay(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) {
    Fetch f = fetch(r.proxied_url);
    if (static_cast<size_t>(f.bytes) != r.blob.size()) state.SkipWithError("short relayed fetch");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * r.blob.size()));
}
BENCHMARK(BM_ProxyRelay)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Both fetches alternate within each iteration, so the ratio compares like with like.
void BM_RelayToDirectRatio(benchmark::State& state) {
  Rig& r = rig();
  double direct = 0, relayed = 0;
  for (auto _ : state) {
    direct += fetch(r.direct_url).seconds;
    relayed += fetch(r.proxied_url).seconds;
  }
  double mb = static_cast<double>(r.blob.size()) * static_cast<double>(state.iterations()) / 1e6;
  state.counters["direct_MBps"] = mb / direct;
  state.counters["relay_MBps"] = mb / relayed;
  state.counters["ratio"] = direct / relayed;
}
BENCHMARK(BM_RelayToDirectRatio)->Unit(benchmark::kMillisecond)->MinTime(4.0);

// Time to the first body byte of a 64 KiB range: straight from the origin over a warm connection,
// and through the proxy on a fresh one (the proxy answers one request per connection).
void BM_FirstByte(benchmark::State& state) {
  Rig& r = rig();
  CURL* warm = curl_easy_init();
  fetch(r.direct_url, "0-0", warm);
  double direct = 0, relayed = 0;
  for (auto _ : state) {
    direct += fetch(r.direct_url, "1000000-1065535", warm).first_byte_seconds;
    relayed += fetch(r.proxied_url, "1000000-1065535").first_byte_seconds;
  }
  curl_easy_cleanup(warm);
  double n = static_cast<double>(state.iterations());
  state.counters["direct_us"] = direct / n * 1e6;
  state.counters["relay_us"] = relayed / n * 1e6;
  state.counters["added_us"] = (relayed - direct) / n * 1e6;
}
BENCHMARK(BM_FirstByte)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
}  // namespace kelvarin::proxy
