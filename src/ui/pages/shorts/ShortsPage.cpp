#include "ui/pages/shorts/ShortsPage.h"

#include "ui/pages/shorts/ShortsPlayerPort.h"

#include "i18n/I18n.h"
#include "player/controller/Player.h"
#include "settings/SettingsHolder.h"
#include "ui/app/ShellActions.h"
#include "ui/kit/ErrorText.h"
#include "ui/kit/TextBounds.h"
#include "ui/kit/UiContext.h"
#include "ui/player/PlayerEntity.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace kelvarin::ui::shorts {

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
QString q(const std::string& s) { return q(std::string_view(s)); }
QString q(const std::optional<std::string>& s) { return s ? q(std::string_view(*s)) : QString(); }

}  // namespace

ShortsPage::ShortsPage(std::optional<std::string> start_id, UiContext& ui, ShortsServices services, QObject* parent)
    : PageObject("ShortsPage", parent),
      m_shell(ui.shell()),
      m_settings(ui.settings()),
      m_toasts(ui.toasts()),
      m_entity(&ui.player()),
      m_player(
          std::make_unique<ShortsPlayerPort>([entity = m_entity] { return entity ? &entity->player() : nullptr; })),
      m_comment_model(new watch::CommentRowsModel(this)) {
  m_model = std::make_unique<ShortsModel>(std::move(start_id), *m_player, std::move(services),
                                          [this](uint32_t what) { on_change(what); });
  connect(&m_shell.events(), &ShellEvents::layoutChanged, this, &ShortsPage::fullscreenChanged);
  if (PlayerEntity* entity = m_entity) {
    connect(entity, &PlayerEntity::playerEvent, this, [this](int event) { m_model->on_player_event(event); });
    connect(entity, &PlayerEntity::changed, this, [this] { m_model->on_player_changed(); });
  }
}

ShortsPage::~ShortsPage() {
  // The model gives the loop flag back as it goes; the Player's answer must not reach it then.
  if (PlayerEntity* entity = m_entity) disconnect(entity, nullptr, this, nullptr);
  m_model.reset();
}

void ShortsPage::on_change(uint32_t what) {
  if (!m_model) return;  // the model's first play, inside its constructor
  if (what & kCommentsChanged) {
    const auto& c = m_model->comments();
    if (c && c->kind == CommentsState::Kind::Loaded)
      m_comment_model->update(watch::comment_thread_rows(c->page.comments, m_model->replies().entries()));
    else m_comment_model->update({});
    Q_EMIT commentsChanged();
  }
  if (what & ~uint32_t(kCommentsChanged)) Q_EMIT pageChanged();
  // The comments button's count comes with the details.
  if (what & kDetailsChanged) Q_EMIT commentsChanged();
}

void ShortsPage::refresh() {
  PageObject::refresh();
  Q_EMIT pageChanged();
  Q_EMIT commentsChanged();
  Q_EMIT fullscreenChanged();
}

bool ShortsPage::shorts_step(int direction) {
  m_model->step_by_key(direction > 0 ? "down" : "up");
  return true;
}

int ShortsPage::state() const {
  if (!m_model->items().empty()) return 2;
  return m_model->feed_loading() ? 0 : 1;
}

bool ShortsPage::fullscreen() const { return m_shell.fullscreen(); }

LayoutSwitches ShortsPage::switches() const { return layout_switches(*m_settings.current()); }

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
  return v ? q(v->id) : QString();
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
  return v ? q(v->channel_avatar) : QString();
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
  if (!v || !m_model->details_loaded(v->id)) return {};
  return shown_line(metadata_line(*current_details()));
}

QString ShortsPage::likeLabel() const {
  const VideoItem* v = m_model->current();
  const DislikeVotes* votes = v ? m_model->votes(v->id) : nullptr;
  return q(like_label(votes ? std::optional(*votes) : std::nullopt));
}

QString ShortsPage::dislikeLabel() const {
  const VideoItem* v = m_model->current();
  const DislikeVotes* votes = v ? m_model->votes(v->id) : nullptr;
  return q(dislike_label(votes ? std::optional(*votes) : std::nullopt));
}

QString ShortsPage::commentsLabel() const { return shown_line(comments_label(current_details())); }

int ShortsPage::commentsStatus() const {
  const auto& c = m_model->comments();
  if (!c) return 0;
  switch (c->kind) {
    case CommentsState::Kind::Loading: return 1;
    case CommentsState::Kind::Loaded: return 2;
    case CommentsState::Kind::Failed: return 3;
  }
  return 0;
}

