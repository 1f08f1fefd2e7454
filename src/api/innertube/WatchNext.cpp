#include "api/innertube/WatchNext.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "api/innertube/InnerTube.h"
#include "api/innertube/ReadHelpers.h"
#include "model/AdMarkers.h"
#include "model/Counts.h"
#include "model/ItemFilters.h"
#include "model/ItemParser.h"
#include "model/JsonHelpers.h"
#include "model/Unicode.h"

namespace kelvarin {

using namespace innertube_detail;

namespace {

// Everything read_watch_next looks for by key, found in one walk over the answer instead of one walk
// per key. The results are those of json_find_key (the first object, in pre-order, that has the key
// as its own member) and json_find_all (every member of that name in document order, not searched
// again below a match) over the same subtrees: the whole answer, the watch results, and the
// engagement panels.
struct WatchScan {
  // The whole answer.
  std::vector<JsonView> chapter_renderers;
  std::vector<JsonView> marker_items;
  std::vector<JsonView> marker_entities;
  JsonView live_chat;
  // The watch results.
  JsonView primary;
  JsonView secondary;
  JsonView comments_header;
  std::vector<JsonView> item_sections;
  // The engagement panels.
  JsonView sort_menu;
  // Whether each item renderer holds an advertisement marker; null when the walk did not reach
  // every value (a document nested deeper than the walks go).
  detail::AdVerdicts ad_verdicts;
  const detail::AdVerdicts* ads = nullptr;
};

class WatchScanner {
 public:
  explicit WatchScanner(WatchScan& out) : m_out(out) {}

  void scan(simdjson::dom::element root) {
    visit(root, 0, Where::Root, 0);
    if (!m_cut) {
      m_out.ad_verdicts.seal();
      m_out.ads = &m_out.ad_verdicts;
    }
    m_out.live_chat = m_chat.value;
    m_out.primary = m_primary.value;
    m_out.secondary = m_secondary.value;
    m_out.comments_header = m_header.value;
    m_out.sort_menu = m_menu.value;
  }

 private:
  enum class Where { Root, Contents, Results, Panels, Elsewhere };
  // Bits of the find-all keys whose match lies above the current value.
  enum : unsigned { kChapter = 1, kMarkerItem = 2, kMarkerEntity = 4, kItemSection = 8 };

  // A first-match key: json_find_key returns the key's value in the first object, in pre-order, that
  // has it as its own member. Objects are numbered in pre-order as they are entered, so the hit of
  // the lowest-numbered object wins even when a deeper object's hit was seen first.
  struct FirstHit {
    uint64_t object = UINT64_MAX;
    JsonView value;
    void offer(uint64_t at, simdjson::dom::element v) {
      if (at < object) {
        object = at;
        value = v;
      }
    }
  };

  // Where a member's value lies, from where its object lies.
  static Where child_where(Where where, std::string_view key) {
    switch (where) {
      case Where::Root:
        if (key == "contents") return Where::Contents;
        if (key == "engagementPanels") return Where::Panels;
        return Where::Elsewhere;
      case Where::Contents: return key == "twoColumnWatchNextResults" ? Where::Results : Where::Elsewhere;
      default: return where;
    }
  }

  // Where an array's elements lie: the paths to the watch results and the panels step through
  // members only, so an array on the way leaves them; inside either, elements stay inside.
  static Where element_where(Where where) {
    return where == Where::Root || where == Where::Contents ? Where::Elsewhere : where;
  }

