/*
 * Decides whether a list may load its next page and with which token. near_end or begin_more sets
 * m_loading_more, next_token notes the token in PagingStop, and finish_more must accept the answer
 * before next_page judges it.
 */
#include "ui/cards/ListPaging.h"

namespace kelvarin::ui {

bool PagingStop::stops(const std::optional<std::string>& token, size_t added) {
  const bool same_token = token && token == m_asked;
  m_asked.reset();
  m_empty_pages = added > 0 ? 0 : m_empty_pages + 1;
  // With fresh tokens, two pages that add nothing leave m_empty_pages at 2 and paging goes on; a
  // third makes 3 < 3 false and ends it.
  if (!token || (!same_token && m_empty_pages < kEmptyPagesInARow)) return false;
  m_ended = true;
  return true;
}

uint64_t ListPaging::restart() {
  m_continuation.reset();
  m_stop.reset();
  m_loading_more = false;
  return ++m_generation;
}

bool ListPaging::near_end(double content_height, double viewport_height, double scroll_y) {
  return near_list_end(content_height, viewport_height, scroll_y) && begin_more();
}

bool ListPaging::begin_more() {
  if (m_loading_more || !m_continuation || !m_shown) return false;
  m_loading_more = true;
  return true;
}

std::optional<std::string> ListPaging::next_token() {
  if (!m_continuation || !m_shown) {
    // No answer will come to clear the flag, and begin_more refuses while it is set.
    m_loading_more = false;
    return std::nullopt;
  }
  m_stop.asked(*m_continuation);
  return m_continuation;
}

bool ListPaging::finish_more(uint64_t generation) {
  if (!is_current(generation)) return false;
  m_loading_more = false;
  return true;
}

void ListPaging::next_page(std::optional<std::string> token, size_t added) {
  if (m_stop.stops(token, added)) token.reset();
  m_continuation = std::move(token);
}

}  // namespace kelvarin::ui
