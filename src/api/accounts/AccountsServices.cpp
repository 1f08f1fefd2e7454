/*
 * Fills the tables of functions through which other code reaches the web session and the device
 * account, so that code need not call the sign-in code directly. Installing only stores lambdas;
 * each calls its function when it is used, so a later sign-in or sign-out is seen without
 * installing again.
 */
#include "api/accounts/AccountsServices.h"

#include "api/accounts/TokenStore.h"
#include "api/accounts/TvFeeds.h"
#include "api/innertube/SignedIn.h"
#include "api/streams/StreamResolver.h"
#include "api/web/SignedRequests.h"
#include "api/web/WebSession.h"

namespace kelvarin::auth {

void install_accounts_services() {
  SignedInServices services;
  services.browser_session_connected = [] { return web::web_session_connected(); };
  services.device_signed_in = [] { return device_signed_in(); };
  services.innertube_post_signed_in = [](std::string_view endpoint, nlohmann::ordered_json body) {
    return web::innertube_post_signed_in(endpoint, std::move(body));
  };
  services.web_home_feed_continuation = [](std::string_view token) { return web::web_home_feed_continuation(token); };
  services.tv_browse_continuation = [](std::string_view token) -> Result<ItemPage> {
    KEL_TRY(VideoPage page, tv_browse_continuation(token));
    // The service deals in item pages, so the TV client's video page is converted.
    return video_page_items(std::move(page));
  };
  services.tv_browse_playlist = [](std::string_view playlist_id) { return tv_browse_playlist(playlist_id); };
  set_signed_in_services(std::move(services));

  // The signed-in yt-dlp retry: the resolver runs yt-dlp with the file and deletes it afterwards.
  set_stream_account_hooks(
      []() -> std::optional<std::filesystem::path> {
        auto file = web::write_ytdlp_cookie_file();
        if (!file) return std::nullopt;
        // Gives up this object's hold on the file, so it still exists when the resolver needs it.
        return file->release();
      },
      [] { return device_signed_in(); });
}

void start_accounts(const std::filesystem::path& data_dir) {
  install_accounts_services();
  web::remove_leftover_signin_files(data_dir);
}

}  // namespace kelvarin::auth
