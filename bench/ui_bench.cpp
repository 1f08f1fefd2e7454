// The interface kit's costs.
//
// Targets: decoding thumbnails through the kit (limits, scaling checks, conversion to the drawing
// format) at least 0.8 times the throughput of a bare QImageReader loop over the same files (counter
// "ratio"); the image cache after 1,000 distinct thumbnails with a navigation every 100 stays under
// its 320 MiB ceiling (counter "of_ceiling" below 1, also without any navigation); one smooth-scroll
// animation step a negligible part of a 60 Hz frame (counter "of_frame"); twelve large images
// (small files that decode to tens of megabytes each) through the eight image workers raise the
// resident memory by less than the decoders' budget plus the results they hand back (counter
// "of_budget" below 1).

#include "BenchQuick.h"
#include "ui/image_cache/ImageCacheCore.h"
#include "ui/image_cache/ImageDecode.h"
#include "ui/image_cache/ImageWorkers.h"
#include "ui/widgets/SmoothScroll.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace kelvarin::ui {
namespace {

std::string encode(int w, int h, int seed, const char* format) {
  QImage img(w, h, QImage::Format_RGB32);
  QPainter p(&img);
  p.fillRect(img.rect(), QColor::fromHsv(seed * 37 % 360, 180, 200));
  for (int i = 0; i < 12; ++i)
    p.fillRect((seed * 13 + i * 41) % w, (i * 29) % h, 60, 40, QColor::fromHsv((seed + i) * 53 % 360, 200, 120));
  p.end();
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, format, 85);
  return out.toStdString();
}

const std::vector<std::string>& thumbnails() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 24; ++i) v.push_back(encode(480, 360, i, i % 4 == 3 ? "PNG" : "JPG"));
    return v;
  }();
  return files;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_DecodeAgainstBareReader(benchmark::State& state) {
  const auto& files = thumbnails();
  double ours = 0, bare = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (const auto& f : files) benchmark::DoNotOptimize(decode_image_bytes(f));
    ours += seconds_since(t0);
    t0 = std::chrono::steady_clock::now();
    for (const auto& f : files) {
      QByteArray data = QByteArray::fromRawData(f.data(), static_cast<qsizetype>(f.size()));
      QBuffer buffer(&data);
      buffer.open(QIODevice::ReadOnly);
      QImageReader reader(&buffer);
      benchmark::DoNotOptimize(reader.read());
    }
    bare += seconds_since(t0);
  }
  state.counters["ratio"] = bare / ours;  // our throughput over the bare loop's
}
BENCHMARK(BM_DecodeAgainstBareReader)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 distinct 480 × 360 thumbnails (675 KiB each once decoded) through the cache bookkeeping with
// real images, a navigation (and its trim) after every `per_page` of them; 0 means none.
void BM_CacheMemoryThousandThumbnails(benchmark::State& state) {
  const int per_page = static_cast<int>(state.range(0));
  uint64_t peak = 0;
  for (auto _ : state) {
    ImageCacheCore cache([](const void* p) { return static_cast<const RenderImage*>(p)->bytes(); });
    for (uint64_t key = 1; key <= 1000; ++key) {
      auto answer = cache.load(key, 1);
      auto image = std::make_shared<RenderImage>();
      image->frames.push_back({QImage(480, 360, QImage::Format_ARGB32_Premultiplied), 0, 1});
      cache.complete(key, answer.ticket, std::shared_ptr<const void>(std::move(image)));
      cache.load(key, 1);
      peak = std::max(peak, cache.total_bytes());
      if (per_page > 0 && key % static_cast<uint64_t>(per_page) == 0) {
        cache.next_epoch();
        cache.trim();
      }
    }
  }
  state.counters["peak_mib"] = static_cast<double>(peak) / (1 << 20);
  state.counters["of_ceiling"] = static_cast<double>(peak) / static_cast<double>(kHardCeiling);
}
BENCHMARK(BM_CacheMemoryThousandThumbnails)
    ->Arg(100)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(3));

// Resident memory in KiB: "VmRSS:" now or "VmHWM:", the peak since the last reset.
long status_kb(const char* key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
  return 0;
}

void BM_LargeImagesWithinTheDecodeBudget(benchmark::State& state) {
  // One-colour PNGs of 4000 x 4000: a few kilobytes each, 61 MiB once decoded.
  std::vector<std::string> images;
  for (int i = 0; i < 12; ++i) {
    QImage img(4000, 4000, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(i * 30, 200, 200));
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    images.push_back(out.toStdString());
  }
  double worst = 0, peak_mib = 0;
  for (auto _ : state) {
    ImageWorkers pool(8, [&](const std::string& url) { return decode_image_bytes(images[std::stoul(url)]); });
    auto alive = std::make_shared<const char>(0);
    std::atomic<int> answered{0};
    std::vector<RenderImagePtr> results(images.size());
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = status_kb("VmRSS:");
    for (size_t i = 0; i < images.size(); ++i)
      (void)pool.submit({std::to_string(i), alive, [&, i](Result<RenderImagePtr> r) {
                           if (r.ok()) results[i] = *r;
                           ++answered;
                         }});
    while (answered < static_cast<int>(images.size())) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    uint64_t kept = 0;
    for (const auto& r : results) kept += r ? r->bytes() : 0;
    const double grown = double(status_kb("VmHWM:") - before) * 1024;
    worst = std::max(worst, grown / double(DecodeBudget::shared().capacity() + kept));
    peak_mib = std::max(peak_mib, grown / (1 << 20));
  }
  state.counters["of_budget"] = worst;
  state.counters["peak_mib"] = peak_mib;
}
BENCHMARK(BM_LargeImagesWithinTheDecodeBudget)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(2));

struct BenchTarget : ScrollTarget {
  double y = 0;
  double viewport_height() const override { return 900; }
  double content_height() const override { return 200'000; }
  double offset() const override { return y; }
  void set_offset(double v) override { y = v; }
  bool scroll_to_end() override { return false; }
  void request_frame() override {}
};

void BM_ScrollStep(benchmark::State& state) {
  ScrollState scroll;
  auto target = std::make_shared<BenchTarget>();
  scroll.register_page_scroll("bench-scroll", target);
  auto now = std::chrono::steady_clock::time_point(std::chrono::seconds(1));
  scroll.smooth_scroll_step("bench-scroll", *target, now);
  int64_t steps = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (steps % 30 == 0) scroll.scroll_page_by_key("pagedown", false, now);
    now += std::chrono::milliseconds(16);
    benchmark::DoNotOptimize(scroll.smooth_scroll_step("bench-scroll", *target, now));
    ++steps;
  }
  const double per_step = seconds_since(t0) / static_cast<double>(steps ? steps : 1);
  state.counters["of_frame"] = per_step / (1.0 / 60.0);
}
BENCHMARK(BM_ScrollStep);

}  // namespace
}  // namespace kelvarin::ui
