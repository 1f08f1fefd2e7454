#pragma once
// The paging of a page's list of results, in plain C++: the token of the list's next page, one
// next-page load at a time, and the number of the list, so that the answer of a load started for an
// earlier list (an earlier query, filter set or tab) is dropped whole instead of landing in the list
// shown now.
//
// A list asks for its next page only while it is shown, and it stops asking for good when a next
// page comes back with the token it was asked with, or when kEmptyPagesInARow next pages in a row
// add nothing to what the list shows (a server that answers empty pages with a fresh token each
// time, or content filters that hide every result of page after page); it then says so at its end
// (ended()).
//
//   uint64_t n = paging.restart();            // a new list: numbered, no token, no load in flight
//   ... first answer with number n: if (paging.is_current(n)) paging.set_continuation(page.continuation);
//   if (paging.near_end(content, viewport, scroll_y)) defer(load_more);   // marks one in flight
//   load_more: auto token = paging.next_token(); if (!token) return;  ... start the job with n
//   next answer with number n: if (!paging.finish_more(n)) return;  ... append,
//       paging.next_page(page.continuation, rows the page added to the list)
//
// Thread safety: a plain value; used on one thread.

#include "ui/kit/ListEnd.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kelvarin::ui {

// The rule by which ListPaging stops asking for next pages for good: when a next page comes back with
// the token it was asked with, or when it is the last of kEmptyPagesInARow next pages in a row that
// added nothing to what the list shows.
class PagingStop {
 public:
  // Next pages in a row that add nothing, after which a list stops asking.
  static constexpr int kEmptyPagesInARow = 3;

  // A next page is asked for with `token`.
  void asked(std::string token) { m_asked = std::move(token); }
  // That page came with `token` (none: the list's last page) and added `added` entries: whether the
  // list stops here (its token is to be dropped; ended() then tells).
  bool stops(const std::optional<std::string>& token, size_t added);
  bool ended() const { return m_ended; }
  // A new list: nothing counted, not ended.
  void reset() { *this = PagingStop{}; }

 private:
  std::optional<std::string> m_asked;
  int m_empty_pages = 0;
  bool m_ended = false;
};

class ListPaging {
 public:
  static constexpr int kEmptyPagesInARow = PagingStop::kEmptyPagesInARow;

  // A new list: the next number, no token, no next-page load in flight (one still running belongs to
  // the earlier list and will be dropped), not ended. Returns the new list's number.
  uint64_t restart();
  uint64_t generation() const { return m_generation; }
  bool is_current(uint64_t generation) const { return generation == m_generation; }

  const std::optional<std::string>& continuation() const { return m_continuation; }
  // The first page's token, or none (a failed next page ends the paging).
  void set_continuation(std::optional<std::string> token) { m_continuation = std::move(token); }

  bool loading_more() const { return m_loading_more; }
  void set_loading_more(bool on) { m_loading_more = on; }

  // Whether the list's page is on screen (it is until told otherwise); a page that is not shown
  // asks for no next page.
  void set_shown(bool shown) { m_shown = shown; }
  bool shown() const { return m_shown; }

  // The scroll-end check of a drawing: with a token, no next-page load in flight and the page shown,
  // near the end of the list (near_list_end) marks one in flight and says so (the caller defers the
  // load past the drawing).
  bool near_end(double content_height, double viewport_height, double scroll_y);
  // A next page asked for outright (a "Show more" button): with a token, no next-page load in flight
  // and the page shown, marks one in flight and says so (the caller then loads it).
  bool begin_more();
  // The deferred load: the token to continue from; without one, or with the page no longer shown,
  // the load in flight is over (none starts).
  std::optional<std::string> next_token();
  // A next-page answer with its list's number arrived: false for an earlier list's (dropped, the
  // flag untouched: it belongs to the current list); otherwise the load is over and the caller
  // applies the answer (on a failure: set_continuation({}), so paging stops) and reports it with
  // next_page.
  bool finish_more(uint64_t generation);
  // A next page of the current list was applied: the token it carries and how many entries it
  // added to what the list shows. Its token becomes the list's, unless the page ends the paging
  // (PagingStop).
  void next_page(std::optional<std::string> token, size_t added);
  // The paging stopped by that rule (not by a last page without a token): the list says "No more
  // results" at its end.
  bool ended() const { return m_stop.ended(); }

 private:
  std::optional<std::string> m_continuation;
  PagingStop m_stop;
  uint64_t m_generation = 0;
  bool m_loading_more = false;
  bool m_shown = true;
};

}  // namespace kelvarin::ui
