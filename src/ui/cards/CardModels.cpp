/*
 * Turns the item a card is given into the texts, images and flags its QML binds to, and turns the
 * card's clicks into navigation, menus and subscription changes. Setting an item copies out its
 * video, channel or playlist part and announces it. The video model then derives its display
 * values through the card rules, using settings, cached DeArrow branding and watch positions from
 * the shared CardServices. Signals from CardServices run the same derivation again, so cards for
 * one video or channel agree. A model needs its context, from classBegin or the constructor,
 * before it can reach those services.
 */
#include "ui/cards/CardModels.h"

#include "api/services/DeArrow.h"
#include "core/Endpoints.h"
#include "ui/app/ShellActions.h"
#include "ui/cards/CardContext.h"
#include "ui/cards/CardRules.h"
#include "ui/cards/CardServices.h"
#include "ui/cards/Menus.h"
#include "ui/cards/Subscribe.h"
#include "ui/kit/UiContext.h"
#include "ui/player/PreviewEntity.h"

namespace kelvarin::ui {

namespace {

// A card's click: the left button as navigate_to (a background tab with Ctrl), the middle one a
// background tab whatever the keys.
void open_card_route(ShellActions& shell, const Route& route, int button) {
  if (button == Qt::MiddleButton) shell.open_route_in_new_tab(route, false);
  else if (button == Qt::LeftButton) shell.navigate_to(route);
}

}  // namespace

// ---- VideoCardModel ----

void VideoCardModel::classBegin() {
  m_ui = &UiContext::of(this);
  CardServices& cards = m_ui->part<CardServices>();
  // A setting or language change can touch any display value, so it takes the full recompute,
  // while a moved watch position takes the narrow path that looks at the bar alone.
  connect(&cards, &CardServices::displayChanged, this, &VideoCardModel::recompute);
  connect(&cards, &CardServices::progressChanged, this, &VideoCardModel::recompute_progress);
  connect(&cards, &CardServices::brandingArrived, this, [this](const QString& id) {
    // The signal reaches each connected video card, whatever its video, so the id check keeps
    // unrelated cards from recomputing.
    if (id == videoId()) recompute();
  });
}

void VideoCardModel::setItem(const CardItem& item) {
  if (item == m_item) return;
  m_item = item;
  const VideoItem* v = m_item.video();
  // An item that is not a video leaves a default VideoItem with an empty id, which the click, menu
  // and hover methods take as nothing to act on.
  m_video = v ? *v : VideoItem{};
  Q_EMIT itemChanged();
  recompute();
}

void VideoCardModel::recompute() {
  // Without a context there are no services to read, so an item set that early is only stored.
  if (!m_ui) return;
  CardServices& cards = m_ui->part<CardServices>();
  const CardSettings& settings = cards.card_settings();
  std::optional<BrandingEntry> entry;
  const bool dearrow = settings.dearrow_titles || settings.dearrow_thumbnails;
  if (dearrow && !m_video.id.empty()) entry = cards.cached_branding(m_video.id);
  const CardSource source = thumbnail_source(m_video, settings.dearrow_titles, settings.dearrow_thumbnails, entry,
                                             endpoints()->dearrow_thumbnails);
  // The card does not wait for the lookup: it shows the platform's title and thumbnail now, and
  // brandingArrived brings it back here to read the cache again.
  if (source.fetch && !m_video.id.empty()) cards.request_branding(m_video.id);
  m_title = shown_line(source.title);
  m_thumbnail = QString::fromStdString(source.thumbnail);
  m_compact_thumbnail = QString::fromStdString(compact_thumbnail(m_video, source.thumbnail));
  m_meta = shown_line(video_meta_line(m_video, settings.hide_view_counts));
  const CardBadge badge = card_badge(m_video);
  // QML gets the enum's number, and badgeLive compares it with 1, so Live must stay the second
  // value of CardBadge::Kind.
  m_badge_kind = static_cast<int>(badge.kind);
  m_badge_text = QString::fromStdString(badge.text);
  const auto fraction = watched_fraction(cards.progress(m_video.id));
  m_watched = watched_bar_shown(fraction) ? *fraction : -1;
  Q_EMIT changed();
}

void VideoCardModel::recompute_progress() {
  const auto fraction = watched_fraction(m_ui->part<CardServices>().progress(m_video.id));
  const double watched = watched_bar_shown(fraction) ? *fraction : -1;
  // A card whose bar stays as it was emits nothing. Hidden is -1 on both sides, so moving from
  // 0.002 to 0.005 counts as no change.
  if (watched == m_watched) return;
  m_watched = watched;
  Q_EMIT changed();
}

void VideoCardModel::open(int button) {
  if (m_video.id.empty()) return;
  open_card_route(m_ui->part<ShellActions>(), video_route(m_video), button);
}

void VideoCardModel::openShort(int button) {
  if (m_video.id.empty()) return;
  open_card_route(m_ui->part<ShellActions>(),
                  short_card_route(m_video, m_ui->part<CardServices>().card_settings().shorts_in_player), button);
}

void VideoCardModel::openChannel() {
  if (m_video.channel_id) m_ui->part<ShellActions>().navigate_to(route::Channel{*m_video.channel_id});
}

void VideoCardModel::openMenu(double x, double y) {
  if (!m_video.id.empty()) m_ui->menu().open(x, y, video_context_menu(card_context(*m_ui), m_video));
}

void VideoCardModel::hover(bool hovered) {
  if (m_video.id.empty()) return;
  // The preview part may not exist, in which case hovering does nothing.
  if (PreviewEntity* preview = m_ui->part_if_any<PreviewEntity>()) preview->cardHover(videoId(), hovered);
}

// ---- ChannelCardModel ----

ChannelCardModel::ChannelCardModel(const CardContext& parts, QObject* parent) : QObject(parent), m_parts(&parts) {
  // QML calls classBegin only on objects it builds, so a model made in C++ has to connect here.
  follow_subscriptions();
}

void ChannelCardModel::classBegin() {
  m_ui = &UiContext::of(this);
  follow_subscriptions();
}

// The page's parts win over the QML context. One of the two must be set before this is called,
// since the fallback dereferences m_ui.
CardServices& ChannelCardModel::cards() const { return m_parts ? m_parts->cards : m_ui->part<CardServices>(); }

void ChannelCardModel::follow_subscriptions() {
  connect(&cards(), &CardServices::subscriptionsChanged, this, &ChannelCardModel::read_subscribed);
}

void ChannelCardModel::setItem(const CardItem& item) {
  if (item == m_item) return;
  m_item = item;
  const ChannelItem* c = m_item.channel();
  m_channel = c ? *c : ChannelItem{};
  Q_EMIT itemChanged();
  read_subscribed();
}

void ChannelCardModel::read_subscribed() {
  // The context test comes first because cards() needs one. For a channel not yet known,
  // is_subscribed answers false and starts a look-up, whose result returns through
  // subscriptionsChanged.
  const bool subscribed = (m_ui || m_parts) && !m_channel.id.empty() && cards().is_subscribed(m_channel.id);
  if (subscribed == m_subscribed) return;
  m_subscribed = subscribed;
  Q_EMIT subscribedChanged();
}

QString ChannelCardModel::metaLine() const { return shown_line(channel_meta_line(m_channel)); }

void ChannelCardModel::open(int button) {
  // Unlike a video card, a channel card ignores the middle button.
  if (m_channel.id.empty() || button != Qt::LeftButton) return;
  ShellActions& shell = m_parts ? m_parts->shell : m_ui->part<ShellActions>();
  shell.navigate_to(route::Channel{m_channel.id});
}

void ChannelCardModel::toggleSubscription() { subscribe_click(m_parts ? *m_parts : card_context(*m_ui), m_channel); }

// ---- PlaylistCardModel ----

void PlaylistCardModel::classBegin() { m_ui = &UiContext::of(this); }

void PlaylistCardModel::setItem(const CardItem& item) {
  if (item == m_item) return;
  m_item = item;
  const PlaylistItem* p = m_item.playlist();
  m_playlist = p ? *p : PlaylistItem{};
  // No recompute follows, because the getters derive their texts from m_playlist on each read.
  Q_EMIT itemChanged();
}

QString PlaylistCardModel::videoCountText() const {
  return shown_line(playlist_count_text(m_playlist.video_count_text));
}

void PlaylistCardModel::open(int button) {
  if (!m_playlist.id.empty() && button == Qt::LeftButton)
    m_ui->part<ShellActions>().navigate_to(route::Playlist{m_playlist.id});
}

}  // namespace kelvarin::ui
