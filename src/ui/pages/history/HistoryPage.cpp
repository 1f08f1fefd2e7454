#include "ui/pages/history/HistoryPage.h"

#include "i18n/I18n.h"

namespace kelvarin::ui::history {

HistoryPage::HistoryPage(library::LibraryServices services, QObject* parent)
    : LibraryPageObject("HistoryPage", parent) {
  m_model = std::make_unique<HistoryModel>(std::move(services), [this] { request_draw(); });
  // Drawn directly once the model is stored, so rows and status are filled in before the
  // constructor returns.
  draw();
}

HistoryPage::~HistoryPage() = default;

QVariantList HistoryPage::chips() const {
  QVariantList out;
  for (const ViewChip& chip : m_model->chips())
    out.push_back(QVariantMap{{"id", "ht-" + qs(chip.label)},
                              {"label", qs(kelvarin::tr(chip.label))},
                              {"view", static_cast<int>(chip.view)},
                              {"selected", chip.view == m_model->view()}});
  return out;
}

void HistoryPage::setQuery(const QString& text) { m_model->set_query(text.toStdString()); }
// Expects a number that chips() gave out under "view".
void HistoryPage::selectView(int view) { m_model->set_view(static_cast<HistoryView>(view)); }

void HistoryPage::list_moved(const ListGeometry& geometry) {
  // The page read ahead is drawn as the list reaches its end, so the list's next frame shows it: the
  // list takes the new rows in at its next layout.
  if (m_model->list_moved(geometry)) draw();
}

void HistoryPage::shown_changed() {
  m_model->set_shown(is_shown());
  // Shown again: the list's end is checked once more.
  if (is_shown()) request_draw();
}

void HistoryPage::removeLocal(const QString& videoId) { m_model->remove_local(videoId.toStdString()); }
void HistoryPage::removeAccount(const QString& videoId) { m_model->remove_account(videoId.toStdString()); }
void HistoryPage::removeSearch(const QString& text) { m_model->remove_search(text.toStdString()); }
void HistoryPage::openSearch(const QString& text) { m_model->open_search(text.toStdString()); }
void HistoryPage::clearHistory() { m_model->ask_clear_history(); }
void HistoryPage::toggleHistory() { m_model->toggle_history_enabled(); }
void HistoryPage::clearSearches() { m_model->clear_search_history(); }

void HistoryPage::draw() {
  const std::vector<library::LibraryRow>& local = m_model->local_rows();
  if (m_model->view() != HistoryView::Device) {
    rows()->set_rows(m_model->rows());
    m_drawn_generation.reset();
  } else if (m_drawn_generation == m_model->local_generation() && rows()->rows().size() <= local.size()) {
    // The same read, grown by its next pages: only their rows are added.
    rows()->append_rows(std::span(local).subspan(rows()->rows().size()));
  } else {
    rows()->set_rows(local);
    m_drawn_generation = m_model->local_generation();
  }
  m_status = m_model->status();
  Q_EMIT changed();
}

}  // namespace kelvarin::ui::history
