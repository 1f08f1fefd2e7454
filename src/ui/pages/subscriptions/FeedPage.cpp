#include "ui/pages/subscriptions/FeedPage.h"

#include "i18n/I18n.h"
#include "ui/cards/CardRules.h"

namespace kelvarin::ui::feed {

namespace {
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

FeedPage::FeedPage(library::LibraryServices services, QObject* parent) : PageObject("FeedPage", parent) {
  m_model = std::make_unique<FeedModel>(std::move(services), [this] { m_draw.request(); });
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
  for (const auto& [kind, label] : kind_tabs(m_model->hide_shorts()))
    out.push_back(QVariantMap{{"id", "k-" + qs(label)},
                              {"label", qs(kelvarin::tr(label))},
                              {"value", static_cast<int>(kind)},
                              {"selected", kind == m_model->kind()}});
  return out;
}

void FeedPage::selectProfile(qint64 profileId) {
  m_model->select_profile(profileId < 0 ? std::nullopt : std::optional<int64_t>(profileId));
}

void FeedPage::selectKind(int kind) {
  if (kind >= 0 && kind <= 3) m_model->set_kind(static_cast<FeedKind>(kind));
}

void FeedPage::setLayout(double width, double rem) {
  if (width == m_width && rem == m_rem) return;
  m_width = width;
  m_rem = rem > 0 ? rem : 16;
  m_draw.request();
}

void FeedPage::listMoved(double contentHeight, double height, double scrollY) {
  if (m_draw.pending()) return;
  m_model->list_moved({contentHeight, height, scrollY});
}

void FeedPage::refresh() {
  m_draw.request();
  PageObject::refresh();
}

void FeedPage::draw() {
  // The content width, or 1000 px before the view was measured.
  const float width = m_width > 100 ? static_cast<float>(m_width) : 1000.0f;
  const auto rem = static_cast<float>(m_rem);
  const uint32_t setting = m_model->grid_columns_setting();
  const GridLayout videos = grid_columns(width, kMinCardWidth, rem, setting);
  const GridLayout shorts = grid_columns(width, kMinShortCardWidth, rem, setting);
  m_card_width = videos.card_width;
  m_short_card_width = shorts.card_width;
  m_model->set_columns(videos.columns, shorts.columns);
  FeedModel::FeedView view = m_model->view();
  m_content_spinner = view.content_spinner;
  m_no_videos = view.no_videos;
  m_rows.set_rows(std::move(view.rows));
  Q_EMIT changed();
}

}  // namespace kelvarin::ui::feed
