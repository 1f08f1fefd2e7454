/*
 * Passes QML calls on to the kit's plain C++ functions, converting text to std::string on the way
 * in and back through qs() on the way out. Only copyLink needs an instance, for the toasts it was
 * created with. The two animation curves are computed here.
 */
#include "ui/kit/Kit.h"

#include "model/JsonHelpers.h"
#include "ui/kit/AvatarInitial.h"
#include "ui/kit/BrandAssets.h"
#include "ui/kit/ContentFilter.h"
#include "ui/kit/ErrorText.h"
#include "ui/kit/Linkify.h"
#include "ui/kit/QtText.h"
#include "ui/kit/UiContext.h"

#include <cmath>
#include <numbers>

namespace kelvarin::ui {

QString Kit::initial(const QString& name) { return qs(avatar_initial(name.toStdString())); }

QString Kit::avatarUrl(const QString& url) { return qs(resize_avatar_url(url.toStdString())); }

QString Kit::brandLogoPath(quint32 accent) { return qs(brand_logo_path(accent)); }

QString Kit::friendlyError(const QString& text) { return qs(friendly_error_text(text.toStdString())); }

void Kit::openExternal(const QString& url) { open_external_url(url.toStdString()); }

Kit* Kit::create(QQmlEngine* engine, QJSEngine*) { return new Kit(UiContext::of(engine).toasts()); }

void Kit::copyLink(const QString& text) { copy_link_to_clipboard(m_toasts, text.toStdString()); }

QString Kit::richText(const QString& text) { return qs(rich_text_cache().markup(text.toStdString())); }

QString Kit::formatCountGrouped(double count) {
  // Zero and negative counts become 0 before the unsigned cast, which drops any fraction.
  return qs(format_count_grouped(count <= 0 ? 0 : static_cast<uint64_t>(count)));
}

double Kit::easeOutQuint(double t) { return 1 - std::pow(1 - t, 5); }

double Kit::pulseValue(double base, double range, double t) {
  // The shaped sine stays within -1..1, so the result stays between base and base + range: t =
  // 0.25 gives base + range, t = 0.75 gives base.
  const double s = std::sin(2 * std::numbers::pi * t);
  return base + range * (1 + (s + s * s * s) / 2) / 2;
}

}  // namespace kelvarin::ui
