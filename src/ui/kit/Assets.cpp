/*
 * Supplies the compiled-in icons as the fallback source for the asset lookup and turns a lookup
 * that finds nothing into an error.
 */
#include "ui/kit/Assets.h"

#include "ui/kit/BrandAssets.h"

#include <QFile>

namespace kelvarin::ui {

namespace {
std::optional<std::string> icon_from_resources(std::string_view path) {
  // Other paths are left unfound here, so this function opens no resource outside the icon set's
  // prefix.
  if (path.substr(0, 6) != "icons/") return std::nullopt;
  QFile f(QStringLiteral(":/") + QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return f.readAll().toStdString();
}
}  // namespace

Result<std::string> load_ui_asset(std::string_view path) {
  auto found = load_ui_asset(path, icon_from_resources);
  if (!found.ok()) return std::move(found).error();
  if (!found->has_value()) return Error("no asset");
  return std::move(**found);
}

}  // namespace kelvarin::ui
