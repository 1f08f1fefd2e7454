/*
 * Keeps the suggestion rows of the search box and decides what a submitted text opens. Typing,
 * focus and row removal all go through update_suggestions, which fills the history rows at once
 * and may ask the host for remote ones; those arrive later in store_remote_suggestions, matched by
 * generation. The highlight is an index into the merged rows, which are rebuilt on each use, so
 * code that reads it must allow for a list that has become shorter.
 */
#include "ui/app/SearchBox.h"

#include "model/Unicode.h"
#include "ui/app/LinkIds.h"
#include "ui/app/Links.h"

#include <algorithm>
#include <utility>

namespace kelvarin::ui {

std::string shown_search_text(const Route& route) {
  const auto* search = std::get_if<route::Search>(&route);
  return search ? search->query : std::string();
}

std::vector<std::string> SearchBox::merged_suggestions() const {
  std::vector<std::string> rows = m_history_suggestions;
  for (const std::string& remote : m_remote_suggestions) {
    // Compares with everything gathered so far, so a repeat within the remote answer is dropped as
    // well as one of a past search.
    if (std::find(rows.begin(), rows.end(), remote) == rows.end()) rows.push_back(remote);
  }
  // Cuts from the end, so remote rows go first: 4 past searches and 14 new remote ones lose the
  // last 4 remote rows.
  if (rows.size() > kMaxRows) rows.resize(kMaxRows);
  return rows;
}

bool SearchBox::is_history_row(std::string_view text) const {
  return std::find(m_history_suggestions.begin(), m_history_suggestions.end(), text) != m_history_suggestions.end();
}

void SearchBox::update_suggestions(const std::string& text) {
  m_suggestions_open = true;
  // With text typed, 4 past searches leave 10 of the 14 rows for remote suggestions.
  m_history_suggestions = m_host.match_search_history(text, text.empty() ? 10 : 4);
  // Raised even when no request follows, so a late answer for earlier text cannot refill the list
  // cleared below.
  ++m_suggestion_generation;
  // A pasted link gets no remote suggestions.
  if (!trim_unicode(text).empty() && text.find(kYoutubeAddressStem) == std::string::npos) {
    m_host.start_remote_suggestions(text, m_suggestion_generation);
  } else {
    m_remote_suggestions.clear();
  }
  m_host.changed();
}

void SearchBox::store_remote_suggestions(std::vector<std::string> answer, uint64_t generation) {
  if (!suggestions_query_is_current(generation)) return;
  m_remote_suggestions = std::move(answer);
  m_host.changed();
}

void SearchBox::on_text_changed(const std::string& text) {
  m_suggestion_highlight.reset();
  update_suggestions(text);
}

void SearchBox::on_focus_gained(const std::string& text) {
  m_suggestions_open = true;
  update_suggestions(text);
}

void SearchBox::on_focus_lost_elapsed() {
  if (!m_suggestions_open) return;
  m_suggestions_open = false;
  m_host.changed();
}

void SearchBox::on_enter(const std::string& field_text) {
  if (m_suggestion_highlight) {
    auto rows = merged_suggestions();
    // An index past the end submits an empty text, which submit_search ignores.
    submit_search(*m_suggestion_highlight < rows.size() ? rows[*m_suggestion_highlight] : std::string());
  } else {
    submit_search(field_text);
  }
}

void SearchBox::remove_history_row(const std::string& text, const std::string& field_text) {
  m_host.remove_search_history(text);
  update_suggestions(field_text);
}

void SearchBox::move_highlight(int step) {
  size_t n = merged_suggestions().size();
  if (n == 0) return;
  if (!m_suggestion_highlight) {
    m_suggestion_highlight = step > 0 ? 0 : n - 1;
  } else {
    // The modulo brings an old index back into range: 9 with 4 rows counts as 1, so Down goes to
    // 2. Adding n - 1 for Up avoids going below zero in unsigned arithmetic: 0 goes to 3.
    size_t i = *m_suggestion_highlight % n;
    m_suggestion_highlight = step > 0 ? (i + 1) % n : (i + n - 1) % n;
  }
  m_host.changed();
}

void SearchBox::close_suggestions() {
  m_suggestions_open = false;
  m_host.focus_root();
  m_host.changed();
}

void SearchBox::submit_search(std::string_view text) {
  std::string query(trim_unicode(text));
  if (query.empty()) return;
  m_suggestions_open = false;
  m_suggestion_highlight.reset();
  m_host.set_search_text(query);
  m_host.focus_root();
  m_host.changed();

  if (auto target = parse_youtube_url(query)) {
    // A recognised link whose id fails its check opens nothing.
    if (auto route = search_box_link_route(query, *target)) m_host.navigate(*route);
    return;
  }
  const std::string web_domain_path = std::string(kYoutubeWebDomain) + "/";
  if (query.starts_with('@')) {
    m_host.resolve_link(std::string(kYoutubeWebAddress) + "/" + query);
  } else if (query.find(web_domain_path) != std::string::npos) {
    m_host.resolve_link(query);
  } else {
    // Reached by plain searches only; links and handles have been dealt with above and are not
    // recorded.
    m_host.add_search_history(query);
    m_host.navigate(route::Search{query});
  }
}

}  // namespace kelvarin::ui
