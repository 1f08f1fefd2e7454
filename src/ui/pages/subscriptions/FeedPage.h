#pragma once
// The subscriptions feed page: the page object the page factory makes for the Subscriptions route,
// drawn by FeedPage.qml. Its state and work are the plain FeedModel's; this object publishes them:
// the profile and kind chips, the status text and the buttons, and the feed's rows (day groups and
// rows of cards, laid out for the view's width) as a model that changes only where it differs.
//
// Thread safety: UI thread only.

#include "ui/pages/library/LibraryPageObject.h"
#include "ui/pages/subscriptions/FeedModel.h"

#include <QtQml/qqmlregistration.h>
#include <QString>
#include <QVariantList>

#include <memory>

namespace kelvarin::ui::feed {

class FeedPage : public library::LibraryPageObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the page factory")
  Q_PROPERTY(bool ready READ ready NOTIFY changed)
  Q_PROPERTY(bool emptyState READ emptyState NOTIFY changed)
  Q_PROPERTY(QVariantList profileChips READ profileChips NOTIFY changed)
  Q_PROPERTY(QVariantList kindChips READ kindChips NOTIFY changed)
  Q_PROPERTY(QString status READ status NOTIFY changed)
  Q_PROPERTY(bool hideWatched READ hideWatched NOTIFY changed)
  Q_PROPERTY(bool contentSpinner READ contentSpinner NOTIFY changed)
  Q_PROPERTY(bool noVideos READ noVideos NOTIFY changed)
  Q_PROPERTY(double cardWidth READ cardWidth NOTIFY changed)
  Q_PROPERTY(double shortCardWidth READ shortCardWidth NOTIFY changed)

 public:
  FeedPage(library::LibraryServices services, QObject* parent = nullptr);
  ~FeedPage() override;

  bool ready() const { return m_model->ready(); }
  bool emptyState() const { return m_model->empty_state(); }
  QVariantList profileChips() const;
  QVariantList kindChips() const;
  QString status() const { return QString::fromStdString(m_model->status()); }
  bool hideWatched() const { return m_model->hide_watched(); }
  bool contentSpinner() const { return m_content_spinner; }
  bool noVideos() const { return m_no_videos; }
  double cardWidth() const { return m_card_width; }
  double shortCardWidth() const { return m_short_card_width; }
  FeedModel& model() { return *m_model; }

  // -1: "All channels".
  Q_INVOKABLE void selectProfile(qint64 profileId);
  Q_INVOKABLE void selectKind(int kind);
  Q_INVOKABLE void toggleHideWatched() { m_model->toggle_hide_watched(); }
  Q_INVOKABLE void refreshFeed() { m_model->start_refresh(); }
  Q_INVOKABLE void manage() { m_model->open_channels(); }
  Q_INVOKABLE void signIn() { m_model->sign_in(); }
  Q_INVOKABLE void importSubscriptions() { m_model->open_settings(); }

 private:
  void draw() override;
  void list_moved(const ListGeometry& geometry) override;

  std::unique_ptr<FeedModel> m_model;
  double m_card_width = 300;
  double m_short_card_width = 200;
  bool m_content_spinner = false;
  bool m_no_videos = false;
};

}  // namespace kelvarin::ui::feed
