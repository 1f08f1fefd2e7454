// The key screens as Qt Quick's software scene graph and its OpenGL path draw them: a view that
// depends on something only one renderer has (a shader, an effect, a texture format) draws a shape
// one way and not the other. The two sets come from the same tests run twice (scripts/renderers.sh
// runs the second with OpenGL and then this program); glyphs and curves are antialiased differently
// by the two, so they are compared in 8 x 8 pixel blocks, and a view is wrong where a whole area of
// blocks differs, not where single blocks along text and edges do.
#include "UiHarness.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <string>
#include <vector>

namespace kelvarin::test {
namespace {

constexpr int kBlock = 8;
// A block differs when one of its average channels is this far apart (of 255).
constexpr double kBlockDifference = 32;
// The share of blocks that may differ along text and edges.
constexpr double kDifferingShare = 0.005;

struct Comparison {
  int columns = 0, rows = 0;
  std::vector<bool> differs;  // per block, row by row
  int differing = 0;
  // Blocks that differ with all eight neighbours: an area of at least 24 x 24 px drawn otherwise.
  int solid = 0;
};

Comparison compare(const QImage& one, const QImage& other) {
  const QImage a = one.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  const QImage b = other.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  Comparison c;
  c.columns = a.width() / kBlock;
  c.rows = a.height() / kBlock;
  c.differs.assign(static_cast<size_t>(c.columns * c.rows), false);
  for (int by = 0; by < c.rows; ++by)
    for (int bx = 0; bx < c.columns; ++bx) {
      double sum_a[4] = {0, 0, 0, 0}, sum_b[4] = {0, 0, 0, 0};
      for (int y = by * kBlock; y < (by + 1) * kBlock; ++y) {
        const uchar* pa = a.constScanLine(y) + bx * kBlock * 4;
        const uchar* pb = b.constScanLine(y) + bx * kBlock * 4;
        for (int i = 0; i < kBlock * 4; ++i) {
          sum_a[i % 4] += pa[i];
          sum_b[i % 4] += pb[i];
        }
      }
      double most = 0;
      // Colours as drawn over black (premultiplied): a transparent window is cleared to transparent by one
      // renderer and to opaque black by the other.
      for (int ch = 0; ch < 3; ++ch) most = std::max(most, std::abs(sum_a[ch] - sum_b[ch]) / (kBlock * kBlock));
      if (most > kBlockDifference) {
        c.differs[static_cast<size_t>(by * c.columns + bx)] = true;
        ++c.differing;
      }
    }
  auto at = [&](int x, int y) { return c.differs[static_cast<size_t>(y * c.columns + x)]; };
  for (int y = 1; y + 1 < c.rows; ++y)
    for (int x = 1; x + 1 < c.columns; ++x) {
      bool all = true;
      for (int dy = -1; dy <= 1 && all; ++dy)
        for (int dx = -1; dx <= 1 && all; ++dx) all = at(x + dx, y + dy);
      c.solid += all;
    }
  return c;
}

// The OpenGL grab with the differing blocks marked, beside the screens, to look at.
void save_marked(const QImage& grab, const Comparison& c, const std::string& path) {
  QImage marked = grab.convertToFormat(QImage::Format_ARGB32);
  QPainter p(&marked);
  for (int y = 0; y < c.rows; ++y)
    for (int x = 0; x < c.columns; ++x)
      if (c.differs[static_cast<size_t>(y * c.columns + x)])
        p.fillRect(x * kBlock, y * kBlock, kBlock, kBlock, QColor(255, 0, 0, 140));
  p.end();
  marked.save(QString::fromStdString(path));
}

// The comparison itself: text antialiased one way or the other passes; a shape one side lacks does not.
TEST(Renderers, EdgesDrawnOtherwisePassAndAMissingShapeFails) {
  auto draw = [](bool antialiased, bool with_badge) {
    QImage image(480, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(15, 15, 15));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, antialiased);
    p.setRenderHint(QPainter::TextAntialiasing, antialiased);
    QFont font = p.font();
    font.setPixelSize(18);
    p.setFont(font);
    p.setPen(Qt::white);
    for (int line = 0; line < 4; ++line) p.drawText(20, 40 + line * 30, "Building a tape echo from scratch, part 2");
    p.setBrush(QColor(230, 30, 40));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(20, 160, 30, 30));
    if (with_badge) p.drawRoundedRect(QRectF(400, 140, 48, 40), 8, 8);
    return image;
  };
  const Comparison edges = compare(draw(true, true), draw(false, true));
  EXPECT_EQ(edges.solid, 0);
  EXPECT_LE(static_cast<double>(edges.differing) / (edges.columns * edges.rows), kDifferingShare * 20);
  const Comparison missing = compare(draw(true, true), draw(true, false));
  EXPECT_GT(missing.solid, 0);
}

TEST(Renderers, TheKeyScreensDrawTheSameUnderBothRenderers) {
  if (!std::getenv("KELVARIN_SCREENS_COMPARE"))
    GTEST_SKIP() << "compares the screens of two runs: scripts/renderers.sh runs it after the OpenGL run";
  const std::string software = UiHarness::screens_dir();
  const std::string opengl = software + "-opengl";
  // Screens of fixed content (no feed order of chance, no progress that moves, no video frame,
  // avatar or thumbnail that may or may not have come, no row the pointer may rest on).
  const char* const screens[] = {
      "shell-dark-1x-sidebar",
      "shell-light-1.5x-rail",
      "shell-topbar-800-signed-out",
      "shell-downloads-running",
      "shell-mini-player",
      "kit-builders-dark",
      "cards-gallery-light",
      "dialog-save-local",
      "preview-under-chips",
      "settings-general-dark",
      "kit-icons",
  };
  for (const char* name : screens) {
    SCOPED_TRACE(name);
    const QImage a(QString::fromStdString(software + "/" + name + ".png"));
    const QImage b(QString::fromStdString(opengl + "/" + name + ".png"));
    ASSERT_FALSE(a.isNull()) << "no " << software << "/" << name << ".png";
    ASSERT_FALSE(b.isNull()) << "no " << opengl << "/" << name << ".png";
    ASSERT_EQ(a.size(), b.size());
    const Comparison c = compare(a, b);
    const double share = static_cast<double>(c.differing) / std::max(1, c.columns * c.rows);
    printf("%-32s %5.2f %% of blocks differ, %d in solid areas\n", name, share * 100, c.solid);
    if (c.solid > 0 || share > kDifferingShare) save_marked(b, c, opengl + "/" + name + "-differs.png");
    EXPECT_EQ(c.solid, 0) << "an area is drawn otherwise: " << opengl << "/" << name << "-differs.png";
    EXPECT_LE(share, kDifferingShare) << opengl << "/" << name << "-differs.png";
  }
}

}  // namespace
}  // namespace kelvarin::test