QString ShortsPage::commentsText() const {
  const auto& c = m_model->comments();
  if (!c) return {};
  if (c->kind == CommentsState::Kind::Failed) return q(kelvarin::tr(c->error));
  if (c->kind == CommentsState::Kind::Loaded && c->page.comments.empty()) return q(kelvarin::tr("No comments yet."));
  return {};
}

QString ShortsPage::commentsCount() const {
  const auto& c = m_model->comments();
  return c && c->kind == CommentsState::Kind::Loaded && c->page.count_text ? shown_line(*c->page.count_text)
                                                                           : QString();
}

bool ShortsPage::hasTopSort() const {
  const auto& c = m_model->comments();
  return c && c->kind == CommentsState::Kind::Loaded && c->page.top_token;
}

bool ShortsPage::hasNewestSort() const {
  const auto& c = m_model->comments();
  return c && c->kind == CommentsState::Kind::Loaded && c->page.newest_token;
}

bool ShortsPage::hasMoreComments() const {
  const auto& c = m_model->comments();
  return c && c->kind == CommentsState::Kind::Loaded && c->page.continuation;
}

QSizeF ShortsPage::frameSize(double viewport_width, double viewport_height) const {
  const FrameSize f = fullscreen() ? fullscreen_frame(float(viewport_width), float(viewport_height))
                                   : normal_frame(float(viewport_height));
  return {f.width, f.height};
}

void ShortsPage::wheel(double angle_y, double pixel_y, double x, double y, double line_height, bool outside_panel) {
  const int lines = QGuiApplication::styleHints() ? QGuiApplication::styleHints()->wheelScrollLines() : 3;
  m_model->wheel(wheel_delta_px(angle_y, pixel_y, line_height, lines), float(x), float(y), outside_panel);
}

void ShortsPage::setPanelBounds(double x, double y, double width, double height) {
  m_model->set_panel_bounds({float(x), float(y), float(width), float(height)});
}

void ShortsPage::sortComments(int order) {
  const auto& c = m_model->comments();
  if (!c || c->kind != CommentsState::Kind::Loaded) return;
  const std::optional<std::string>& token = order == 1 ? c->page.newest_token : c->page.top_token;
  if (token) m_model->more_comments(*token, false);
}

void ShortsPage::moreComments() {
  const auto& c = m_model->comments();
  if (!c || c->kind != CommentsState::Kind::Loaded || !c->page.continuation) return;
  m_model->more_comments(*c->page.continuation, true);
}

const Comment* ShortsPage::find_comment(const std::string& id) const {
  const auto& c = m_model->comments();
  if (!c || c->kind != CommentsState::Kind::Loaded) return nullptr;
  for (const Comment& comment : c->page.comments)
    if (comment.id == id) return &comment;
  return nullptr;
}

void ShortsPage::toggleReplies(const QString& comment_id) {
  const std::string id = comment_id.toStdString();
  const Comment* c = find_comment(id);
  if (!c || !c->replies_continuation) return;
  m_model->toggle_replies(id, *c->replies_continuation);
}

void ShortsPage::moreReplies(const QString& comment_id) {
  const auto& entries = m_model->replies().entries();
  auto it = entries.find(comment_id.toStdString());
  if (it == entries.end() || !it->second.continuation) return;
  m_model->fetch_replies(it->first, *it->second.continuation);
}

void ShortsPage::openCommentAuthor(const QString& channel_id) {
  if (!channel_id.isEmpty()) m_shell.navigate_to(route::Channel{channel_id.toStdString()});
}

void ShortsPage::seekToCommentTime(double seconds) {
  if (PlayerEntity* entity = m_entity) entity->player().seek_and_resume(seconds);
}

void ShortsPage::share() {
  const VideoItem* v = m_model->current();
  if (!v) return;
  if (auto link = share_link(v->id)) copy_link_to_clipboard(m_toasts, *link);
}

void ShortsPage::openVideo() {
  const VideoItem* v = m_model->current();
  if (!v) return;
  const std::string id = v->id;
  m_model->let_go_of_player();
  m_shell.navigate_to(route::Watch{id, std::nullopt, std::nullopt});
}

void ShortsPage::openChannel() {
  const VideoItem* v = m_model->current();
  if (!v || !v->channel_id) return;
  m_shell.navigate_to(route::Channel{*v->channel_id});
}

}  // namespace kelvarin::ui::shorts
