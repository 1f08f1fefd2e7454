#pragma once
// The one rule of endless lists, and its face for views. A list is near its end when its content is
// taller than its viewport and scrolled to within 900 px of the end (or a page's own distance), or
// when its content fits a viewport that was laid out; a page then asks for its next batch. Pages
// that decide in C++ call near_list_end(); views put a ListEnd on their list:
//
//   ListView { id: list; ... }
//   ListEnd { target: list; onReached: page.loadMore() }      // or bind to `near`
//
// `near` follows the list as it scrolls, grows, shrinks and is resized; `reached` comes each time it
// turns true (a page that loaded a batch hears it again when the new end comes near).
//
// Thread safety: UI thread only; near_list_end is pure.

#include <QtQml/qqmlregistration.h>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <vector>

namespace kelvarin::ui {

inline constexpr double kNearEndDistance = 900;

// `scroll_y`: how far the list is scrolled from its top, px; `distance`: how near is near (a list
// whose rows are cheap to read may ask later).
bool near_list_end(double content_height, double viewport_height, double scroll_y, double distance = kNearEndDistance);

class ListEnd : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // A Flickable or a ListView (its contentHeight, height, contentY and originY are read).
  Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)
  Q_PROPERTY(bool near READ near NOTIFY nearChanged)

 public:
  explicit ListEnd(QObject* parent = nullptr) : QObject(parent) {}

  QQuickItem* target() const { return m_target; }
  void setTarget(QQuickItem* target);
  bool near() const { return m_near; }

 Q_SIGNALS:
  void targetChanged();
  void nearChanged();
  void reached();

 private Q_SLOTS:
  void check();

 private:
  QPointer<QQuickItem> m_target;
  std::vector<QMetaObject::Connection> m_connections;
  bool m_near = false;
};

}  // namespace kelvarin::ui
