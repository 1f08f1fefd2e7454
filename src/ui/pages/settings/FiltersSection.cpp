/*
 * Turns the filter settings into rows: a switch per table entry, then the blocked keywords and the
 * blocked channels, each as a title row with a list under it. A list is not matched against the
 * query itself, so it follows what add_tr returned for its title row. Removal runs through an edit
 * stored beside each entry; adding goes through add_keyword, which works on the bare list so that
 * it can run inside a settings update.
 */
#include "ui/pages/settings/FiltersSection.h"

#include "core/Text.h"
#include "i18n/I18n.h"
#include "settings/Settings.h"

#include <algorithm>

namespace kelvarin::ui::prefs {

namespace {

struct HideSwitch {
  std::string_view id;
  std::string_view label;
  bool Settings::*field;
};

constexpr HideSwitch kHideSwitches[] = {
    {"hs", "Hide Shorts", &Settings::hide_shorts},
    {"hl", "Hide live streams", &Settings::hide_live},
    {"hu", "Hide upcoming / premieres", &Settings::hide_upcoming},
    {"hc", "Hide comments", &Settings::hide_comments},
    {"hr", "Hide related videos", &Settings::hide_related},
    {"hd", "Hide description", &Settings::hide_description},
    {"hv", "Hide view counts", &Settings::hide_view_counts},
    {"ha", "Hide channel avatars", &Settings::hide_channel_avatars},
    {"hch", "Hide chapters", &Settings::hide_chapters},
    {"he", "Hide Explore / trending", &Settings::hide_explore},
    {"hw2", "Hide watched videos in feeds", &Settings::hide_watched_in_feed},
};

}  // namespace

bool add_keyword(std::vector<std::string>& keywords, std::string_view typed) {
  const std::string_view keyword = trim_unicode(typed);
  if (keyword.empty()) return false;
  // Compared after trimming and with case kept: " cats " finds "cats" already there, while "Cats"
  // is appended. A duplicate still returns true, since false stands for blank text only.
  if (std::find(keywords.begin(), keywords.end(), keyword) == keywords.end()) keywords.emplace_back(keyword);
  return true;
}

std::vector<Row> filters_rows(const SectionInput& in) {
  const Settings& s = in.settings;
  RowList rows(in.query);
  for (const HideSwitch& h : kHideSwitches) rows.add_tr(std::string(h.id), h.label, "", toggle(s, h.field));

  // The keywords and the channels lie under their rows, and show with them.
  const bool keywords_shown =
      rows.add_tr(std::string(kKeywordInput), "Blocked keywords", "", TextBox{std::string(kKeywordInput), 280});
  // Labels, keys and picks run in parallel, so each pass of the loop must push one of each: the
  // page looks up the edit by the clicked index.
  Entries chips{Entries::Look::Chips, {}, {}, {}, {}, {}};
  for (const std::string& keyword : s.blocked_keywords) {
    chips.labels.push_back(keyword);
    chips.keys.push_back("kw-" + keyword);
    // Captures the keyword itself, not its index, because the edit runs later on a list that may
    // have changed by then.
    chips.picks.push_back([keyword](Settings& t) { remove_blocked_keyword(t.blocked_keywords, keyword); });
  }
  if (keywords_shown && !chips.labels.empty()) rows.add_always("keywords", std::move(chips));

  const bool channels_shown = rows.add_tr("blocked-channels", "Blocked channels", "", NoControl{});
  Entries channels{Entries::Look::Names, {}, {}, std::string(tr("Unblock")), std::string(tr("None")), {}};
  for (const BlockedChannel& c : s.blocked_channels) {
    channels.labels.push_back(c.channel_name);
    channels.keys.push_back("unb-" + c.channel_id);
    channels.picks.push_back([id = c.channel_id](Settings& t) { remove_blocked_channel(t.blocked_channels, id); });
  }
  // Unlike the chips, this list is added even when no channel is blocked.
  if (channels_shown) rows.add_always("channels", std::move(channels));
  return rows.take();
}

}  // namespace kelvarin::ui::prefs
