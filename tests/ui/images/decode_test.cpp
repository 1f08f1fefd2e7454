// Decoding limits on real files made with ffmpeg and Qt, and hostile inputs: oversized headers,
// truncated data, long animations. Nothing may exceed the limits or crash, and the decoders keep
// within their shared memory budget.
#include "PeakMemory.h"
#include "TempDir.h"
#include "ui/image_cache/ImageDecode.h"
#include "ui/image_cache/ImageWorkers.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace kelvarin::ui {
namespace {

std::string read_all(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class Decode : public testing::Test {
 protected:
  static void SetUpTestSuite() { s_dir = new test::TempDir(); }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }

  // A still image of w × h in the format Qt writes for the extension.
  static std::string still(int w, int h, const char* format) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 40, 40));
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&b, format));
    return out.toStdString();
  }

  // An animation made by ffmpeg: `frames` frames of w × h at `rate` frames per second.
  static std::string animation(const std::string& name, int w, int h, int frames, int rate, const char* codec_args) {
    const auto path = *s_dir / name;
    const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=size=" + std::to_string(w) + "x" +
                            std::to_string(h) + ":rate=" + std::to_string(rate) + " -frames:v " +
                            std::to_string(frames) + " " + codec_args + " '" + path.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return read_all(path);
  }
  static std::string gif(int w, int h, int frames, int rate = 25) {
    return animation("a" + std::to_string(w) + "_" + std::to_string(frames) + "_" + std::to_string(rate) + ".gif", w, h,
                     frames, rate, "");
  }

  static test::TempDir* s_dir;
};
test::TempDir* Decode::s_dir = nullptr;

TEST_F(Decode, StillImagesFitTwelveEightyBySevenTwenty) {
  struct Case {
    int w, h, ew, eh;
  };
  const Case cases[] = {{1280, 720, 1280, 720},
                        {1281, 720, 1280, 719},
                        {2560, 1440, 1280, 720},
                        {3000, 500, 1280, 213},
                        {120, 90, 120, 90}};
  for (const auto& c : cases) {
    auto r = decode_image_bytes(still(c.w, c.h, "JPG"));
    ASSERT_TRUE(r.ok()) << c.w << "x" << c.h;
    EXPECT_EQ((*r)->width(), c.ew) << c.w << "x" << c.h;
    EXPECT_EQ((*r)->height(), c.eh) << c.w << "x" << c.h;
    EXPECT_EQ((*r)->frames.size(), 1u);
    const auto format = (*r)->frames[0].image.format();
    EXPECT_TRUE(format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32);
  }
  for (const char* format : {"PNG", "WEBP"}) {
    auto r = decode_image_bytes(still(640, 360, format));
    ASSERT_TRUE(r.ok()) << format;
    EXPECT_EQ((*r)->width(), 640) << format;
    // Pixels in BGRA order: the red fill is red.
    EXPECT_NEAR(QColor((*r)->frames[0].image.pixel(5, 5)).red(), 200, 3) << format;
  }
}

TEST_F(Decode, AnimationsKeepTheirFramesWithinTheBoxAndBudget) {
  struct Case {
    int size, frames, kept, edge;
  };
  const Case cases[] = {
      {100, 10, 10, 100},  // scale 1
      {480, 10, 10, 240},  // scaled by 0.5
      {240, 60, 30, 228},  // every second frame, then the 6 MiB budget: about 0.95
      {64, 41, 21, 64},    // more than 40: frames 0, 2, ..., 40
      {64, 40, 40, 64},
  };
  for (const auto& c : cases) {
    auto r = decode_image_bytes(gif(c.size, c.size, c.frames));
    ASSERT_TRUE(r.ok()) << c.size << "/" << c.frames;
    EXPECT_EQ((*r)->frames.size(), static_cast<size_t>(c.kept)) << c.size << "/" << c.frames;
    EXPECT_EQ((*r)->width(), c.edge) << c.size << "/" << c.frames;
    uint64_t pixels = 0;
    for (const auto& f : (*r)->frames) pixels += 4ull * f.image.width() * f.image.height();
    EXPECT_LE(pixels, 6'291'456u + 4u * 240 * 240);
  }
}

