#include "ui/pages/home/HomePage.h"

#include "api/innertube/SignedIn.h"
#include "i18n/I18n.h"
#include "store/Store.h"
#include "ui/app/ShellActions.h"
#include "ui/cards/CardItem.h"
#include "ui/cards/CardRules.h"
#include "ui/cards/CardServices.h"
#include "ui/kit/Changes.h"
#include "ui/kit/ContentFilter.h"
#include "ui/kit/ErrorText.h"
#include "ui/kit/QtText.h"
#include "ui/kit/UiScale.h"
#include "ui/pages/home/HomeFeed.h"

#include <algorithm>

namespace kelvarin::ui {

namespace {

// Explore values are shifted by one because 0 means Home: enumerator 3 becomes 4, the same value
// update_chips gives the chip at n = 3.
int64_t route_category(const Route& route) {
  if (const auto* explore = std::get_if<route::Explore>(&route)) return static_cast<int64_t>(explore->category) + 1;
  return home::kHomeCategory;
}

QVariantMap chip(const QString& id, std::string_view label, int64_t value, int64_t current) {
  return {{"id", id}, {"label", qs(label)}, {"value", static_cast<qint64>(value)}, {"selected", value == current}};
}

// The first chip's label: "All", except for a user who is signed out everywhere and follows no
// channel, who gets "For you" with a watch history to work from and "Popular" without.
std::string_view first_chip_label(Store& store, const SettingsHolder& settings, const SignedInServices& sign_ins) {
  if (sign_ins.account_signed_in() || sign_ins.session_connected() || store.has_subscriptions())
    return kelvarin::tr("All");
  return recommendations_ready(store, *settings.current()) ? kelvarin::tr("For you") : kelvarin::tr("Popular");
}

// The map of one row: its kind, its gap, its cards and its first entry's index.
QVariantMap row_map(const home::HomeFeedRow& row, const std::vector<Item>* items) {
  QVariantList cards;
  cards.reserve(static_cast<qsizetype>(row.entries.size()));
  if (items)
    for (size_t i : row.entries)
      if (i < items->size()) cards.push_back(QVariant::fromValue(CardItem((*items)[i])));
  QVariantMap map;
  map.insert(QStringLiteral("kind"), static_cast<int>(row.kind));
  map.insert(QStringLiteral("gap"), static_cast<double>(row.gap));
  map.insert(QStringLiteral("items"), std::move(cards));
  map.insert(QStringLiteral("first"), row.entries.empty() ? -1 : static_cast<int>(row.entries.front()));
  return map;
}

}  // namespace

void update_home_list(RowMapsModel& list, HomeRowKeys& keys, const home::HomeModel& model,
                      const home::RowsChange& change) {
  const std::vector<home::HomeFeedRow>& rows = *model.rows();
  const size_t kept = change.remeasure_all ? 0 : std::min({change.first, keys.keys.size(), rows.size()});
  keys.keys.resize(kept);
  keys.keys.reserve(rows.size());
  while (keys.keys.size() < rows.size()) keys.keys.push_back({QString::number(keys.keys.size()), ++keys.last_version});
  const home::HomeFeedState& feed = model.feed();
  const std::vector<Item>* items =
      feed.kind == home::HomeFeedState::Kind::Items && feed.items ? feed.items.get() : nullptr;
  list.update(keys.keys, [&](size_t i) { return row_map(rows[i], items); });
}

HomePage::HomePage(const Route& route, const HomeParts& parts, home::HomeServices services, QObject* parent)
    : HomePage(route_category(route), parts, std::move(services), parent) {}

HomePage::HomePage(int64_t category, const HomeParts& parts, home::HomeServices services, QObject* parent)
    : PageBase("HomePage", parent),
      m_cards(parts.cards),
      m_store(parts.store),
      m_settings(parts.settings),
      m_sign_ins(parts.sign_ins) {
  follow_rows(m_rows);
  // The page area's width as the shell last saw it, and the rem, so the first rows (a cached first
  // screen among them) are laid out as they stay when the view reports its width.
  const ShellActions* shell = parts.shell;
  const UiScale* scale = parts.scale;
  start_layout(shell ? shell->content_width() : 0, scale ? static_cast<float>(scale->rem()) : 16.0f);
  m_model = std::make_unique<home::HomeModel>(
      category, std::move(services), [this] { request_draw(); },
      [this] {
        scroll_reset();
        Q_EMIT listReset();
      },
      [this] { return scroll_y(); });
  update_chips();
  connect(&m_cards, &CardServices::displayChanged, this, [this] {
    update_chips();
    request_draw();
  });
  connect(&m_cards, &CardServices::progressChanged, this, [this] { request_draw(); });
  // The first chip's label depends on the sign-ins (kept in the key/value rows), whether any channel
  // is followed and whether there is a watch history.
  m_store_watch = watch_store(m_store, parts.executor, this, [this](const StoreChange& change) {
    if (change.changed(StoreList::Subscriptions) || change.changed(StoreList::KeyValue) ||
        change.changed(StoreList::History))
      update_chips();
  });
  draw();
}

HomePage::~HomePage() = default;

int HomePage::state() const {
  switch (m_model->feed().kind) {
    case home::HomeFeedState::Kind::Loading: return Loading;
    case home::HomeFeedState::Kind::Items: return Items;
    case home::HomeFeedState::Kind::Error: return Error;
  }
  return Loading;
}

QString HomePage::errorText() const {
  if (m_model->feed().kind != home::HomeFeedState::Kind::Error) return {};
  return QString::fromStdString(friendly_error_text(m_model->feed().error));
}

QString HomePage::emptyText() const {
  if (m_model->category() != home::kRecentCategory) return {};
  return QString::fromStdString(tr_fmt(
      "No videos from the last {0} days in your feed yet. Sign in or subscribe to some channels to fill this up.",
      home::kRecentDays));
}

// A token alone is enough: when the filters dropped every entry of a page, the list stays up so
// the next page can still be asked for.
bool HomePage::showList() const {
  return m_model->feed().kind == home::HomeFeedState::Kind::Items &&
         (m_rows.count() > 0 || m_model->continuation().has_value());
}

void HomePage::selectCategory(qint64 category) {
  // The model must have the new category first, since update_chips reads it to mark the selected
  // chip.
  m_model->select_category(category);
  update_chips();
}

void HomePage::layout_changed(double old_width) {
  // The first width the view reports replaces the stand-in the rows were laid out at: they are laid
  // out again before the view draws its first frame, so no frame shows the stand-in's columns.
  if (!home::has_layout_width(static_cast<float>(old_width)) &&
      home::has_layout_width(static_cast<float>(view_width()))) {
    draw_now();
    return;
  }
  request_draw();
}

void HomePage::list_moved(const ListGeometry& geometry) {
  m_model->check_load_more(geometry.content_height, geometry.viewport_height, geometry.scroll_y);
}

void HomePage::draw() {
  const std::shared_ptr<const Settings> settings = m_cards.settings();
  const float width = home::layout_width(static_cast<float>(view_width()));
  const CardSettings& shown = m_cards.card_settings();
  const GridLayout grid = grid_columns(width, home::kMinCardWidth, rem(), shown.grid_columns);
  home::RowLayout layout;
  layout.columns = grid.columns;
  layout.shelf_capacity = home::shelf_capacity(width, rem());
  layout.rem = rem();
  layout.row_spacing = density_spacing(shown.density);
  const home::WatchedTest watched = [this](std::string_view id) {
    return m_cards.progress(std::string(id)).has_value();
  };
  const home::RowsChange change = m_model->update_rows(filter_rules_of(*settings), watched, layout, grid.card_width);
  if (grid.card_width != m_card_width || grid.columns != m_columns) {
    m_card_width = grid.card_width;
    m_columns = grid.columns;
  }
  if (change.changed) update_home_list(m_rows, m_row_keys, *m_model, change);
  Q_EMIT changed();
}

void HomePage::update_chips() {
  const int64_t current = m_model ? m_model->category() : home::kHomeCategory;
  QVariantList chips;
  chips.push_back(chip("chip-all", first_chip_label(m_store, m_settings, m_sign_ins), home::kHomeCategory, current));
  chips.push_back(chip("chip-recent", kelvarin::tr("Recently uploaded"), home::kRecentCategory, current));
  if (!m_cards.card_settings().hide_explore) {
    for (size_t n = 0; n < home::kExploreCategories.size(); ++n)
      chips.push_back(chip(QStringLiteral("chip-%1").arg(n), kelvarin::tr(home::kExploreCategories[n].label),
                           static_cast<int64_t>(n) + 1, current));
  }
  if (chips == m_chips) return;
  m_chips = std::move(chips);
  Q_EMIT changed();
}

}  // namespace kelvarin::ui
