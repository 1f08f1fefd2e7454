/*
 * Publishes a PlaylistModel to QML. Getters turn the model's state into Qt types, and invokable
 * methods pass the user's actions on to the model. When the model reports a change, the page
 * requests a draw, and draw() rebuilds the rows and caption before it emits `changed`, on which
 * the properties are read again.
 */
#include "ui/pages/playlist/PlaylistPage.h"

#include "i18n/I18n.h"
#include "recommend/Recommend.h"
#include "ui/kit/TextBounds.h"

namespace kelvarin::ui::playlist {

PlaylistPage::PlaylistPage(PlaylistSource source, library::LibraryServices services, QObject* parent)
    : LibraryPageObject("PlaylistPage", parent), m_friendly(services.friendly_error) {
  // m_friendly was copied from the services in the initializer list, before they are moved away
  // here.
  m_model = std::make_unique<PlaylistModel>(std::move(source), std::move(services), [this] { request_draw(); });
  // Publishes the loading state at once, without waiting for the model's first answer.
  draw();
}

PlaylistPage::~PlaylistPage() = default;

QString PlaylistPage::title() const { return shown_line(m_model->shown_title()); }

QString PlaylistPage::owner() const {
  const auto& owner = m_model->owner();
  if (!owner) return {};
  // Only the fixed "You" of a local playlist is translated; a channel's name is shown as it came.
  return isLocal() ? qs(kelvarin::tr(owner->name)) : qs(owner->name);
}

// Matches the conditions in PlaylistModel::open_owner, so the owner looks clickable only when a
// click leads somewhere.
bool PlaylistPage::ownerOpens() const { return !isLocal() && m_model->owner() && m_model->owner()->channel_id; }
QString PlaylistPage::countLine() const { return qs(m_model->count_line()); }
QString PlaylistPage::description() const { return qs(m_model->description().value_or("")); }
QString PlaylistPage::cover() const { return qs(m_model->cover().value_or("")); }

QString PlaylistPage::errorText() const {
  // Calling an empty std::function throws, so a missing m_friendly gives no text.
  if (m_model->content().kind != PlaylistContent::Kind::Failed || !m_friendly) return {};
  return qs(m_friendly(m_model->content().error));
}

bool PlaylistPage::empty() const {
  // Means a loaded playlist without videos; a search that hides all of them is noMatch instead.
  return m_model->content().kind == PlaylistContent::Kind::Loaded && m_model->content().videos.empty();
}

QVariantList PlaylistPage::sortChips() const {
  QVariantList out;
  for (const auto& [sort, label] : kSortChips)
    out.push_back(QVariantMap{{"id", QStringLiteral("pl-sort-%1").arg(static_cast<int>(sort))},
                              {"label", qs(kelvarin::tr(label))},
                              {"value", static_cast<int>(sort)},
                              {"selected", sort == m_model->sort()}});
  return out;
}

void PlaylistPage::setSearch(const QString& text) { m_model->set_search(text.toStdString()); }
void PlaylistPage::setSort(int sort) {
  // QML can pass any int, so the range is checked before the cast; 5 or -1 is ignored.
  if (sort >= 0 && sort <= 4) m_model->set_sort(static_cast<PlaylistSort>(sort));
}
void PlaylistPage::list_moved(const ListGeometry& geometry) { m_model->list_moved(geometry); }
void PlaylistPage::shown_changed() {
  m_model->set_shown(is_shown());
  // Shown again: the list's end is checked once more.
  if (is_shown()) request_draw();
}
// Takes the place in the playlist that draw() stores in each row. A negative value turns into a
// huge size_t, which the model's bounds check rejects.
void PlaylistPage::moveUp(int position) { m_model->move_up(static_cast<size_t>(position)); }
void PlaylistPage::moveDown(int position) { m_model->move_down(static_cast<size_t>(position)); }
void PlaylistPage::removeAt(int position) { m_model->remove(static_cast<size_t>(position)); }
void PlaylistPage::playAt(int position) { m_model->play_row(static_cast<size_t>(position)); }
void PlaylistPage::playAll(bool shuffle) {
  m_model->play_all(shuffle, [](uint64_t n) { return thread_random_below(n); });
}
void PlaylistPage::openOwner() { m_model->open_owner(); }
void PlaylistPage::downloadAll() { m_model->download_all(); }
void PlaylistPage::share() { m_model->copy_link(); }
void PlaylistPage::toggleSaved() { m_model->toggle_saved(); }
void PlaylistPage::rename() { m_model->ask_rename(); }
void PlaylistPage::deletePlaylist() { m_model->ask_delete(); }
void PlaylistPage::removeWatched() { m_model->remove_watched(); }

void PlaylistPage::draw() {
  std::vector<library::LibraryRow> rows;
  const std::vector<VideoItem>& videos = m_model->content().videos;
  // These are indexes into `videos` above, valid because nothing changes the model during this
  // call. Until the content is loaded there are none.
  const std::vector<size_t> order = m_model->order();
  rows.reserve(order.size());
  for (size_t position : order)
    rows.push_back(
        library::LibraryRow{0, videos[position].id, {}, {Item(videos[position])}, static_cast<int64_t>(position)});
  // `this->` is needed because the local `rows` hides the method.
  this->rows()->set_rows(std::move(rows));
  // The tab and the window show the playlist's name once it is known ("Watch later", a user's own).
  const bool named =
      isLocal() ? m_model->content().kind == PlaylistContent::Kind::Loaded : m_model->record().has_value();
  set_caption(named ? m_model->shown_title() : std::string());
  // Comes last because noMatch counts the rows, which must already be the new ones when QML reads
  // it.
  Q_EMIT changed();
}

}  // namespace kelvarin::ui::playlist
