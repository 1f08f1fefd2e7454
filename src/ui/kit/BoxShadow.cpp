#include "ui/kit/BoxShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelvarin::ui {

namespace {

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
    case BoxShadow::Glow: return {{1.0, 0, 90, 12}};
  }
  return {};
}

// One pass of a box blur of radius r along rows (horizontal) or columns, on an 8-bit mask.
void box_blur(std::vector<float>& px, int w, int h, int r, bool horizontal) {
  if (r <= 0) return;
  const int n = horizontal ? w : h;
  const int lines = horizontal ? h : w;
  std::vector<float> line(static_cast<size_t>(n));
  std::vector<float> prefix(static_cast<size_t>(n) + 1);
  for (int l = 0; l < lines; ++l) {
    auto at = [&](int i) -> float& {
      return horizontal ? px[static_cast<size_t>(l) * w + i] : px[static_cast<size_t>(i) * w + l];
    };
    prefix[0] = 0;
    for (int i = 0; i < n; ++i) prefix[static_cast<size_t>(i) + 1] = prefix[static_cast<size_t>(i)] + at(i);
    for (int i = 0; i < n; ++i) {
      const int a = std::max(0, i - r), b = std::min(n - 1, i + r);
      line[static_cast<size_t>(i)] =
          (prefix[static_cast<size_t>(b) + 1] - prefix[static_cast<size_t>(a)]) / float(2 * r + 1);
    }
    for (int i = 0; i < n; ++i) at(i) = line[static_cast<size_t>(i)];
  }
}

}  // namespace

BoxShadow::BoxShadow(QQuickItem* parent) : PaintedItem(parent) { setAntialiasing(true); }

void BoxShadow::itemChange(ItemChange change, const ItemChangeData& value) {
  PaintedItem::itemChange(change, value);
  // A hidden shadow (the glow of a page kept for back) holds no picture; it is made again as it shows.
  if (change == ItemVisibleHasChanged && !value.boolValue) {
    m_cache = QImage();
    m_coverage = {};
  }
}

void BoxShadow::setPreset(Preset p) {
  if (p == m_preset) return;
  m_preset = p;
  m_cache = {};
  m_coverage = {};
  emit presetChanged();
  update();
}

void BoxShadow::setRadius(qreal r) {
  if (qFuzzyCompare(r, m_radius)) return;
  m_radius = r;
  m_cache = {};
  m_coverage = {};
  emit radiusChanged();
  update();
}

qreal BoxShadow::extent() const {
  qreal e = 0;
  for (const Layer& l : layers(m_preset)) e = std::max(e, l.blur + std::max(0.0, l.spread) + std::abs(l.dy));
  return e;
}

void BoxShadow::setColor(const QColor& c) {
  if (c == m_color) return;
  m_color = c;
  emit colorChanged();
  update();
}

std::vector<float> BoxShadow::coverage(Preset preset, QSize size, qreal radius) {
  const int w = size.width(), h = size.height();
  std::vector<float> out(static_cast<size_t>(std::max(0, w)) * std::max(0, h), 0.0f);
  if (size.isEmpty()) return out;
  qreal e = 0;
  for (const Layer& l : layers(preset)) e = std::max(e, l.blur + std::max(0.0, l.spread) + std::abs(l.dy));
  const QRectF box(e, e, w - 2 * e, h - 2 * e);
  for (const Layer& l : layers(preset)) {
    // A wide blur is worked out at a quarter of the size and spread back over the pixels: it has no
    // detail a quarter of the pixels would lose, and it costs a sixteenth.
    const int k = l.blur >= 40 ? 4 : 1;
    const int mw = (w + k - 1) / k, mh = (h + k - 1) / k;
    // The box's shape grown by the spread and moved down, as a coverage mask.
    QImage mask(mw, mh, QImage::Format_Grayscale8);
    mask.fill(0);
    {
      QPainter p(&mask);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      p.scale(1.0 / k, 1.0 / k);
      const QRectF shape = box.adjusted(-l.spread, -l.spread, l.spread, l.spread).translated(0, l.dy);
      const qreal r = std::max<qreal>(0, radius + l.spread);
      p.drawRoundedRect(shape, r, r);
    }
    std::vector<float> px(static_cast<size_t>(mw) * mh);
    for (int y = 0; y < mh; ++y) {
      const uchar* row = mask.constScanLine(y);
      for (int x = 0; x < mw; ++x) px[static_cast<size_t>(y) * mw + x] = row[x] / 255.0f;
    }
    // A blur of b is a Gaussian of sigma b / 2; three box passes of width sqrt(4 sigma^2 + 1)
    // approach it.
    const double sigma = l.blur / 2 / k;
    const int r = static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    for (int pass = 0; pass < 3; ++pass) {
      box_blur(px, mw, mh, r, true);
      box_blur(px, mw, mh, r, false);
    }
    const auto at = [&](int x, int y) {
      return px[static_cast<size_t>(std::clamp(y, 0, mh - 1)) * mw + std::clamp(x, 0, mw - 1)];
    };
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        float v = 0;
        if (k == 1) {
          v = px[static_cast<size_t>(y) * mw + x];
        } else {  // bilinear, from the small pixels' centres
          const float fx = (x + 0.5f) / k - 0.5f, fy = (y + 0.5f) / k - 0.5f;
          const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
          const float tx = fx - x0, ty = fy - y0;
          v = (at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx) * (1 - ty) +
              (at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx) * ty;
        }
        const float a = std::clamp(v * static_cast<float>(l.alpha), 0.0f, 1.0f);
        float& dst = out[static_cast<size_t>(y) * w + x];
        dst = a + dst * (1 - a);  // over what is there
      }
    }
  }
  return out;
}

void BoxShadow::paint(QPainter* painter) {
  const QSize size(static_cast<int>(std::ceil(width())), static_cast<int>(std::ceil(height())));
  if (size.isEmpty()) return;
  // The coverage depends on the size, the radius and the preset only; the colour (the watch page's
  // glow follows the picture's) recolours it.
  if (m_coverage.empty() || m_cache_size != size) {
    const std::vector<float> cover = coverage(m_preset, size, m_radius);
    m_coverage.resize(cover.size());
    for (size_t i = 0; i < cover.size(); ++i)
      m_coverage[i] = static_cast<uchar>(std::clamp(std::lround(cover[i] * 255), 0L, 255L));
    ++m_coverage_builds;
    m_cache = {};
    m_cache_size = size;
  }
  if (m_cache.isNull() || m_cache_color != m_color) {
    if (m_cache.isNull()) m_cache = QImage(size, QImage::Format_ARGB32_Premultiplied);
    const int ca = std::clamp(static_cast<int>(std::lround(m_color.alphaF() * 255)), 0, 255);
    const int cr = m_color.red(), cg = m_color.green(), cb = m_color.blue();
    // The alpha of each coverage value, worked out once for this colour.
    uint32_t shade[256];
    for (int c = 0; c < 256; ++c) {
      const int a = (c * ca + 127) / 255;
      shade[c] = qRgba(cr * a / 255, cg * a / 255, cb * a / 255, a);  // premultiplied
    }
    const uchar* cover = m_coverage.data();
    for (int y = 0; y < size.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(m_cache.scanLine(y));
      for (int x = 0; x < size.width(); ++x) row[x] = shade[*cover++];
    }
    m_cache_color = m_color;
  }
  painter->drawImage(QPointF(0, 0), m_cache);
}

}  // namespace kelvarin::ui
