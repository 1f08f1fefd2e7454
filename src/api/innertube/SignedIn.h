#pragma once
// What the InnerTube jobs need from the two sign-ins, as one set of injected functions. The accounts
// module installs its implementation at start-up; until then (and in a program without accounts)
// everything answers "not signed in".
//
// - browser_session_connected: whether the browser-session slot holds a session (looked at once per
//   call, under the slot's lock, released at once).
// - device_signed_in: whether the stored device sign-in is present with a non-empty refresh token
//   (read under the sign-in lock, released before any request).
// - innertube_post_signed_in: the body (with the web client context added by the implementation)
//   posted to "/youtubei/v1/<endpoint>?prettyPrint=false" with the session's cookies and signed
//   headers; the same kind of answer as innertube_post.
// - web_home_feed_continuation / tv_browse_continuation: the next page of a signed-in web or TV feed.
// - tv_browse_playlist: a playlist through the signed-in TV client.
//
// Threads: the functions are called on worker threads and must be safe to call from several at once.
// Installing a set is meant for start-up and tests; calls already running keep the set they took.

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "api/innertube/Playlist.h"
#include "core/Result.h"
#include "model/Items.h"
#include "model/JsonFwd.h"

namespace kelvarin {

struct SignedInServices {
  std::function<bool()> browser_session_connected;
  std::function<bool()> device_signed_in;
  // The two answers, a member left empty answering no.
  bool session_connected() const { return browser_session_connected && browser_session_connected(); }
  bool account_signed_in() const { return device_signed_in && device_signed_in(); }

  std::function<Result<JsonDocument>(std::string_view endpoint, nlohmann::ordered_json body)> innertube_post_signed_in;
  std::function<Result<ItemPage>(std::string_view token)> web_home_feed_continuation;
  std::function<Result<ItemPage>(std::string_view token)> tv_browse_continuation;
  std::function<Result<PlaylistInfo>(std::string_view playlist_id)> tv_browse_playlist;
};

// The set of a program without any sign-in: no session, no device sign-in; the web calls fail with
// "browser sign-in not connected" and the TV calls with "not signed in".
SignedInServices signed_out_services();

// The installed set (never null). A member left empty in an installed set behaves as signed out.
std::shared_ptr<const SignedInServices> signed_in_services();
void set_signed_in_services(SignedInServices services);

// Installs a set for a scope (tests) and puts the previous one back afterwards.
class ScopedSignedInServices {
 public:
  explicit ScopedSignedInServices(SignedInServices services);
  ~ScopedSignedInServices();
  ScopedSignedInServices(const ScopedSignedInServices&) = delete;
  ScopedSignedInServices& operator=(const ScopedSignedInServices&) = delete;

 private:
  std::shared_ptr<const SignedInServices> m_previous;
};

}  // namespace kelvarin
