/*
 * Feeds the Shorts page's QML from the model and passes the view's input back to it. The model
 * reports what it touched as a bit mask, on_change turns the bits into signals, and QML then reads
 * the properties again. The getters keep no copies: each looks up the model's current Short at the
 * moment of the read and copes with a list that has none. Player events arrive through the
 * PlayerEntity's signals, while the model's own orders to the Player leave through the port.
 */
#include "ui/pages/shorts/ShortsPage.h"

#include "ui/pages/shorts/ShortsPlayerPort.h"

#include "i18n/I18n.h"
#include "player/controller/Player.h"
#include "settings/SettingsHolder.h"
#include "ui/app/ShellActions.h"
#include "ui/kit/ErrorText.h"
#include "ui/kit/QtText.h"
#include "ui/kit/TextBounds.h"
#include "ui/player/PlayerEntity.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace kelvarin::ui::shorts {

// The order of construction matters. The port exists first because the model takes a reference to
// it and may play at once; the comments object needs the model's list; the Player's signals are
// connected last, so their handlers find the model in place. The port's accessor holds a QPointer,
// which turns null when the entity is destroyed.
ShortsPage::ShortsPage(std::optional<std::string> start_id, const ShortsParts& parts, ShortsServices services,
                       QObject* parent)
    : PageBase("ShortsPage", parent),
      m_shell(parts.shell),
      m_settings(parts.settings),
      m_toasts(parts.toasts),
      m_entity(&parts.player),
      m_player(
          std::make_unique<ShortsPlayerPort>([entity = m_entity] { return entity ? &entity->player() : nullptr; })) {
  m_model = std::make_unique<ShortsModel>(std::move(start_id), *m_player, std::move(services),
                                          [this](uint32_t what) { on_change(what); });
  m_comments = new watch::WatchComments(
      m_model->comments(),
      [&shell = m_shell](std::string channel_id) { shell.navigate_to(route::Channel{std::move(channel_id)}); },
      watch::WatchComments::Parts{parts.executor, parts.scheduler, nullptr, parts.player.player(), parts.worker}, this);
  connect(&m_shell.events(), &ShellEvents::layoutChanged, this, &ShortsPage::fullscreenChanged);
  if (PlayerEntity* entity = m_entity) {
    connect(entity, &PlayerEntity::playerEvent, this, [this](int event) { m_model->on_player_event(event); });
    connect(entity, &PlayerEntity::changed, this, [this] { m_model->on_player_changed(); });
  }
}

ShortsPage::~ShortsPage() {
  // The model gives the loop flag back as it goes; the Player's answer must not reach it then.
  if (PlayerEntity* entity = m_entity) disconnect(entity, nullptr, this, nullptr);
  // Deleted by hand, since as a child it would go only in the QObject base's destructor, after the
  // model and its list.
  delete m_comments;  // it shows the model's list
  m_comments = nullptr;
  m_model.reset();
}

void ShortsPage::on_change(uint32_t what) {
  if (!m_model || !m_comments) return;  // the model's first play, inside its constructor
  if (what & kCommentsChanged) {
    m_comments->reread();
    Q_EMIT commentsChanged();
  }
  // With 16 (comments alone) the mask leaves 0 and pageChanged stays silent; with 20 (details and
  // comments) it leaves 4 and pageChanged goes out too.
  if (what & ~uint32_t(kCommentsChanged)) Q_EMIT pageChanged();
  // The comments button's count comes with the details.
  if (what & kDetailsChanged) Q_EMIT commentsChanged();
}

// Drawn at once, not on the next turn.
void ShortsPage::refresh() {
  PageObject::refresh();
  draw();
}

void ShortsPage::draw() {
  Q_EMIT pageChanged();
  if (m_comments) m_comments->reread();
  Q_EMIT commentsChanged();
  Q_EMIT fullscreenChanged();
  Q_EMIT changed();
}

bool ShortsPage::shorts_step(int direction) {
  // The answer is true whether or not the model found a Short to step to.
  m_model->step_by_key(direction > 0 ? "down" : "up");
  return true;
}

int ShortsPage::state() const {
  // Items count before the loading flag, so a page that already has a Short shows it while the
  // feed still loads.
  if (!m_model->items().empty()) return 2;
  return m_model->feed_loading() ? 0 : 1;
}

bool ShortsPage::fullscreen() const { return m_shell.fullscreen(); }

