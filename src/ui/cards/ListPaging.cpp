/*
 * Lets one next-page load run at a time and ties each answer to its list through a number that
 * restart raises.
 */
#include "ui/cards/ListPaging.h"

namespace kelvarin::ui {

uint64_t ListPaging::restart() {
  m_continuation.reset();
  m_loading_more = false;
  return ++m_generation;
}

bool ListPaging::near_end(double content_height, double viewport_height, double scroll_y) {
  if (m_loading_more || !m_continuation) return false;
  if (!near_list_end(content_height, viewport_height, scroll_y)) return false;
  m_loading_more = true;
  return true;
}

std::optional<std::string> ListPaging::next_token() {
  // The token may be cleared after near_end set the mark; left set, it would block later loads.
  if (!m_continuation) m_loading_more = false;
  return m_continuation;
}

bool ListPaging::finish_more(uint64_t generation) {
  if (!is_current(generation)) return false;
  m_loading_more = false;
  return true;
}

}  // namespace kelvarin::ui
