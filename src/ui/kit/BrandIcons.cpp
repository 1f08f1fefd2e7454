/*
 * Draws the logo's SVG into images with Qt and packs them as a window icon or an icon file. Each
 * public function parses its document into one renderer, which render() then draws at every size
 * asked for. logo_icon_file encodes all images first, because the directory in front of them must
 * state their lengths and offsets.
 */
#include "ui/kit/BrandIcons.h"

#include <QBuffer>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cstdint>
#include <vector>

namespace kelvarin::ui {

namespace {

// Low byte first, as the icon format wants: 0x0102 is written as 02 01.
void put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v & 0xFFFF));
  put16(out, static_cast<uint16_t>(v >> 16));
}

QImage render(QSvgRenderer& renderer, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, which would show around the rounded tile.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  painter.end();
  return image;
}

}  // namespace

QImage render_logo(const std::string& svg, int size) {
  QSvgRenderer renderer(QByteArray::fromStdString(svg));
  return render(renderer, size);
}

QIcon logo_icon(const std::string& svg) {
  QSvgRenderer renderer(QByteArray::fromStdString(svg));
  QIcon icon;
  for (int size : kAccentIconSizes) icon.addPixmap(QPixmap::fromImage(render(renderer, size)));
  return icon;
}

std::string logo_icon_file(const std::string& svg, std::span<const int> sizes) {
  QSvgRenderer renderer(QByteArray::fromStdString(svg));
  std::vector<QByteArray> images;
  for (int size : sizes) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // PNG holds straight alpha, so the premultiplied pixels are converted first.
    render(renderer, size).convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG");
    images.push_back(png);
  }
  // The header, one directory entry per image, then the images in the same order.
  std::string out;
  put16(out, 0);  // reserved
  put16(out, 1);  // an icon file
  put16(out, static_cast<uint16_t>(sizes.size()));
  // The first image follows the 6-byte header and a 16-byte entry per image: with two images it
  // starts at 38.
  uint32_t offset = static_cast<uint32_t>(6 + 16 * sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    const int size = sizes[i];
    out.push_back(static_cast<char>(size >= 256 ? 0 : size));  // width; 0 is 256
    out.push_back(static_cast<char>(size >= 256 ? 0 : size));  // height
    out.push_back(0);                                          // no palette
    out.push_back(0);                                          // reserved
    put16(out, 1);                                             // colour planes
    put16(out, 32);                                            // bits per pixel
    put32(out, static_cast<uint32_t>(images[i].size()));
    put32(out, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const QByteArray& image : images) out.append(image.constData(), static_cast<size_t>(image.size()));
  return out;
}

}  // namespace kelvarin::ui
