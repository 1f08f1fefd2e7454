/*
 * Paints a rectangle with a separate radius per corner and a border on chosen sides. rounded()
 * builds the outlines, and paint() fills them without a pen. With a border, the inner shape and
 * the ring around it are filled separately, so a translucent border colour does not lie over the
 * fill colour.
 */
#include "ui/shell/PanelRect.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kelvarin::shell {

namespace {

// A rectangle with one radius per corner, each at most half of the shorter side.
QPainterPath rounded(const QRectF& r, qreal tl, qreal tr, qreal br, qreal bl) {
  // A 40 by 20 box caps radii at 10. The cap is never negative, which keeps the clamps valid, and
  // negative radii become square corners.
  const qreal cap = std::max<qreal>(0, std::min(r.width(), r.height()) / 2);
  tl = std::clamp<qreal>(tl, 0, cap);
  tr = std::clamp<qreal>(tr, 0, cap);
  br = std::clamp<qreal>(br, 0, cap);
  bl = std::clamp<qreal>(bl, 0, cap);
  QPainterPath p;
  p.moveTo(r.left() + tl, r.top());
  p.lineTo(r.right() - tr, r.top());
  // Qt counts angles counter-clockwise from three o'clock, so a sweep of -90 from 90 runs
  // clockwise from the top to the right edge, in the direction of the outline.
  if (tr > 0) p.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
  p.lineTo(r.right(), r.bottom() - br);
  if (br > 0) p.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
  p.lineTo(r.left() + bl, r.bottom());
  if (bl > 0) p.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
  p.lineTo(r.left(), r.top() + tl);
  if (tl > 0) p.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
  p.closeSubpath();
  return p;
}

}  // namespace

PanelRect::PanelRect(QQuickItem* parent) : PaintedItem(parent) { setAntialiasing(true); }

void PanelRect::paint(QPainter* painter) {
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  const QRectF outer(0, 0, width(), height());
  const qreal bw = m_border_width > 0 && m_border_color.alpha() > 0 ? m_border_width : 0;
  if (bw > 0 && (m_top || m_right || m_bottom || m_left)) {
    // The border is what the outer shape holds beyond the inner one, inset only on bordered sides.
    const QRectF inner = outer.adjusted(m_left ? bw : 0, m_top ? bw : 0, m_right ? -bw : 0, m_bottom ? -bw : 0);
    // Inner radii shrink by the border width to keep the ring even around a corner: radius 8 with
    // a border of 2 gives 6.
    QPainterPath ring =
        rounded(outer, m_tl, m_tr, m_br, m_bl).subtracted(rounded(inner, m_tl - bw, m_tr - bw, m_br - bw, m_bl - bw));
    painter->setBrush(m_color);
    painter->drawPath(rounded(inner, m_tl - bw, m_tr - bw, m_br - bw, m_bl - bw));
    painter->setBrush(m_border_color);
    painter->drawPath(ring);
    return;
  }
  painter->setBrush(m_color);
  painter->drawPath(rounded(outer, m_tl, m_tr, m_br, m_bl));
}

}  // namespace kelvarin::shell
