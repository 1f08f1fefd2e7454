/*
 * Publishes the feed model's state to QML and passes the user's choices back to it. A change
 * reported by the model requests a draw, which sets the column counts, takes a view of the feed,
 * hands its rows to the list and emits the signal that the properties share.
 */
#include "ui/pages/subscriptions/FeedPage.h"

#include "i18n/I18n.h"
#include "ui/cards/CardRules.h"

namespace kelvarin::ui::feed {

FeedPage::FeedPage(library::LibraryServices services, QObject* parent) : LibraryPageObject("FeedPage", parent) {
  // The callback requests a draw instead of drawing directly, because draw() itself can trigger it
  // through set_columns() and would then re-enter.
  m_model = std::make_unique<FeedModel>(std::move(services), [this] { request_draw(); });
  draw();
}

FeedPage::~FeedPage() = default;

QVariantList FeedPage::profileChips() const {
  const auto& selected = m_model->selected_profile();
  QVariantList out;
  out.push_back(QVariantMap{
      {"id", "pf-all"}, {"label", qs(kelvarin::tr("All channels"))}, {"value", -1}, {"selected", !selected}});
  for (const Profile& p : m_model->profiles())
    out.push_back(QVariantMap{{"id", QStringLiteral("pf-%1").arg(p.id)},
                              {"label", qs(p.name)},
                              {"value", static_cast<qint64>(p.id)},
                              {"selected", selected && *selected == p.id}});
  return out;
}

QVariantList FeedPage::kindChips() const {
  QVariantList out;
  // The id uses the untranslated label, so it doesn't vary with the interface language.
  for (const auto& [kind, label] : kind_tabs(m_model->hide_shorts()))
    out.push_back(QVariantMap{{"id", "k-" + qs(label)},
                              {"label", qs(kelvarin::tr(label))},
                              {"value", static_cast<int>(kind)},
                              {"selected", kind == m_model->kind()}});
  return out;
}

void FeedPage::selectProfile(qint64 profileId) {
  // Any negative value clears the choice, which is how the -1 of the first chip selects all
  // channels.
  m_model->select_profile(profileId < 0 ? std::nullopt : std::optional<int64_t>(profileId));
}

void FeedPage::selectKind(int kind) {
  // The kind arrives as a plain integer, so values outside 0 to 3 are ignored before the cast.
  if (kind >= 0 && kind <= 3) m_model->set_kind(static_cast<FeedKind>(kind));
}

void FeedPage::list_moved(const ListGeometry& geometry) { m_model->list_moved(geometry); }

void FeedPage::draw() {
  const uint32_t setting = m_model->grid_columns_setting();
  const GridLayout videos = grid_columns(layout_width(), kMinCardWidth, rem(), setting);
  const GridLayout shorts = grid_columns(layout_width(), kMinShortCardWidth, rem(), setting);
  m_card_width = videos.card_width;
  m_short_card_width = shorts.card_width;
  // This must come before view(), which cuts the cards into rows by these column counts.
  m_model->set_columns(videos.columns, shorts.columns);
  // One view supplies the rows and both flags, so they agree and the feed is filtered once per
  // draw.
  FeedModel::FeedView view = m_model->view();
  m_content_spinner = view.content_spinner;
  m_no_videos = view.no_videos;
  rows()->set_rows(std::move(view.rows));
  Q_EMIT changed();
}

}  // namespace kelvarin::ui::feed
