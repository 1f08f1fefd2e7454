#pragma once
// The library overview: the page object the page factory makes for the Playlists route (the "You"
// entry), drawn by LibraryPage.qml. Its state and work are the plain LibraryModel's; this object
// publishes them: the history shelf, the account's playlists and their state, the local playlists'
// cards and the saved playlists, with the card widths for the view's width.
//
// Thread safety: UI thread only.

#include "ui/cards/CardList.h"
#include "ui/pages/library/LibraryModel.h"
#include "ui/pages/library/LibraryPageObject.h"

#include <QtQml/qqmlregistration.h>
#include <QString>
#include <QVariantList>

#include <memory>

namespace kelvarin::ui::library {

class LibraryPage : public LibraryPageObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the page factory")
  Q_PROPERTY(kelvarin::ui::CardList* shelf READ shelf CONSTANT)
  // -1 no account section, 0 loading, 1 loaded, 2 failed.
  Q_PROPERTY(int accountState READ accountState NOTIFY changed)
  Q_PROPERTY(QString accountText READ accountText NOTIFY changed)
  Q_PROPERTY(kelvarin::ui::CardList* accountPlaylists READ accountPlaylists CONSTANT)
  // {id, title, icon, countText, thumbnail} per local playlist, in the store's order.
  Q_PROPERTY(QVariantList localPlaylists READ localPlaylists NOTIFY changed)
  Q_PROPERTY(kelvarin::ui::CardList* savedPlaylists READ savedPlaylists CONSTANT)
  Q_PROPERTY(double playlistCardWidth READ playlistCardWidth NOTIFY changed)
  Q_PROPERTY(double shelfCardWidth READ shelfCardWidth NOTIFY changed)

 public:
  LibraryPage(LibraryServices services, QObject* parent = nullptr);
  ~LibraryPage() override;

  CardList* shelf() { return &m_shelf; }
  int accountState() const;
  QString accountText() const;
  CardList* accountPlaylists() { return &m_account; }
  QVariantList localPlaylists() const { return m_local; }
  CardList* savedPlaylists() { return &m_saved; }
  double playlistCardWidth() const { return m_playlist_width; }
  double shelfCardWidth() const { return m_shelf_width; }
  LibraryModel& model() { return *m_model; }

  Q_INVOKABLE void viewAll() { m_model->open_history(); }
  Q_INVOKABLE void openLocal(qint64 id) { m_model->open_local_playlist(id); }
  Q_INVOKABLE void newPlaylist() { m_model->ask_new_playlist(); }

 private:
  void draw() override;

  CardList m_shelf;
  CardList m_account;
  CardList m_saved;
  QVariantList m_local;
  double m_playlist_width = 260;
  double m_shelf_width = 220;
  SettingsHolder* m_settings;
  std::unique_ptr<LibraryModel> m_model;
};

}  // namespace kelvarin::ui::library
