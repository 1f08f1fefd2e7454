/*
 * Draws an SVG asset in a chosen colour. A change of name, path or colour leads to reload, which
 * tints the file's text, builds a new renderer from it and asks for a repaint; paint then only
 * renders what reload left, or nothing.
 */
#include "ui/mod/SvgIcon.h"

#include "ui/mod/Assets.h"

#include <QPainter>
#include <QSvgRenderer>

namespace kelvarin::ui {

QByteArray tinted_svg(const QString& asset_path, const QColor& color) {
  auto bytes = load_ui_asset(asset_path.toStdString());
  if (!bytes.ok()) return {};
  QByteArray svg = QByteArray::fromStdString(*bytes);
  svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
  // HexRgb leaves out the alpha, so it is written as an opacity on the root element, just after
  // the 4 characters of "<svg": an alpha of 0.2 adds opacity="0.200".
  if (color.alphaF() < 1.0) {
    const int at = svg.indexOf("<svg");
    if (at >= 0) svg.insert(at + 4, QByteArray(" opacity=\"") + QByteArray::number(color.alphaF(), 'f', 3) + "\"");
  }
  return svg;
}

SvgIcon::SvgIcon(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

SvgIcon::~SvgIcon() = default;

void SvgIcon::setName(const QString& name) {
  if (name == m_name) return;
  m_name = name;
  Q_EMIT nameChanged();
  reload();
}

void SvgIcon::setPath(const QString& path) {
  if (path == m_path) return;
  m_path = path;
  Q_EMIT pathChanged();
  reload();
}

void SvgIcon::setColor(const QColor& color) {
  if (color == m_color) return;
  m_color = color;
  Q_EMIT colorChanged();
  reload();
}

QString SvgIcon::asset_path() const {
  // A path wins over a name; the name "play" alone gives "icons/play.svg".
  if (!m_path.isEmpty()) return m_path;
  if (m_name.isEmpty()) return {};
  return QStringLiteral("icons/%1.svg").arg(m_name);
}

void SvgIcon::reload() {
  const QString path = asset_path();
  const QByteArray svg = path.isEmpty() ? QByteArray() : tinted_svg(path, m_color);
  m_renderer = svg.isEmpty() ? nullptr : std::make_unique<QSvgRenderer>(svg);
  const bool valid = m_renderer && m_renderer->isValid();
  // A renderer that could not parse its data is dropped, so paint needs only the null check.
  if (!valid) m_renderer.reset();
  if (valid != m_valid) {
    m_valid = valid;
    Q_EMIT validChanged();
  }
  update();
}

void SvgIcon::paint(QPainter* painter) {
  if (!m_renderer) return;
  painter->setRenderHint(QPainter::Antialiasing);
  m_renderer->render(painter, QRectF(0, 0, width(), height()));
}

}  // namespace kelvarin::ui
