#include "ui/cards/CardServices.h"

#include "store/Store.h"
#include "store/Subscriptions.h"
#include "ui/app/ShellActions.h"
#include "ui/cards/CardRules.h"
#include "ui/mod/AppSettings.h"
#include "ui/mod/CardJobs.h"
#include "ui/mod/Lang.h"
#include "ui/mod/UiKit.h"
#include "ui/player/PlayerEntity.h"
#include "ui/player/PreviewEntity.h"

namespace kelvarin::ui {

CardServices::CardServices(QObject* parent) : QObject(parent) {}

CardServices& CardServices::instance() {
  static CardServices* services = new CardServices();
  services->follow_kit();
  return *services;
}

CardServices* CardServices::create(QQmlEngine*, QJSEngine*) { return UiKit::expose(&instance()); }

void CardServices::follow_kit() {
  if (UiKit::exists() && UiKit::instance().settings() != m_kit_settings) {
    UiKit& kit = UiKit::instance();
    m_kit_settings = kit.settings();
    // Lookups started under another kit never report back.
    m_branding_in_flight.clear();
    connect(kit.settings(), &AppSettings::installed, this, &CardServices::displayChanged);
    connect(kit.lang(), &Lang::changed, this, &CardServices::displayChanged);
  }
  ShellActions* shell = ShellActions::current();
  if (shell && &shell->events() != m_followed_shell) {
    m_followed_shell = &shell->events();
    connect(&shell->events(), &ShellEvents::refreshed, this, &CardServices::reload_subscriptions);
  }
}

PreviewEntity* CardServices::preview() const { return PreviewEntity::handle(); }

std::shared_ptr<const Settings> CardServices::settings() const {
  if (UiKit::exists())
    if (auto s = UiKit::instance().settings()->snapshot()) return s;
  return current_settings();
}

// ---- watch positions ----

void CardServices::attach_watch_progress(std::shared_ptr<player::WatchProgressMap> map, PlayerEntity* player) {
  if (m_player) disconnect(m_player, nullptr, this, nullptr);
  m_progress = std::move(map);
  m_player = player;
  m_seen_revision = m_progress ? m_progress->revision() : 0;
  // The Player changes the map inside its updates; only a moved revision concerns the cards.
  if (player) connect(player, &PlayerEntity::changed, this, &CardServices::watch_progress_changed);
  Q_EMIT progressChanged();
}

std::optional<WatchProgress> CardServices::progress(const std::string& video_id) const {
  if (!m_progress) return std::nullopt;
  return m_progress->get(video_id);
}

void CardServices::watch_progress_changed() {
  const uint64_t revision = m_progress ? m_progress->revision() : 0;
  if (revision == m_seen_revision) return;
  m_seen_revision = revision;
  Q_EMIT progressChanged();
}

// ---- followed channels ----

void CardServices::load_subscriptions_once() {
  follow_kit();
  if (m_subscribed && m_subscribed_store == &store()) return;
  m_subscribed_store = &store();
  m_subscribed.emplace();
  for (const auto& record : list_subscriptions()) m_subscribed->insert(record.channel_id);
}

bool CardServices::is_subscribed(const std::string& channel_id) {
  load_subscriptions_once();
  return m_subscribed->contains(channel_id);
}

void CardServices::set_subscribed(const std::string& channel_id, bool subscribed) {
  load_subscriptions_once();
  if (subscribed) m_subscribed->insert(channel_id);
  else m_subscribed->erase(channel_id);
  Q_EMIT subscriptionsChanged();
}

void CardServices::reload_subscriptions() {
  m_subscribed.reset();
  load_subscriptions_once();
  Q_EMIT subscriptionsChanged();
}

// ---- DeArrow ----

void CardServices::request_branding(const std::string& video_id) {
  follow_kit();
  if (!m_branding_in_flight.insert(video_id).second) return;  // one lookup per id at a time
  ui::request_branding(this, video_id, [this, video_id](const std::optional<Branding>&) {
    m_branding_in_flight.erase(video_id);
    Q_EMIT brandingArrived(QString::fromStdString(video_id));
  });
}

// ---- for views ----

QVariantMap CardServices::gridLayout(double available, double minCardWidth, double gap, int gridColumns) const {
  const GridLayout g = grid_columns(static_cast<float>(available), static_cast<float>(minCardWidth),
                                    static_cast<float>(gap), gridColumns < 0 ? 0 : static_cast<uint32_t>(gridColumns));
  return {{QStringLiteral("columns"), static_cast<int>(std::min<uint64_t>(g.columns, 1u << 20))},
          {QStringLiteral("cardWidth"), static_cast<double>(g.card_width)}};
}

double CardServices::densitySpacing(const QString& density) const { return density_spacing(density.toStdString()); }

QString CardServices::remainingTime(double position, double duration) const {
  return QString::fromStdString(remaining_time_text(position, duration));
}

double CardServices::previewProgress(double position, double duration) const {
  return preview_progress(position, duration);
}

}  // namespace kelvarin::ui
