#pragma once
// The top bar's window buttons and drag areas for the frameless main window: minimise, maximise or
// restore, close, and moving the window by its bar. Every platform goes through the window itself,
// and the maximised and minimised states are read back from it, so the buttons show what the
// window manager really did.
//
// Thread safety: UI thread only.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>

namespace kelvarin::shell {

class WindowControls : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the shell")
  Q_PROPERTY(bool maximized READ maximized NOTIFY stateChanged)
  Q_PROPERTY(bool minimized READ minimized NOTIFY stateChanged)

 public:
  // `save_geometry` writes the window's bounds; the close button calls it before closing.
  explicit WindowControls(std::function<void()> save_geometry = {}, QObject* parent = nullptr);

  void setWindow(QWindow* window);
  QWindow* window() const { return m_window; }

  bool maximized() const;
  bool minimized() const;

  // "win-max": restores a maximised window, maximises any other.
  Q_INVOKABLE void toggleMaximized();
  // "win-min".
  Q_INVOKABLE void minimize();
  // "win-close": saves the bounds, then closes the window.
  Q_INVOKABLE void close();
  // A press on a drag area: the window manager moves the window with the pointer.
  Q_INVOKABLE bool startMove();

 signals:
  void stateChanged();

 private:
  QPointer<QWindow> m_window;
  QMetaObject::Connection m_state_connection;
  std::function<void()> m_save_geometry;
};

}  // namespace kelvarin::shell