TEST_F(Decode, FrameDelays) {
  // 25 fps: 40 ms frames stay 40 ms; 100 fps (10 ms, GIF centiseconds) shows for 100 ms; with every
  // second frame dropped each kept one shows twice as long.
  auto normal = decode_image_bytes(gif(32, 32, 10, 25));
  ASSERT_TRUE(normal.ok());
  EXPECT_EQ((*normal)->frames[1].delay_num, 40u);
  auto fast = decode_image_bytes(gif(32, 32, 10, 100));
  ASSERT_TRUE(fast.ok());
  EXPECT_EQ((*fast)->frames[1].delay_num, 100u);
  auto halved = decode_image_bytes(gif(32, 32, 50, 100));
  ASSERT_TRUE(halved.ok());
  EXPECT_EQ((*halved)->frames.size(), 25u);
  EXPECT_EQ((*halved)->frames[1].delay_num, 200u);
  auto twenty = decode_image_bytes(gif(32, 32, 10, 50));
  ASSERT_TRUE(twenty.ok());
  EXPECT_EQ((*twenty)->frames[1].delay_num, 20u);
}

TEST_F(Decode, AnimatedWebpAndSingleFrameAnimationsTakeTheirPaths) {
  auto webp = decode_image_bytes(animation("anim.webp", 300, 300, 12, 25, "-c:v libwebp_anim -loop 0"));
  ASSERT_TRUE(webp.ok());
  EXPECT_EQ((*webp)->frames.size(), 12u);
  EXPECT_EQ((*webp)->width(), 240);
  // A one-frame GIF is a still image, with the still limits.
  auto single = decode_image_bytes(gif(1400, 100, 1));
  ASSERT_TRUE(single.ok());
  EXPECT_EQ((*single)->frames.size(), 1u);
  EXPECT_EQ((*single)->width(), 1280);
}

TEST_F(Decode, HostileInputs) {
  // A thousand frames: at most 150 are decoded, then every second one is kept.
  auto long_gif = decode_image_bytes(gif(16, 16, 1000, 50));
  ASSERT_TRUE(long_gif.ok());
  EXPECT_EQ((*long_gif)->frames.size(), 75u);

  // A PNG whose header claims 60000 × 60000 pixels (14 GB decoded): refused by the allocation limit.
  std::string png = still(8, 8, "PNG");
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
  };
  put32(16, 60000);
  put32(20, 60000);
  {
    // Recompute the header's CRC so that only the size is wrong.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 12; i < 29; ++i) {
      crc ^= static_cast<unsigned char>(png[i]);
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put32(29, crc ^ 0xFFFFFFFFu);
  }
  EXPECT_FALSE(decode_image_bytes(png).ok());

  // A GIF header with a 60000 × 60000 canvas and a single tiny frame.
  std::string big_gif = gif(8, 8, 3);
  big_gif[6] = static_cast<char>(60000 & 0xFF);
  big_gif[7] = static_cast<char>(60000 >> 8);
  big_gif[8] = static_cast<char>(60000 & 0xFF);
  big_gif[9] = static_cast<char>(60000 >> 8);
  auto g = decode_image_bytes(big_gif);
  if (g.ok()) {
    EXPECT_LE((*g)->width(), 1280);
    EXPECT_LE((*g)->height(), 720);
  }

  // Truncated files and bytes that are no image at all.
  const std::string jpeg = still(400, 300, "JPG");
  for (size_t cut : {size_t(10), jpeg.size() / 2}) {
    auto t = decode_image_bytes(jpeg.substr(0, cut));
    if (t.ok()) {
      EXPECT_LE((*t)->width(), 1280);
    }
  }
  const std::string anim = gif(64, 64, 20);
  auto cut_anim = decode_image_bytes(anim.substr(0, anim.size() / 2));
  if (cut_anim.ok()) {
    EXPECT_LE((*cut_anim)->width(), 240 * 4);
  }
  auto junk = decode_image_bytes("this is not an image");
  ASSERT_FALSE(junk.ok());
  EXPECT_FALSE(junk.error().to_string().empty());
  EXPECT_FALSE(decode_image_bytes("").ok());
}

// An animated WebP of 64 × 64 made by ffmpeg whose canvas now declares w × h.
std::string webp_with_canvas(const std::string& webp, int w, int h) {
  std::string out = webp;
  auto put24 = [&](size_t at, int v) {
    for (int i = 0; i < 3; ++i) out[at + i] = static_cast<char>(((v - 1) >> (8 * i)) & 0xFF);
  };
  EXPECT_EQ(out.compare(12, 4, "VP8X"), 0);
  put24(24, w);
  put24(27, h);
  return out;
}

