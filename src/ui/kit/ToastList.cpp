/*
 * Keeps the toasts in a vector, oldest first, and finds them by ids that count up and are not
 * reused, so an id held after its toast has gone matches nothing.
 */
#include "ui/kit/ToastList.h"

#include <algorithm>

namespace kelvarin::ui {

uint64_t ToastList::show(std::string message, std::vector<ToastAction> actions) {
  Toast t;
  t.id = ++m_next_id;
  t.message = std::move(message);
  if (!actions.empty()) {
    t.action = std::move(actions.front());
    t.more_actions.assign(std::make_move_iterator(actions.begin() + 1), std::make_move_iterator(actions.end()));
  }
  m_list.push_back(std::move(t));
  if (m_list.size() > kMaxToasts) m_list.erase(m_list.begin());
  return m_next_id;
}

bool ToastList::remove(uint64_t id) {
  auto before = m_list.size();
  std::erase_if(m_list, [id](const Toast& t) { return t.id == id; });
  return m_list.size() != before;
}

std::optional<ToastAction> ToastList::action_of(uint64_t id, size_t index) const {
  auto it = std::find_if(m_list.begin(), m_list.end(), [id](const Toast& t) { return t.id == id; });
  if (it == m_list.end()) return std::nullopt;
  if (index == 0) return it->action;
  // Index 0 has returned above, so the subtraction cannot wrap; with two further actions, 1 and 2
  // find one and 3 gives none.
  if (index - 1 < it->more_actions.size()) return it->more_actions[index - 1];
  return std::nullopt;
}

}  // namespace kelvarin::ui