  // Flattened: simdjson's member and element iteration (the step over each value) is otherwise left
  // out of line, and this walk steps over every value of the answer.
  //
  // Returns whether an advertisement marker lies below the value (the item readers' advertisement
  // test, answered for the renderers in the same walk).
  KEL_FLATTEN bool visit(simdjson::dom::element value, int depth, Where where, unsigned matched) {
    if (depth > kMaxJsonWalkDepth) {
      m_cut = true;
      return false;
    }
    bool ad = false;
    simdjson::dom::array array;
    if (value.get_array().get(array) == simdjson::SUCCESS) {
      for (auto element : array) {
        if (is_container(element)) ad |= visit(element, depth + 1, element_where(where), matched);
      }
      return ad;
    }
    simdjson::dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS) return false;
    const uint64_t at = m_objects++;
    for (auto member : object) {
      const std::string_view key = member.key;
      const bool container = is_container(member.value);
      if (!filter().maybe(key)) [[likely]] {
        // Not a key of interest: below it lies Elsewhere, or the same place as here.
        if (container) ad = visit(member.value, depth + 1, element_where(where), matched) || ad;
        continue;
      }
      unsigned below = matched;
      // The keys searched for have distinct lengths, so one length test picks the only candidate.
      switch (key.size()) {
        case 15:
          if (!(matched & kChapter) && detail::key_equals(key, "chapterRenderer")) {
            m_out.chapter_renderers.emplace_back(member.value);
            below |= kChapter;
          }
          break;
        case 28:
          if (!(matched & kMarkerItem) && detail::key_equals(key, "macroMarkersListItemRenderer")) {
            m_out.marker_items.emplace_back(member.value);
            below |= kMarkerItem;
          }
          break;
        case 22:
          if (!(matched & kMarkerEntity) && detail::key_equals(key, "macroMarkersListEntity")) {
            m_out.marker_entities.emplace_back(member.value);
            below |= kMarkerEntity;
          }
          break;
        case 16:
          if (detail::key_equals(key, "liveChatRenderer")) m_chat.offer(at, member.value);
          break;
        case 19:
          if (where == Where::Results && !(matched & kItemSection) && detail::key_equals(key, "itemSectionRenderer")) {
            m_out.item_sections.emplace_back(member.value);
            below |= kItemSection;
          }
          break;
        case 24:
          if (where == Where::Results && detail::key_equals(key, "videoPrimaryInfoRenderer"))
            m_primary.offer(at, member.value);
          break;
        case 26:
          if (where == Where::Results && detail::key_equals(key, "videoSecondaryInfoRenderer"))
            m_secondary.offer(at, member.value);
          break;
        case 32:
          if (where == Where::Results && detail::key_equals(key, "commentsEntryPointHeaderRenderer"))
            m_header.offer(at, member.value);
          break;
        case 25:
          if (where == Where::Panels && detail::key_equals(key, "sortFilterSubMenuRenderer"))
            m_menu.offer(at, member.value);
          break;
        default: break;
      }
      ad = ad || detail::is_ad_marker(key, member.value);
      if (container) {
        const Where inner = where == Where::Root || where == Where::Contents ? child_where(where, key) : where;
        const bool ad_below = visit(member.value, depth + 1, inner, below);
        if (detail::is_ad_tested_renderer(key)) m_out.ad_verdicts.add(member.value, ad_below);
        ad = ad || ad_below;
      }
    }
    return ad;
  }

  // Every key the walk reacts to: the ones it collects, the ones that set where a value lies, the
  // advertisement markers and the renderers tested for them.
  static const detail::KeyFilter& filter() {
    static const detail::KeyFilter* keys = [] {
      auto* f = new detail::KeyFilter();
      for (auto key : {"chapterRenderer", "macroMarkersListItemRenderer", "macroMarkersListEntity", "liveChatRenderer",
                       "itemSectionRenderer", "videoPrimaryInfoRenderer", "videoSecondaryInfoRenderer",
                       "commentsEntryPointHeaderRenderer", "sortFilterSubMenuRenderer", "contents", "engagementPanels",
                       "twoColumnWatchNextResults"})
        f->add(key);
      detail::add_ad_marker_keys(*f);
      for (auto key : detail::kAdTestedRenderers) f->add(key);
      return f;
    }();
    return *keys;
  }

  static bool is_container(const simdjson::dom::element& e) {
    const auto type = e.type();
    return type == simdjson::dom::element_type::OBJECT || type == simdjson::dom::element_type::ARRAY;
  }

