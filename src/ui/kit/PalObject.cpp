/*
 * Converts palette colours for QML and holds the current palette, starting from a derived one so
 * that colours exist before the first set_palette().
 */
#include "ui/kit/PalObject.h"

#include "ui/kit/UiContext.h"
#include "ui/kit/UiKit.h"

namespace kelvarin::ui {

QColor to_qcolor(const Hsla& c) { return QColor::fromHslF(c.h, c.s, c.l, c.a); }

Hsla selection_colour(const Pal& pal) {
  // A copy, so the palette's own accent keeps its alpha.
  Hsla c = pal.accent;
  c.a = 0.35f;
  return c;
}

PalObject::PalObject(QObject* parent) : QObject(parent), m_pal(derive_pal(true, 0xFF0033)) {}

PalObject* PalObject::create(QQmlEngine* engine, QJSEngine*) {
  return UiKit::expose(UiContext::of(engine).kit().pal());
}

void PalObject::set_palette(const Pal& pal) {
  if (pal == m_pal) return;
  m_pal = pal;
  Q_EMIT changed();
}

}  // namespace kelvarin::ui
