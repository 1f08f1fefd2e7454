// The DataImage item over the real cache, workers and HTTP layer, against a fake image host.
#include "FakeServer.h"
#include "TempDir.h"
#include "UiHarness.h"

#include "ui/image_cache/DataImage.h"
#include "ui/image_cache/ImageCache.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <sys/stat.h>

#include <algorithm>

namespace kelvarin::ui {
namespace {

std::string png(int w, int h, QColor left, QColor right) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) img.setPixelColor(x, y, x < w / 2 ? left : right);
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return out.toStdString();
}

class DataImageTest : public testing::Test {
 protected:
  void SetUp() override {
    server.on("GET", "/vi/a/hq.png", test::FakeResponse{200, png(320, 180, Qt::red, Qt::blue), "image/png"});
    server.on("GET", "/gone.png", test::FakeResponse{404, "no", "text/plain"});
  }
  QString url(const char* path) { return QString::fromStdString(server.origin() + path); }

  test::FakeServer server;
};

TEST_F(DataImageTest, LoadsFitsAndRoundsAWebImage) {
  test::UiHarness h;
  QQuickItem* root = h.load_qml(QStringLiteral(R"(
import QtQuick
import Kelvarin
Rectangle {
    property string src
    width: 420; height: 100; color: "white"
    Row {
        spacing: 10
        DataImage { objectName: "cover"; source: src; width: 100; height: 100; fit: DataImage.Cover; radius: 50 }
        DataImage { objectName: "contain"; source: src; width: 200; height: 100; fit: DataImage.Contain; radius: 12; placeholderColor: "#222222" }
        DataImage { objectName: "failed"; source: src.replace("vi/a/hq", "gone"); width: 100; height: 100; radius: 50; fallbackColor: "#5C6BC0" }
    }
})"),
                                {{QStringLiteral("src"), url("/vi/a/hq.png")}});
  ASSERT_TRUE(root);
  auto* cover = qobject_cast<DataImage*>(h.get("cover"));
  auto* failed = qobject_cast<DataImage*>(h.get("failed"));
  ASSERT_TRUE(cover && failed);
  ASSERT_TRUE(
      h.run_until([&] { return cover->status() == DataImage::Ready && failed->status() == DataImage::Failed; }));
  EXPECT_EQ(cover->imageSize(), QSize(320, 180));
  EXPECT_NE(failed->errorText().indexOf(QStringLiteral("HTTP 404")), -1);
  EXPECT_EQ(server.requests_to("/vi/a/hq.png").size(), 1u);  // two items, one fetch

  const QImage shot = h.screenshot("image-fit-radius-fallback");
  // Cover fills the circle with the middle of the image (red left, blue right); its corner stays white.
  EXPECT_EQ(shot.pixelColor(2, 2), QColor(Qt::white));
  EXPECT_GT(shot.pixelColor(30, 50).red(), 200);
  EXPECT_GT(shot.pixelColor(70, 50).blue(), 200);
  // Contain letterboxes 320 × 180 into 200 × 100: 177.8 wide, centred, on the placeholder.
  EXPECT_EQ(shot.pixelColor(115, 50), QColor(0x22, 0x22, 0x22));
  EXPECT_GT(shot.pixelColor(150, 50).red(), 200);
  // The failed one shows its fallback colour.
  EXPECT_EQ(shot.pixelColor(370, 50), QColor(0x5C, 0x6B, 0xC0));
}

