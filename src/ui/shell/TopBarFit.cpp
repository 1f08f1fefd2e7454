#include "ui/shell/TopBarFit.h"

#include <algorithm>

namespace kelvarin::shell {

TopBarFit fit_top_bar(const TopBarParts& p) {
  TopBarFit fit;
  float used = p.left + p.right;
  const auto room = [&] { return p.bar - used; };
  const float needed = kSearchBoxMin + 2 * kDragAreaMin;
  // What is left out, in order, while the search box at its smallest and the drag areas at theirs
  // do not fit.
  struct Shed {
    bool TopBarFit::*flag;
    float width;
  };
  const Shed order[] = {{&TopBarFit::title, p.title},
                        {&TopBarFit::sign_in_label, p.sign_in_label},
                        {&TopBarFit::refresh, p.refresh},
                        {&TopBarFit::logo, p.logo}};
  for (const Shed& s : order) {
    if (!(room() < needed)) break;
    if (s.width <= 0) continue;
    fit.*s.flag = false;
    used -= s.width;
  }
  const float free = room();
  if (!(free >= needed)) {
    fit.search = std::max(0.0f, free - 2 * kDragAreaMin);
    fit.drag = kDragAreaMin;
    return fit;
  }
  fit.search = std::clamp(free - 2 * kDragAreaMin, kSearchBoxMin, kSearchBoxMax);
  fit.drag = std::max(kDragAreaMin, (free - fit.search) / 2);
  return fit;
}

}  // namespace kelvarin::shell
