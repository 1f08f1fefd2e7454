#pragma once
// The program's asset source over its resources: load_ui_asset of BrandAssets.h with the icon set
// compiled in under ":/icons/". SvgIcon and the "kl" image provider read every path through it.

#include "core/Result.h"

#include <optional>
#include <string>
#include <string_view>

namespace kelvarin::ui {

Result<std::string> load_ui_asset(std::string_view path);

}  // namespace kelvarin::ui
