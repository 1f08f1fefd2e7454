// The Home page's costs.
//
// Targets: building the rows of 1,000 loaded items with 50 blocked keywords well under one 60 Hz
// frame (counter "of_frame"; the 2 ms target is "of_target" below 1); a feed answer's way from its
// text to the list's rows (parse, apply, rows built, the row model filled) at most 3 times the parse
// of the same answer alone (counter "ratio" at most 3).

#include "BenchFixtures.h"
#include "api/innertube/Browse.h"
#include "model/JsonView.h"
#include "ui/pages/home/HomeModel.h"
#include "ui/pages/home/HomePage.h"
#include "ui/pages/home/HomeRows.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <chrono>
#include <string>
#include <vector>

namespace kelvarin::ui {
namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::vector<Item> thousand_items() {
  std::vector<Item> out;
  for (int i = 0; i < 1000; ++i) {
    VideoItem v;
    v.id = fmt::format("vid{:08d}", i);
    v.title = fmt::format("A fairly ordinary video title number {} about things", i);
    v.channel_id = fmt::format("UCchannel{:015d}", i % 40);
    v.is_short = i % 9 == 0;
    out.emplace_back(std::move(v));
  }
  return out;
}

Settings fifty_keywords() {
  Settings s;
  for (int i = 0; i < 50; ++i) s.blocked_keywords.push_back(fmt::format("keyword{}", i));
  s.blocked_channels.push_back({"UCchannel000000000000007", "Seven"});
  return s;
}

void BM_RowsOfAThousandItems(benchmark::State& state) {
  const std::vector<Item> items = thousand_items();
  const Settings settings = fifty_keywords();
  home::RowLayout layout;
  layout.columns = 4;
  layout.shelf_capacity = 5;
  layout.has_continuation = true;
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(home::build_home_rows(items, settings, {}, layout));
    total += seconds_since(t0);
  }
  const double per_build = total / static_cast<double>(state.iterations());
  state.counters["of_frame"] = per_build / (1.0 / 60);
  state.counters["of_target"] = per_build / 0.002;
}
BENCHMARK(BM_RowsOfAThousandItems)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A worker that runs its job at once, on the caller's thread, for timing the apply path alone.
class InlineWorker final : public Worker {
 public:
  void run(std::function<void()> job) override { job(); }
};

void BM_AnswerToRowsAgainstParse(benchmark::State& state) {
  const std::string answer = bench::read_fixture("innertube/browse/home-web-2023-04-06.json");
  if (answer.empty()) {
    state.SkipWithError("fixture missing");
    return;
  }
  InlineWorker worker;
  ManualExecutor executor;
  home::HomeServices services;
  services.worker = &worker;
  services.executor = &executor;
  services.build_feed = [](int64_t) { return Result<ItemPage>(ItemPage{}); };
  home::HomeModel model(2, std::move(services), {}, {}, {});
  executor.run_pending();
  HomeRows rows;
  const Settings settings = fifty_keywords();
  home::RowLayout layout;
  layout.columns = 4;
  layout.shelf_capacity = 5;
  double parse = 0, whole = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    {
      auto doc = JsonDocument::parse(answer);
      benchmark::DoNotOptimize(read_item_page(doc->root()));
    }
    parse += seconds_since(t0);

    t0 = std::chrono::steady_clock::now();
    auto doc = JsonDocument::parse(answer);
    ItemPage page = read_item_page(doc->root());
    model.load();
    executor.run_pending();
    model.apply_feed(std::move(page), model.generation(), 2, false);
    const home::RowsChange change = model.update_rows(settings, {}, layout, 300);
    rows.apply(model.rows(), model.feed().items, change);
    for (int r = 0; r < rows.rowCount(); ++r) benchmark::DoNotOptimize(rows.data(rows.index(r), HomeRows::ItemsRole));
    whole += seconds_since(t0);
  }
  state.counters["ratio"] = whole / parse;
}
BENCHMARK(BM_AnswerToRowsAgainstParse)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kelvarin::ui
