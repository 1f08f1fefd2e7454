/*
 * Publishes the library model's state to the view. Each change the model reports asks for a draw,
 * and the draw copies the model's lists into the card lists, works out the card widths and ends
 * with one signal for all the properties. The account's state and text are not copied but worked
 * out from the model whenever they are read.
 */
#include "ui/pages/library/LibraryPage.h"

#include "i18n/I18n.h"
#include "ui/cards/CardRules.h"

#include <algorithm>
#include <type_traits>

namespace kelvarin::ui::library {

namespace {

// Replaces the list's entries only when they differ, so drawn cards stay.
template <typename Record>
void set_if_changed(CardList& list, const std::vector<Record>& records) {
  // The sizes are compared first because std::equal walks the items as far as the records go. An
  // item of another type counts as different.
  const auto& items = list.items();
  const bool same = items.size() == records.size() &&
                    std::equal(records.begin(), records.end(), items.begin(), [](const Record& r, const Item& item) {
                      const auto* held = std::get_if<Record>(&item);
                      return held && *held == r;
                    });
  if (same) return;
  if constexpr (std::is_same_v<Record, VideoItem>) list.set_videos(records);
  else list.set_playlists(records);
}

}  // namespace

LibraryPage::LibraryPage(LibraryServices services, QObject* parent)
    : LibraryPageObject("LibraryPage", parent), m_settings(services.settings) {
  // m_settings was taken from the services in the initialiser list, before this move hands them to
  // the model.
  m_model = std::make_unique<LibraryModel>(std::move(services), [this] { request_draw(); });
  draw();
}

LibraryPage::~LibraryPage() = default;

int LibraryPage::accountState() const {
  const auto& account = m_model->account_playlists();
  if (!account) return -1;
  // The view gets the enumerator's number, so the order of Kind is part of the contract with QML.
  return static_cast<int>(account->kind);
}

QString LibraryPage::accountText() const {
  const auto& account = m_model->account_playlists();
  if (!account) return {};
  if (account->kind == AccountPlaylists::Kind::Failed)
    return qs(kelvarin::tr_fmt("Could not load your YouTube playlists: {0}", account->error));
  if (account->kind == AccountPlaylists::Kind::Loaded && account->playlists.empty())
    return qs(kelvarin::tr("No playlists on your account yet"));
  return {};
}

void LibraryPage::draw() {
  const uint32_t setting = library::library_settings_of(*m_settings->current()).grid_columns;
  // The widths are worked out on every draw, so a new width, rem or column setting takes effect
  // with the next one.
  m_playlist_width = grid_columns(layout_width(), kMinPlaylistCardWidth, rem(), setting).card_width;
  m_shelf_width = grid_columns(layout_width(), kMinShelfCardWidth, rem(), setting).card_width;

  set_if_changed(m_shelf, m_model->shelf());
  // Without an account section its card list is left as it is.
  if (const auto& account = m_model->account_playlists()) set_if_changed(m_account, account->playlists);
  set_if_changed(m_saved, m_model->saved_playlists());

  QVariantList local;
  for (const PlaylistSummary& p : m_model->local_playlists())
    local.push_back(QVariantMap{
        {"id", static_cast<qint64>(p.id)},
        {"title", qs(local_playlist_title(p))},
        {"icon", qs(local_playlist_icon(p))},
        {"countText", qs(kelvarin::tr_count(static_cast<uint64_t>(p.item_count), "{0} video", "{0} videos"))},
        {"thumbnail", qs(p.thumbnail.value_or(""))}});
  m_local = std::move(local);
  // Emitted last, so that bindings read the new widths and local playlists together.
  Q_EMIT changed();
}

}  // namespace kelvarin::ui::library
