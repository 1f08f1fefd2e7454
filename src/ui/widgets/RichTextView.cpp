#include "ui/widgets/RichTextView.h"
#include "ui/kit/TextBounds.h"

#include "ui/image_cache/DataImage.h"
#include "ui/image_cache/ImageCache.h"
#include "ui/image_cache/ImageDecode.h"
#include "ui/kit/UiContext.h"
#include "ui/widgets/RichLinks.h"
#include "ui/widgets/TextMenu.h"

#include <QAbstractTextDocumentLayout>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QQmlEngine>
#include <QTextBlock>
#include <QTextCursor>

namespace kelvarin::ui {

namespace {

// Never a null image: the text layout would then try to load the image's name as a file itself.
QImage blank_image(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

std::unique_ptr<RichDocument> empty_document() {
  auto doc = std::make_unique<RichDocument>();
  doc->setDocumentMargin(0);
  doc->setUndoRedoEnabled(false);
  return doc;
}

}  // namespace

// ---- RichDocument ----

void RichDocument::set_image(const QString& url, const QImage& image) {
  addResource(QTextDocument::ImageResource, QUrl(url), image);
}

QVariant RichDocument::loadResource(int type, const QUrl& name) {
  const QString address = name.toString();
  if (type == QTextDocument::ImageResource && m_allowed.contains(address) &&
      rich_resource_allowed(address.toStdString()))
    return blank_image(18);  // until the image cache has it (set_image)
  ++m_refused;
  return type == QTextDocument::ImageResource ? QVariant(blank_image(1)) : QVariant(QString());
}

// ---- RichTextView ----

RichTextView::RichTextView(QQuickItem* parent) : PaintedItem(parent), m_doc(empty_document()) {
  setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
  setAcceptHoverEvents(true);
  setAntialiasing(true);
  restyle();
}

RichTextView::~RichTextView() { qDeleteAll(m_loaders); }

// While a view is being made, its text and style are only kept: componentComplete() builds the
// document once they are all known.
void RichTextView::componentComplete() {
  PaintedItem::componentComplete();
  rebuild();
}

void RichTextView::setText(const QString& text) {
  if (text == m_text) return;
  m_text = text;
  if (isComponentComplete()) rebuild();
}

void RichTextView::setEmoji(const QVariantList& emoji) {
  if (emoji == m_emoji) return;
  m_emoji = emoji;
  if (isComponentComplete()) rebuild();
}

void RichTextView::setColor(const QColor& c) {
  if (c == m_color) return;
  m_color = c;
  Q_EMIT styleChanged();
  update();
}

void RichTextView::setLinkColor(const QColor& c) {
  if (c == m_link_color) return;
  m_link_color = c;
  if (isComponentComplete()) restyle();
  else Q_EMIT styleChanged();
}

void RichTextView::setFontPixelSize(qreal size) {
  if (qFuzzyCompare(size, m_pixel_size) || size <= 0) return;
  m_pixel_size = size;
  if (isComponentComplete()) restyle();
  else Q_EMIT styleChanged();
}

void RichTextView::setHandleLinks(bool on) {
  if (on == m_handle_links) return;
  m_handle_links = on;
  Q_EMIT styleChanged();
}

void RichTextView::rebuild() {
  std::vector<CustomEmoji> emoji;
  for (const QVariant& e : m_emoji) {
    const QVariantMap m = e.toMap();
    emoji.push_back({m.value(QStringLiteral("shortcut")).toString().toStdString(),
                     m.value(QStringLiteral("image")).toString().toStdString()});
  }
  const RichMarkup built = rich_description_markup(capped_marks(m_text.toStdString()), emoji);
  m_markup = QString::fromStdString(built.markup);
  m_links = built.links;

  QSet<QString> allowed;
  for (const auto& url : built.images) allowed.insert(QString::fromStdString(url));
  // Loaders of images no longer in the text go; new ones start through the image cache.
  for (auto it = m_loaders.begin(); it != m_loaders.end();) {
    if (allowed.contains(it.key())) {
      ++it;
      continue;
    }
    delete it.value();
    it = m_loaders.erase(it);
  }
  // A new document, laid out once at the end (restyle): text put into a document that is already
  // laid out is laid out again piece by piece as it goes in.
  auto doc = empty_document();
  doc->set_allowed(allowed);
  doc->setDefaultFont(text_font());
  doc->setTextWidth(width() > 0 ? width() : -1);
  // Inside an edit block: outside one, every piece the Markdown reader puts in makes the cursor
  // measure the whole paragraph again, quadratic in a long one (100 KB of timestamps took minutes).
  {
    QTextCursor cursor(doc.get());
    cursor.beginEditBlock();
    doc->setMarkdown(m_markup);
    cursor.endEditBlock();
  }
  m_doc = std::move(doc);
  m_shown_images.clear();
  m_loaded = 0;
  for (const QString& url : allowed) {
    DataImage*& loader = m_loaders[url];
    if (!loader) {
      loader = new DataImage();
      loader->set_cache(ImageCache::of(qmlEngine(this)));
      connect(loader, &DataImage::statusChanged, this, [this, loader] { image_status(loader); });
      loader->setSource(url);
    }
    image_status(loader);
  }
  restyle();
  Q_EMIT textChanged();
  Q_EMIT emojiLoadedChanged();
}

void RichTextView::image_status(DataImage* loader) {
  if (loader->status() != DataImage::Ready || !loader->image() || loader->image()->frames.empty()) return;
  const QString url = loader->source();
  if (m_shown_images.contains(url)) return;
  m_shown_images.insert(url);
  m_doc->set_image(url, loader->image()->frames.front().image);
  m_doc->markContentsDirty(0, m_doc->characterCount());
  ++m_loaded;
  Q_EMIT emojiLoadedChanged();
  relayout();
}

QFont RichTextView::text_font() const {
  QFont font = QGuiApplication::font();
  font.setPixelSize(static_cast<int>(m_pixel_size));
  return font;
}

void RichTextView::restyle() {
  const QFont font = text_font();
  if (m_doc->defaultFont() != font) m_doc->setDefaultFont(font);
  // Links in the link colour, without the underline; the text is laid out again once, at the end.
  QTextCursor cursor(m_doc.get());
  cursor.beginEditBlock();
  for (QTextBlock block = m_doc->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid() || !fragment.charFormat().isAnchor()) continue;
      cursor.setPosition(fragment.position());
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      QTextCharFormat f;
      f.setForeground(m_link_color);
      f.setFontUnderline(false);
      cursor.mergeCharFormat(f);
    }
  }
  cursor.endEditBlock();
  Q_EMIT styleChanged();
  relayout();
}

