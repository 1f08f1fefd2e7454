// Links and rich text from outside: addresses of the command line, of a hand-off and of the
// program's own scheme; descriptions and comments with their links, handles, times and emoji; the
// actions their links lead to. These rules are plain C++ of the interface, built here without Qt.
#include "FuzzInput.h"
#include "core/Text.h"
#include "ui/app/Links.h"
#include "ui/kit/Linkify.h"
#include "ui/widgets/RichTextRules.h"

using namespace kelvarin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  (void)ui::normalize_uri_link(text);
  if (auto target = ui::parse_youtube_url(text)) (void)ui::route_for_target(*target);
  (void)ui::parse_link(text);
  (void)read_time_value(text);
  (void)read_time_value(text, UnitlessEnd::Ignored);
  auto [address, name] = fuzz::two_parts(text);
  (void)ui::query_param(address, name);
  (void)ui::link_query_value(address, name);

  (void)ui::linkify(text);
  (void)ui::linkify_plain(text);
  (void)ui::rich_text_runs(text);
  (void)ui::is_handle_text(text);
  (void)ui::accepted_emoji_src(text);
  (void)ui::rich_description_markup(
      address, {{":yt-heart:", "https://yt3.ggpht.example/heart"}, {std::string(name), std::string(address)}});
  (void)ui::rich_resource_allowed(text);
  (void)ui::rich_link_action(text);
  (void)ui::handle_channel_address(text);
  const size_t lines = size > 0 ? data[0] % 8 : 3;
  (void)ui::text_preview(text, lines, size > 1 ? data[1] * 4u : 200u);
  return 0;
}
