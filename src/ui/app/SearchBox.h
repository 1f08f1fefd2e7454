#pragma once
// The top bar's search box behind its view: suggestions from the search history and from the
// suggestion service while it is in use, and what a submitted text becomes (a pasted link opens its
// page, a handle or another YouTube address is resolved by the server, anything else is searched).
//
// Thread safety: UI thread only. The remote suggestions and the link resolution run as tasks that
// answer through store_remote_suggestions and the navigation; a suggestion answer is taken only
// while the generation it was started with is still current.

#include "ui/app/Route.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::ui {

class SearchBoxHost {
 public:
  virtual ~SearchBoxHost() = default;
  // Past searches beginning with the prefix, newest first, at most `limit`.
  virtual std::vector<std::string> match_search_history(std::string_view prefix, int64_t limit) = 0;
  // Records a search (the store obeys the search-history switch).
  virtual void add_search_history(std::string_view query) = 0;
  virtual void remove_search_history(std::string_view query) = 0;
  // Starts the remote suggestion request for the text; its answer comes back through
  // SearchBox::store_remote_suggestions with the same generation.
  virtual void start_remote_suggestions(const std::string& text, uint64_t generation) = 0;
  // Asks the server which page the link names and opens it, or tells the user it could not.
  virtual void resolve_link(const std::string& link) = 0;
  // Replaces the text of the box's field.
  virtual void set_search_text(const std::string& text) = 0;
  // Moves the keyboard focus from the box to the root view.
  virtual void focus_root() = 0;
  virtual void navigate(const Route& route) = 0;
  virtual void changed() = 0;
};

// What the box shows when a page comes up: the Search page's query, and nothing on any other page
// (the last query or link is not kept there for "/" to append to).
std::string shown_search_text(const Route& route);

class SearchBox {
 public:
  static constexpr size_t kMaxRows = 14;

  explicit SearchBox(SearchBoxHost& host) : m_host(host) {}

  const std::vector<std::string>& history_suggestions() const { return m_history_suggestions; }
  const std::vector<std::string>& remote_suggestions() const { return m_remote_suggestions; }
  std::optional<size_t> suggestion_highlight() const { return m_suggestion_highlight; }
  uint64_t suggestion_generation() const { return m_suggestion_generation; }
  bool suggestions_open() const { return m_suggestions_open; }

  // The rows the box shows: past searches, then remote suggestions not already listed, at most 14.
  std::vector<std::string> merged_suggestions() const;
  // Whether a row is a past search (exact comparison).
  bool is_history_row(std::string_view text) const;

  // Refreshes both lists for the field's text.
  void update_suggestions(const std::string& text);
  // A current answer of the suggestion service replaces the remote rows; a stale one is dropped.
  void store_remote_suggestions(std::vector<std::string> answer, uint64_t generation);
  bool suggestions_query_is_current(uint64_t generation) const { return generation == m_suggestion_generation; }

  // Events of the field.
  void on_text_changed(const std::string& text);
  void on_focus_gained(const std::string& text);
  // 200 ms after the field lost the focus.
  void on_focus_lost_elapsed();
  // Enter: the highlighted row's text (empty when the highlight is past the end) or the field's.
  void on_enter(const std::string& field_text);
  // The "Remove" of a past-search row.
  void remove_history_row(const std::string& text, const std::string& field_text);

  // Up (-1) or Down (+1) through the rows, wrapping; nothing on an empty list.
  void move_highlight(int step);
  // Escape in the box.
  void close_suggestions();

  void submit_search(std::string_view text);

 private:
  SearchBoxHost& m_host;
  std::vector<std::string> m_history_suggestions;
  std::vector<std::string> m_remote_suggestions;
  std::optional<size_t> m_suggestion_highlight;
  uint64_t m_suggestion_generation = 0;
  bool m_suggestions_open = false;
};

}  // namespace kelvarin::ui
