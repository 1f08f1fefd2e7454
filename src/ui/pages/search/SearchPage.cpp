#include "ui/pages/search/SearchPage.h"

#include "i18n/I18n.h"
#include "settings/Settings.h"
#include "ui/cards/CardItem.h"
#include "ui/cards/CardServices.h"
#include "ui/kit/ErrorText.h"
#include "ui/kit/QtText.h"
#include "ui/kit/UiContext.h"

#include <QMetaObject>

#include <algorithm>

namespace kelvarin::ui {

namespace {

using search::FilterField;
using search::RowKind;

int row_kind(RowKind kind) {
  switch (kind) {
    case RowKind::Video: return 0;
    case RowKind::Channel: return 1;
    case RowKind::Playlist: return 2;
    case RowKind::Shelf: return 3;
    case RowKind::Empty: return 4;
    case RowKind::Loading: return 5;
    case RowKind::End: return 6;
  }
  return 0;
}

QVariantMap option(const std::string& id, std::string_view label, bool chosen) {
  return {{"id", QString::fromStdString(id)}, {"label", qs(kelvarin::tr(label))}, {"chosen", chosen}};
}

QVariantMap group(std::string_view title, QVariantList options) {
  return {{"title", qs(kelvarin::tr(title))}, {"options", options}};
}

QVariantMap value_group(const search::FilterGroup& g, const SearchFilters& filters) {
  const uint8_t current = search::filter_value(filters, g.field);
  QVariantList options;
  for (const auto& o : g.options)
    options.push_back(
        option(search::filter_option_id(g.title, o.value), o.label, search::option_chosen(o.value, current)));
  return group(g.title, options);
}

}  // namespace

// ---- rows ----

SearchRows::Row SearchRows::make_row(search::SearchRow row, const std::vector<Item>& items) {
  Row r{std::move(row), {}};
  for (size_t i : r.row.entries)
    if (i < items.size()) r.items.push_back(QVariant::fromValue(CardItem(items[i])));
  return r;
}

bool SearchRows::apply(std::vector<search::SearchRow> rows, const std::vector<Item>& items, bool reset) {
  if (reset) {
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(rows.size());
    for (auto& row : rows) m_rows.push_back(make_row(std::move(row), items));
    endResetModel();
    return true;
  }
  const size_t old_count = m_rows.size();
  const size_t new_count = rows.size();
  size_t first = 0;
  while (first < std::min(old_count, new_count) && m_rows[first].row == rows[first]) ++first;
  if (first == old_count && old_count == new_count) return false;
  for (size_t i = first; i < std::min(old_count, new_count); ++i) m_rows[i] = make_row(std::move(rows[i]), items);
  if (new_count < old_count) {
    beginRemoveRows({}, static_cast<int>(new_count), static_cast<int>(old_count) - 1);
    m_rows.resize(new_count);
    endRemoveRows();
  } else if (new_count > old_count) {
    beginInsertRows({}, static_cast<int>(old_count), static_cast<int>(new_count) - 1);
    for (size_t i = old_count; i < new_count; ++i) m_rows.push_back(make_row(std::move(rows[i]), items));
    endInsertRows();
  }
  const size_t common = std::min(old_count, new_count);
  if (first < common) Q_EMIT dataChanged(index(static_cast<int>(first)), index(static_cast<int>(common) - 1));
  return true;
}

int SearchRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(count()); }

QVariant SearchRows::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<size_t>(index.row()) >= count()) return {};
  const Row& r = m_rows[static_cast<size_t>(index.row())];
  switch (role) {
    case KindRole: return row_kind(r.row.kind);
    case ItemsRole: return r.items;
    default: return {};
  }
}

QHash<int, QByteArray> SearchRows::roleNames() const { return {{KindRole, "kind"}, {ItemsRole, "items"}}; }

// ---- page ----

SearchPage::SearchPage(const route::Search& route, UiContext& ui, search::SearchJobs jobs, QObject* parent)
    : PageObject("SearchPage", parent), m_cards(ui.cards()) {
  connect(&m_cards, &CardServices::displayChanged, this, [this] {
    update_filters();
    schedule_draw();
  });
  m_model = std::make_unique<search::SearchModel>(
      route.query, std::move(jobs), [this] { schedule_draw(); },
      [&cards = m_cards](const std::vector<Item>& items) { return search::shown_results(items, *cards.settings()); });
  update_filters();
  draw();
}

SearchPage::~SearchPage() = default;

QString SearchPage::query() const { return QString::fromStdString(m_model->query()); }

