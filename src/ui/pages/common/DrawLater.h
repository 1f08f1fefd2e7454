#pragma once
// Coalesces a page's redraw requests: however many come in one turn of the event loop, the page
// draws once, on the next turn, while it lives.
//
//   DrawLater m_draw{this, [this] { draw(); }};   m_draw.request();
//
// Thread safety: UI thread only.

#include <QObject>
#include <QPointer>

#include <functional>

namespace kelvarin::ui {

class DrawLater {
 public:
  DrawLater(QObject* owner, std::function<void()> draw) : m_owner(owner), m_draw(std::move(draw)) {}

  void request();
  // Draws now; a request already made is still honoured once.
  void now() { m_draw(); }
  bool pending() const { return m_pending; }

 private:
  QPointer<QObject> m_owner;
  std::function<void()> m_draw;
  bool m_pending = false;
};

}  // namespace kelvarin::ui
