#pragma once
// The watch page's rules that need no window: the local playlist of a watch link, how the page sets
// up the shared Player when it opens and when the video's details arrive, the video that plays
// next, the rating counts, the page's layout sizes, chapters and clock texts.
//
// Thread safety: pure functions, except the ones that take a Player (UI thread, like the Player)
// and the local rating (the store's own lock).

#include "api/innertube/WatchNext.h"
#include "api/services/DeArrow.h"
#include "api/services/Dislikes.h"
#include "model/Items.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::player {
class Player;
}

namespace kelvarin {
class Store;
}  // namespace kelvarin

namespace kelvarin::ui {
struct FilterRules;
}  // namespace kelvarin::ui

namespace kelvarin::ui::watch {

// ---- opening ----

// The number of a "local:<n>" playlist: an optional sign and one or more digits within the signed
// 64-bit range, nothing else. None for any other playlist id.
std::optional<int64_t> parse_local_playlist(std::string_view playlist_id);

struct LocalQueue {
  std::string name;  // empty when the store has no playlist with that number
  int64_t id = 0;
  std::vector<VideoItem> items;
};

// Reads the local playlist a "local:<n>" id names (its name and items); none for other ids.
std::optional<LocalQueue> read_local_queue(Store& store, const std::optional<std::string>& playlist_id);

// The stand-in item the Player shows until the details arrive: the id and its thumbnail.
VideoItem placeholder_item(const std::string& video_id);

// Opens the page's video in the Player. When the Player already plays it, only seeks to the start
// (when one is given). Otherwise the queue is kept when it holds the video (its position moves
// there), replaced by the local playlist when there is one, else emptied; then the video plays.
void open_in_player(player::Player& player, const std::string& video_id, const std::optional<LocalQueue>& local,
                    std::optional<double> start);

// ---- the video's details ----

// "m:ss" below an hour, "h:mm:ss" from one hour; none for 0.
std::optional<std::string> duration_text(uint64_t seconds);
// Seconds as a whole number: negative or not a number gives 0, beyond the range the largest value.
uint64_t whole_seconds(double seconds);

// The item the Player and the history keep for the video, made from its details.
VideoItem details_item(const WatchNext& w);

// Gives the Player what the details say about the playing video: chapters, heat map, the complete
// item (with its duration) into the history, and the playlist panel into the queue. Nothing
// changes when the Player has moved on to another video. Returns whether the Player took them.
bool update_player_from_details(player::Player& player, const WatchNext& w,
                                const std::function<void(const VideoItem&)>& record_history);

// The first related entry that is a plain video (neither live nor a Short) the content filters let
// through.
std::optional<VideoItem> up_next_candidate(const std::vector<Item>& related, const FilterRules& rules);

// What the Up next list shows of the related entries (indices into them): the videos the filters
// let through that are not Shorts, and playlists, in order; the first three Shorts for their shelf
// (none while Shorts are hidden). Channels are left out.
struct UpNextRows {
  std::vector<size_t> rows;
  std::vector<size_t> shorts;
};
UpNextRows up_next_rows(const std::vector<Item>& related, const FilterRules& rules);

// ---- ratings ----

// The local rating of a video (1 liked, -1 disliked, 0 none); a missing or unreadable row is 0.
int8_t load_local_rating(Store& store, const std::string& video_id);
void save_local_rating(Store& store, const std::string& video_id, int8_t rating);
// A signed 8-bit decimal number ("1", "-1", "+5"); none for anything else.
std::optional<int8_t> parse_rating_text(std::string_view text);

// The rating a click on like (or dislike) leads to.
int8_t rating_after_click(int8_t current, bool like);
// The account's endpoint for a rating: "like", "dislike" or "removelike".
std::string_view rating_endpoint(int8_t rating);

struct RatingView {
  std::optional<uint64_t> likes;
  std::string like_label;
  std::optional<uint64_t> dislikes;
  std::string dislike_label;   // empty without votes
  std::optional<float> ratio;  // likes / (likes + dislikes) when both are known and not both 0
};
// The counts shown beside the rating buttons: the service's votes (or the like text) with the
// current local rating in place of the one they already count.
RatingView rating_view(const std::optional<DislikeVotes>& votes, const std::optional<std::string>& like_text,
                       int8_t current, int8_t counted);

// Rating requests of one video are sent one at a time: while one is in flight only the newest
// wanted rating is kept, and sent when the first ends, unless the account already has it.
class RatingSender {
 public:
  // A rating was chosen; returns the rating to send now, or none when one is in flight.
  std::optional<int8_t> want(int8_t rating);
  // The request in flight ended; returns the rating to send next, if any.
  std::optional<int8_t> finished();
  bool in_flight() const { return m_in_flight.has_value(); }

 private:
  std::optional<int8_t> m_in_flight;
  std::optional<int8_t> m_wanted;
};

// ---- layout ----

struct WatchLayout {
  bool wide = false;
  double main_width = 0;
  double side_width = 0;
  double player_width = 0;
  double player_height = 0;
};
WatchLayout watch_layout(double viewport_width, double viewport_height, bool theater);

// ---- chapters and times ----

// The last chapter whose start is at most the position plus 0.01 s.
std::optional<size_t> current_chapter_index(const std::vector<Chapter>& chapters, double position);
// Whole seconds as "m:ss" below an hour and "h:mm:ss" from one (a negative time counts as 0).
std::string clock_text(double seconds);
// "3 / 12": the current entry counted from 1 (0 without one) and the number of entries.
std::string queue_counter(std::optional<size_t> position, size_t count);

// The download menu's choices: the key start_download receives and the label shown.
struct DownloadChoice {
  std::string_view key;
  std::string_view label;
  std::string_view icon;
};
const std::vector<DownloadChoice>& download_choices();

// The video's short link: "https://youtu.be/<id>", the id encoded as one path segment.
std::string short_link(std::string_view video_id);

// The description as shown: all of it expanded, else its first three lines, and of those at most
// kCollapsedDescriptionChars characters (cut at a white space past the middle when there is one)
// and "…": what the collapsed box holds, however long a line the answer has.
inline constexpr size_t kCollapsedDescriptionChars = 400;
std::string shown_description(std::string_view description, bool expanded);

// The title the page shows: with `dearrow_titles` on, the DeArrow title of the video's cached entry
// when it has one (not empty), else the title of the watch-next answer. Nothing is fetched for it.
std::string display_title(const std::string& title, bool dearrow_titles, const std::optional<BrandingEntry>& entry);

}  // namespace kelvarin::ui::watch
