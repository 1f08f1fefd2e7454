#include "app/AccountsWiring.h"

#include "api/accounts/TokenStore.h"
#include "api/accounts/TvFeeds.h"
#include "api/streams/YtdlpExtract.h"
#include "api/web/SignedRequests.h"
#include "api/web/WebSession.h"
#include "downloads/ToolLocation.h"
#include "model/JsonView.h"
#include "settings/Settings.h"
#include "settings/SettingsHolder.h"

#include <nlohmann/json.hpp>

namespace kelvarin::app {

SignedInServices accounts_signed_in_services() {
  SignedInServices services;
  services.browser_session_connected = [] { return web::web_session_connected(); };
  services.device_signed_in = [] { return auth::device_signed_in(); };
  services.innertube_post_signed_in = [](std::string_view endpoint, nlohmann::ordered_json body) {
    return web::innertube_post_signed_in(endpoint, std::move(body));
  };
  services.web_home_feed_continuation = [](std::string_view token) { return web::web_home_feed_continuation(token); };
  services.tv_browse_continuation = [](std::string_view token) -> Result<ItemPage> {
    // A failed request leaves the lambda here with its error; only a page that arrived is
    // converted to the item page the caller expects.
    KEL_TRY(auth::VideoPage page, auth::tv_browse_continuation(token));
    return auth::video_page_items(std::move(page));
  };
  services.tv_browse_playlist = [](std::string_view playlist_id) { return auth::tv_browse_playlist(playlist_id); };
  return services;
}

StreamBackends program_stream_backends(const SettingsHolder& settings, ToolLocator& tools) {
  StreamBackends backends = default_stream_backends(settings);
  backends.ytdlp = [&settings, &tools](const std::string& id, const std::optional<std::filesystem::path>& cookies) {
    const std::shared_ptr<const Settings> snapshot = settings.current();
    YtdlpOptions options;
    options.find = [&tools, path = snapshot->ytdlp_path] { return tools.find_ytdlp(path); };
    options.proxy = snapshot->proxy;
    options.force_ipv4 = snapshot->ipv4_only;
    return ytdlp_extract(id, cookies, options);
  };
  // The resolver runs yt-dlp with the file and deletes it afterwards.
  backends.write_cookie_file = []() -> std::optional<std::filesystem::path> {
    auto file = web::write_ytdlp_cookie_file();
    if (!file) return std::nullopt;
    return file->release();
  };
  backends.device_signed_in = [] { return auth::device_signed_in(); };
  return backends;
}

}  // namespace kelvarin::app
