/*
 * Gives QML the scale object of its engine's kit and signals a new rem only when rem_needs_update
 * accepts the move.
 */
#include "ui/kit/UiScale.h"

#include "ui/kit/RemScale.h"
#include "ui/kit/UiContext.h"
#include "ui/kit/UiKit.h"

namespace kelvarin::ui {

UiScale* UiScale::create(QQmlEngine* engine, QJSEngine*) { return UiKit::expose(UiContext::of(engine).kit().scale()); }

void UiScale::set_rem(double rem) {
  if (!rem_needs_update(static_cast<float>(m_rem), static_cast<float>(rem))) return;
  m_rem = rem;
  Q_EMIT remChanged();
}

}  // namespace kelvarin::ui
