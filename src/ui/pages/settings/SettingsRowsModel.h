#pragma once
// One section's rows as the page draws them: a list model over the plain rows (SettingsRows.h) that
// changes only where a new drawing differs, so rows that stay keep their items (a typed search
// removes and inserts rows; a changed value updates one row).
//
// Roles: `key` (the row's id), `kind` (the control, Kind below), `label`, `description`, and the
// control's: `on` (switch), `entries` (segments, dropdown: {label, detail, selected}), `buttonLabel`
// and `controlWidth` (dropdown, text input), `icon` and `buttonText` (button; English, translated by
// the view), `swatches` ({name, color, selected}), `look` (caption preview: {family, size, color,
// background}), `buttonText` and `fraction` (progress: its label and its bar's share), `extra` (the
// dropdown's {swatch}; intro {icon, text}; entries {chips, items: [{label, key}], buttonLabel,
// emptyText}; wide input {name, masked, buttons: [{id, icon, label}]}; statistics {state, title, text,
// vip, tiles: [{value, caption}], notes}).
//
// Thread safety: UI thread only.

#include "ui/pages/settings/SettingsRows.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>

#include <string>
#include <vector>

namespace kelvarin::ui::prefs {

class SettingsRowsModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the settings page")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Kind {
    ToggleKind,
    SegmentsKind,
    DropdownKind,
    TextKind,
    ButtonKind,
    SwatchesKind,
    PreviewKind,
    ProgressKind,
    NoControlKind,
    IntroKind,
    EntriesKind,
    WideInputKind,
    StatsKind,
  };
  Q_ENUM(Kind)
  enum Role {
    KeyRole = Qt::UserRole + 1,
    KindRole,
    LabelRole,
    DescriptionRole,
    OnRole,
    EntriesRole,
    ButtonLabelRole,
    ControlWidthRole,
    IconRole,
    ButtonTextRole,
    SwatchesRole,
    LookRole,
    FractionRole,
    ExtraRole,
  };

  explicit SettingsRowsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  // Takes a new drawing of the section. Both drawings are the section's rows in its order with some
  // left out, so rows gone are removed, rows new are inserted and the others changed in place.
  void apply(std::vector<Row> rows);
  const std::vector<Row>& rows() const { return m_rows; }
  // The row with that key, or null.
  const Row* find(std::string_view key) const;

  int count() const { return static_cast<int>(m_rows.size()); }
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 Q_SIGNALS:
  void countChanged();

 private:
  std::vector<Row> m_rows;
};

// One row of the page's content column, which lists the rows of every section shown (the selected
// section's, or each section's matching rows while a search is typed) in the navigation's order.
struct ShownRow {
  int section = 0;
  int card = 0;          // which of the section's cards it lies on
  bool first = false;    // the first row of its card
  bool last = false;     // the last row of its card
  bool heading = false;  // the first row of its section while a search is typed, under the section's name
  Row row;
};

// The content column's rows as one list, so that the view makes only the rows in sight. Like
// SettingsRowsModel it changes only where a new drawing differs: rows that stay keep their items.
// Roles: those of SettingsRowsModel and `section`, `card`, `first`, `last`, `heading` (ShownRow).
//
// Thread safety: UI thread only.
class SettingsShownRowsModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the settings page")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role {
    SectionRole = SettingsRowsModel::ExtraRole + 1,
    CardRole,
    FirstRole,
    LastRole,
    HeadingRole,
  };

  explicit SettingsShownRowsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  // Takes a new drawing. Both drawings are the sections' rows in their order with some left out, a
  // row known by its section and id: rows gone are removed, rows new are inserted and the others
  // changed in place.
  void apply(std::vector<ShownRow> rows);
  const std::vector<ShownRow>& rows() const { return m_rows; }

  int count() const { return static_cast<int>(m_rows.size()); }
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 Q_SIGNALS:
  void countChanged();

 private:
  std::vector<ShownRow> m_rows;
};

}  // namespace kelvarin::ui::prefs