LayoutSwitches ShortsPage::switches() const { return layout_switches(shorts_settings_of(*m_settings.current())); }

// Null also when the current Short's details were not asked for yet; while they are fetched this
// is an empty record, so a non-null answer does not mean loaded.
const WatchNext* ShortsPage::current_details() const {
  const VideoItem* v = m_model->current();
  return v ? m_model->details(v->id) : nullptr;
}

std::optional<ChannelItem> ShortsPage::channel() const {
  const VideoItem* v = m_model->current();
  return v ? short_channel(*v, current_details()) : std::nullopt;
}

QString ShortsPage::videoId() const {
  const VideoItem* v = m_model->current();
  return v ? qs(v->id) : QString();
}

QString ShortsPage::title() const {
  const VideoItem* v = m_model->current();
  return v ? shown_line(v->title) : QString();
}

QString ShortsPage::channelName() const {
  const VideoItem* v = m_model->current();
  return v ? shown_line(v->channel_name) : QString();
}

QString ShortsPage::channelAvatar() const {
  const VideoItem* v = m_model->current();
  return v ? qs(v->channel_avatar) : QString();
}

QString ShortsPage::subscribersText() const {
  auto c = channel();
  return c && c->subscribers_text ? shown_line(*c->subscribers_text) : QString();
}

CardItem ShortsPage::channelItem() const {
  auto c = channel();
  return c ? CardItem(Item(*c)) : CardItem(Item(ChannelItem{}));
}

QString ShortsPage::metaLine() const {
  const VideoItem* v = m_model->current();
  // The loaded check keeps the empty record of a running fetch from being shown, and makes the
  // dereference below valid.
  if (!v || !m_model->details_loaded(v->id)) return {};
  return shown_line(metadata_line(*current_details()));
}

QString ShortsPage::likeLabel() const {
  const VideoItem* v = m_model->current();
  const DislikeVotes* votes = v ? m_model->votes(v->id) : nullptr;
  return qs(like_label(votes ? std::optional(*votes) : std::nullopt));
}

QString ShortsPage::dislikeLabel() const {
  const VideoItem* v = m_model->current();
  const DislikeVotes* votes = v ? m_model->votes(v->id) : nullptr;
  return qs(dislike_label(votes ? std::optional(*votes) : std::nullopt));
}

QString ShortsPage::commentsLabel() const { return shown_line(comments_label(current_details())); }

QSizeF ShortsPage::frameSize(double viewport_width, double viewport_height) const {
  // Only fullscreen fits the frame to both sides of the viewport; the normal frame follows from
  // the height alone.
  const FrameSize f = fullscreen() ? fullscreen_frame(float(viewport_width), float(viewport_height))
                                   : normal_frame(float(viewport_height));
  return {f.width, f.height};
}

void ShortsPage::wheel(double angle_y, double pixel_y, double x, double y, double line_height, bool outside_panel) {
  // Read at each event, so a change of the system's scroll setting applies at once; 3 lines stand
  // in when there are no style hints.
  const int lines = QGuiApplication::styleHints() ? QGuiApplication::styleHints()->wheelScrollLines() : 3;
  m_model->wheel(wheel_delta_px(angle_y, pixel_y, line_height, lines), float(x), float(y), outside_panel);
}

void ShortsPage::setPanelBounds(double x, double y, double width, double height) {
  m_model->set_panel_bounds({float(x), float(y), float(width), float(height)});
}

void ShortsPage::share() {
  const VideoItem* v = m_model->current();
  if (!v) return;
  if (auto link = share_link(v->id)) copy_link_to_clipboard(m_toasts, *link);
}

void ShortsPage::openVideo() {
  const VideoItem* v = m_model->current();
  if (!v) return;
  // Copied because `v` points into the model's list, which the calls below may change. The Player
  // is let go before the Watch route opens, so the user's loop setting is back by then.
  const std::string id = v->id;
  m_model->let_go_of_player();
  m_shell.navigate_to(route::Watch{id, std::nullopt, std::nullopt});
}

void ShortsPage::openChannel() {
  const VideoItem* v = m_model->current();
  // The id comes from the list's item alone, not from channel(); without one the click does
  // nothing.
  if (!v || !v->channel_id) return;
  m_shell.navigate_to(route::Channel{*v->channel_id});
}

}  // namespace kelvarin::ui::shorts
