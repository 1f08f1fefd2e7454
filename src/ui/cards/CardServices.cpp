/*
 * Holds the state that cards share: watch positions, which channels are followed and DeArrow
 * lookups, with signals that tell cards to read again. Reads answer at once from memory; what is
 * missing is fetched in the background and announced later. Follow states are gathered into one
 * store query on the worker, and one look-up runs at a time, with further requests waiting for the
 * next. Members are touched only on the UI thread, and the worker gets its own list of ids. The
 * last methods hand the card rules to QML in types it can use.
 */
#include "ui/cards/CardServices.h"

#include "core/Worker.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/cards/CardRules.h"
#include "ui/kit/AppSettings.h"
#include "ui/kit/CardJobs.h"
#include "ui/kit/Lang.h"
#include "ui/kit/UiContext.h"
#include "ui/kit/UiKit.h"
#include "ui/player/PlayerEntity.h"
#include "ui/player/PreviewEntity.h"

namespace kelvarin::ui {

CardServices::CardServices(Store& store, UiKit& kit, Worker& worker, BrandingJobs branding, QObject* parent)
    : QObject(parent), m_store(store), m_kit(kit), m_worker(worker), m_branding(std::move(branding)) {
  connect(kit.settings(), &AppSettings::installed, this, &CardServices::displayChanged);
  connect(kit.lang(), &Lang::changed, this, &CardServices::displayChanged);
  m_store_watch = watch_store(store, kit.executor(), this, [this](const StoreChange& change) {
    // Other store lists do not affect follow states, so their changes cost no look-up.
    if (change.changed(StoreList::Subscriptions)) reload_subscriptions();
  });
}

CardServices::~CardServices() = default;

CardServices* CardServices::create(QQmlEngine* engine, QJSEngine*) {
  return UiKit::expose(&UiContext::of(engine).part<CardServices>());
}

void CardServices::set_preview(PreviewEntity* preview) {
  if (preview == m_preview) return;
  m_preview = preview;
  Q_EMIT previewChanged();
}

std::shared_ptr<const Settings> CardServices::settings() const {
  // Falls back to the defaults while no snapshot is there, so callers always get a settings
  // object.
  if (auto s = m_kit.settings()->snapshot()) return s;
  return default_settings_snapshot();
}

const CardSettings& CardServices::card_settings() const { return m_kit.settings()->card_settings(); }

// ---- watch positions ----

void CardServices::attach_watch_progress(std::shared_ptr<player::WatchProgressMap> map, PlayerEntity* player) {
  // The old player must be cut off before it is replaced, or its updates would go on driving the
  // check against the new map.
  if (m_player) disconnect(m_player, nullptr, this, nullptr);
  m_progress = std::move(map);
  m_player = player;
  // Taking the new map's present revision as seen means the next player update signals only if the
  // map has moved since. The signal below is sent regardless, because the map itself was swapped.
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

bool CardServices::is_subscribed(const std::string& channel_id) {
  if (auto known = m_subscribed.find(channel_id); known != m_subscribed.end()) return known->second;
  // An id already being looked up or already waiting is not asked for again, so many cards of one
  // channel cause a single request. The caller gets false until subscriptionsChanged reports
  // otherwise.
  if (!m_in_flight.contains(channel_id) && m_unknown.insert(channel_id).second) look_up_subscriptions();
  return false;
}

void CardServices::set_subscribed(const std::string& channel_id, bool subscribed) {
  m_subscribed[channel_id] = subscribed;
  m_unknown.erase(channel_id);
  // A running look-up may have read the store before this choice, so the id is marked and its
  // answer for that id ignored.
  if (m_look_ups.running()) m_set_meanwhile.insert(channel_id);
  Q_EMIT subscriptionsChanged();
}

void CardServices::reload_subscriptions() {
  // The flag makes the next look-up cover the channels already known as well as the waiting ones.
  // It stays set if a look-up is running now, and the following one picks it up.
  m_look_up_all = true;
  look_up_subscriptions();
}

void CardServices::look_up_subscriptions() {
  if (!m_look_ups.ask()) return;
  // Started once the cards being made now have asked too: one look-up for all of them.
  m_kit.executor().post([this, owner = m_life.weak()] {
    // The object may be destroyed before the posted task runs, so the weak owner is checked before
    // any member is used.
    if (!owner.expired()) start_subscription_look_up();
  });
}

void CardServices::start_subscription_look_up() {
  std::vector<std::string> ids(m_unknown.begin(), m_unknown.end());
  // The waiting ids become the ones in flight, which leaves m_unknown free to collect new requests
  // during the query. It is cleared below because a moved-from set has no guaranteed content.
  m_in_flight = std::move(m_unknown);
  if (m_look_up_all)
    for (const auto& [id, followed] : m_subscribed) ids.push_back(id);
  m_unknown.clear();
  m_look_up_all = false;
  // Marks from an earlier run end here; only choices made from now on outrank this answer.
  m_set_meanwhile.clear();
  if (ids.empty()) {  // nothing asked for yet
    // The look-up must be ended even when there was nothing to read, or later requests would keep
    // waiting for it.
    if (m_look_ups.ended()) start_subscription_look_up();
    return;
  }
  auto ended = [this] {
    if (m_look_ups.ended()) start_subscription_look_up();
  };
  run_on_worker(
      m_worker, m_kit.executor(), m_life.weak(),
      [&store = m_store, ids = std::move(ids)]() mutable {
        // The query returns only followed channels, so the asked ids travel back with it: an id
        // asked for but not found is one that is not followed.
        std::unordered_set<std::string> found;
        for (auto& record : store.subscriptions_among(ids).value_or(std::vector<SubscriptionRecord>{}))
          found.insert(std::move(record.channel_id));
        return std::make_pair(std::move(ids), std::move(found));
      },
      [this, ended](std::pair<std::vector<std::string>, std::unordered_set<std::string>> answer) {
        bool changed = false;
        for (const std::string& id : answer.first) {
          if (m_set_meanwhile.contains(id)) continue;
          const bool followed = answer.second.contains(id);
          auto [at, added] = m_subscribed.try_emplace(id, followed);
          // A channel seen for the first time was drawn as not followed.
          if (added ? followed : at->second != followed) changed = true;
          at->second = followed;
        }
        m_set_meanwhile.clear();
        // Cleared before the signal, because cards read is_subscribed inside it. Ids they newly
        // ask for then wait in m_unknown, where the look-up that ended() may start finds them.
        m_in_flight.clear();
        if (changed) Q_EMIT subscriptionsChanged();
        ended();
      },
      [this, ended, owner = m_life.weak()](const Error&) {
        if (owner.expired()) return;
        // The failed ids are neither known nor in flight now, so the next card that reads one asks
        // again.
        m_in_flight.clear();
        ended();
      });
}

// ---- DeArrow ----

void CardServices::request_branding(const std::string& video_id) {
  if (!m_branding_in_flight.insert(video_id).second) return;  // one lookup per id at a time
  ui::request_branding(this, m_kit.executor(), video_id, m_branding.lookup,
                       [this, video_id](const std::optional<Branding>&) {
                         // The mark is removed before the signal, since cards recompute inside it
                         // and may call request_branding for this id.
                         m_branding_in_flight.erase(video_id);
                         Q_EMIT brandingArrived(QString::fromStdString(video_id));
                       });
}

std::optional<BrandingEntry> CardServices::cached_branding(std::string_view video_id) const {
  // The cache function may be unset, which reads as no entry.
  return m_branding.cached ? m_branding.cached(video_id) : std::nullopt;
}

// ---- for views ----

QVariantMap CardServices::gridLayout(double available, double minCardWidth, double gap, int gridColumns) const {
  // QML passes a signed count, and a negative one would wrap to a huge unsigned value, so it is
  // taken as 0, the automatic count.
  const GridLayout g = grid_columns(static_cast<float>(available), static_cast<float>(minCardWidth),
                                    static_cast<float>(gap), gridColumns < 0 ? 0 : static_cast<uint32_t>(gridColumns));
  // The cap of 1048576 columns keeps the 64-bit count within int.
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
