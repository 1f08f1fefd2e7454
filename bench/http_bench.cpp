// HTTP layer over loopback: request rate with a reused connection against a fresh agent (and so a new
// connection) per request, a large JSON answer (the 2.1 MB recorded home page) read and parsed
// against bare libcurl with a reused handle, buffer and parser in the same run, and download
// throughput through the 256 KiB chunking. The allocator is set up as the program sets it.

#include "BenchQuick.h"
#include "api/http/Download.h"
#include "api/http/Http.h"
#include "core/Url.h"
#include "platform/Platform.h"

#include "../tests/http/ScriptedServer.h"
#include "BenchFixtures.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <simdjson.h>

#include <chrono>
#include <string>

namespace kelvarin {
namespace {

using test::http_reply;
using test::RawRequest;
using test::ScriptedServer;

const std::string kSmallJson = R"({"items":[{"id":"dQw4w9WgXcQ","title":"a video"}],"token":"abc"})";

class NullSink final : public ByteSink {
 public:
  Status write(std::string_view bytes) override {
    m_count += bytes.size();
    return {};
  }
  size_t m_count = 0;
};

void BM_GetJsonReusedConnection(benchmark::State& state) {
  ScriptedServer server([](const RawRequest&) { return http_reply(200, kSmallJson); });
  auto agent = HttpAgent::create({});
  const std::string url = server.origin() + "/json";
  for (auto _ : state) {
    auto doc = agent->get_json(url);
    if (!doc.ok()) state.SkipWithError("request failed");
    benchmark::DoNotOptimize(doc);
  }
  state.counters["connections"] = server.connections();
}
BENCHMARK(BM_GetJsonReusedConnection)->UseRealTime();

void BM_GetJsonNewAgentEachTime(benchmark::State& state) {
  ScriptedServer server([](const RawRequest&) { return http_reply(200, kSmallJson); });
  const std::string url = server.origin() + "/json";
  for (auto _ : state) {
    auto doc = HttpAgent::create({})->get_json(url);
    if (!doc.ok()) state.SkipWithError("request failed");
    benchmark::DoNotOptimize(doc);
  }
  state.counters["connections"] = server.connections();
}
BENCHMARK(BM_GetJsonNewAgentEachTime)->UseRealTime();

const bool kAllocatorAsInTheProgram = (platform::set_up_allocator(), true);

// The bare reference: one easy handle, one body buffer and one parser, all reused.
struct BareJsonClient {
  CURL* easy = curl_easy_init();
  std::string body;
  simdjson::dom::parser parser;
  BareJsonClient() {
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &BareJsonClient::on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  }
  ~BareJsonClient() { curl_easy_cleanup(easy); }
  static size_t on_body(char* data, size_t size, size_t count, void* self) {
    static_cast<BareJsonClient*>(self)->body.append(data, size * count);
    return size * count;
  }
  // The number of top-level members of the answer, or -1.
  int64_t get(const std::string& url) {
    body.clear();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    if (curl_easy_perform(easy) != CURLE_OK) return -1;
    body.reserve(body.size() + simdjson::SIMDJSON_PADDING);
    simdjson::dom::object root;
    if (parser.parse(body.data(), body.size(), false).get(root) != simdjson::SUCCESS) return -1;
    return static_cast<int64_t>(root.size());
  }
};

// get_json of the recorded 2.1 MB home page against the bare client, taking turns on one server.
void BM_LargeAnswerRatio(benchmark::State& state) {
  const std::string answer = bench::read_fixture("innertube/browse/home-web-2023-04-06.json");
  if (answer.size() < 2000000) {
    state.SkipWithError("fixture missing");
    return;
  }
  ScriptedServer server([&](const RawRequest&) { return http_reply(200, answer); });
  auto agent = HttpAgent::create({});
  BareJsonClient bare;
  const std::string url = server.origin() + "/browse";
  using Clock = std::chrono::steady_clock;
  double ours = 0, reference = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    auto doc = agent->get_json(url);
    auto middle = Clock::now();
    int64_t members = bare.get(url);
    auto end = Clock::now();
    if (!doc.ok() || members <= 0 || doc->root().size() != static_cast<size_t>(members))
      state.SkipWithError("request failed");
    ours += std::chrono::duration<double>(middle - start).count();
    reference += std::chrono::duration<double>(end - middle).count();
  }
  double n = static_cast<double>(state.iterations());
  state.counters["agent_ms"] = ours / n * 1e3;
  state.counters["bare_ms"] = reference / n * 1e3;
  state.counters["ratio"] = ours / reference;  // target: at most 1.3
}
BENCHMARK(BM_LargeAnswerRatio)->Iterations(bench::iterations(200))->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Download(benchmark::State& state) {
  const std::string body(static_cast<size_t>(state.range(0)), 'v');
  ScriptedServer server([&](const RawRequest&) { return http_reply(200, body); });
  auto agent = HttpAgent::create({});
  const std::string url = server.origin() + "/video";
  for (auto _ : state) {
    NullSink sink;
    Status st = agent->download(url, sink, [](uint64_t, std::optional<uint64_t>) {});
    if (!st.ok() || sink.m_count != body.size()) state.SkipWithError("download failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Download)->Arg(64 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_UrlEncodeDecode(benchmark::State& state) {
  std::string text;
  while (text.size() < 2048) text += "caf\xC3\xA9 & \xF0\x9F\x8E\xB5 AC/DC: Live? ";
  for (auto _ : state) {
    std::string encoded = url_encode(text);
    std::string decoded = url_decode(encoded);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_UrlEncodeDecode);

}  // namespace
}  // namespace kelvarin
