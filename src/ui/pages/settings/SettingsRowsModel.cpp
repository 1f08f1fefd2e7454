/*
 * Feeds the settings rows to QML through two flat list models, one holding plain rows and one
 * holding rows that also know their place in the content column. New rows enter through apply(),
 * which compares them with the held ones by key, so that a row whose key stays can keep its item.
 * Reads come in through data(), and both models share row_data(), which turns a row's control into
 * the values the view asks for by role.
 */
#include "ui/pages/settings/SettingsRowsModel.h"

#include "i18n/I18n.h"
#include "ui/kit/KeyedDiff.h"
#include "ui/kit/QtText.h"

#include <QColor>
#include <QVariantMap>

#include <string>
#include <utility>

namespace kelvarin::ui::prefs {

namespace {

// Reads c as 0xRRGGBB and ignores the top byte: 0xFF8000 gives red 255, green 128, blue 0. Opacity
// comes only from alpha, from 0 to 1.
QColor rgb(uint32_t c, double alpha = 1) {
  QColor color((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

QVariantList entry_list(const std::vector<DropdownEntry>& entries) {
  QVariantList list;
  list.reserve(static_cast<qsizetype>(entries.size()));
  for (const DropdownEntry& e : entries)
    list.push_back(QVariantMap{{"label", qs(e.label)}, {"detail", qs(e.detail)}, {"selected", e.selected}});
  return list;
}

}  // namespace

// Rows are matched by id, and same_look decides whether a matched row counts as changed. The count
// is read first because the diff alters m_rows. When one row goes and another comes, the count is
// equal and countChanged stays silent.
void SettingsRowsModel::apply(std::vector<Row> rows) {
  const int before = count();
  apply_keyed_diff(
      *this, m_rows, std::move(rows), [](const Row& r) -> const std::string& { return r.id; }, &same_look);
  if (count() != before) Q_EMIT countChanged();
}

// Scans in order and returns the first match. The pointer leads into m_rows, so don't keep it
// across an apply().
const Row* SettingsRowsModel::find(std::string_view key) const {
  for (const Row& r : m_rows)
    if (r.id == key) return &r;
  return nullptr;
}

// A list has no children, so a valid parent, which would be one of the rows, reports none.
int SettingsRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

namespace {

// Answers the roles every row has first, then those of the control it holds. A role the control
// doesn't serve gives an invalid QVariant, which QML sees as undefined.
QVariant row_data(const Row& row, int role) {
  using R = SettingsRowsModel;
  switch (role) {
    case R::KeyRole: return qs(row.id);
    // The kind is the position of the held alternative in the control variant, so
    // SettingsRowsModel::Kind must list its values in the variant's order. Adding or moving an
    // alternative means changing both.
    case R::KindRole: return static_cast<int>(row.control.index());
    case R::LabelRole: return qs(row.label);
    case R::DescriptionRole: return qs(row.description);
    default: break;
  }
  return std::visit(
      [role](const auto& c) -> QVariant {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, Toggle>) {
          if (role == R::OnRole) return c.on;
        } else if constexpr (std::is_same_v<T, Segments>) {
          if (role == R::EntriesRole) return entry_list(c.entries);
        } else if constexpr (std::is_same_v<T, Dropdown>) {
          if (role == R::EntriesRole) return entry_list(c.entries);
          if (role == R::ButtonLabelRole) return qs(c.button_label);
          if (role == R::ControlWidthRole) return c.width;
          // The swatch key is present even without a colour, and then holds an invalid value.
          if (role == R::ExtraRole) return QVariantMap{{"swatch", c.swatch ? QVariant(rgb(*c.swatch)) : QVariant()}};
        } else if constexpr (std::is_same_v<T, TextBox>) {
          if (role == R::ControlWidthRole) return c.width;
        } else if constexpr (std::is_same_v<T, Button>) {
          if (role == R::IconRole) return qs(c.icon);
          if (role == R::ButtonTextRole) return qs(c.label);
        } else if constexpr (std::is_same_v<T, Swatches>) {
          if (role == R::SwatchesRole) {
            QVariantList list;
            for (const Swatch& s : c.swatches)
              list.push_back(QVariantMap{{"name", qs(s.name)}, {"color", rgb(s.rgb)}, {"selected", s.selected}});
            return list;
          }
        } else if constexpr (std::is_same_v<T, Intro>) {
          if (role == R::ExtraRole) return QVariantMap{{"icon", qs(c.icon)}, {"text", qs(c.text)}};
        } else if constexpr (std::is_same_v<T, Entries>) {
          if (role == R::ExtraRole) {
            QVariantList items;
            // Labels set the number of items, and keys are paired by position. With three labels
            // and two keys, the third item gets an empty key.
            for (size_t i = 0; i < c.labels.size(); ++i)
              items.push_back(QVariantMap{{"label", qs(c.labels[i])}, {"key", i < c.keys.size() ? qs(c.keys[i]) : ""}});
            return QVariantMap{{"chips", c.look == Entries::Look::Chips},
                               {"items", items},
                               {"buttonLabel", qs(c.button_label)},
                               {"emptyText", qs(c.empty_text)}};
          }
        } else if constexpr (std::is_same_v<T, WideInput>) {
          if (role == R::ExtraRole) {
            QVariantList buttons;
            for (const Button& b : c.buttons)
              buttons.push_back(QVariantMap{{"id", qs(b.id)}, {"icon", qs(b.icon)}, {"label", qs(b.label)}});
            return QVariantMap{{"name", qs(c.name)}, {"masked", c.masked}, {"buttons", buttons}};
          }
        } else if constexpr (std::is_same_v<T, StatsCard>) {
          if (role == R::ExtraRole) {
            QVariantList tiles, notes;
            for (const StatTile& t : c.tiles)
              tiles.push_back(QVariantMap{{"value", qs(t.value)}, {"caption", qs(t.caption)}});
            for (const std::string& n : c.notes) notes.push_back(qs(n));
            // The state goes out as a bare number, so reordering its enum changes what the view
            // receives.
            return QVariantMap{{"state", static_cast<int>(c.state)},
                               {"title", qs(kelvarin::tr("Your SponsorBlock stats"))},
                               {"text", qs(c.text)},
                               {"vip", c.vip},
                               {"tiles", tiles},
                               {"notes", notes}};
          }
        } else if constexpr (std::is_same_v<T, CaptionPreview>) {
          if (role == R::LookRole) {
            // Without a background the view still gets a colour, a fully transparent one, so it
            // needs no case for a missing value.
            const CaptionLook& l = c.look;
            return QVariantMap{{"family", qs(l.font_family)},
                               {"size", l.pixel_size},
                               {"color", rgb(l.color, l.opacity)},
                               {"background", l.background ? QVariant(rgb(*l.background, l.background_opacity))
                                                           : QVariant(QColor(Qt::transparent))}};
          }
        } else if constexpr (std::is_same_v<T, Progress>) {
          // The progress label travels under ButtonTextRole because LabelRole is already taken by
          // the row's own label.
          if (role == R::ButtonTextRole) return qs(c.label);
          if (role == R::FractionRole) return c.fraction;
          if (role == R::ExtraRole) {
            QVariantList buttons;
            for (const Button& b : c.buttons)
              buttons.push_back(QVariantMap{{"id", qs(b.id)}, {"icon", qs(b.icon)}, {"label", qs(b.label)}});
            return QVariantMap{{"buttons", buttons}};
          }
        }
        return {};
      },
      row.control);
}

}  // namespace

QVariant SettingsRowsModel::data(const QModelIndex& index, int role) const {
  // isValid() rules out negative rows, which makes the cast to size_t below sound. The second test
  // stops an index past the end.
  if (!index.isValid() || index.row() >= count()) return {};
  return row_data(m_rows[static_cast<size_t>(index.row())], role);
}

QHash<int, QByteArray> SettingsRowsModel::roleNames() const {
  return {{KeyRole, "key"},
          {KindRole, "kind"},
          {LabelRole, "label"},
          {DescriptionRole, "description"},
          {OnRole, "on"},
          {EntriesRole, "entries"},
          {ButtonLabelRole, "buttonLabel"},
          {ControlWidthRole, "controlWidth"},
          {IconRole, "icon"},
          {ButtonTextRole, "buttonText"},
          {SwatchesRole, "swatches"},
          {LookRole, "look"},
          {FractionRole, "fraction"},
          {ExtraRole, "extra"}};
}

namespace {

// A row's key in the content column: its section and id.
std::string shown_key(const ShownRow& r) { return std::to_string(r.section) + '/' + r.row.id; }

// Section isn't compared because it is part of shown_key, so two rows matched by key already share
// it. The rest matters even when the row itself is the same: if a search removes the bottom row of
// a card, the row above it becomes last and has to be updated.
bool same_place(const ShownRow& a, const ShownRow& b) {
  return a.card == b.card && a.first == b.first && a.last == b.last && a.heading == b.heading;
}

}  // namespace

void SettingsShownRowsModel::apply(std::vector<ShownRow> rows) {
  const int before = count();
  apply_keyed_diff(*this, m_rows, std::move(rows), &shown_key,
                   [](const ShownRow& a, const ShownRow& b) { return same_place(a, b) && same_look(a.row, b.row); });
  if (count() != before) Q_EMIT countChanged();
}

int SettingsShownRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant SettingsShownRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  const ShownRow& r = m_rows[static_cast<size_t>(index.row())];
  // These roles are numbered from ExtraRole + 1, so they can't collide with those that row_data
  // answers.
  switch (role) {
    case SectionRole: return r.section;
    case CardRole: return r.card;
    case FirstRole: return r.first;
    case LastRole: return r.last;
    case HeadingRole: return r.heading;
    default: return row_data(r.row, role);
  }
}

QHash<int, QByteArray> SettingsShownRowsModel::roleNames() const {
  // Starts from the plain model's names, so a role added there is named here too.
  QHash<int, QByteArray> names = SettingsRowsModel().roleNames();
  names.insert({{SectionRole, "section"},
                {CardRole, "card"},
                {FirstRole, "first"},
                {LastRole, "last"},
                {HeadingRole, "heading"}});
  return names;
}

}  // namespace kelvarin::ui::prefs