TEST_F(DataImageTest, LocalAndOtherSchemesFailWithoutAnyRequest) {
  test::UiHarness h;
  QQuickItem* root = h.load_qml(QStringLiteral(R"(
import QtQuick
import Kelvarin
DataImage { width: 10; height: 10; source: "file:///etc/hostname" })"));
  ASSERT_TRUE(root);
  auto* item = qobject_cast<DataImage*>(root);
  h.process();
  EXPECT_EQ(item->status(), DataImage::Failed);
  EXPECT_TRUE(server.requests().empty());
}

// Regression: an SVG answer was decoded, drawing local pictures it named; one naming a named pipe
// blocked every image worker, so no image loaded for the rest of the run.
TEST_F(DataImageTest, AnSvgAnswerFailsAndNoWorkerBlocks) {
  test::TempDir dir;
  const auto fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  server.on("GET", "/pipe.svg",
            test::FakeResponse{200,
                               "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                               "width=\"64\" height=\"64\"><image width=\"64\" height=\"64\" xlink:href=\"file://" +
                                   fifo.string() + "\"/></svg>",
                               "image/svg+xml"});
  test::UiHarness h;
  QQuickItem* root = h.load_qml(QStringLiteral(R"(
import QtQuick
import Kelvarin
Rectangle {
    property string base
    width: 200; height: 20; color: "white"
    Row {
        Repeater {
            model: 10
            DataImage { objectName: "svg" + index; source: base + "/pipe.svg?n=" + index; width: 20; height: 20
                        fallbackColor: "#5C6BC0" }
        }
    }
})"),
                                {{QStringLiteral("base"), QString::fromStdString(server.origin())}});
  ASSERT_TRUE(root);
  std::vector<DataImage*> svgs;
  for (int i = 0; i < 10; ++i) svgs.push_back(qobject_cast<DataImage*>(h.get(QStringLiteral("svg%1").arg(i))));
  ASSERT_TRUE(h.run_until([&] {
    return std::all_of(svgs.begin(), svgs.end(), [](DataImage* d) { return d && d->status() == DataImage::Failed; });
  }));
  EXPECT_EQ(svgs[0]->errorText(), QStringLiteral("unsupported image format"));
  EXPECT_EQ(h.screenshot("image-svg-fallback").pixelColor(10, 10), QColor(0x5C, 0x6B, 0xC0));

  // Every worker is free for the next image.
  auto* next =
      qobject_cast<DataImage*>(h.load_qml(QStringLiteral("import QtQuick\nimport Kelvarin\n"
                                                         "DataImage { width: 10; height: 10 }")));
  ASSERT_TRUE(next);
  next->setSource(url("/vi/a/hq.png"));
  ASSERT_TRUE(h.run_until([&] { return next->status() == DataImage::Ready; }));
}

TEST_F(DataImageTest, DrawsAVideoFrameInsteadOfItsSource) {
  test::UiHarness h;
  QQuickItem* root = h.load_qml(QStringLiteral(R"(
import QtQuick
import Kelvarin
DataImage { width: 64; height: 36; fit: DataImage.Contain })"));
  ASSERT_TRUE(root);
  QImage frame(640, 360, QImage::Format_ARGB32_Premultiplied);
  frame.fill(QColor(0, 200, 0));
  qobject_cast<DataImage*>(root)->set_frame(frame);
  const QImage shot = h.screenshot("image-video-frame");
  EXPECT_GT(shot.pixelColor(32, 18).green(), 190);
}

TEST_F(DataImageTest, AFailedImageIsFetchedAgainAfterTheNextNavigations) {
  test::UiHarness h;
  QQuickItem* root = h.load_qml(QStringLiteral(R"(
import QtQuick
import Kelvarin
DataImage { width: 10; height: 10 })"));
  auto* item = qobject_cast<DataImage*>(root);
  item->setSource(url("/gone.png"));
  ASSERT_TRUE(h.run_until([&] { return item->status() == DataImage::Failed; }));
  server.on("GET", "/gone.png", test::FakeResponse{200, png(20, 20, Qt::red, Qt::red), "image/png"});
  h.kit().images()->schedule_trim();
  h.advance(std::chrono::milliseconds(1500));
  item->setVisible(false);
  h.kit().images()->schedule_trim();
  h.advance(std::chrono::milliseconds(1500));
  item->setVisible(true);
  ASSERT_TRUE(h.run_until([&] { return item->status() == DataImage::Ready; }));
  EXPECT_EQ(server.requests_to("/gone.png").size(), 2u);
}

// A page kept for back kept every image it had drawn decoded, whatever the cache let go: forty kept
// watch pages held hundreds of MiB.
TEST_F(DataImageTest, AHiddenViewHoldsNoDecodedImageAndTakesItBackFromTheCache) {
  test::UiHarness h;
  QQuickItem* root = h.load_qml(QStringLiteral(R"(
import QtQuick
import Kelvarin
Item {
    property string src
    width: 100; height: 60
    Item {
        objectName: "page"
        DataImage { objectName: "image"; source: src; width: 100; height: 60 }
    }
})"),
                                {{QStringLiteral("src"), url("/vi/a/hq.png")}});
  ASSERT_TRUE(root);
  auto* page = h.get("page");
  auto* image = qobject_cast<DataImage*>(h.get("image"));
  ASSERT_TRUE(page && image);
  ASSERT_TRUE(h.run_until([&] { return image->status() == DataImage::Ready; }));
  const std::weak_ptr<const RenderImage> held = image->image();
  const long holders = held.use_count();

  page->setVisible(false);  // as the page host hides a page it keeps
  EXPECT_FALSE(image->image());
  EXPECT_EQ(held.use_count(), holders - 1) << "only the cache holds it now";

  page->setVisible(true);
  ASSERT_TRUE(h.run_until([&] { return image->status() == DataImage::Ready; }));
  EXPECT_EQ(image->image(), held.lock()) << "taken back from the cache";
  EXPECT_EQ(image->imageSize(), QSize(320, 180));

  // Kept as the page host keeps a page (hidden, out of the window), then shown before it is put back.
  auto* page_item = qobject_cast<QQuickItem*>(page);
  page_item->setVisible(false);
  page_item->setParentItem(nullptr);
  page_item->setVisible(true);
  EXPECT_FALSE(image->image()) << "nothing is drawn outside a window";
  page_item->setParentItem(root);
  EXPECT_EQ(image->image(), held.lock()) << "taken back as it comes into the window";
  EXPECT_EQ(server.requests_to("/vi/a/hq.png").size(), 1u);
}

// A page kept for back and then let go stamped its images as drawn while it was destroyed (Qt
// unparents each child of a destroyed item, which makes a child of a hidden page visible again), so
// the cache kept every released page's images for another 40 navigations.
TEST_F(DataImageTest, APageLetGoAfterBeingKeptLeavesItsImagesToTheNavigationRule) {
  test::UiHarness h;
  QQuickItem* root = h.load_qml(QStringLiteral(R"(
import QtQuick
import Kelvarin
Item {
    property string src
    width: 100; height: 60
    Item {
        objectName: "page"
        Item { DataImage { objectName: "image"; source: src; width: 100; height: 60 } }
    }
})"),
                                {{QStringLiteral("src"), url("/vi/a/hq.png")}});
  ASSERT_TRUE(root);
  auto* page = qobject_cast<QQuickItem*>(h.get("page"));
  auto* image = qobject_cast<DataImage*>(h.get("image"));
  ASSERT_TRUE(page && image);
  ASSERT_TRUE(h.run_until([&] { return image->status() == DataImage::Ready; }));
  ImageCache* cache = ImageCache::of(qmlEngine(image));
  ASSERT_TRUE(cache);

  // As the page host keeps a page for back: hidden and out of the window.
  page->setVisible(false);
  page->setParentItem(nullptr);
  for (uint64_t i = 0; i < kNavigationsKept; ++i) cache->schedule_trim();
  h.advance(std::chrono::seconds(2));
  ASSERT_EQ(cache->core().held_images().size(), 1u) << "shown during the latest navigations";

  delete page;  // the back stack lets it go
  cache->schedule_trim();
  h.advance(std::chrono::seconds(2));
  EXPECT_TRUE(cache->core().held_images().empty());
}

}  // namespace
}  // namespace kelvarin::ui
