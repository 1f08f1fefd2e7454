/*
 * Turns the model's state into what the view binds to. The model's change callback only queues a
 * draw, so several changes in one turn are drawn together; drawing fills the rows and then signals
 * the properties. Calls from the view go straight to the model.
 */
#include "ui/pages/channels/ChannelsPage.h"

#include "i18n/I18n.h"

namespace kelvarin::ui::channels {

ChannelsPage::ChannelsPage(library::LibraryServices services, QObject* parent)
    : LibraryPageObject("ChannelsPage", parent) {
  m_model = std::make_unique<ChannelsModel>(std::move(services), [this] { request_draw(); });
  draw();
}

ChannelsPage::~ChannelsPage() = default;

// Counts all followed channels, whatever the filter hides.
QString ChannelsPage::title() const { return qs(kelvarin::tr_fmt("Subscriptions ({0})", m_model->channels().size())); }

QVariantList ChannelsPage::chips() const {
  const auto& selected = m_model->selected_profile();
  QVariantList out;
  // The value -1 comes back through selectProfile, which takes a negative id as no profile.
  out.push_back(
      QVariantMap{{"id", "mp-none"}, {"label", qs(kelvarin::tr("All"))}, {"value", -1}, {"selected", !selected}});
  for (const Profile& p : m_model->profiles())
    out.push_back(QVariantMap{{"id", QStringLiteral("mp-%1").arg(p.id)},
                              {"label", qs(profile_chip_label(p))},
                              {"value", static_cast<qint64>(p.id)},
                              {"selected", selected && *selected == p.id}});
  return out;
}

void ChannelsPage::setFilter(const QString& text) { m_model->set_filter(text.toStdString()); }

void ChannelsPage::selectProfile(qint64 profileId) {
  m_model->select_profile(profileId < 0 ? std::nullopt : std::optional<int64_t>(profileId));
}

void ChannelsPage::draw() {
  rows()->set_rows(m_model->rows());
  Q_EMIT changed();
}

}  // namespace kelvarin::ui::channels
