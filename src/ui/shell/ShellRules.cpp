/*
 * Lets QML call the placement and fitting functions by converting its qreal arguments to float and
 * their results to Qt types; the rules themselves live in place_menu and fit_top_bar.
 */
#include "ui/shell/ShellRules.h"

#include "ui/shell/MenuPlacement.h"
#include "ui/shell/TopBarFit.h"

namespace kelvarin::shell {

QPointF ShellRules::placeMenu(qreal x, qreal y, qreal w, qreal h, qreal ww, qreal wh) const {
  const MenuPoint p = place_menu({static_cast<float>(x), static_cast<float>(y)}, static_cast<float>(w),
                                 static_cast<float>(h), static_cast<float>(ww), static_cast<float>(wh));
  return {p.x, p.y};
}

QVariantMap ShellRules::fitTopBar(qreal bar, qreal left, qreal right, qreal title, qreal sign_in_label, qreal refresh,
                                  qreal logo) const {
  // Braced initialisation rejects an implicit double to float conversion, so each value is cast
  // explicitly.
  const auto f = [](qreal v) { return static_cast<float>(v); };
  const TopBarFit fit = fit_top_bar({f(bar), f(left), f(right), f(title), f(sign_in_label), f(refresh), f(logo)});
  // QML reads these keys by name, so they must match its spelling, such as signInLabel for
  // sign_in_label.
  return {{"title", fit.title},     {"signInLabel", fit.sign_in_label},
          {"refresh", fit.refresh}, {"logo", fit.logo},
          {"search", fit.search},   {"drag", fit.drag}};
}

}  // namespace kelvarin::shell
