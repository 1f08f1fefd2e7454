// HTTP layer over loopback: request rate with a reused connection against a fresh agent (and so a new
// connection) per request, and download throughput through the 256 KiB chunking.

#include "api/http/Download.h"
#include "api/http/Http.h"
#include "core/Url.h"

#include "../tests/http/ScriptedServer.h"

#include <benchmark/benchmark.h>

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
