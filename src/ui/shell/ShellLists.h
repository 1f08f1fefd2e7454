#pragma once
// The list models of the shell's views: the tab strip, the sidebar and the search suggestions. Each
// is rebuilt from the shell's state when the shell refreshes (never per frame) and turns a view's
// click into one call on the navigation, the search box or the shell. The tab strip and the sidebar
// report only the rows that changed while their number stays, so a refresh that changes nothing
// (most of them: every key typed into the search box, the watch progress arriving) makes none of
// their items anew.
//
// Thread safety: UI thread only.

#include "ui/shell/SidebarRows.h"
#include "ui/shell/TabCaptions.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>

#include <functional>
#include <string>
#include <vector>

namespace kelvarin::ui {
class Navigation;
class SearchBox;
}  // namespace kelvarin::ui

namespace kelvarin::shell {

// The open tabs in strip order.
class TabStripModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the shell")

 public:
  enum Role { IdRole = Qt::UserRole + 1, CaptionRole, IconRole, ActiveRole };

  explicit TabStripModel(ui::Navigation& navigation, QObject* parent = nullptr);

  // Reads the tabs again; a Channel tab is named from `followed`, a Watch tab from `playing`.
  void reload(const std::vector<SubscriptionRecord>& followed, const std::optional<PlayingVideo>& playing);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // A click on a tab; a middle press on it; a click on its close button; "tab-new". Tabs are found
  // by id at the time of the click.
  Q_INVOKABLE void activate(qulonglong id);
  Q_INVOKABLE void close(qulonglong id);
  Q_INVOKABLE void openNew();

 private:
  struct Row {
    uint64_t id;
    std::string caption;
    std::string icon;
    bool active;

    bool operator==(const Row&) const = default;
  };
  std::optional<size_t> index_of(uint64_t id) const;

  ui::Navigation& m_navigation;
  std::vector<Row> m_rows;
};

// The rail or the full sidebar.
class SidebarModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the shell")
  Q_PROPERTY(bool full READ full NOTIFY fullChanged)

 public:
  enum Role {
    NameRole = Qt::UserRole + 1,
    KindRole,
    IconRole,
    LabelRole,
    ActiveRole,
    AvatarRole,
    AvatarUrlRole,
    LinkNameRole,
    LinkLabelRole,
    ClickableRole,
  };

  // `navigate` shows a route in the current tab; `toggle_show_all` flips the channel list.
  SidebarModel(std::function<void(const ui::Route&)> navigate, std::function<void()> toggle_show_all,
               QObject* parent = nullptr);

  void reload(bool full, std::vector<SidebarRow> rows);
  bool full() const { return m_full; }
  const std::vector<SidebarRow>& rows() const { return m_rows; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // A click on the row at this position, or on its heading's link (whatever modifier is held:
  // sidebar entries never open tabs).
  Q_INVOKABLE void activate(int row);
  Q_INVOKABLE void activateLink(int row);

 signals:
  void fullChanged();

 private:
  std::function<void(const ui::Route&)> m_navigate;
  std::function<void()> m_toggle_show_all;
  std::vector<SidebarRow> m_rows;
  bool m_full = true;
};

// The rows of the search box's suggestion list.
class SuggestionsModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the shell")

 public:
  enum Role { TextRole = Qt::UserRole + 1, PastRole, HighlightedRole };

  explicit SuggestionsModel(const ui::SearchBox& search, QObject* parent = nullptr);

  // Reads the list again: empty while the list is closed.
  void reload();

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  struct Row {
    std::string text;
    bool past;
  };
  const ui::SearchBox& m_search;
  std::vector<Row> m_rows;
  std::optional<size_t> m_highlight;
};

}  // namespace kelvarin::shell
