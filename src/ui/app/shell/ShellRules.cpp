/*
 * Lets QML call place_menu: anchor, menu size and window size are narrowed to float on the way in,
 * and the corner returns as a QPointF.
 */
#include "ui/app/shell/ShellRules.h"

#include "ui/app/shell/MenuPlacement.h"

namespace kelvarin::shell {

QPointF ShellRules::placeMenu(qreal x, qreal y, qreal w, qreal h, qreal ww, qreal wh) const {
  const MenuPoint p = place_menu({static_cast<float>(x), static_cast<float>(y)}, static_cast<float>(w),
                                 static_cast<float>(h), static_cast<float>(ww), static_cast<float>(wh));
  return {p.x, p.y};
}

}  // namespace kelvarin::shell
