#pragma once
// The small C++ models behind the card components: each card component holds one, given its
// `item`, and binds to what it computes (the rules are CardRules.h). A model draws again by itself
// when a setting or the language changes, when the video's watch position moves, when a DeArrow
// answer arrives for its video, or when its channel is followed or unfollowed anywhere.
//
//   VideoCard.qml:   VideoCardModel { id: card; item: root.item }
//                    Text { text: card.title }     onClicked: card.open(mouse.button)
//
// Pages do not make these; they place the components (VideoCard, ShortCard, CompactVideoCard,
// VideoRow, ChannelCard, ChannelGridCard, PlaylistCard, PlaylistGridCard, ItemCard, CardGrid).
//
// Thread safety: UI thread only.

#include "ui/cards/CardItem.h"
#include "ui/kit/QtText.h"
#include "ui/kit/TextBounds.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>

namespace kelvarin::ui {

class CardServices;
class UiContext;
struct CardContext;

// Each model reads its engine's interface context when QML begins building it (the cards' shared
// state, the shell, the menu, the hover preview).
class VideoCardModel : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(kelvarin::ui::CardItem item READ item WRITE setItem NOTIFY itemChanged)
  Q_PROPERTY(QString videoId READ videoId NOTIFY itemChanged)
  Q_PROPERTY(QString channelName READ channelName NOTIFY itemChanged)
  Q_PROPERTY(QString channelAvatar READ channelAvatar NOTIFY itemChanged)
  Q_PROPERTY(bool hasChannelId READ hasChannelId NOTIFY itemChanged)
  Q_PROPERTY(QString viewsText READ viewsText NOTIFY itemChanged)
  Q_PROPERTY(QString descriptionSnippet READ descriptionSnippet NOTIFY itemChanged)
  Q_PROPERTY(bool isShort READ isShort NOTIFY itemChanged)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString thumbnail READ thumbnail NOTIFY changed)
  Q_PROPERTY(QString compactThumbnail READ compactThumbnail NOTIFY changed)
  Q_PROPERTY(QString metaLine READ metaLine NOTIFY changed)
  Q_PROPERTY(QString badgeText READ badgeText NOTIFY changed)
  Q_PROPERTY(int badgeKind READ badgeKind NOTIFY changed)
  Q_PROPERTY(bool badgeLive READ badgeLive NOTIFY changed)
  // The watched part (0..1) while the bar is shown, else -1.
  Q_PROPERTY(double watched READ watched NOTIFY changed)

 public:
  explicit VideoCardModel(QObject* parent = nullptr) : QObject(parent) {}
  void classBegin() override;
  void componentComplete() override {}

  CardItem item() const { return m_item; }
  void setItem(const CardItem& item);
  const VideoItem& video() const { return m_video; }

  QString videoId() const { return qs(m_video.id); }
  QString channelName() const { return shown_line(m_video.channel_name); }
  QString channelAvatar() const { return qs(m_video.channel_avatar.value_or("")); }
  bool hasChannelId() const { return m_video.channel_id.has_value(); }
  QString viewsText() const { return shown_line(m_video.views_text.value_or("")); }
  QString descriptionSnippet() const { return shown_line(m_video.description_snippet.value_or("")); }
  bool isShort() const { return m_video.is_short; }
  QString title() const { return m_title; }
  QString thumbnail() const { return m_thumbnail; }
  QString compactThumbnail() const { return m_compact_thumbnail; }
  QString metaLine() const { return m_meta; }
  QString badgeText() const { return m_badge_text; }
  int badgeKind() const { return m_badge_kind; }
  bool badgeLive() const { return m_badge_kind == 1; }
  double watched() const { return m_watched; }

  // A click on the card (Qt's button): the left button opens the video (in a background tab with
  // Ctrl held), the middle one in a background tab. A short card's click goes to the Shorts page
  // unless shorts play in the player.
  Q_INVOKABLE void open(int button);
  Q_INVOKABLE void openShort(int button);
  // The avatar or channel name: the channel page, when the video names its channel.
  Q_INVOKABLE void openChannel();
  // The overflow button: the video menu at this point of the window.
  Q_INVOKABLE void openMenu(double x, double y);
  // The pointer entered (true) or left the card: stream prefetch and the hover preview.
  Q_INVOKABLE void hover(bool hovered);

 Q_SIGNALS:
  void itemChanged();
  void changed();

 private:
  void recompute();
  void recompute_progress();

  UiContext* m_ui = nullptr;
  CardItem m_item;
  VideoItem m_video;
  QString m_title, m_thumbnail, m_compact_thumbnail, m_meta, m_badge_text;
  int m_badge_kind = 0;
  double m_watched = -1;
};

