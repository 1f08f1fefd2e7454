#pragma once
// `TextPreview` (QML singleton): the shortened form of long texts and the "Read more" / "Show less"
// toggle of each. A comment (or About text) shows its whole text while its key is expanded and the
// preview otherwise; the expanded keys last for the run, so a text opened once stays open when it
// is shown again.
//
//   readonly property string preview: TextPreview.shortened(comment.text, 5, 400)  // "" = whole
//   readonly property bool open: TextPreview.revision >= 0 && TextPreview.isExpanded(comment.key)
//   Repeater { model: open || preview === "" ? TextPreview.pieces(comment.text) : [preview]
//              Text { required property string modelData; text: modelData } }
//   Text { visible: preview !== ""; text: open ? I18n.tr("Show less") : I18n.tr("Read more")
//          TapHandler { onTapped: TextPreview.toggle(comment.key) } }
//
// One per engine, over its context's scroll state (which keeps the expanded keys).
//
// Thread safety: UI thread only.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>

class QQmlEngine;
class QJSEngine;

namespace kelvarin::ui {

class ScrollState;

class TextPreview final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  // Moves on every toggle, so bindings that read isExpanded() look again.
  Q_PROPERTY(int revision READ revision NOTIFY changed)

 public:
  explicit TextPreview(ScrollState& state, QObject* parent = nullptr) : QObject(parent), m_state(state) {}
  static TextPreview* create(QQmlEngine* engine, QJSEngine*);

  // The first `lines` lines cut to at most `chars` characters at a space, with "…"; empty when the
  // text is shown whole.
  Q_INVOKABLE QString shortened(const QString& text, int lines, int chars) const;
  // The whole text in pieces of bounded length, each for a text of its own (text_pieces).
  Q_INVOKABLE QStringList pieces(const QString& text) const;
  Q_INVOKABLE bool isExpanded(const QString& key) const;
  Q_INVOKABLE void toggle(const QString& key);
  int revision() const { return m_revision; }

 Q_SIGNALS:
  void changed();

 private:
  ScrollState& m_state;
  int m_revision = 0;
};

}  // namespace kelvarin::ui
