/*
 * Builds the routes that QML asks for, each wrapped in a RouteValue by its implicit constructor.
 */
#include "ui/shell/RouteValue.h"

#include "ui/kit/UiKit.h"

#include <algorithm>

namespace kelvarin::ui {

Routes* Routes::create(QQmlEngine*, QJSEngine*) {
  static Routes* routes = new Routes(nullptr);  // stateless; lives as long as the process
  return UiKit::expose(routes);
}

// A negative category becomes 0 before the cast; otherwise -1 would wrap to a huge unsigned
// number.
RouteValue Routes::explore(int category) const { return route::Explore{static_cast<uint64_t>(std::max(category, 0))}; }

RouteValue Routes::shorts(const QString& videoId) const {
  if (videoId.isEmpty()) return route::Shorts{};
  return route::Shorts{videoId.toStdString()};
}

RouteValue Routes::watch(const QString& videoId) const {
  return route::Watch{videoId.toStdString(), std::nullopt, std::nullopt};
}

}  // namespace kelvarin::ui
