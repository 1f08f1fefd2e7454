#pragma once
// The playlist page: the page object the page factory makes for a local playlist's route and a
// YouTube playlist's, drawn by PlaylistPage.qml. Its state and work are the plain PlaylistModel's;
// this object publishes them: the header (cover, title, owner, count line, description, which
// buttons show), the list's state, and its rows as searched and sorted, each keeping its place in
// the playlist. The view reports the list's geometry; the page asks for more near its end.
//
// Thread safety: UI thread only.

#include "ui/pages/library/LibraryPageObject.h"
#include "ui/pages/playlist/PlaylistModel.h"

#include <QtQml/qqmlregistration.h>
#include <QString>

#include <memory>

namespace kelvarin::ui::playlist {

class PlaylistPage : public library::LibraryPageObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the page factory")
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString owner READ owner NOTIFY changed)
  Q_PROPERTY(bool ownerOpens READ ownerOpens NOTIFY changed)
  Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
  Q_PROPERTY(QString description READ description NOTIFY changed)
  Q_PROPERTY(QString cover READ cover NOTIFY changed)
  // 0 loading, 1 loaded, 2 failed.
  Q_PROPERTY(int state READ state NOTIFY changed)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
  Q_PROPERTY(bool empty READ empty NOTIFY changed)
  Q_PROPERTY(bool noMatch READ noMatch NOTIFY changed)
  Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
  // The list stopped asking for more on pages that added nothing ("No more results").
  Q_PROPERTY(bool pagingEnded READ pagingEnded NOTIFY changed)
  Q_PROPERTY(bool isLocal READ isLocal CONSTANT)
  Q_PROPERTY(bool saved READ saved NOTIFY changed)
  Q_PROPERTY(bool showSave READ showSave NOTIFY changed)
  Q_PROPERTY(bool showRemoveWatched READ showRemoveWatched NOTIFY changed)
  Q_PROPERTY(bool showEdit READ showEdit NOTIFY changed)
  Q_PROPERTY(int sort READ sort NOTIFY changed)
  Q_PROPERTY(QVariantList sortChips READ sortChips NOTIFY changed)

 public:
  PlaylistPage(PlaylistSource source, library::LibraryServices services, QObject* parent = nullptr);
  ~PlaylistPage() override;

  QString title() const;
  QString owner() const;
  bool ownerOpens() const;
  QString countLine() const;
  QString description() const;
  QString cover() const;
  int state() const { return static_cast<int>(m_model->content().kind); }
  QString errorText() const;
  bool empty() const;
  bool noMatch() const { return !empty() && state() == 1 && rows()->count() == 0; }
  bool loadingMore() const { return m_model->loading_more(); }
  bool pagingEnded() const { return m_model->paging_ended(); }
  bool isLocal() const { return is_local(m_model->source()); }
  bool saved() const { return m_model->saved(); }
  bool showSave() const { return m_model->buttons().save; }
  bool showRemoveWatched() const { return m_model->buttons().remove_watched; }
  bool showEdit() const { return m_model->buttons().rename; }
  int sort() const { return static_cast<int>(m_model->sort()); }
  QVariantList sortChips() const;
  PlaylistModel& model() { return *m_model; }

  Q_INVOKABLE void setSearch(const QString& text);
  Q_INVOKABLE void setSort(int sort);
  Q_INVOKABLE void moveUp(int position);
  Q_INVOKABLE void moveDown(int position);
  Q_INVOKABLE void removeAt(int position);
  Q_INVOKABLE void playAt(int position);
  Q_INVOKABLE void playAll(bool shuffle);
  Q_INVOKABLE void openOwner();
  Q_INVOKABLE void downloadAll();
  Q_INVOKABLE void share();
  Q_INVOKABLE void toggleSaved();
  Q_INVOKABLE void rename();
  Q_INVOKABLE void deletePlaylist();
  Q_INVOKABLE void removeWatched();

 private:
  void draw() override;
  void list_moved(const ListGeometry& geometry) override;
  void shown_changed() override;

  std::unique_ptr<PlaylistModel> m_model;
  std::function<std::string(std::string_view)> m_friendly;
};

}  // namespace kelvarin::ui::playlist