void RichTextView::relayout() {
  const qreal text_width = width() > 0 ? width() : -1;
  if (m_doc->textWidth() != text_width) m_doc->setTextWidth(text_width);
  const QSizeF size = m_doc->size();
  setImplicitWidth(m_doc->idealWidth());
  setImplicitHeight(size.height());
  update();
}

void RichTextView::geometryChange(const QRectF& now, const QRectF& before) {
  PaintedItem::geometryChange(now, before);
  if (now.width() != before.width()) relayout();
}

void RichTextView::paint(QPainter* painter) {
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette.setColor(QPalette::Text, m_color);
  context.clip = QRectF(0, 0, width(), height());
  painter->setClipRect(context.clip);
  m_doc->documentLayout()->draw(painter, context);
}

QString RichTextView::linkAt(double x, double y) const { return m_doc->documentLayout()->anchorAt(QPointF(x, y)); }

void RichTextView::mousePressEvent(QMouseEvent* event) {
  const QPointF pos = event->position();
  if (event->button() == Qt::RightButton) {
    const QPointF at = mapToScene(pos);
    UiContext& ui = UiContext::of(this);
    ui.menu().open(at.x(), at.y(), text_menu_items(ui.toasts(), m_text.toStdString(), m_links));
    event->accept();
    return;
  }
  m_pressed = linkAt(pos.x(), pos.y());
  // A press beside the links reaches what lies under the text (a card, a row).
  if (m_pressed.isEmpty()) event->ignore();
  else event->accept();
}

void RichTextView::mouseReleaseEvent(QMouseEvent* event) {
  const QPointF pos = event->position();
  const QString link = linkAt(pos.x(), pos.y());
  const QString pressed = std::exchange(m_pressed, QString());
  if (event->button() != Qt::LeftButton || link.isEmpty() || link != pressed) return;
  event->accept();
  Q_EMIT linkActivated(link);
  if (m_handle_links) on_rich_link_click(link_parts(UiContext::of(this)), this, link.toStdString());
}

void RichTextView::hoverMoveEvent(QHoverEvent* event) {
  const QPointF pos = event->position();
  set_hovered(linkAt(pos.x(), pos.y()));
}

void RichTextView::hoverLeaveEvent(QHoverEvent*) { set_hovered({}); }

void RichTextView::set_hovered(const QString& link) {
  if (link == m_hovered) return;
  m_hovered = link;
  setCursor(QCursor(link.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor));
  Q_EMIT hoveredLinkChanged();
}

}  // namespace kelvarin::ui
