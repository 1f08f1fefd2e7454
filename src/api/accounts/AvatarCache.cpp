#include "api/accounts/AvatarCache.h"

#include "api/accounts/AccountsContext.h"
#include "api/innertube/Jobs.h"
#include "model/JsonView.h"
#include "model/Unicode.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace kelvarin::auth {

namespace {

constexpr std::string_view kCacheKey = "channel_avatar_cache";

struct AvatarCell {
  std::mutex mutex;
  bool loaded = false;
  std::unordered_map<std::string, std::string> entries;
};

AvatarCell& cell() {
  static auto* c = new AvatarCell();
  return *c;
}

// Runs with the lock held; loads "channel_avatar_cache" on first use, later calls do nothing.
void load_channel_avatar_cache(AvatarCell& c) {
  if (c.loaded) return;
  c.loaded = true;
  c.entries.clear();
  auto row = accounts_store().kv_get(kCacheKey);
  if (!row) return;
  auto doc = JsonDocument::parse(*row);
  if (!doc || !doc->root().is_object()) return;
  std::unordered_map<std::string, std::string> read;
  for (auto member : doc->root().members()) {
    JsonView value(member.value);
    if (!value.is_string()) return;  // not an object of strings: nothing of it is used
    read[std::string(member.key)] = std::string(*value.string());
  }
  c.entries = std::move(read);
}

void save_channel_avatar_cache(const AvatarCell& c) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const auto& [key, value] : c.entries) j[key] = value;
  std::string text;
  try {
    text = j.dump();
  } catch (const nlohmann::json::exception&) {
    return;  // a text that is not UTF-8 cannot be written; nothing is stored
  }
  (void)report_if_failed(
      "kv_set", accounts_store().kv_set(kCacheKey,
                                        text));  // a cache: what cannot be saved is looked up again (the store logs it)
}

void trim_before_adding(AvatarCell& c) {
  if (c.entries.size() <= kAvatarCacheLimit) return;
  for (auto it = c.entries.begin(); it != c.entries.end();) {
    // Of 6,000 entries with 3,500 filled ids, those 3,500 stay; with 5,200 filled ids the limit is
    // still passed and the cache is emptied below.
    if (it->first.rfind("id:", 0) == 0 && !it->second.empty()) ++it;
    else it = c.entries.erase(it);
  }
  if (c.entries.size() > kAvatarCacheLimit) c.entries.clear();
}

void add_once(std::vector<std::string>& list, const std::string& value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

std::string avatar_name_key(std::string_view name) { return "name:" + unicode_lower(trim_unicode(name)); }

AvatarEntries fetch_avatars_parallel(const std::vector<std::string>& ids, const std::vector<std::string>& names) {
  const size_t n = ids.size() + names.size();
  std::vector<AvatarEntries> results(n);
  // A few threads take the lookups in turn, however many channels the page names.
  std::atomic<size_t> next{0};
  const ContentLocale locale = content_locale_of(*accounts_settings().current());
  auto lookups = [&] {
    for (size_t i; (i = next.fetch_add(1)) < n;)
      results[i] =
          i < ids.size() ? channel_avatar_job(locale, ids[i]) : find_channel_job(locale, names[i - ids.size()]);
  };
  std::vector<std::thread> threads;
  for (size_t t = 1; t < std::min(n, kAvatarLookupThreads); ++t) {
    try {
      threads.emplace_back(lookups);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones there are (this one at least) do the rest
    }
  }
  lookups();
  for (auto& t : threads) t.join();
  AvatarEntries all;
  for (auto& r : results) all.insert(all.end(), std::make_move_iterator(r.begin()), std::make_move_iterator(r.end()));
  return all;
}

VideoPage fill_channel_avatars(ItemPage page) {
  VideoPage out = tv_tile_to_video(std::move(page));
  AvatarCell& c = cell();
  std::vector<std::string> ids;
  std::vector<std::string> names;
  {
    std::lock_guard lock(c.mutex);
    load_channel_avatar_cache(c);
    for (const auto& sub : list_or_report("list_subscriptions", accounts_store().list_subscriptions())) {
      if (!sub.avatar) continue;
      c.entries.try_emplace("id:" + sub.channel_id, *sub.avatar);
      c.entries.try_emplace(avatar_name_key(sub.name), sub.channel_id + "|" + *sub.avatar);
    }
    for (const auto& v : out.videos) {
      if (!v.channel_id) {
        if (v.channel_name.empty()) continue;
        if (!c.entries.count(avatar_name_key(v.channel_name))) add_once(names, v.channel_name);
      } else if (!v.channel_avatar) {
        if (!c.entries.count("id:" + *v.channel_id)) add_once(ids, *v.channel_id);
      } else {
        c.entries.try_emplace("id:" + *v.channel_id, *v.channel_avatar);
      }
    }
  }

  if (!ids.empty() || !names.empty()) {
    AvatarEntries fetched = fetch_avatars_parallel(ids, names);
    if (!fetched.empty()) {
      std::lock_guard lock(c.mutex);
      load_channel_avatar_cache(c);
      trim_before_adding(c);
      for (auto& [key, value] : fetched) c.entries[key] = std::move(value);
      save_channel_avatar_cache(c);
    }
  }

  std::lock_guard lock(c.mutex);
  load_channel_avatar_cache(c);
  for (auto& v : out.videos) {
    if (v.channel_avatar) continue;
    if (!v.channel_id) {
      auto it = c.entries.find(avatar_name_key(v.channel_name));
      if (it == c.entries.end()) continue;
      auto bar = it->second.find('|');
      if (bar == std::string::npos) continue;
      v.channel_id = it->second.substr(0, bar);
      v.channel_avatar = it->second.substr(bar + 1);
    } else if (auto it = c.entries.find("id:" + *v.channel_id); it != c.entries.end()) {
      v.channel_avatar = it->second;
    }
  }
  return out;
}

std::map<std::string, std::string> avatar_cache_snapshot() {
  AvatarCell& c = cell();
  std::lock_guard lock(c.mutex);
  load_channel_avatar_cache(c);
  return {c.entries.begin(), c.entries.end()};
}

void reset_avatar_cache_for_tests() {
  AvatarCell& c = cell();
  std::lock_guard lock(c.mutex);
  c.loaded = false;
  c.entries.clear();
}

}  // namespace kelvarin::auth
