#pragma once
// The ShellPort of a shell built from the navigation and the search box: what the dialogs and tasks
// ask of the shell, passed on to them. The root view makes one, holds it in a shared handle for
// the tasks' weak handles, and says how Ctrl is read and how it is drawn again.
//
// Thread safety: UI thread only.

#include "ui/app/Navigation.h"
#include "ui/app/SearchBox.h"
#include "ui/tasks/TaskContext.h"

#include <functional>
#include <utility>

namespace kelvarin::ui {

class ShellPortAdapter final : public ShellPort {
 public:
  ShellPortAdapter(Navigation& navigation, SearchBox& search, std::function<bool()> ctrl_held,
                   std::function<void()> redraw)
      : m_navigation(navigation), m_search(search), m_ctrl_held(std::move(ctrl_held)), m_redraw(std::move(redraw)) {}

  void navigate(const Route& route) override { m_navigation.navigate(route); }
  void navigate_to(const Route& route) override { m_navigation.navigate_to(route, m_ctrl_held && m_ctrl_held()); }
  bool suggestions_query_is_current(uint64_t generation) const override {
    return m_search.suggestions_query_is_current(generation);
  }
  void store_remote_suggestions(std::vector<std::string> suggestions, uint64_t generation) override {
    m_search.store_remote_suggestions(std::move(suggestions), generation);
  }
  void mark_account_pages_stale() override { m_navigation.mark_account_pages_stale(); }
  void refresh_pages() override { m_navigation.refresh_pages(); }
  void redraw() override {
    if (m_redraw) m_redraw();
  }

 private:
  Navigation& m_navigation;
  SearchBox& m_search;
  std::function<bool()> m_ctrl_held;
  std::function<void()> m_redraw;
};

}  // namespace kelvarin::ui