  WatchScan& m_out;
  uint64_t m_objects = 0;
  bool m_cut = false;  // some container lay deeper than the walk goes
  FirstHit m_chat, m_primary, m_secondary, m_header, m_menu;
};

void read_primary(JsonView primary, WatchNext& out) {
  if (!primary) return;
  if (JsonView title = primary["title"]) out.title = text_of(title);
  out.views_text = text_of(primary.at_pointer("/viewCount/videoViewCountRenderer/viewCount"));
  out.date_text = text_of(primary["dateText"]);
  out.is_live = primary.at_pointer("/viewCount/videoViewCountRenderer/isLive").boolean().value_or(false);
  JsonView like = json_find_key(primary, "likeButtonViewModel");
  JsonView like_default = json_find_key(like, "defaultButtonViewModel");
  out.like_text = string_of(like_default.at_pointer("/buttonViewModel/title"));
}

// The part of a subtitle such as "@handle • 1.2M subscribers" after its first bullet (up to the next
// one), without direction marks and surrounding white space.
std::optional<std::string> subscribers_from_subtitle(std::string_view subtitle) {
  static constexpr std::string_view kBullet = "\u2022";
  size_t first = subtitle.find(kBullet);
  if (first == std::string_view::npos) return std::nullopt;
  std::string_view rest = subtitle.substr(first + kBullet.size());
  size_t second = rest.find(kBullet);
  if (second != std::string_view::npos) rest = rest.substr(0, second);

  std::string cleaned;
  cleaned.reserve(rest.size());
  size_t pos = 0;
  while (pos < rest.size()) {
    size_t at = pos;
    char32_t c = next_code_point(rest, pos);
    if (c == 0x200E || (c >= 0x2066 && c <= 0x2069)) continue;
    cleaned.append(rest.substr(at, pos - at));
  }
  std::string trimmed(trim_unicode(cleaned));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

void read_owner(JsonView owner, WatchNext& out) {
  out.channel_name = text_of(owner["title"]);

  JsonView browse_id = owner.at_pointer("/navigationEndpoint/browseEndpoint/browseId");
  if (!browse_id) browse_id = owner.at_pointer("/title/runs/0/navigationEndpoint/browseEndpoint/browseId");
  out.channel_id = browse_id.string_copy().value_or("");

  if (JsonView thumbnail = owner["thumbnail"]) out.channel_avatar = best_thumbnail_url(thumbnail);
  out.subscribers_text = non_empty_text(owner["subscriberCountText"]);
  if (out.channel_name.empty()) {
    if (auto name = json_get_string(owner, "/attributedTitle/content")) out.channel_name = std::move(*name);
  }

  // Several collaborating channels: the owner lists them as list items under an avatar stack.
  if (!out.channel_id.empty() && out.channel_avatar) return;
  std::vector<JsonView> entries = json_find_all(owner, "listItemViewModel");
  if (!entries.empty()) {
    JsonView first = entries.front();
    if (out.channel_id.empty()) {
      out.channel_id = json_find_key(first, "browseEndpoint")["browseId"].string_copy().value_or("");
    }
    if (!out.subscribers_text) {
      if (auto subtitle = first.at_pointer("/subtitle/content").string()) {
        out.subscribers_text = subscribers_from_subtitle(*subtitle);
      }
    }
  }
  if (!out.channel_avatar) {
    if (auto url =
            json_get_string(owner, "/avatarStack/avatarStackViewModel/avatars/0/avatarViewModel/image/sources/0/url")) {
      out.channel_avatar = normalize_url(*url);
    }
  }
}

void read_secondary(JsonView secondary, WatchNext& out) {
  if (!secondary) return;
  if (JsonView owner = secondary.at_pointer("/owner/videoOwnerRenderer")) read_owner(owner, out);
  if (auto description = json_get_string(secondary, "/attributedDescription/content")) {
    out.description = std::move(*description);
  } else {
    out.description = text_of(secondary["description"]);
  }
}

// The count in the title of the comments panel: the only place current watch pages show it, where
// older ones also had a comments entry point.
std::optional<std::string> comments_panel_count(JsonView answer) {
  for (JsonView element : answer["engagementPanels"].elements()) {
    JsonView panel = element["engagementPanelSectionListRenderer"];
    if (panel["panelIdentifier"].string() != std::optional<std::string_view>("engagement-panel-comments-section")) {
      continue;
    }
    return non_empty_text(panel.at_pointer("/header/engagementPanelTitleHeaderRenderer/contextualInfo"));
  }
  return std::nullopt;
}

void read_comments_entry(const WatchScan& scan, JsonView answer, WatchNext& out) {
  for (JsonView section : scan.item_sections) {
    if (section["sectionIdentifier"].string() != std::optional<std::string_view>("comment-item-section")) continue;
    JsonView renderer = section.at_pointer("/contents/0/continuationItemRenderer");
    out.comments_continuation = renderer ? extract_continuation(renderer) : std::nullopt;
  }

  if (answer["engagementPanels"]) {
    JsonView entries = scan.sort_menu["subMenuItems"];
    if (entries.is_array()) {
      out.comments_top_token = json_get_string(entries[size_t{0}], "/serviceEndpoint/continuationCommand/token");
      out.comments_newest_token = json_get_string(entries[size_t{1}], "/serviceEndpoint/continuationCommand/token");
    }
  }

  JsonView header = scan.comments_header;
  if (header.is_object()) out.comment_count_text = non_empty_text(header["commentCount"]);
  if (!out.comment_count_text) out.comment_count_text = comments_panel_count(answer);
}

void read_live_chat(const WatchScan& scan, WatchNext& out) {
  JsonView chat = scan.live_chat;
  if (!chat || chat["isReplay"].boolean() == std::optional<bool>(true)) return;
  auto token = chat.at_pointer("/continuations/0/reloadContinuationData/continuation").string();
  if (!token) return;
  out.live_chat = std::make_pair(std::string(*token), all_messages_chat_token(*token));
}

std::vector<Chapter> chapters_from_renderers(const WatchScan& scan) {
  std::vector<Chapter> chapters;
  for (JsonView renderer : scan.chapter_renderers) {
    Chapter chapter;
    chapter.start = number_value(renderer["timeRangeStartMillis"]).value_or(0) / 1000.0;
    chapter.title = text_of(renderer["title"]);
    if (JsonView thumbnail = renderer["thumbnail"]) chapter.thumbnail = best_thumbnail_url(thumbnail);
    chapters.push_back(std::move(chapter));
  }
  return chapters;
}

std::vector<Chapter> chapters_from_markers(const WatchScan& scan) {
  std::vector<Chapter> chapters;
  for (JsonView marker : scan.marker_items) {
    if (!marker.is_object()) continue;
    std::string time = text_of(marker["timeDescription"]);
    if (time.empty()) continue;
    auto seconds = parse_duration_text(time);
    if (!seconds) continue;
    Chapter chapter;
    chapter.start = static_cast<double>(*seconds);
    chapter.title = text_of(marker["title"]);
    if (JsonView thumbnail = marker["thumbnail"]) chapter.thumbnail = best_thumbnail_url(thumbnail);
    chapters.push_back(std::move(chapter));
  }
  if (chapters.size() >= 2) {
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const Chapter& a, const Chapter& b) { return a.start < b.start; });
    auto last = std::unique(chapters.begin(), chapters.end(),
                            [](const Chapter& kept, const Chapter& next) { return kept.start == next.start; });
    chapters.erase(last, chapters.end());
  }
  return chapters;
}

