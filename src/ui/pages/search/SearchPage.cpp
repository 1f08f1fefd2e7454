/*
 * Publishes a SearchModel to the QML view and turns the view's clicks and scrolling into model
 * calls. The model's redraw callback requests a draw, and draw() rebuilds the rows from the
 * current results and hands them to the row model by key. The tabs and filter groups are cached
 * apart from that by update_filters, so a handler that changes a filter must call it after the
 * model call.
 */
#include "ui/pages/search/SearchPage.h"

#include "i18n/I18n.h"
#include "ui/cards/CardItem.h"
#include "ui/cards/CardServices.h"
#include "ui/kit/ContentFilter.h"
#include "ui/kit/ErrorText.h"
#include "ui/kit/QtText.h"

#include <algorithm>
#include <charconv>

namespace kelvarin::ui {

namespace {

using search::FilterField;
using search::RowKind;

// These numbers are what the view reads as a row's kind. Each must stay a single digit, because
// row_key writes it as one character.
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

// Only the label is translated. The id is built from the English text, so chooseOption finds it in
// any interface language.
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

// A row's key names its whole content: its kind and its entries (indices into the results, which
// only grow within one search).
QString row_key(const search::SearchRow& row) {
  // The largest 64-bit index has 20 digits, so to_chars cannot run out of room and its error code
  // is not looked at.
  char digits[24];
  QString key;
  key.reserve(static_cast<qsizetype>(2 + 8 * row.entries.size()));
  // A shelf of the results at 4 and 7 gets the key "3,4,7". The commas keep entries 1 and 2 apart
  // from entry 12.
  key.append(QChar(u'0' + row_kind(row.kind)));
  for (size_t i : row.entries) {
    const auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
    key.append(QLatin1Char(','));
    key.append(QLatin1String(digits, static_cast<qsizetype>(end - digits)));
  }
  return key;
}

QVariantMap row_map(const search::SearchRow& row, const std::vector<Item>& items) {
  QVariantList cards;
  cards.reserve(static_cast<qsizetype>(row.entries.size()));
  for (size_t i : row.entries)
    if (i < items.size()) cards.push_back(QVariant::fromValue(CardItem(items[i])));
  QVariantMap map;
  map.insert(QStringLiteral("kind"), row_kind(row.kind));
  map.insert(QStringLiteral("items"), std::move(cards));
  return map;
}

}  // namespace

SearchPage::SearchPage(const route::Search& route, CardServices& cards, search::SearchJobs jobs, QObject* parent)
    : PageBase("SearchPage", parent), m_cards(cards) {
  follow_rows(m_rows);
  // Both parts are refreshed: update_filters holds translated labels, and the rows depend on the
  // settings.
  connect(&m_cards, &CardServices::displayChanged, this, [this] {
    update_filters();
    request_draw();
  });
  // The model's constructor already starts a search and calls the redraw callback while m_model is
  // still null, so nothing that callback reaches at once may use m_model. The count callback reads
  // the settings at each call, which keeps it in step with the rules draw() applies.
  m_model = std::make_unique<search::SearchModel>(
      route.query, std::move(jobs), [this] { request_draw(); },
      [&cards = m_cards](const std::vector<Item>& items) {
        return search::shown_results(items, filter_rules_of(*cards.settings()));
      });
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
  // Checked before the narrowing cast, which would otherwise turn 257 into 1 and select another
  // type.
  if (kind < 0 || kind > 255) return;
  m_model->choose(FilterField::Kind, static_cast<uint8_t>(kind));
  update_filters();
}

// Finds the clicked element by building each option's id again and comparing: "f-Duration-3" leads
// to the Duration field and the value 3. A click on the option already chosen stores 0, which
// clears the group. Features are tried after the groups, and an unknown id changes nothing.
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
  // Called for its changed signal, which makes the view read showFilters again; opening the panel
  // starts no search.
  update_filters();
}

void SearchPage::list_moved(const ListGeometry& geometry) {
  m_model->check_load_more(geometry.content_height, geometry.viewport_height, geometry.scroll_y);
}

void SearchPage::shown_changed() {
  m_model->set_shown(is_shown());
  // Shown again: the list's end is checked once more.
  if (is_shown()) request_draw();
}

void SearchPage::draw() {
  // Until the view has a layout, the default widths from the class stay in force.
  if (laid_out()) {
    const double width = view_width();
    const float column = search::search_column_width(static_cast<float>(width));
    // With a rem of 16, a view 1000 wide gives min(1000, 1000 - 48) = 952, and one 1600 wide gives
    // the cap of 1280. The floor of 1 keeps a very narrow view from producing a zero or negative
    // width.
    m_column_width = std::max(1.0, std::min<double>(column, width - 3 * rem()));
    // Uses the column before the margins come off: a view 920 wide still gets the large thumbnail,
    // though its column is drawn at 872.
    m_thumbnail_width = search::row_thumbnail_width(column);
  }
  const search::SearchResults& results = m_model->results();
  // Keys hold only indices, so the first video of two different searches has the same key "0,0".
  // Without the clear before the update, a row of the old list could pass for one of the new.
  if (m_model->generation() != m_drawn_generation) {
    m_drawn_generation = m_model->generation();
    m_rows.clear();  // another list: every row anew
    scroll_reset();
    Q_EMIT listReset();
  }
  // Stays empty while loading or after an error, so the update below then leaves no rows and the
  // view goes by state().
  std::vector<search::SearchRow> rows;
  if (results.kind == search::SearchResults::Kind::Loaded)
    rows = search::build_search_rows(results.items, filter_rules_of(*m_cards.settings()), m_model->loading_more(),
                                     m_model->paging_ended());
  std::vector<RowMapsModel::RowKey> keys;
  keys.reserve(rows.size());
  for (const auto& row : rows) keys.push_back({row_key(row)});
  m_rows.update(keys, [&](size_t i) { return row_map(rows[i], results.items); });
  Q_EMIT changed();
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
  // Features are separate flags, so several can be chosen at once, while the options of a value
  // group share one field.
  QVariantList features;
  for (const auto& f : search::kFeatures)
    features.push_back(option(search::feature_id(f.label), f.label, search::filter_value(filters, f.field) != 0));
  groups.push_back(group(search::kFeaturesTitle, features));
  for (const auto& g : search::filter_groups_after_features()) groups.push_back(value_group(g, filters));
  // Both lists are finished before they are stored, and one signal follows, so the view never
  // reads new tabs beside old groups.
  m_tabs = std::move(tabs);
  m_groups = std::move(groups);
  Q_EMIT changed();
}

}  // namespace kelvarin::ui