// A PNG of 8 × 8 whose header now declares w × h (its checksum made right again).
std::string png_declaring(std::string png, uint32_t w, uint32_t h) {
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
  };
  put32(16, w);
  put32(20, h);
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 12; i < 29; ++i) {
    crc ^= static_cast<unsigned char>(png[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  put32(29, crc ^ 0xFFFFFFFFu);
  return png;
}

// Regression: the declared size was trusted, so twelve 7 KB animated WebP thumbnails with a huge
// canvas took the program's memory to 5 GB. Such images are refused from their header, before
// anything is decoded or any memory reserved; an animation too large to play shows its first frame.
TEST_F(Decode, DeclaredSizesAreCheckedBeforeAnythingIsDecoded) {
  const std::string webp = animation("small.webp", 64, 64, 3, 10, "-c:v libwebp_anim -loop 0");
  std::string gif_canvas = gif(8, 8, 3);
  for (int i : {6, 8}) {
    gif_canvas[i] = static_cast<char>(60000 & 0xFF);
    gif_canvas[i + 1] = static_cast<char>(60000 >> 8);
  }
  const std::string png = still(8, 8, "PNG");
  struct Case {
    const char* name;
    std::string bytes;
  } refused[] = {
      {"webp canvas 16383 x 16383", webp_with_canvas(webp, 16383, 16383)},
      {"webp canvas 5000 x 4000", webp_with_canvas(webp, 5000, 4000)},
      {"gif canvas 60000 x 60000", gif_canvas},
      {"png 60000 x 60000", png_declaring(png, 60000, 60000)},
      {"png 5000 x 4000", png_declaring(png, 5000, 4000)},
      {"png 20000 x 10", png_declaring(png, 20000, 10)},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    DecodeBudget budget(256ull << 20);
    auto r = decode_image_bytes(c.bytes, {}, budget);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().to_string().find("too large"), std::string::npos) << r.error().to_string();
    EXPECT_EQ(budget.peak(), 0u);
  }

  // Within the bounds but too large to play: the first frame, as a still.
  DecodeBudget budget(256ull << 20);
  auto big = decode_image_bytes(webp_with_canvas(webp, 3000, 2000), {}, budget);
  ASSERT_TRUE(big.ok()) << big.error().to_string();
  EXPECT_EQ((*big)->frames.size(), 1u);
  EXPECT_EQ((*big)->width(), 1080);
  EXPECT_EQ((*big)->height(), 720);
  EXPECT_GE(budget.peak(), 4ull * 3000 * 2000);
}

// A JPEG of 8 × 8 whose frame header now declares w × h.
std::string jpeg_declaring(std::string jpeg, uint16_t w, uint16_t h) {
  const size_t sof = jpeg.find("\xFF\xC0");
  EXPECT_NE(sof, std::string::npos);
  jpeg[sof + 5] = static_cast<char>(h >> 8);
  jpeg[sof + 6] = static_cast<char>(h & 0xFF);
  jpeg[sof + 7] = static_cast<char>(w >> 8);
  jpeg[sof + 8] = static_cast<char>(w & 0xFF);
  return jpeg;
}

// A GIF made by ffmpeg without a logical screen, whose first frame now declares w × h: the reader
// takes the frame's extent for its canvas.
std::string gif_frame_declaring(std::string gif, uint16_t w, uint16_t h) {
  for (int i = 6; i < 10; ++i) gif[i] = 0;
  const size_t control = gif.find("\x21\xF9\x04");
  EXPECT_NE(control, std::string::npos);
  const size_t frame = control + 8;
  EXPECT_EQ(gif[frame], '\x2C');
  gif[frame + 5] = static_cast<char>(w & 0xFF);
  gif[frame + 6] = static_cast<char>(w >> 8);
  gif[frame + 7] = static_cast<char>(h & 0xFF);
  gif[frame + 8] = static_cast<char>(h >> 8);
  return gif;
}

// Regression: a 7 KB animated WebP declaring an 8000 × 8000 canvas still cost 256 MB in each image
// worker: Qt's WebP reader builds the whole canvas when asked for the image's size, which came
// before the refusal. The size is read from the bytes now, for every format, before any reader is
// made; the images are refused without their memory ever being taken, eight workers at once too.
TEST_F(Decode, HugeDeclaredCanvasesAreRefusedWithoutTakingTheirMemory) {
  const std::string webp = animation("tiny.webp", 16, 16, 3, 10, "-c:v libwebp_anim -loop 0");
  std::string gif_screen = gif(8, 8, 3);
  for (int i : {6, 8}) {
    gif_screen[i] = static_cast<char>(8000 & 0xFF);
    gif_screen[i + 1] = static_cast<char>(8000 >> 8);
  }
  const struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"animated webp canvas 8000 x 8000", webp_with_canvas(webp, 8000, 8000)},
      {"animated webp canvas 16384 x 4096", webp_with_canvas(webp, 16384, 4096)},
      {"gif screen 8000 x 8000", gif_screen},
      {"gif without a screen, its first frame 8000 x 8000", gif_frame_declaring(gif(8, 8, 3), 8000, 8000)},
      {"png 8000 x 8000", png_declaring(still(8, 8, "PNG"), 8000, 8000)},
      {"jpeg 8000 x 8000", jpeg_declaring(still(8, 8, "JPG"), 8000, 8000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.bytes.size(), 16u << 10);
    DecodeBudget budget(256ull << 20);
    test::PeakMemory memory;
    auto r = decode_image_bytes(c.bytes, {}, budget);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().to_string().find("too large"), std::string::npos) << r.error().to_string();
    EXPECT_LT(memory.grown_bytes(), 16u << 20);
    EXPECT_EQ(budget.peak(), 0u);
  }

  // Two thousand of them through the eight image workers.
  const std::string huge = webp_with_canvas(webp, 8000, 8000);
  std::mutex mutex;
  std::condition_variable changed;
  int refused = 0, answered = 0;
  test::PeakMemory memory;
  {
    ImageWorkers pool(8, [&](const std::string&) { return decode_image_bytes(huge); });
    auto alive = std::make_shared<const char>(0);
    for (int i = 0; i < 2000; ++i)
      ASSERT_TRUE(pool.submit({std::to_string(i), alive,
                               [&](Result<RenderImagePtr> r) {
                                 std::lock_guard lock(mutex);
                                 refused += !r.ok();
                                 ++answered;
                                 changed.notify_all();
                               }})
                      .ok());
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(120), [&] { return answered == 2000; }));
  }
  EXPECT_EQ(refused, 2000);
  EXPECT_LT(memory.grown_bytes(), 32u << 20);
}

