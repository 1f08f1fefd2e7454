/*
 * Keeps the states of the details load and the related paging as plain values, moved on by the
 * answers and by the begin and retry calls.
 */
#include "ui/pages/watch/WatchModel.h"

#include "ui/kit/ErrorText.h"

namespace kelvarin::ui::watch {

void WatchModel::apply_details(Result<WatchNext> answer) {
  if (!answer) {
    m_status = DetailsStatus::Failed;
    m_error = friendly_error_text(answer.error().to_string());
    return;
  }
  m_details = std::move(answer).value();
  m_status = DetailsStatus::Loaded;
  m_error.clear();
}

bool WatchModel::retry_failed() {
  if (m_status != DetailsStatus::Failed) return false;
  m_status = DetailsStatus::Loading;
  m_error.clear();
  return true;
}

std::optional<std::string> WatchModel::begin_related() {
  if (!loaded() || !m_details->related_continuation) {
    // Lowers the flag that set_related_loading() may have raised earlier, so a request that cannot
    // start does not look as if it were running.
    m_related_loading = false;
    return std::nullopt;
  }
  m_related_loading = true;
  return *m_details->related_continuation;
}

bool WatchModel::set_related_loading(bool loading) {
  if (loading == m_related_loading) return false;
  m_related_loading = loading;
  return true;
}

void WatchModel::apply_related(Result<ItemPage> answer) {
  // Cleared before the early returns, so no outcome leaves the flag up and blocks related_more().
  m_related_loading = false;
  if (!loaded()) return;
  if (!answer) {
    m_details->related_continuation.reset();
    return;
  }
  for (auto& item : answer->items) m_details->related.push_back(std::move(item));
  m_details->related_continuation = answer->continuation;
}

}  // namespace kelvarin::ui::watch
