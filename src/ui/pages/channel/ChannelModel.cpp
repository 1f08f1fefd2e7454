/*
 * Runs the channel's loads and turns their answers into the header, content and paging state that
 * the page reads. A job runs on the worker and its answer reaches one of the apply methods on the
 * UI thread. Tab and search loads share start_list, which takes a new generation number;
 * apply_list and apply_more check that number before they touch the list. An apply method that
 * accepts its answer finishes by asking for a redraw.
 */
#include "ui/pages/channel/ChannelModel.h"

#include "core/Text.h"
#include "ui/kit/ContentFilter.h"
#include "ui/kit/ListHelpers.h"

#include <algorithm>
#include <utility>

namespace kelvarin::ui::channel {

ChannelModel::ChannelModel(std::string channel_id, ChannelJobs jobs, std::function<void()> redraw, ShownCount shown)
    : m_channel_id(std::move(channel_id)),
      m_jobs(std::move(jobs)),
      m_redraw(std::move(redraw)),
      m_shown(std::move(shown)) {
  run_on_worker(
      *m_jobs.worker, *m_jobs.executor, m_life.weak(), [job = m_jobs.first_page, id = m_channel_id] { return job(id); },
      [this](Result<ChannelInfo> answer) { apply_first(std::move(answer)); });
}

// Needs no generation check: select_tab and submit_search do nothing until the header is Loaded,
// so neither can start a list ahead of this answer. After a failure they stay refused, and the
// content stays Loading beneath the header's error.
void ChannelModel::apply_first(Result<ChannelInfo> answer) {
  if (!answer) {
    m_header = ChannelHeader{ChannelHeader::Kind::Error, {}, {}, {}, answer.error().to_string()};
    if (m_redraw) m_redraw();
    return;
  }
  ChannelInfo info = std::move(answer).value();
  std::vector<ChannelTab> tabs = collect_channel_items(std::move(info.tabs), filter_rules_of(*m_jobs.settings()));
  // Searched in the filtered list, because m_selected_tab indexes m_header.tabs: keys featured,
  // videos, shorts give 1. Without a videos tab it is 0, even for an empty list, which current_key
  // checks for.
  const auto videos = std::find_if(tabs.begin(), tabs.end(), [](const ChannelTab& t) { return t.key == "videos"; });
  m_selected_tab = videos == tabs.end() ? 0 : static_cast<size_t>(videos - tabs.begin());
  m_content = ChannelContent{ChannelContent::Kind::Items, std::move(info.page.items), {}};
  m_paging.set_continuation(std::move(info.page.continuation));
  // Has to come before info.channel is moved into the header. The update goes out under the id the
  // page was opened with, the same one is_subscribed was asked about.
  if (m_jobs.is_subscribed(m_channel_id)) {
    ChannelItem followed = info.channel;
    followed.id = m_channel_id;
    m_jobs.update_subscription(followed);
  }
  m_header =
      ChannelHeader{ChannelHeader::Kind::Loaded, std::move(info.channel), std::move(tabs), std::move(info.banner), {}};
  if (m_redraw) m_redraw();
}

void ChannelModel::start_list(std::function<Result<ItemPage>()> job) {
  m_content = ChannelContent{};
  const uint64_t generation = m_paging.restart();
  run_on_worker(*m_jobs.worker, *m_jobs.executor, m_life.weak(), std::move(job),
                [this, generation](Result<ItemPage> answer) { apply_list(std::move(answer), generation); });
  if (m_redraw) m_redraw();
}

void ChannelModel::select_tab(size_t index) {
  if (m_header.kind != ChannelHeader::Kind::Loaded || index >= m_header.tabs.size()) return;
  m_selected_tab = index;
  m_search_query.reset();
  // The answer is a whole ChannelInfo, but just its page is used; the header stays as the first
  // load filled it.
  start_list([job = m_jobs.tab, id = m_channel_id, params = m_header.tabs[index].params]() -> Result<ItemPage> {
    KEL_TRY(ChannelInfo info, job(id, params));
    return std::move(info.page);
  });
}

void ChannelModel::submit_search(std::string_view text) {
  if (m_header.kind != ChannelHeader::Kind::Loaded || trim_unicode(text).empty()) return;
  search(std::string(text));
}

void ChannelModel::search(std::string query) {
  // Copied before the string is moved into the job. m_selected_tab keeps its value during a
  // search, so whoever asks for the current tab must look at the query too.
  m_search_query = query;
  start_list([job = m_jobs.search, id = m_channel_id, query = std::move(query)] { return job(id, query); });
}

void ChannelModel::apply_list(Result<ItemPage> answer, uint64_t generation) {
  // If a tab load was numbered 4 and a search then took 5, answer 4 ends here without a redraw.
  if (!m_paging.is_current(generation)) return;
  if (!answer) {
    m_content = ChannelContent{ChannelContent::Kind::Error, {}, answer.error().to_string()};
  } else {
    ItemPage page = std::move(answer).value();
    m_content = ChannelContent{ChannelContent::Kind::Items, std::move(page.items), {}};
    m_paging.set_continuation(std::move(page.continuation));
  }
  if (m_redraw) m_redraw();
}

void ChannelModel::load_more() {
  const std::optional<std::string> token = m_paging.next_token();
  if (!token) return;
  std::optional<ChannelItem> channel;
  if (m_header.kind == ChannelHeader::Kind::Loaded) channel = m_header.channel;
  run_on_worker(
      *m_jobs.worker, *m_jobs.executor, m_life.weak(), [job = m_jobs.next_page, token = *token] { return job(token); },
      [this, generation = m_paging.generation(), channel = std::move(channel)](Result<ItemPage> answer) {
        apply_more(std::move(answer), generation, channel);
      });
}

void ChannelModel::check_load_more(double content_height, double viewport_height, double scroll_y) {
  if (!m_paging.near_end(content_height, viewport_height, scroll_y)) return;
  if (m_redraw) m_redraw();  // the spinner shows at once
  // The task holds a plain pointer to the model, so the lifetime is tested first; both steps run
  // on the UI thread, with no destruction in between.
  m_jobs.executor->post([weak = m_life.weak(), this] {
    if (!weak.expired()) load_more();
  });
}

void ChannelModel::apply_more(Result<ItemPage> answer, uint64_t generation, const std::optional<ChannelItem>& channel) {
  if (!m_paging.finish_more(generation)) return;
  if (!answer) {
    // The loaded items stay as they are and the failure is not shown; dropping the token is what
    // stops further requests.
    m_paging.set_continuation(std::nullopt);
  } else {
    ItemPage page = std::move(answer).value();
    const size_t shown_before = shown_count();
    if (m_content.kind == ChannelContent::Kind::Items) {
      for (Item& item : page.items) {
        if (auto* v = std::get_if<VideoItem>(&item); v && channel) {
          if (v->channel_name.empty()) v->channel_name = channel->name;
          if (!v->channel_id) v->channel_id = channel->id;
        }
        m_content.items.push_back(std::move(item));
      }
    }
    // Counted by the page's filter rules, not by items received: 30 new items of which 28 are
    // filtered out take the count from 40 to 42, so paging hears of 2. The comparison keeps the
    // unsigned subtraction from wrapping.
    const size_t shown_after = shown_count();
    m_paging.next_page(std::move(page.continuation), shown_after > shown_before ? shown_after - shown_before : 0);
  }
  if (m_redraw) m_redraw();
}

size_t ChannelModel::shown_count() const {
  if (m_content.kind != ChannelContent::Kind::Items) return 0;
  return m_shown ? m_shown(m_content.items) : m_content.items.size();
}

// The view points into m_header's tab, so it is valid until the header is replaced.
std::string_view ChannelModel::current_key() const {
  if (m_header.kind != ChannelHeader::Kind::Loaded || m_selected_tab >= m_header.tabs.size()) return {};
  return m_header.tabs[m_selected_tab].key;
}

}  // namespace kelvarin::ui::channel
