#pragma once
// The Shorts page: the page object the shell's page factory makes for the Shorts route, drawn by
// ShortsPage.qml. Its state and rules are the plain ShortsModel's; this object publishes them to
// the view (the current Short with its rail and channel, the layout's switches, the comments panel,
// whose list is the watch page's comments object over the model's list) and turns the view's clicks, keys and wheel
// turns into the model's steps. It drives the shared Player through the PlayerEntity and follows its events and
// changes.
//
//   ShortsPage.qml:   PlayerSlotPlaceholder { anchors.fill: parent }   // in the video frame
//                     WheelHandler { onWheel: e => page.wheel(...) }
//
// Thread safety: UI thread only.

#include "ui/app/Route.h"
#include "ui/cards/CardItem.h"
#include "ui/pages/common/PageBase.h"
#include "ui/pages/shorts/ShortsModel.h"
#include "ui/pages/watch/WatchComments.h"

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kelvarin {
class Executor;
class SettingsHolder;
class Worker;
}  // namespace kelvarin

namespace kelvarin::ui {

class PlayerEntity;
class Scheduler;
class ShellActions;
class Toasts;

namespace shorts {

// What the page reaches of the interface: the shell (its layout, a channel a comment opens), the
// settings, the toasts, the Player, the executor and scheduler the comments answer on and the
// worker their pages load on. Each part outlives the page.
struct ShortsParts {
  ShellActions& shell;
  SettingsHolder& settings;
  Toasts& toasts;
  PlayerEntity& player;
  Executor& executor;
  Scheduler& scheduler;
  Worker& worker;
};

class ShortsPage final : public PageBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the page factory")
  // 0 the first load runs, 1 nothing was found, 2 a Short is shown.
  Q_PROPERTY(int state READ state NOTIFY pageChanged)
  Q_PROPERTY(int count READ count NOTIFY pageChanged)
  Q_PROPERTY(int index READ index NOTIFY pageChanged)
  Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY fullscreenChanged)
  // the layout's switches
  Q_PROPERTY(bool youtubeLayout READ youtubeLayout NOTIFY pageChanged)
  Q_PROPERTY(bool edgeNavigation READ edgeNavigation NOTIFY pageChanged)
  Q_PROPERTY(bool showSubscribe READ showSubscribe NOTIFY pageChanged)
  Q_PROPERTY(bool showDislike READ showDislike NOTIFY pageChanged)
  // the current Short
  Q_PROPERTY(QString videoId READ videoId NOTIFY pageChanged)
  Q_PROPERTY(QString title READ title NOTIFY pageChanged)
  Q_PROPERTY(QString channelName READ channelName NOTIFY pageChanged)
  Q_PROPERTY(QString channelAvatar READ channelAvatar NOTIFY pageChanged)
  Q_PROPERTY(QString subscribersText READ subscribersText NOTIFY pageChanged)
  Q_PROPERTY(bool hasChannel READ hasChannel NOTIFY pageChanged)
  Q_PROPERTY(kelvarin::ui::CardItem channelItem READ channelItem NOTIFY pageChanged)
  Q_PROPERTY(QString metaLine READ metaLine NOTIFY pageChanged)
  Q_PROPERTY(QString likeLabel READ likeLabel NOTIFY pageChanged)
  Q_PROPERTY(QString dislikeLabel READ dislikeLabel NOTIFY pageChanged)
  Q_PROPERTY(QString commentsLabel READ commentsLabel NOTIFY pageChanged)
  // the comments panel: open or not, and the current Short's comments (status 0 while its details
  // are on their way or when they are turned off, which `text` says)
  Q_PROPERTY(bool commentsOpen READ commentsOpen NOTIFY commentsChanged)
  Q_PROPERTY(kelvarin::ui::watch::WatchComments* comments READ comments CONSTANT)

 public:
  // `services`: the model's outside work (shorts_services() in the program's wiring).
  ShortsPage(std::optional<std::string> start_id, const ShortsParts& parts, ShortsServices services,
             QObject* parent = nullptr);
  ~ShortsPage() override;

  ShortsModel& model() { return *m_model; }

  int state() const;
  int count() const { return int(m_model->items().size()); }
  int index() const { return int(m_model->index()); }
  bool fullscreen() const;
  bool youtubeLayout() const { return switches().youtube_layout; }
  bool edgeNavigation() const { return switches().edge_navigation; }
  bool showSubscribe() const { return switches().show_subscribe; }
  bool showDislike() const { return switches().show_dislike; }
  QString videoId() const;
  QString title() const;
  QString channelName() const;
  QString channelAvatar() const;
  QString subscribersText() const;
  bool hasChannel() const { return channel().has_value(); }
  CardItem channelItem() const;
  QString metaLine() const;
  QString likeLabel() const;
  QString dislikeLabel() const;
  QString commentsLabel() const;
  bool commentsOpen() const { return m_model->comments_open(); }
  watch::WatchComments* comments() const { return m_comments; }

  // The video frame's size for the page's viewport (the window as the page sees it).
  Q_INVOKABLE QSizeF frameSize(double viewport_width, double viewport_height) const;

  Q_INVOKABLE void goPrevious() { m_model->go_previous(); }
  Q_INVOKABLE void goNext() { m_model->go_next(); }
  // A wheel event: its angle (120 per notch) or pixel delta, the pointer in the page, the text's
  // line height, and whether input over the comments panel is left to it.
  Q_INVOKABLE void wheel(double angle_y, double pixel_y, double x, double y, double line_height, bool outside_panel);
  // Where the open comments panel was laid out, in the page's coordinates.
  Q_INVOKABLE void setPanelBounds(double x, double y, double width, double height);
  // The page is drawn (its tab is the shown one) or not.
  Q_INVOKABLE void setShown(bool shown) { m_model->set_shown(shown); }

  Q_INVOKABLE void toggleComments() { m_model->toggle_comments_panel(); }
  Q_INVOKABLE void closeComments() { m_model->close_comments(); }

  Q_INVOKABLE void share();
  Q_INVOKABLE void openVideo();
  Q_INVOKABLE void openChannel();

  // ShellPage: Up and Down while the Shorts route shows.
  bool shorts_step(int direction) override;
  // Shared data changed (the settings): draw again.
  void refresh() override;

 Q_SIGNALS:
  void pageChanged();
  void commentsChanged();
  void fullscreenChanged();

 private:
  // Every part of the page read again (a refresh).
  void draw() override;
  void on_change(uint32_t what);
  LayoutSwitches switches() const;
  std::optional<ChannelItem> channel() const;
  const WatchNext* current_details() const;

  ShellActions& m_shell;
  SettingsHolder& m_settings;
  Toasts& m_toasts;
  QPointer<PlayerEntity> m_entity;
  std::unique_ptr<ShortsPlayer> m_player;
  std::unique_ptr<ShortsModel> m_model;
  watch::WatchComments* m_comments = nullptr;  // a child, over the model's list
};

}  // namespace shorts
}  // namespace kelvarin::ui
