#pragma once
// The followed channels page: the page object the page factory makes for the Channels route, drawn
// by ChannelsPage.qml. Its state and work are the plain ChannelsModel's; this object publishes
// them: the title with the number of followed channels, the profile chips, and the channel rows as
// filtered, each with its membership of the chosen profile.
//
// Thread safety: UI thread only.

#include "ui/pages/channels/ChannelsModel.h"
#include "ui/pages/library/LibraryPageObject.h"

#include <QtQml/qqmlregistration.h>
#include <QString>
#include <QVariantList>

#include <memory>

namespace kelvarin::ui::channels {

class ChannelsPage : public library::LibraryPageObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the page factory")
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
  Q_PROPERTY(bool showDelete READ showDelete NOTIFY changed)

 public:
  ChannelsPage(library::LibraryServices services, QObject* parent = nullptr);
  ~ChannelsPage() override;

  QString title() const;
  QVariantList chips() const;
  bool showDelete() const { return m_model->selected_profile().has_value(); }
  ChannelsModel& model() { return *m_model; }

  Q_INVOKABLE void setFilter(const QString& text);
  // -1: "All".
  Q_INVOKABLE void selectProfile(qint64 profileId);
  Q_INVOKABLE void newProfile() { m_model->ask_new_profile(); }
  Q_INVOKABLE void deleteProfile() { m_model->ask_delete_profile(); }
  Q_INVOKABLE void toggleInProfile(const QString& channelId) { m_model->toggle_in_profile(channelId.toStdString()); }
  Q_INVOKABLE void openChannel(const QString& channelId) { m_model->open_channel(channelId.toStdString()); }
  // x and y in window coordinates.
  Q_INVOKABLE void openMenu(const QString& channelId, double x, double y) {
    m_model->open_menu(channelId.toStdString(), x, y);
  }

 private:
  void draw() override;

  std::unique_ptr<ChannelsModel> m_model;
};

}  // namespace kelvarin::ui::channels
