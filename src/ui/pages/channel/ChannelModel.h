#pragma once
// The Channel page's state and loads, in plain C++: the channel id it was opened with (never
// changed), the header (the channel, its tabs as the page offers them, the banner), the list below
// the tabs (a tab's items or the results of a search inside the channel), the next page's token,
// the selected tab, the active search's query and the about text's "Show more" flag.
//
// The first load reads the channel's Videos tab and fills the header once; a followed channel's
// stored name and avatar are refreshed from it. Every tab and search load after it empties the
// list, numbers itself and applies only if it is still the latest. Next pages are loaded one at a
// time near the end of the list and carry the number of the list they continue, so a page of an
// earlier tab or search is dropped whole; they fill in the channel's name and id where the answer's
// videos lack them, and their failure just ends paging, as do a few pages in a row that add no
// entry to the grid, or one that comes back with its own token (ListPaging).
//
// Threads: UI thread only; the jobs run on the given worker with copies of the channel id, params,
// query or token, and their answers come back through the executor, dropped when the model is gone.

#include "api/innertube/Channel.h"
#include "core/Executor.h"
#include "core/Result.h"
#include "core/Worker.h"
#include "model/Items.h"
#include "ui/cards/ListPaging.h"
#include "ui/kit/Worker.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {
struct Settings;
}

namespace kelvarin::ui::channel {

struct ChannelHeader {
  enum class Kind { Loading, Loaded, Error };
  Kind kind = Kind::Loading;
  ChannelItem channel;                // with Loaded
  std::vector<ChannelTab> tabs;       // with Loaded: the tabs the page offers, in the answer's order
  std::optional<std::string> banner;  // with Loaded
  std::string error;                  // with Error: the whole failure, causes and all
};

struct ChannelContent {
  enum class Kind { Loading, Items, Error };
  Kind kind = Kind::Loading;
  std::vector<Item> items;  // with Items
  std::string error;        // with Error
};

// The page's outside work (the program's: ui/startup/Wiring.h).
struct ChannelJobs {
  Worker* worker = nullptr;
  Executor* executor = nullptr;
  // The first load: the channel's page with its Videos tab.
  std::function<Result<ChannelInfo>(std::string channel_id)> first_page;
  // A tab (its params, or none for the channel's default page).
  std::function<Result<ChannelInfo>(std::string channel_id, std::optional<std::string> params)> tab;
  std::function<Result<ItemPage>(std::string channel_id, std::string query)> search;
  std::function<Result<ItemPage>(std::string token)> next_page;
  // On the UI thread: whether the user follows the channel, and the followed channel's stored name
  // and avatar brought up to date from the page (an absent avatar keeps the stored one).
  std::function<bool(const std::string& channel_id)> is_subscribed;
  std::function<void(const ChannelItem& channel)> update_subscription;
  // The settings snapshot the tabs are chosen under (hide_shorts).
  std::function<std::shared_ptr<const Settings>()> settings;
};

class ChannelModel {
 public:
  // How many entries the grid shows for the list (the page's rules); without one, one per item.
  using ShownCount = std::function<size_t(const std::vector<Item>& items)>;

  // `redraw`: the page asks to be drawn again. Starts the first load.
  ChannelModel(std::string channel_id, ChannelJobs jobs, std::function<void()> redraw, ShownCount shown = {});
  ChannelModel(const ChannelModel&) = delete;
  ChannelModel& operator=(const ChannelModel&) = delete;

  // Shows a tab of the header from its first page (also the selected one; ends a search). Nothing
  // while the header is not loaded or for an index past the tabs.
  void select_tab(size_t index);
  // Enter in the search box (there while the header is loaded): a text that is only white space does
  // nothing; any other is searched as typed.
  void submit_search(std::string_view text);
  void search(std::string query);
  // The next page of the shown list (the deferred half of the scroll-end check).
  void load_more();
  // The scroll-end check of a drawing; when it fires, load_more runs after this turn.
  void check_load_more(double content_height, double viewport_height, double scroll_y);
  void toggle_about() { m_about_expanded = !m_about_expanded; }
  // The page was put away or shown again: a page not shown asks for no next page.
  void set_shown(bool shown) { m_paging.set_shown(shown); }

  void apply_first(Result<ChannelInfo> answer);
  void apply_list(Result<ItemPage> answer, uint64_t generation);
  void apply_more(Result<ItemPage> answer, uint64_t generation, const std::optional<ChannelItem>& channel);

  const std::string& channel_id() const { return m_channel_id; }
  const ChannelHeader& header() const { return m_header; }
  const ChannelContent& content() const { return m_content; }
  const std::optional<std::string>& search_query() const { return m_search_query; }
  size_t selected_tab() const { return m_selected_tab; }
  // The key of the selected tab ("videos", "shorts", ...), empty without one.
  std::string_view current_key() const;
  bool about_expanded() const { return m_about_expanded; }
  const std::optional<std::string>& continuation() const { return m_paging.continuation(); }
  bool loading_more() const { return m_paging.loading_more(); }
  // Paging stopped on pages that added nothing: the grid says "No more results".
  bool paging_ended() const { return m_paging.ended(); }
  uint64_t generation() const { return m_paging.generation(); }

 private:
  void start_list(std::function<Result<ItemPage>()> job);
  size_t shown_count() const;

  std::string m_channel_id;
  ChannelJobs m_jobs;
  std::function<void()> m_redraw;
  ShownCount m_shown;
  ChannelHeader m_header;
  ChannelContent m_content;
  std::optional<std::string> m_search_query;
  size_t m_selected_tab = 0;
  ListPaging m_paging;
  bool m_about_expanded = false;
  Lifetime m_life;
};

}  // namespace kelvarin::ui::channel