std::vector<HeatmapPoint> read_heatmap(const WatchScan& scan) {
  std::vector<HeatmapPoint> points;
  for (JsonView entity : scan.marker_entities) {
    if (entity.at_pointer("/markersList/markerType").string() !=
        std::optional<std::string_view>("MARKER_TYPE_HEATMAP")) {
      continue;
    }
    JsonView markers = entity.at_pointer("/markersList/markers");
    for (JsonView marker : markers.elements()) {
      HeatmapPoint point;
      point.start = number_or_numeric_text(marker["startMillis"]).value_or(0) / 1000.0;
      point.duration = number_or_numeric_text(marker["durationMillis"]).value_or(0) / 1000.0;
      point.intensity = static_cast<float>(number_or_numeric_text(marker["intensityScoreNormalized"]).value_or(0));
      points.push_back(point);
    }
    break;  // only the first heat-map entity counts
  }
  return points;
}

void read_playlist_panel(JsonView results, const WatchScan& scan, const Clock& clock, WatchNext& out) {
  JsonView list = results.at_pointer("/playlist/playlist");
  if (!list) return;
  ItemPage page;
  detail::parse_items(list["contents"], page, clock, scan.ads);
  PlaylistPanel panel;
  panel.id = list["playlistId"].string_copy().value_or("");
  panel.title = list["title"].string_copy().value_or("");
  panel.videos = videos_only(std::move(page.items));
  out.playlist = std::move(panel);
}

}  // namespace

nlohmann::ordered_json watch_next_body(std::string_view video_id, std::optional<std::string_view> playlist_id) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["videoId"] = video_id;
  body["contentCheckOk"] = true;
  body["racyCheckOk"] = true;
  if (playlist_id) body["playlistId"] = *playlist_id;
  return body;
}

