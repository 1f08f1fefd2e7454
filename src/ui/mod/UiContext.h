#pragma once
// The interface's context: the objects the interface session makes once and hands down to the shell,
// the pages, the view models and the dialogs. An object made in C++ takes what it needs from it in
// its constructor; an object that QML makes (a view's model declared in a .qml file) reads the
// context of the engine that made it, once, when QML begins building it (UiContext::of).
//
//   InterfaceSession:  UiContext ui;  ui.set_watch(&m_watch);  ui.attach(engine);
//   a QML-made model:  void classBegin() override { m_watch = &UiContext::of(this).watch(); }
//
// Every member is required by the objects that use it: asking for one that was never set ends the
// process with a message naming it, so a missing part shows at start-up and in the first test that
// needs it, never as a second, silent instance.
//
// Thread safety: UI thread only.

#include <QPointer>

class QObject;
class QQmlEngine;

namespace kelvarin::ui {

class WatchSession;

class UiContext {
 public:
  UiContext() = default;
  ~UiContext();
  UiContext(const UiContext&) = delete;
  UiContext& operator=(const UiContext&) = delete;

  WatchSession& watch() const { return required(m_watch, "watch session"); }
  void set_watch(WatchSession* watch) { m_watch = watch; }

  // Makes this the context of the objects `engine` makes, until it is destroyed (the engine's
  // previous context then comes back); it must outlive what the engine makes meanwhile.
  void attach(QQmlEngine& engine);
  // The context of the engine that made `qml_object`, or of `engine`.
  static UiContext& of(const QObject* qml_object);
  static UiContext& of(QQmlEngine* engine);
  // The engine's context, or null when it has none.
  static UiContext* of_if_any(QQmlEngine* engine);

 private:
  template <typename T>
  static T& required(T* part, const char* name) {
    if (!part) missing(name);
    return *part;
  }
  [[noreturn]] static void missing(const char* name);

  WatchSession* m_watch = nullptr;
  QPointer<QQmlEngine> m_engine;
  UiContext* m_previous = nullptr;  // the engine's context before this one
};

}  // namespace kelvarin::ui
