#pragma once
// `RichTextView`: a description, About text or comment as rich text: its addresses, timestamps,
// hashtags and handles are links (RichTextRules.h), the data's custom emoji are 18 × 18 inline
// images loaded through the image cache, a click on a link runs the program's one link handler
// (on_rich_link_click, RichLinks.h) and a right press opens the text menu ("Copy all text", "Copy
// link …"). The text is only ever the markup built from it: the input cannot add links, images or
// markup of its own, and the document loads no resource but those emoji (no local files, no other
// schemes, no relative references).
//
//   RichTextView { objectName: "desc-text"; width: parent.width; text: page.description
//                  emoji: page.emoji      // [{shortcut: ":yt:", image: "https://…"}, …]
//                  color: Pal.text; linkColor: Pal.accent; fontPixelSize: 0.875 * Ui.rem }
//
// Thread safety: UI thread only.

#include "ui/widgets/RichTextRules.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTextDocument>
#include <QVariantList>
#include "ui/paint/PaintedItem.h"

#include <memory>
#include <vector>

namespace kelvarin::ui {

class DataImage;

// The document of a rich text: resources are the allowed emoji images only.
class RichDocument final : public QTextDocument {
 public:
  explicit RichDocument(QObject* parent = nullptr) : QTextDocument(parent) {}
  // The addresses that may be shown (the markup's emoji) and, once loaded, their images.
  void set_allowed(QSet<QString> urls) { m_allowed = std::move(urls); }
  void set_image(const QString& url, const QImage& image);
  // How many times a resource was asked for and refused (tests).
  int refused() const { return m_refused; }

 protected:
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  QSet<QString> m_allowed;
  int m_refused = 0;
};

class RichTextView : public PaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(QVariantList emoji READ emoji WRITE setEmoji NOTIFY textChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY styleChanged)
  Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor NOTIFY styleChanged)
  Q_PROPERTY(qreal fontPixelSize READ fontPixelSize WRITE setFontPixelSize NOTIFY styleChanged)
  // Whether a click runs the program's link handler (else only linkActivated is emitted).
  Q_PROPERTY(bool handleLinks READ handleLinks WRITE setHandleLinks NOTIFY styleChanged)
  Q_PROPERTY(QString markup READ markup NOTIFY textChanged)
  Q_PROPERTY(QString hoveredLink READ hoveredLink NOTIFY hoveredLinkChanged)
  Q_PROPERTY(int emojiLoaded READ emojiLoaded NOTIFY emojiLoadedChanged)

 public:
  explicit RichTextView(QQuickItem* parent = nullptr);
  ~RichTextView() override;

  QString text() const { return m_text; }
  void setText(const QString& text);
  QVariantList emoji() const { return m_emoji; }
  void setEmoji(const QVariantList& emoji);
  QColor color() const { return m_color; }
  void setColor(const QColor& c);
  QColor linkColor() const { return m_link_color; }
  void setLinkColor(const QColor& c);
  qreal fontPixelSize() const { return m_pixel_size; }
  void setFontPixelSize(qreal size);
  bool handleLinks() const { return m_handle_links; }
  void setHandleLinks(bool on);
  QString markup() const { return m_markup; }
  QString hoveredLink() const { return m_hovered; }
  int emojiLoaded() const { return m_loaded; }

  // The link target under a point of the item, or empty.
  Q_INVOKABLE QString linkAt(double x, double y) const;
  // The web links of the text (the text menu's).
  const std::vector<std::string>& links() const { return m_links; }
  RichDocument& document() { return *m_doc; }

  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void textChanged();
  void styleChanged();
  void hoveredLinkChanged();
  void emojiLoadedChanged();
  void linkActivated(const QString& target);

 protected:
  void componentComplete() override;
  void geometryChange(const QRectF& now, const QRectF& before) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hoverMoveEvent(QHoverEvent* event) override;
  void hoverLeaveEvent(QHoverEvent* event) override;

 private:
  void rebuild();
  QFont text_font() const;
  void restyle();
  void relayout();
  void image_status(DataImage* loader);
  void set_hovered(const QString& link);

  std::unique_ptr<RichDocument> m_doc;
  QString m_text;
  QVariantList m_emoji;
  QString m_markup;
  std::vector<std::string> m_links;
  QColor m_color = Qt::black;
  QColor m_link_color = QColor(0x3E, 0xA6, 0xFF);
  qreal m_pixel_size = 14;
  bool m_handle_links = true;
  QString m_pressed;
  QString m_hovered;
  QHash<QString, DataImage*> m_loaders;
  QSet<QString> m_shown_images;
  int m_loaded = 0;
};

}  // namespace kelvarin::ui
