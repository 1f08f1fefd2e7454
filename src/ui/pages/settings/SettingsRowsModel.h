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

}  // namespace kelvarin::ui::prefs
