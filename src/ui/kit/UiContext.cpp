/*
 * Ties a UiContext to a QML engine through a dynamic property holding a bare pointer: attach()
 * writes it, of() reads it and the destructor puts the earlier one back. The kit's parts are
 * forwarded through kit(), so they need set_kit() first. A lookup by of() that finds nothing logs
 * the reason and aborts.
 */
#include "ui/kit/UiContext.h"

#include "core/Clock.h"
#include "core/Log.h"
#include "settings/SettingsHolder.h"
#include "ui/kit/UiKit.h"

#include <fmt/format.h>

#include <QQmlEngine>
#include <QVariant>

#include <atomic>
#include <cstdlib>

namespace kelvarin::ui {

namespace {

// The engine's dynamic property that holds its context.
constexpr const char* kContextProperty = "kelvarinUiContext";

}  // namespace

// Defined once here so that every slot<Part>() draws from one counter: the first types asked for
// get 0, 1, 2.
size_t context_detail::next_slot() {
  static std::atomic<size_t> next{0};
  return next++;
}

UiContext::~UiContext() {
  // m_engine is null once the engine is gone; if another context has since taken its place, the
  // property is left alone.
  if (m_engine && of_if_any(m_engine) == this)
    m_engine->setProperty(kContextProperty, QVariant::fromValue(static_cast<void*>(m_previous)));
}

void UiContext::attach(QQmlEngine& engine) {
  // Read before the property is overwritten, or m_previous would be this context itself.
  m_previous = of_if_any(&engine);
  engine.setProperty(kContextProperty, QVariant::fromValue(static_cast<void*>(this)));
  m_engine = &engine;
}

UiContext* UiContext::of_if_any(QQmlEngine* engine) {
  if (!engine) return nullptr;
  return static_cast<UiContext*>(engine->property(kContextProperty).value<void*>());
}

UiContext& UiContext::of(QQmlEngine* engine) {
  UiContext* context = of_if_any(engine);
  if (!context) {
    log_error("ui", engine ? "the interface engine has no context" : "an interface object outside any engine");
    std::abort();
  }
  return *context;
}

UiContext& UiContext::of(const QObject* qml_object) { return of(qmlEngine(qml_object)); }

std::shared_ptr<const Settings> UiContext::current_settings() const { return settings().current(); }

const Clock& UiContext::clock() const { return m_clock ? *m_clock : system_clock(); }

Executor& UiContext::executor() const { return kit().executor(); }
Scheduler& UiContext::scheduler() const { return kit().scheduler(); }
Toasts& UiContext::toasts() const { return *kit().toasts(); }
OpenMenu& UiContext::menu() const { return *kit().menu(); }
ImageCache& UiContext::images() const { return *kit().images(); }

void UiContext::missing(const char* name) {
  log_error("ui", fmt::format("the interface context has no {}", name));
  std::abort();
}

}  // namespace kelvarin::ui
