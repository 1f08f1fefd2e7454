// The interface kit's costs.
//
// Targets: decoding thumbnails through the kit (limits, scaling checks, conversion to the drawing
// format) at least 0.8 times the throughput of a bare QImageReader loop over the same files (counter
// "ratio"); the image cache after 1,000 distinct thumbnails with a navigation every 100 stays under
// its 320 MiB ceiling (counter "of_ceiling" below 1, also without any navigation); one smooth-scroll
// animation step a negligible part of a 60 Hz frame (counter "of_frame").

#include "ui/image_cache/ImageCacheCore.h"
#include "ui/image_cache/ImageDecode.h"
#include "ui/widgets/SmoothScroll.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <chrono>
#include <string>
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
BENCHMARK(BM_CacheMemoryThousandThumbnails)->Arg(100)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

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