// Regression: eight workers decoded at once whatever came, so a set of large images took memory
// to gigabytes. All of them now decode within one budget, and one that needs more than the whole
// budget is refused.
TEST_F(Decode, TheImageWorkersDecodeWithinOneBudget) {
  const std::vector<std::string> images = {
      still(3000, 3000, "PNG"),
      animation("large.webp", 1800, 1800, 4, 10, "-c:v libwebp_anim -loop 0"),
      still(3000, 2000, "JPG"),
      gif(1500, 1500, 3),
  };
  DecodeBudget budget(160ull << 20);
  std::vector<uint64_t> costs;
  for (const auto& image : images) {
    DecodeBudget alone(1ull << 40);
    ASSERT_TRUE(decode_image_bytes(image, {}, alone).ok());
    costs.push_back(alone.peak());
  }
  ASSERT_GT(*std::max_element(costs.begin(), costs.end()) * 3, budget.capacity());  // three would not fit

  std::atomic<int> decoded{0}, answered{0};
  ImageWorkers pool(8, [&](const std::string& url) {
    auto r = decode_image_bytes(images[std::stoul(url) % images.size()], {}, budget);
    decoded += r.ok();
    return r;
  });
  auto alive = std::make_shared<const char>(0);
  for (int i = 0; i < 12; ++i)
    ASSERT_TRUE(pool.submit({std::to_string(i), alive, [&](Result<RenderImagePtr>) { ++answered; }}).ok());
  for (int i = 0; i < 60000 && answered < 12; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(answered.load(), 12);
  EXPECT_EQ(decoded.load(), 12);
  EXPECT_LE(budget.peak(), budget.capacity());
  EXPECT_GE(budget.peak(), *std::max_element(costs.begin(), costs.end()));

  DecodeBudget small(4ull << 20);
  auto refused = decode_image_bytes(images[0], {}, small);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string(), "image too large to decode: 3000 × 3000");
}