int SearchPage::state() const {
  switch (m_model->results().kind) {
    case search::SearchResults::Kind::Loading: return Loading;
    case search::SearchResults::Kind::Loaded: return Loaded;
    case search::SearchResults::Kind::Error: return Error;
  }
  return Loading;
}

QString SearchPage::errorText() const {
  if (m_model->results().kind != search::SearchResults::Kind::Error) return {};
  return QString::fromStdString(friendly_error_text(m_model->results().error));
}

QString SearchPage::filtersLabel() const { return qs(search::filters_button_label(m_model->filters())); }

void SearchPage::selectTab(int kind) {
  if (kind < 0 || kind > 255) return;
  m_model->choose(FilterField::Kind, static_cast<uint8_t>(kind));
  update_filters();
}

void SearchPage::chooseOption(const QString& elementId) {
  const std::string id = elementId.toStdString();
  const SearchFilters& filters = m_model->filters();
  for (const auto* groups : {&search::filter_groups_before_features(), &search::filter_groups_after_features()})
    for (const auto& g : *groups)
      for (const auto& o : g.options)
        if (search::filter_option_id(g.title, o.value) == id) {
          m_model->choose(g.field, search::option_click_value(o.value, search::filter_value(filters, g.field)));
          update_filters();
          return;
        }
  for (const auto& f : search::kFeatures)
    if (search::feature_id(f.label) == id) {
      m_model->toggle(f.field);
      update_filters();
      return;
    }
}

void SearchPage::toggleFilters() {
  m_model->toggle_filters_panel();
  update_filters();
}

void SearchPage::setLayout(double width, double rem) {
  const float column = search::search_column_width(static_cast<float>(width));
  const double drawn = std::max(1.0, std::min<double>(column, width - 3 * rem));
  const double thumbnail = search::row_thumbnail_width(column);
  if (drawn == m_column_width && thumbnail == m_thumbnail_width) return;
  m_column_width = drawn;
  m_thumbnail_width = thumbnail;
  Q_EMIT layoutChanged();
}

void SearchPage::viewportMoved(double contentHeight, double height, double scrollY) {
  m_content_height = contentHeight;
  m_viewport_height = height;
  m_scroll_y = scrollY;
  if (m_draw_pending) return;  // the draw to come runs the check with these values
  m_model->check_load_more(contentHeight, height, scrollY);
}

void SearchPage::refresh() {
  schedule_draw();
  PageObject::refresh();
}

void SearchPage::shown_changed() {
  m_model->set_shown(is_shown());
  // Shown again: the list's end is checked once more.
  if (is_shown()) schedule_draw();
}

void SearchPage::schedule_draw() {
  if (m_draw_pending) return;
  m_draw_pending = true;
  QMetaObject::invokeMethod(
      this, [this] { draw(); }, Qt::QueuedConnection);
}

void SearchPage::draw() {
  m_draw_pending = false;
  const search::SearchResults& results = m_model->results();
  const bool reset = m_model->generation() != m_drawn_generation;
  if (reset) {
    m_drawn_generation = m_model->generation();
    m_scroll_y = 0;
    Q_EMIT listReset();
  }
  std::vector<search::SearchRow> rows;
  if (results.kind == search::SearchResults::Kind::Loaded)
    rows =
        search::build_search_rows(results.items, *m_cards.settings(), m_model->loading_more(), m_model->paging_ended());
  const bool changed = m_rows.apply(std::move(rows), results.items, reset);
  Q_EMIT resultsChanged();
  // Changed rows report their new geometry once laid out; unchanged ones are checked here.
  if (!changed) m_model->check_load_more(m_content_height, m_viewport_height, m_scroll_y);
}

void SearchPage::update_filters() {
  const SearchFilters& filters = m_model->filters();
  QVariantList tabs;
  for (const auto& t : search::kTabs)
    tabs.push_back(QVariantMap{{"id", QString::fromStdString(search::tab_id(t.label))},
                               {"label", qs(kelvarin::tr(t.label))},
                               {"value", static_cast<int>(t.kind)},
                               {"selected", t.kind == filters.kind}});
  QVariantList groups;
  for (const auto& g : search::filter_groups_before_features()) groups.push_back(value_group(g, filters));
  QVariantList features;
  for (const auto& f : search::kFeatures)
    features.push_back(option(search::feature_id(f.label), f.label, search::filter_value(filters, f.field) != 0));
  groups.push_back(group(search::kFeaturesTitle, features));
  for (const auto& g : search::filter_groups_after_features()) groups.push_back(value_group(g, filters));
  m_tabs = std::move(tabs);
  m_groups = std::move(groups);
  Q_EMIT filtersChanged();
}

}  // namespace kelvarin::ui
