// Every reader of a JSON answer, over one document: lists, pages, comments, chat, the player
// answer, account pages, suggestions, the release list, the stored item form, the window record and
// the settings.
#include "FuzzInput.h"
#include "api/accounts/AccountSync.h"
#include "api/accounts/DeviceCode.h"
#include "api/accounts/TvFeeds.h"
#include "api/accounts/TvTiles.h"
#include "api/innertube/Browse.h"
#include "api/innertube/Channel.h"
#include "api/innertube/Comments.h"
#include "api/innertube/LiveChat.h"
#include "api/innertube/Playlist.h"
#include "api/innertube/Shorts.h"
#include "api/innertube/WatchNext.h"
#include "api/services/Suggestions.h"
#include "api/streams/PlayerResponse.h"
#include "api/web/SessionCheck.h"
#include "app/WindowBounds.h"
#include "core/Clock.h"
#include "downloads/Release.h"
#include "model/ItemsJson.h"
#include "settings/Settings.h"
#include "settings/SettingsJson.h"

using namespace kelvarin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  (void)parse_items_json(text);
  (void)parse_video_item_json(text);
  // Two displays side by side: the second starts at x 1920, where the first ends, so a record can
  // land on either, across both or outside them.
  static const app::Rect kDisplays[] = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  (void)app::restore_window_geometry(text, kDisplays, kDisplays[0]);
  // A simdjson parser owns the memory its parsed values point into, so it has to outlive the value
  // read from it below.
  simdjson::dom::parser settings_parser;
  if (auto value = parse_settings_json_text(settings_parser, text)) (void)parse_settings_lenient(*value);

  // The readers above take raw text and run for every input; those below need a parsed document,
  // so text that is not JSON ends here.
  auto doc = fuzz::json_of(text);
  if (!doc) return 0;
  // A constant clock in place of the system's, so that the same bytes give the same ages in every
  // run.
  static const ManualClock clock;
  // The root is a view into doc, which therefore stays in scope until the last reader is done.
  const JsonView root = doc->root();
  (void)read_item_page(root, clock);
  (void)read_channel_avatar(root);
  (void)read_watch_next("abcdefghijk", root, clock);
  (void)read_channel_page("UCabcdefghijklmnopqrstuv", root, clock);
  (void)read_playlist_page("PLabc", root, clock);
  (void)read_comments_page(root);
  (void)read_live_chat_batch(root);
  std::vector<std::string> ids;
  (void)read_sequence_entries(root, ids);
  (void)read_resolved_url(root);
  (void)parse_player_response(root);
  (void)auth::read_subscription_channels(root);
  (void)auth::read_account_searches(root);
  (void)auth::read_device_code(root);
  (void)auth::read_account(root);
  (void)auth::read_tv_playlist("PLabc", root);
  (void)auth::read_account_playlists(root);
  (void)web::read_account_label(root);
  (void)collect_first_strings(root);
  (void)collect_json_strings(root);
  (void)read_release_info(root);
  // The document was read as a single release just above; here its elements are read as releases
  // too, as in a list of them.
  for (JsonView release : root.elements()) (void)read_release_info(release);
  return 0;
}