// Regression: the format was guessed from the content by any reader Qt has, so a remote SVG drew a
// local picture it named, and one naming a named pipe blocked the workers for good. Only raster
// formats are decoded; everything else fails unread.
TEST_F(Decode, OnlyRasterFormatsAreDecoded) {
  const auto local_png = *s_dir / "local.png";
  ASSERT_TRUE(QImage(16, 16, QImage::Format_RGB32).save(QString::fromStdString(local_png.string())));
  const auto fifo = *s_dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto svg_image = [](const std::filesystem::path& target) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"64\" "
           "height=\"64\"><image width=\"64\" height=\"64\" xlink:href=\"file://" +
           target.string() + "\"/></svg>";
  };
  struct Case {
    const char* name;
    std::string bytes;
  } refused[] = {
      {"svg",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\"><rect width=\"64\" "
       "height=\"64\" fill=\"red\"/></svg>"},
      {"svg drawing a local picture", svg_image(local_png)},
      {"svg naming a named pipe", svg_image(fifo)},
      {"svg with an xml prolog", "<?xml version=\"1.0\"?>" + svg_image(local_png)},
      {"bmp", still(16, 16, "BMP")},
      {"tiff", still(16, 16, "TIFF")},
      {"ico", still(16, 16, "ICO")},
      {"ppm", still(16, 16, "PPM")},
      {"xpm", still(16, 16, "XPM")},
      {"tga", animation("still.tga", 16, 16, 1, 1, "")},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    DecodeBudget budget(1 << 20);
    auto r = decode_image_bytes(c.bytes, {}, budget);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), "unsupported image format");
    EXPECT_EQ(budget.peak(), 0u);
  }
  for (const char* format : {"JPG", "PNG", "WEBP"})
    EXPECT_TRUE(decode_image_bytes(still(16, 16, format)).ok()) << format;
  EXPECT_TRUE(decode_image_bytes(gif(16, 16, 1)).ok());
}

TEST(DecodeBudget, ReservationsWaitTheirTurnInOrderAndGiveBack) {
  DecodeBudget budget(100);
  EXPECT_FALSE(budget.reserve(101));
  std::optional<DecodeBudget::Hold> first = budget.reserve(60);
  ASSERT_TRUE(first);
  std::vector<int> order;
  std::mutex order_mutex;
  auto taker = [&](uint64_t bytes, int name) {
    return std::thread([&, bytes, name] {
      auto hold = budget.reserve(bytes);
      std::lock_guard lock(order_mutex);
      order.push_back(name);
    });
  };
  // The big one leaves no room for the small one beside it, so the small one is served only after
  // the big one has recorded its turn and given its bytes back.
  std::thread big = taker(95, 1);  // waits for the first to go
  while (budget.waiting() < 1) std::this_thread::yield();
  std::thread small = taker(10, 2);  // would fit beside the first, but waits behind the big one
  while (budget.waiting() < 2) std::this_thread::yield();
  first.reset();
  big.join();
  small.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(budget.peak(), 95u);     // never the first and the small one together
  EXPECT_TRUE(budget.reserve(100));  // everything came back
}

TEST(ImageWorkers, ARequestWhoseAskerLeftIsNeverFetched) {
  std::atomic<int> fetches{0};
  ImageWorkers pool(2, [&](const std::string&) -> Result<RenderImagePtr> {
    ++fetches;
    return Error("nothing");
  });
  auto gone = std::make_shared<const char>(0);
  std::weak_ptr<const void> weak = gone;
  gone.reset();
  ASSERT_TRUE(pool.submit({"http://127.0.0.1/x.png", weak, [](Result<RenderImagePtr>) {}}).ok());
  auto alive = std::make_shared<const char>(0);
  std::atomic<bool> answered{false};
  ASSERT_TRUE(pool.submit({"http://127.0.0.1/y.png", alive, [&](Result<RenderImagePtr>) { answered = true; }}).ok());
  for (int i = 0; i < 5000 && !answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(answered);
  EXPECT_EQ(fetches.load(), 1);
  EXPECT_EQ(pool.skipped(), 1u);
}

}  // namespace
}  // namespace kelvarin::ui