std::string all_messages_chat_token(std::string_view top_token) {
  static constexpr std::string_view kLead = "ggE";
  static constexpr std::string_view kTopView = "CAQY";
  auto is_base64 = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '-' || c == '_';
  };
  std::string token(top_token);
  for (size_t at = token.find(kLead); at != std::string::npos; at = token.find(kLead, at + 1)) {
    size_t view = at + kLead.size() + 1;
    if (view + kTopView.size() > token.size()) break;
    if (!is_base64(token[at + kLead.size()])) continue;
    if (std::string_view(token).substr(view, kTopView.size()) != kTopView) continue;
    token[view + 2] = 'E';  // "CAQY" -> "CAEY"
    break;
  }
  return token;
}

std::vector<Chapter> chapters_from_description(std::string_view description) {
  std::vector<Chapter> chapters;
  size_t line_start = 0;
  while (line_start <= description.size()) {
    size_t line_end = description.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = description.size();
    std::string_view line = description.substr(line_start, line_end - line_start);
    line_start = line_end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    std::vector<std::string_view> words = unicode_words(trim_unicode(line));
    std::optional<size_t> stamp_word;
    uint64_t seconds = 0;
    for (size_t i = 0; i < words.size() && i < 3; ++i) {
      std::string_view word = words[i];
      auto strip = [](char c) { return c == '(' || c == ')' || c == '-' || c == '[' || c == ']'; };
      while (!word.empty() && strip(word.front())) word.remove_prefix(1);
      while (!word.empty() && strip(word.back())) word.remove_suffix(1);
      if (word.find(':') == std::string_view::npos) continue;
      if (auto parsed = parse_duration_text(word)) {
        stamp_word = i;
        seconds = *parsed;
        break;
      }
    }
    if (!stamp_word) continue;

    std::string title;
    for (size_t i = 0; i < words.size(); ++i) {
      if (i == *stamp_word) continue;
      if (!title.empty()) title += ' ';
      title += words[i];
    }
    // Leading separators between the time and the title: white space, "-", ":", "|" and an en dash.
    size_t pos = 0;
    while (pos < title.size()) {
      size_t at = pos;
      char32_t c = next_code_point(title, pos);
      if (!(is_unicode_space(c) || c == '-' || c == ':' || c == '|' || c == 0x2013)) {
        pos = at;
        break;
      }
    }
    Chapter chapter;
    chapter.start = static_cast<double>(seconds);
    chapter.title = title.substr(pos);
    chapters.push_back(std::move(chapter));
  }
  if (chapters.size() < 3 || chapters.front().start != 0) return {};
  return chapters;
}

WatchNext read_watch_next(std::string_view video_id, JsonView answer, const Clock& clock) {
  WatchNext out;
  out.id = std::string(video_id);
  JsonView results = answer.at_pointer("/contents/twoColumnWatchNextResults");
  WatchScan scan;
  if (answer) WatchScanner(scan).scan(answer.element());

  read_primary(scan.primary, out);
  read_secondary(scan.secondary, out);

  if (JsonView secondary_results = results.at_pointer("/secondaryResults")) {
    ItemPage page;
    detail::parse_items(secondary_results, page, clock, scan.ads);
    out.related = std::move(page.items);
    out.related_continuation = std::move(page.continuation);
  }

  read_comments_entry(scan, answer, out);
  read_live_chat(scan, out);

  out.chapters = chapters_from_renderers(scan);
  if (out.chapters.empty()) out.chapters = chapters_from_markers(scan);
  if (out.chapters.empty()) out.chapters = chapters_from_description(out.description);

  out.heatmap = read_heatmap(scan);
  read_playlist_panel(results, scan, clock, out);
  return out;
}

Result<WatchNext> parse_watch_next(const ContentLocale& locale, std::string_view video_id,
                                   std::optional<std::string_view> playlist_id) {
  KEL_TRY(JsonDocument answer, innertube_post(locale, "next", watch_next_body(video_id, playlist_id)));
  // Without its watch results (none, or not an object) the answer holds nothing of the video: an
  // error, rather than a page of blank details.
  if (!answer.root().at_pointer("/contents/twoColumnWatchNextResults").is_object())
    return Error("the answer holds no details of the video");
  WatchNext next = read_watch_next(video_id, answer.root());
  // Neither a title nor a channel (parts of other kinds read as empty): as blank as no answer.
  if (next.title.empty() && next.channel_id.empty()) return Error("the answer holds no details of the video");
  return next;
}

}  // namespace kelvarin
