#pragma once
// The paging of a page's list of results, in plain C++: the token of the list's next page, one
// next-page load at a time, and the number of the list, so that the answer of a load started for an
// earlier list (an earlier query, filter set or tab) is dropped whole instead of landing in the list
// shown now.
//
//   uint64_t n = paging.restart();            // a new list: numbered, no token, no load in flight
//   ... first answer with number n: if (paging.is_current(n)) paging.set_continuation(page.continuation);
//   if (paging.near_end(content, viewport, scroll_y)) defer(load_more);   // marks one in flight
//   load_more: auto token = paging.next_token(); if (!token) return;  ... start the job with n
//   next answer with number n: if (!paging.finish_more(n)) return;  ... append
//
// Thread safety: a plain value; used on one thread.

#include "ui/kit/ListEnd.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kelvarin::ui {

class ListPaging {
 public:
  // A new list: the next number, no token, no next-page load in flight (one still running belongs to
  // the earlier list and will be dropped). Returns the new list's number.
  uint64_t restart();
  uint64_t generation() const { return m_generation; }
  bool is_current(uint64_t generation) const { return generation == m_generation; }

  const std::optional<std::string>& continuation() const { return m_continuation; }
  void set_continuation(std::optional<std::string> token) { m_continuation = std::move(token); }

  bool loading_more() const { return m_loading_more; }
  void set_loading_more(bool on) { m_loading_more = on; }

  // The scroll-end check of a drawing: with a token and no next-page load in flight, near the end of
  // the list (near_list_end) marks one in flight and says so (the caller defers the load past the drawing).
  bool near_end(double content_height, double viewport_height, double scroll_y);
  // The deferred load: the token to continue from; without one, the load in flight is over.
  std::optional<std::string> next_token();
  // A next-page answer with its list's number arrived: false for an earlier list's (dropped, the
  // flag untouched: it belongs to the current list); otherwise the load is over and the caller
  // applies the answer (on a failure: set_continuation({}), so paging stops).
  bool finish_more(uint64_t generation);

 private:
  std::optional<std::string> m_continuation;
  uint64_t m_generation = 0;
  bool m_loading_more = false;
};

}  // namespace kelvarin::ui