class ChannelCardModel : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(kelvarin::ui::CardItem item READ item WRITE setItem NOTIFY itemChanged)
  Q_PROPERTY(QString channelId READ channelId NOTIFY itemChanged)
  Q_PROPERTY(QString name READ name NOTIFY itemChanged)
  Q_PROPERTY(QString avatar READ avatar NOTIFY itemChanged)
  Q_PROPERTY(QString metaLine READ metaLine NOTIFY itemChanged)
  Q_PROPERTY(QString subscribersText READ subscribersText NOTIFY itemChanged)
  Q_PROPERTY(QString description READ description NOTIFY itemChanged)
  Q_PROPERTY(bool subscribed READ subscribed NOTIFY subscribedChanged)

 public:
  explicit ChannelCardModel(QObject* parent = nullptr) : QObject(parent) {}
  // A model QML makes reads its engine's context; one a page holds is given the page's cards' parts,
  // which outlive it.
  ChannelCardModel(const CardContext& parts, QObject* parent);
  void classBegin() override;
  void componentComplete() override {}

  CardItem item() const { return m_item; }
  void setItem(const CardItem& item);
  const ChannelItem& channel() const { return m_channel; }

  QString channelId() const { return QString::fromStdString(m_channel.id); }
  QString name() const { return shown_line(m_channel.name); }
  QString avatar() const { return QString::fromStdString(m_channel.avatar.value_or("")); }
  QString metaLine() const;
  QString subscribersText() const { return shown_line(m_channel.subscribers_text.value_or("")); }
  QString description() const { return shown_line(m_channel.description.value_or("")); }
  bool subscribed() const { return m_subscribed; }

  Q_INVOKABLE void open(int button);
  // The subscribe button's click: follows or unfollows as the store says now.
  Q_INVOKABLE void toggleSubscription();

 Q_SIGNALS:
  void itemChanged();
  void subscribedChanged();

 private:
  CardServices& cards() const;
  void follow_subscriptions();
  void read_subscribed();

  UiContext* m_ui = nullptr;             // made by QML
  const CardContext* m_parts = nullptr;  // held by a page
  CardItem m_item;
  ChannelItem m_channel;
  bool m_subscribed = false;
};

class PlaylistCardModel : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(kelvarin::ui::CardItem item READ item WRITE setItem NOTIFY itemChanged)
  Q_PROPERTY(QString playlistId READ playlistId NOTIFY itemChanged)
  Q_PROPERTY(QString title READ title NOTIFY itemChanged)
  Q_PROPERTY(QString thumbnail READ thumbnail NOTIFY itemChanged)
  Q_PROPERTY(QString channelName READ channelName NOTIFY itemChanged)
  Q_PROPERTY(QString videoCountText READ videoCountText NOTIFY itemChanged)

 public:
  explicit PlaylistCardModel(QObject* parent = nullptr) : QObject(parent) {}
  void classBegin() override;
  void componentComplete() override {}

  CardItem item() const { return m_item; }
  void setItem(const CardItem& item);

  QString playlistId() const { return QString::fromStdString(m_playlist.id); }
  QString title() const { return shown_line(m_playlist.title); }
  QString thumbnail() const { return QString::fromStdString(m_playlist.thumbnail.value_or("")); }
  QString channelName() const { return shown_line(m_playlist.channel_name.value_or("")); }
  QString videoCountText() const;

  Q_INVOKABLE void open(int button);

 Q_SIGNALS:
  void itemChanged();

 private:
  UiContext* m_ui = nullptr;
  CardItem m_item;
  PlaylistItem m_playlist;
};

}  // namespace kelvarin::ui
