#include "ui/pages/subscriptions/FeedModel.h"

#include "i18n/I18n.h"
#include "ui/kit/ContentFilter.h"

#include <algorithm>

namespace kelvarin::ui::feed {

using library::LibraryRow;

namespace {

// The channels of the profile with the id, among the profiles; none (all channels) when no profile
// is chosen or it no longer exists.
ProfileFilter profile_channels(const std::vector<Profile>& profiles, const std::optional<int64_t>& selected) {
  if (!selected) return std::nullopt;
  for (const auto& p : profiles)
    if (p.id == *selected) return p.channels;
  return std::nullopt;
}

struct FeedRead {
  bool ok = false;
  std::vector<SubscriptionRecord> channels;
  std::vector<Profile> profiles;
  CachedFeed feed;
};

// The followed channels, the profiles and the chosen profile's cached feed, each read once.
FeedRead read_feed(Store& store, std::optional<int64_t> selected) {
  FeedRead out;
  auto channels = store.list_subscriptions();
  auto profiles = store.list_profiles();
  // If either list can't be read, `ok` stays false and `read_lists` keeps what it already shows.
  if (!channels || !profiles) return out;
  out.ok = true;
  out.channels = std::move(channels).value();
  out.profiles = std::move(profiles).value();
  // The profile is looked up in the list just read, so a profile edited or deleted since the last
  // read filters by its current channels.
  out.feed = load_cached_feed(store, out.channels, profile_channels(out.profiles, selected));
  return out;
}

}  // namespace

FeedModel::FeedModel(library::LibraryServices services, std::function<void()> changed)
    : m_s(std::move(services)), m_changed(std::move(changed)) {
  // The watchers are set before the first read, so a change made while that read runs starts a
  // newer one.
  m_list_changes = m_s.watch_store({StoreList::Subscriptions, StoreList::Profiles}, m_life, [this] { read_lists(); });
  // While a refresh runs, its result brings the rows; the channels it writes one by one are not read.
  m_cache_changes = m_s.watch_store({StoreList::FeedCache}, m_life, [this] {
    if (!m_refreshing) read_rows(false);
  });
  // The filters are applied at each drawing; watched videos matter while they are hidden.
  m_settings_changes = m_s.watch_settings(
      {"hide_watched_in_feed", "hide_shorts", "hide_live", "hide_upcoming", "blocked_channels", "blocked_keywords"},
      m_life, [this] { m_changed(); });
  read_lists();
}

FeedModel::~FeedModel() = default;

bool FeedModel::hide_watched() const { return m_s.current_settings().filters.hide_watched_in_feed; }
bool FeedModel::hide_shorts() const { return m_s.current_settings().filters.hide_shorts; }
uint32_t FeedModel::grid_columns_setting() const { return m_s.current_settings().grid_columns; }

// `signed_in` may be an empty function, which counts as signed out. Before the first read an empty
// channel list means nothing yet, hence `m_ready`.
bool FeedModel::empty_state() const { return m_ready && m_channels.empty() && !(m_s.signed_in && m_s.signed_in()); }

ProfileFilter FeedModel::chosen_channels() const { return profile_channels(m_profiles, m_selected); }

void FeedModel::read_lists() {
  if (m_list_gate.ask()) start_list_read();
}

void FeedModel::start_list_read() {
  const uint64_t request = m_list_reads.start();
  const uint64_t rows_request = m_row_reads.start();  // this read brings the rows too
  auto ended = [this] {
    if (m_list_gate.ended()) start_list_read();
  };
  m_s.run(
      m_life, [store = m_s.store, selected = m_selected] { return read_feed(*store, selected); },
      [this, request, rows_request, ended](FeedRead read) {
        if (!m_list_reads.is_current(request) || !read.ok) return ended();
        const bool first = !m_ready;
        m_ready = true;
        m_channels = std::move(read.channels);
        m_profiles = std::move(read.profiles);
        if (m_row_reads.is_current(rows_request)) {
          m_rows = std::move(read.feed.items);
          if (!m_refreshing) m_fetched_at = read.feed.oldest_fetched_at;
        }
        if (first && refresh_on_open(m_s.signed_in && m_s.signed_in(), m_fetched_at, m_s.clock->unix_seconds(),
                                     !m_channels.empty()))
          start_refresh();
        m_changed();
        ended();
      },
      [ended, owner = m_life.weak()](const Error&) {
        if (!owner.expired()) ended();
      });
}

void FeedModel::read_rows(bool keep_time) {
  m_rows_keep_time = keep_time;
  if (m_row_gate.ask()) start_rows_read();
}

void FeedModel::start_rows_read() {
  const uint64_t request = m_row_reads.start();
  auto ended = [this] {
    if (m_row_gate.ended()) start_rows_read();
  };
  m_s.run(
      m_life, [store = m_s.store, channels = chosen_channels()] { return load_cached_feed(*store, channels); },
      [this, request, keep_time = m_rows_keep_time, ended](Result<CachedFeed> feed) {
        if (m_row_reads.is_current(request) && feed) {
          m_rows = std::move(feed->items);
          if (!keep_time) m_fetched_at = feed->oldest_fetched_at;
          m_changed();
        }
        ended();
      },
      [ended, owner = m_life.weak()](const Error&) {
        if (!owner.expired()) ended();
      });
}

void FeedModel::select_profile(std::optional<int64_t> profile_id) {
  m_selected = profile_id;
  m_row_reads.start();  // a read of the former profile's rows on its way is not shown
  read_rows(false);
  m_changed();
}

void FeedModel::set_kind(FeedKind kind) {
  m_kind = kind;
  m_changed();
}

void FeedModel::toggle_hide_watched() {
  m_s.run_detached([settings = m_s.settings] { return library::toggle_hide_watched_in_feed(*settings); },
                   [](Status) {});
}

void FeedModel::start_refresh() {
  if (m_refreshing) return;
  m_refreshing = true;
  m_progress->done.store(0);
  const ProfileFilter channels = chosen_channels();
  const RefreshPlan plan = refresh_plan(m_s.signed_in && m_s.signed_in(), channels, m_channels.size());
  m_progress->total.store(plan.total);
  m_s.ui->post_after(std::chrono::milliseconds(kProgressTickMs), [this, owner = m_life.weak()] {
    if (!owner.expired()) tick();
  });

  auto apply = [this, started_with = m_selected](Result<FeedRefreshResult> result) {
    m_refreshing = false;
    const RefreshReport report = refresh_report(result, m_s.friendly_error);
    // A refresh that refreshed nothing leaves the time of the cache it kept.
    if (report.refreshed) m_fetched_at = std::max<int64_t>(0, m_s.clock->unix_seconds());
    if (m_selected == started_with && result) {
      m_row_reads.start();  // a read of the cache on its way is older than these rows
      m_rows = std::move(result->items);
    } else {
      // Another profile was chosen meanwhile (or no rows came): its own cached rows, with the
      // refresh's time, or with their own when nothing was refreshed.
      read_rows(report.refreshed || m_selected == started_with);
    }
    if (report.toast) m_s.toast(*report.toast);
    m_changed();
  };
  m_s.run(
      m_life,
      [job = m_s.refresh_feed, channels, progress = m_progress, account = plan.use_account] {
        return job(channels, progress, account);
      },
      apply, [apply](const Error& fault) mutable { apply(Result<FeedRefreshResult>(fault)); });
  m_changed();
}

// Each tick posts the next one, so the chain ends by itself at a tick that finds no refresh
// running.
void FeedModel::tick() {
  if (!m_refreshing) return;
  m_changed();
  m_s.ui->post_after(std::chrono::milliseconds(kProgressTickMs), [this, owner = m_life.weak()] {
    if (!owner.expired()) tick();
  });
}

std::string FeedModel::status() const {
  return status_text(m_fetched_at, m_refreshing, m_progress->done.load(), m_progress->total.load(), *m_s.clock);
}

void FeedModel::list_moved(const ListGeometry& geometry) {
  // Only while uploads the filters keep are left to draw: a list that shows all it keeps is done.
  if (m_visible_limit >= m_kept || !near_end(geometry, kNearEndDistance)) return;
  m_visible_limit += kFeedStep;
  m_changed();
}

void FeedModel::set_columns(size_t columns, size_t short_columns) {
  // At least 1: `view()` advances by the Shorts column count and would never end with 0.
  columns = std::max<size_t>(columns, 1);
  short_columns = std::max<size_t>(short_columns, 1);
  // `FeedPage::draw` calls this at each drawing and a change asks for another drawing, so
  // unchanged values must stay silent.
  if (columns == m_columns && short_columns == m_short_columns) return;
  m_columns = columns;
  m_short_columns = short_columns;
  m_changed();
}

FeedModel::FeedView FeedModel::view() const {
  const std::vector<size_t> kept = filter_feed_rows(m_rows.list(), m_s.current_settings().filters, m_s.watched, m_kind);
  const size_t shown = std::min(kept.size(), m_visible_limit);
  FeedView out;
  out.kept = kept.size();
  m_kept = kept.size();
  out.content_spinner = kept.empty() && m_refreshing;
  out.no_videos = kept.empty() && m_ready && !m_refreshing;
  std::vector<LibraryRow>& rows = out.rows;
  if (m_kind == FeedKind::Shorts) {
    for (size_t i = 0; i < shown; i += m_short_columns) {
      LibraryRow row{kShortsRow};
      for (size_t k = i; k < std::min(shown, i + m_short_columns); ++k) row.items.emplace_back(m_rows[kept[k]]);
      rows.push_back(std::move(row));
    }
    return out;
  }
  const int64_t now = m_s.clock->unix_seconds();
  std::string_view label;
  LibraryRow cards{kCardsRow};
  auto flush = [&] {
    if (!cards.items.empty()) rows.push_back(std::move(cards));
    cards = LibraryRow{kCardsRow};
  };
  for (size_t k = 0; k < shown; ++k) {
    const VideoItem& v = m_rows[kept[k]];
    const std::string_view group = day_group(v.published_ts, now);
    if (group != label || k == 0) {
      flush();
      label = group;
      rows.push_back(LibraryRow{kGroupRow, {}, std::string(group)});
    }
    cards.items.emplace_back(v);
    if (cards.items.size() == m_columns) flush();
  }
  flush();
  if (kept.size() > shown) rows.push_back(LibraryRow{kSpinnerRow});
  return out;
}

}  // namespace kelvarin::ui::feed
