/*
 * Holds the rows behind the tab strip, the sidebar and the search suggestions. Each reload builds
 * or receives a complete new list. The first two models then compare it with the old one and
 * signal only the changed rows if the length is the same, while the suggestions always reset.
 * Clicks travel the other way: the tab strip calls the navigation directly, and the sidebar goes
 * through the callbacks it was given.
 */
#include "ui/shell/ShellLists.h"

#include "ui/app/Navigation.h"
#include "ui/app/SearchBox.h"
#include "ui/kit/QtText.h"

namespace kelvarin::shell {

namespace {

// These strings are what the views receive as the row's kind, so changing one means changing the
// QML that compares it.
QString kind_name(SidebarRowKind k) {
  switch (k) {
    case SidebarRowKind::Nav: return QStringLiteral("nav");
    case SidebarRowKind::Heading: return QStringLiteral("heading");
    case SidebarRowKind::ShowMore: return QStringLiteral("more");
    case SidebarRowKind::Separator: return QStringLiteral("separator");
  }
  return {};
}

// Puts the rows of `rows` that differ into `held` (a list of the same length) and returns their
// positions: the views keep the items of the others as they are.
template <class Row>
std::vector<int> replace_changed(std::vector<Row>& held, std::vector<Row> rows) {
  std::vector<int> changed;
  for (size_t i = 0; i < rows.size() && i < held.size(); ++i) {
    // Equal rows are skipped, so their positions are not returned and no signal is sent for them.
    // With old rows A, B, C and new rows A, X, C the result is just {1}.
    if (rows[i] == held[i]) continue;
    held[i] = std::move(rows[i]);
    changed.push_back(static_cast<int>(i));
  }
  return changed;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tab strip

TabStripModel::TabStripModel(ui::Navigation& navigation, QObject* parent)
    : QAbstractListModel(parent), m_navigation(navigation) {}

// Must run after any change to the tabs or the route, since the views read the copied rows and not
// the navigation.
void TabStripModel::reload(const std::vector<SubscriptionRecord>& followed,
                           const std::optional<PlayingVideo>& playing) {
  std::vector<Row> rows;
  const auto& tabs = m_navigation.tabs();
  for (size_t i = 0; i < tabs.size(); ++i) {
    const bool active = i == m_navigation.active_tab();
    // The active tab shows the live route; the others the route they last showed.
    const ui::Route& r = active ? m_navigation.route() : tabs[i].route;
    const ui::ShellPage* page = active ? m_navigation.page().get() : tabs[i].page.get();
    // A caption supplied by the page wins. A tab without a page, or whose page gives an empty
    // caption, is named from its route instead.
    std::string caption = page ? page->caption() : std::string();
    if (caption.empty()) caption = tab_caption(r, followed, playing);
    rows.push_back({tabs[i].id, std::move(caption), std::string(tab_icon(r)), active});
  }
  // A different count resets the whole model, which makes the views rebuild their items. If one
  // tab was closed and another opened since the last reload, the count matches, but the ids differ
  // and those rows are reported as changed.
  if (rows.size() != m_rows.size()) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    return;
  }
  // replace_changed finishes before the first signal goes out, so a view that reads data() in
  // response sees the complete new list.
  for (int row : replace_changed(m_rows, std::move(rows))) emit dataChanged(index(row), index(row));
}

int TabStripModel::rowCount(const QModelIndex& parent) const {
  // A flat list: a valid parent is a row, and rows have no children.
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant TabStripModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<size_t>(index.row()) >= m_rows.size()) return {};
  const Row& r = m_rows[static_cast<size_t>(index.row())];
  switch (role) {
    case IdRole: return QVariant::fromValue<qulonglong>(r.id);
    case CaptionRole: return qs(r.caption);
    case IconRole: return qs(r.icon);
    case ActiveRole: return r.active;
    default: return {};
  }
}

QHash<int, QByteArray> TabStripModel::roleNames() const {
  return {{IdRole, "tabId"}, {CaptionRole, "caption"}, {IconRole, "icon"}, {ActiveRole, "active"}};
}

// Searches the navigation's current tabs rather than m_rows, which may be older. An id whose tab
// is already gone yields nullopt, and the click then does nothing.
std::optional<size_t> TabStripModel::index_of(uint64_t id) const {
  const auto& tabs = m_navigation.tabs();
  for (size_t i = 0; i < tabs.size(); ++i)
    if (tabs[i].id == id) return i;
  return std::nullopt;
}

void TabStripModel::activate(qulonglong id) {
  if (auto i = index_of(id)) m_navigation.activate_tab(*i);
}

void TabStripModel::close(qulonglong id) {
  if (auto i = index_of(id)) m_navigation.close_tab(*i);
}

void TabStripModel::openNew() { m_navigation.open_in_new_tab(ui::route::Home{}, true); }

// ---------------------------------------------------------------------------------------------
// Sidebar

SidebarModel::SidebarModel(std::function<void(const ui::Route&)> navigate, std::function<void()> toggle_show_all,
                           QObject* parent)
    : QAbstractListModel(parent), m_navigate(std::move(navigate)), m_toggle_show_all(std::move(toggle_show_all)) {}

// The rows are replaced before fullChanged is sent, so whoever reacts to that signal already finds
// the new rows in the model.
void SidebarModel::reload(bool full, std::vector<SidebarRow> rows) {
  if (rows.size() != m_rows.size()) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
  } else {
    for (int row : replace_changed(m_rows, std::move(rows))) emit dataChanged(index(row), index(row));
  }
  if (full != m_full) {
    m_full = full;
    emit fullChanged();
  }
}

int SidebarModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<size_t>(index.row()) >= m_rows.size()) return {};
  const SidebarRow& r = m_rows[static_cast<size_t>(index.row())];
  switch (role) {
    case NameRole: return qs(r.id);
    case KindRole: return kind_name(r.kind);
    case IconRole: return qs(r.icon);
    case LabelRole: return qs(r.label);
    case ActiveRole: return r.active;
    case AvatarRole: return r.avatar;
    // A row without an avatar address gives an empty string, so QML gets a string in either case.
    case AvatarUrlRole: return r.avatar_url ? qs(*r.avatar_url) : QString();
    case LinkNameRole: return qs(r.link_id);
    case LinkLabelRole: return qs(r.link_label);
    // Keep this in step with activate(): it marks the rows that have a route to open or that
    // toggle the channel list.
    case ClickableRole: return r.route.has_value() || r.kind == SidebarRowKind::ShowMore;
    default: return {};
  }
}

QHash<int, QByteArray> SidebarModel::roleNames() const {
  return {{NameRole, "name"},           {KindRole, "kind"},         {IconRole, "icon"},
          {LabelRole, "label"},         {ActiveRole, "active"},     {AvatarRole, "avatar"},
          {AvatarUrlRole, "avatarUrl"}, {LinkNameRole, "linkName"}, {LinkLabelRole, "linkLabel"},
          {ClickableRole, "clickable"}};
}

void SidebarModel::activate(int row) {
  // The position comes from QML and may be out of range, so it is checked here before indexing.
  if (row < 0 || static_cast<size_t>(row) >= m_rows.size()) return;
  const SidebarRow& r = m_rows[static_cast<size_t>(row)];
  if (r.kind == SidebarRowKind::ShowMore) {
    if (m_toggle_show_all) m_toggle_show_all();
  } else if (r.route && m_navigate) {
    const ui::Route to = *r.route;  // the rows are rebuilt by the navigation
    m_navigate(to);
  }
}

void SidebarModel::activateLink(int row) {
  if (row < 0 || static_cast<size_t>(row) >= m_rows.size()) return;
  const SidebarRow& r = m_rows[static_cast<size_t>(row)];
  if (r.link_route && m_navigate) {
    // Copied for the same reason as in activate(): navigating can replace m_rows and leave r
    // dangling.
    const ui::Route to = *r.link_route;
    m_navigate(to);
  }
}

// ---------------------------------------------------------------------------------------------
// Suggestions

SuggestionsModel::SuggestionsModel(const ui::SearchBox& search, QObject* parent)
    : QAbstractListModel(parent), m_search(search) {}

// The highlight is stored in the same reset as the rows, so the views never see a new list with an
// old highlight. A moved highlight therefore also needs a reload to show.
void SuggestionsModel::reload() {
  std::vector<Row> rows;
  if (m_search.suggestions_open()) {
    for (auto& text : m_search.merged_suggestions()) {
      // Asked before the text is moved into the row, because a moved-from string no longer has a
      // dependable value.
      const bool past = m_search.is_history_row(text);
      rows.push_back({std::move(text), past});
    }
  }
  beginResetModel();
  m_rows = std::move(rows);
  m_highlight = m_search.suggestion_highlight();
  endResetModel();
}

int SuggestionsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant SuggestionsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<size_t>(index.row()) >= m_rows.size()) return {};
  const Row& r = m_rows[static_cast<size_t>(index.row())];
  switch (role) {
    case TextRole: return qs(r.text);
    case PastRole: return r.past;
    // With no highlight the optional is empty and compares unequal to every row number, so no row
    // is marked.
    case HighlightedRole: return m_highlight == static_cast<size_t>(index.row());
    default: return {};
  }
}

QHash<int, QByteArray> SuggestionsModel::roleNames() const {
  return {{TextRole, "text"}, {PastRole, "past"}, {HighlightedRole, "highlighted"}};
}

}  // namespace kelvarin::shell
