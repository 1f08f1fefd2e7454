#pragma once
// What every card reads besides its own item, kept in memory so that drawing a card never queries
// the store or waits: the watch positions (the application's WatchProgressMap), whether the
// channels cards show are followed (each id looked up in the store on a worker when a card first
// asks, and all of them again whenever a write changes the followed channels, whoever made it: never
// the whole list), and the DeArrow lookups in flight (one per video id, however many cards show it). Card models
// connect to its signals and draw again when something they show changed. The interface session makes it over the store
// and the kit and hands it down (UiContext::cards(); QML: the Cards singleton of the engine's context).
//
// The QML singleton `Cards` is its face for views: the grid's layout and row spacing.
//
//   Item { readonly property var grid: Cards.gridLayout(width, 260, Ui.rem, AppSettings.grid_columns) }
//
// The session attaches the watch positions and the Player (whose updates move them); tests attach
// their own.
//
// Thread safety: UI thread only.

#include "api/services/DeArrow.h"
#include "player/controller/WatchProgressMap.h"
#include "store/Records.h"
#include "ui/kit/AppSettings.h"
#include "ui/kit/Changes.h"
#include "ui/kit/ReadGate.h"
#include "ui/kit/Worker.h"
#include "ui/player/PreviewEntity.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

class QQmlEngine;
class QJSEngine;

namespace kelvarin {
class Store;
struct Settings;
}  // namespace kelvarin

namespace kelvarin::ui {

class PlayerEntity;
class UiKit;

// The cards' DeArrow calls: one video's lookup on the server (blocks; the card lane runs it), and
// what the lookups' cache holds for a video. The program's are the DeArrow client and its cache
// (ui/startup/Wiring.h).
struct BrandingJobs {
  std::function<std::optional<Branding>(std::string video_id)> lookup;
  std::function<std::optional<BrandingEntry>(std::string_view video_id)> cached;
};

class CardServices final : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Cards)
  QML_SINGLETON
  // The hover preview (the PreviewHandle), or null when the program made none (tests of other views).
  Q_PROPERTY(kelvarin::ui::PreviewEntity* preview READ preview NOTIFY previewChanged)

 public:
  // The followed channels come from `store` (looked up on `worker`), the shown settings and language
  // from `kit`, DeArrow's answers from `branding`.
  CardServices(Store& store, UiKit& kit, Worker& worker, BrandingJobs branding, QObject* parent = nullptr);
  ~CardServices() override;
  static CardServices* create(QQmlEngine* engine, QJSEngine*);

  // ---- watch positions ----
  // The map the Player keeps current, and the Player whose updates move it (or null).
  void attach_watch_progress(std::shared_ptr<player::WatchProgressMap> map, PlayerEntity* player = nullptr);
  const std::shared_ptr<player::WatchProgressMap>& watch_progress() const { return m_progress; }
  std::optional<WatchProgress> progress(const std::string& video_id) const;
  // After the map changed outside the Player (an entry removed): the cards look again.
  void watch_progress_changed();

  // ---- followed channels ----
  // Whether the channel is followed, as last looked up. A channel no card asked for before reads as
  // not followed until its look-up (one on the worker for every id asked meanwhile) has answered;
  // subscriptionsChanged follows when an answer differs.
  bool is_subscribed(const std::string& channel_id);
  // The store was changed for this channel by the caller: the cards show it at once, before the
  // store's notice of the write arrives.
  void set_subscribed(const std::string& channel_id, bool subscribed);
  // Looks every channel asked for up again (each write that changed the followed channels ends here),
  // one look-up at a time however many writes come.
  void reload_subscriptions();

  // ---- DeArrow ----
  // Starts the lookup of a video not in the DeArrow cache unless one is running for it already.
  void request_branding(const std::string& video_id);
  // What the DeArrow cache holds for the video (none while nothing was looked up).
  std::optional<BrandingEntry> cached_branding(std::string_view video_id) const;
  bool branding_in_flight(const std::string& video_id) const { return m_branding_in_flight.contains(video_id); }

  // ---- for views ----
  // {columns, cardWidth} of the grid (the grid_columns setting passed in, so bindings follow it).
  Q_INVOKABLE QVariantMap gridLayout(double available, double minCardWidth, double gap, int gridColumns) const;
  Q_INVOKABLE double densitySpacing(const QString& density) const;
  Q_INVOKABLE QString remainingTime(double position, double duration) const;
  Q_INVOKABLE double previewProgress(double position, double duration) const;

  PreviewEntity* preview() const { return m_preview; }
  void set_preview(PreviewEntity* preview);

  // The settings the views show (the kit's published snapshot), and what the cards read of it.
  std::shared_ptr<const Settings> settings() const;
  const CardSettings& card_settings() const;

 Q_SIGNALS:
  void progressChanged();
  void subscriptionsChanged();
  void brandingArrived(const QString& videoId);
  // New settings were published or the language changed: the card models look again.
  void displayChanged();
  void previewChanged();

 private:
  void look_up_subscriptions();
  void start_subscription_look_up();

  Store& m_store;
  UiKit& m_kit;
  Worker& m_worker;
  BrandingJobs m_branding;
  StoreWatch m_store_watch;
  QPointer<PreviewEntity> m_preview;
  std::shared_ptr<player::WatchProgressMap> m_progress;
  QPointer<PlayerEntity> m_player;
  uint64_t m_seen_revision = 0;
  // Whether each channel asked for is followed; the ids asked for and not yet looked up; whether a
  // write asks for all of them again; the ids set by the caller while a look-up ran (its answer for
  // them is older).
  std::unordered_map<std::string, bool> m_subscribed;
  std::unordered_set<std::string> m_unknown;
  std::unordered_set<std::string> m_in_flight;  // the ids of the running look-up seen for the first time
  bool m_look_up_all = false;
  std::unordered_set<std::string> m_set_meanwhile;
  ReadGate m_look_ups;
  Lifetime m_life;
  std::unordered_set<std::string> m_branding_in_flight;
};

}  // namespace kelvarin::ui
