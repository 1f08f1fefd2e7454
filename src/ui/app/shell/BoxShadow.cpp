/*
 * Paints a soft black shadow for a rounded box from one or two layers and keeps the result as an
 * image. The item is larger than the box: extent() is the margin on each side, and paint() insets
 * the box by it. For each layer paint() draws a mask, blurs it and lays it in black over the
 * layers before. A new preset or radius drops the image; a new pixel size is noticed in paint().
 */
#include "ui/app/shell/BoxShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelvarin::shell {

namespace {

// One layer: opacity from 0 to 1, downward shift, blur width, and growth of the box on each side,
// where a negative spread shrinks it.
struct Layer {
  double alpha;
  double dy;
  double blur;
  double spread;
};

std::vector<Layer> layers(BoxShadow::Preset p) {
  switch (p) {
    case BoxShadow::Large: return {{0.25, 25, 50, -12}};
    case BoxShadow::Menu: return {{0.10, 20, 25, -5}, {0.10, 8, 10, -6}};
    case BoxShadow::Small: return {{0.10, 10, 15, -3}, {0.10, 4, 6, -4}};
  }
  return {};
}

// One pass of a box blur of radius r along rows (horizontal) or columns, on an 8-bit mask.
void box_blur(std::vector<float>& px, int w, int h, int r, bool horizontal) {
  if (r <= 0) return;
  const int n = horizontal ? w : h;
  const int lines = horizontal ? h : w;
  std::vector<float> line(static_cast<size_t>(n));
  // prefix[i] is the sum of the first i pixels, so a window's sum is one subtraction and the cost
  // per pixel does not grow with r.
  std::vector<float> prefix(static_cast<size_t>(n) + 1);
  for (int l = 0; l < lines; ++l) {
    auto at = [&](int i) -> float& {
      return horizontal ? px[static_cast<size_t>(l) * w + i] : px[static_cast<size_t>(i) * w + l];
    };
    prefix[0] = 0;
    for (int i = 0; i < n; ++i) prefix[static_cast<size_t>(i) + 1] = prefix[static_cast<size_t>(i)] + at(i);
    for (int i = 0; i < n; ++i) {
      const int a = std::max(0, i - r), b = std::min(n - 1, i + r);
      // The divisor stays 2r + 1 where the window is cut at an edge, so pixels beyond the mask
      // count as 0.
      line[static_cast<size_t>(i)] =
          (prefix[static_cast<size_t>(b) + 1] - prefix[static_cast<size_t>(a)]) / float(2 * r + 1);
    }
    for (int i = 0; i < n; ++i) at(i) = line[static_cast<size_t>(i)];
  }
}

}  // namespace

BoxShadow::BoxShadow(QQuickItem* parent) : PaintedItem(parent) { setAntialiasing(true); }

void BoxShadow::setPreset(Preset p) {
  if (p == m_preset) return;
  m_preset = p;
  m_cache = {};
  emit presetChanged();
  update();
}

void BoxShadow::setRadius(qreal r) {
  if (qFuzzyCompare(r, m_radius)) return;
  m_radius = r;
  m_cache = {};
  emit radiusChanged();
  update();
}

qreal BoxShadow::extent() const {
  qreal e = 0;
  // Large gives 50 + 0 + 25 = 75; its negative spread does not reduce the margin. Menu takes the
  // larger of 45 and 18.
  for (const Layer& l : layers(m_preset)) e = std::max(e, l.blur + std::max(0.0, l.spread) + std::abs(l.dy));
  return e;
}

void BoxShadow::paint(QPainter* painter) {
  const QSize size(static_cast<int>(std::ceil(width())), static_cast<int>(std::ceil(height())));
  if (size.isEmpty()) return;
  if (m_cache.isNull() || m_cache_size != size) {
    const int w = size.width(), h = size.height();
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    const qreal e = extent();
    const QRectF box(e, e, width() - 2 * e, height() - 2 * e);
    for (const Layer& l : layers(m_preset)) {
      // The box's shape grown by the spread and moved down, as a coverage mask.
      QImage mask(size, QImage::Format_Grayscale8);
      mask.fill(0);
      {
        // The inner scope ends this painter before the mask's pixels are read.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        const QRectF shape = box.adjusted(-l.spread, -l.spread, l.spread, l.spread).translated(0, l.dy);
        // The corners follow the spread: a radius of 16 with a spread of -12 becomes 4, and a
        // radius of 8 stops at 0.
        const qreal r = std::max<qreal>(0, m_radius + l.spread);
        p.drawRoundedRect(shape, r, r);
      }
      std::vector<float> px(static_cast<size_t>(w) * h);
      for (int y = 0; y < h; ++y) {
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = row[x] / 255.0f;
      }
      // A blur of b is a Gaussian of sigma b / 2; three box passes of width sqrt(4 sigma^2 + 1)
      // approach it.
      const double sigma = l.blur / 2;
      // A pass is 2r + 1 pixels wide, so r is half of the width less one: a blur of 50 gives sigma
      // 25, width 50.01 and r 24.505, rounded to 25.
      const int r = static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
      for (int pass = 0; pass < 3; ++pass) {
        box_blur(px, w, h, r, true);
        box_blur(px, w, h, r, false);
      }
      QPainter p(&out);
      for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
          const int a =
              std::clamp(static_cast<int>(std::lround(px[static_cast<size_t>(y) * w + x] * l.alpha * 255)), 0, 255);
          // Black has no colour part in premultiplied form, so only alpha is mixed: 26 over 64
          // gives 26 + 64 * 229 / 255 = 83.
          const int dst = qAlpha(row[x]);
          row[x] = qRgba(0, 0, 0, std::min(255, a + dst * (255 - a) / 255));  // black over what is there
        }
      }
    }
    m_cache = out;
    m_cache_size = size;
  }
  painter->drawImage(QPointF(0, 0), m_cache);
}

}  // namespace kelvarin::shell
