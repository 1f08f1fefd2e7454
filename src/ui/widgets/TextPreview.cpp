#include "ui/widgets/TextPreview.h"

#include "ui/kit/UiContext.h"
#include "ui/widgets/RichTextRules.h"
#include "ui/widgets/SmoothScroll.h"

#include <algorithm>

namespace kelvarin::ui {

TextPreview* TextPreview::create(QQmlEngine* engine, QJSEngine*) {
  return new TextPreview(UiContext::of(engine).part<ScrollState>());
}

QString TextPreview::shortened(const QString& text, int lines, int chars) const {
  // A negative count would wrap to a huge size_t, so it becomes 0.
  const auto preview = text_preview(text.toStdString(), static_cast<size_t>(std::max(lines, 0)),
                                    static_cast<size_t>(std::max(chars, 0)));
  return preview ? QString::fromStdString(*preview) : QString();
}

QStringList TextPreview::pieces(const QString& text) const {
  QStringList out;
  for (const std::string& piece : text_pieces(text.toStdString())) out.push_back(QString::fromStdString(piece));
  return out;
}

bool TextPreview::isExpanded(const QString& key) const { return m_state.is_text_expanded(key.toStdString()); }

void TextPreview::toggle(const QString& key) {
  m_state.toggle_text_expanded(key.toStdString());
  // Raised before the signal, so bindings woken by it read a new revision.
  ++m_revision;
  Q_EMIT changed();
}

}  // namespace kelvarin::ui
