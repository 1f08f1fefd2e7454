#pragma once
// The library pages' models over a real library file: the store in a temporary folder, settings
// that persist nothing, jobs that wait on a manual worker until the test runs them, virtual time,
// and a shell that records what the pages asked of it (routes, toasts, dialogs, downloads, plays).

#include "SettingsKeys.h"
#include "TempDir.h"
#include "core/Clock.h"
#include "core/Worker.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/kit/Scheduler.h"
#include "ui/pages/library/LibraryServices.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kelvarin::test {

inline VideoItem lib_video(const std::string& id, const std::string& title = "", const std::string& channel = "",
                           std::optional<uint64_t> duration = std::nullopt) {
  VideoItem v;
  v.id = id;
  v.title = title.empty() ? "Title " + id : title;
  v.channel_name = channel.empty() ? "Channel" : channel;
  v.thumbnail = "http://127.0.0.1:1/vi/" + id + "/hq.jpg";
  v.duration_secs = duration;
  return v;
}

inline std::vector<std::string> video_ids(const std::vector<VideoItem>& videos) {
  std::vector<std::string> out;
  for (const auto& v : videos) out.push_back(v.id);
  return out;
}

// What a library page asked of the shell.
struct ShellRecord {
  std::vector<ui::Route> routes;
  std::vector<std::string> toasts;
  std::optional<ui::AppDialog> dialog;
  std::vector<std::string> copied;
  std::vector<std::vector<VideoItem>> downloads;
  struct Play {
    std::vector<VideoItem> videos;
    size_t position = 0;
    std::optional<std::string> list_id;
  };
  std::vector<Play> plays;
  std::vector<std::pair<std::string, bool>> mirrored;
  int sign_ins = 0;
  int watch_progress_reloads = 0;
};

struct LibraryFixture {
  TempDir dir;
  ManualClock clock{1'800'000'000};
  std::unique_ptr<Store> store = std::move(Store::open(dir / "kelvarin.db", clock).value());
  SettingsHolder settings;
  ManualWorker worker;
  ui::ManualScheduler ui{clock};
  bool signed_in = false;
  std::set<std::string> watched;
  // The jobs and dialog actions hold the record by its address: a dialog kept in it holds them.
  std::unique_ptr<ShellRecord> shell = std::make_unique<ShellRecord>();

  // The program's services with the fixture's parts; the account jobs fail until a test sets them.
  ui::library::LibraryServices services() {
    ui::library::LibraryServices s;
    s.worker = &worker;
    s.ui = &ui;
    s.store = store.get();
    s.settings = &settings;
    s.clock = &clock;
    s.signed_in = [this] { return signed_in; };
    s.watched = [this](const std::string& id) { return watched.contains(id); };
    s.forget_progress = [this](const std::string& id) { watched.erase(id); };
    s.forget_all_progress = [this] { watched.clear(); };
    s.reload_watch_progress = [shell = shell.get()] { ++shell->watch_progress_reloads; };
    s.account_history = [] { return Result<auth::VideoPage>(Error("not signed in")); };
    s.account_history_more = [](std::string) { return Result<auth::VideoPage>(Error("not signed in")); };
    s.remove_from_account_history = [](std::string) { return Status(Error("not signed in")); };
    s.account_playlists = [] { return Result<std::vector<PlaylistItem>>(Error("not signed in")); };
    s.playlist_page = [](std::string) { return Result<PlaylistInfo>(Error("no network")); };
    s.playlist_more = [](std::string, bool) { return Result<ItemPage>(Error("no network")); };
    s.remove_from_account_playlist = [](std::string, std::vector<std::string>) {
      return auth::PlaylistRemoval{{}, Error("not signed in")};
    };
    s.refresh_feed = [](ProfileFilter, std::shared_ptr<FeedRefreshProgress>, bool) {
      return Result<FeedRefreshResult>(FeedRefreshResult{});
    };
    s.mirror_subscription = [shell = shell.get()](std::string id, bool follow) {
      shell->mirrored.emplace_back(id, follow);
    };
    s.navigate = [shell = shell.get()](const ui::Route& r) { shell->routes.push_back(r); };
    s.toast = [shell = shell.get()](std::string m) { shell->toasts.push_back(std::move(m)); };
    s.open_dialog = [shell = shell.get()](ui::AppDialog d) { shell->dialog = std::move(d); };
    s.request_device_sign_in = [shell = shell.get()] { ++shell->sign_ins; };
    s.copy_link = [shell = shell.get()](std::string link) { shell->copied.push_back(std::move(link)); };
    s.friendly_error = [](std::string_view text) { return "friendly: " + std::string(text); };
    s.download = [shell = shell.get()](std::vector<VideoItem> v) { shell->downloads.push_back(std::move(v)); };
    s.play = [shell = shell.get()](std::vector<VideoItem> v, size_t position, std::optional<std::string> list) {
      shell->plays.push_back({std::move(v), position, std::move(list)});
    };
    return s;
  }

  // Runs jobs and their answers until nothing is left to run now (timers wait for virtual time).
  void settle() {
    for (int rounds = 0; rounds < 100; ++rounds) {
      const size_t jobs = worker.run_pending();
      ui.run_pending();
      if (jobs == 0 && worker.pending() == 0) return;
    }
    ADD_FAILURE() << "jobs kept coming";
  }

  // The confirm dialog's button: the dialog closes and its action runs.
  void confirm() {
    ASSERT_TRUE(shell->dialog.has_value());
    auto* c = std::get_if<ui::ConfirmDialog>(&*shell->dialog);
    ASSERT_NE(c, nullptr) << "not a confirm dialog";
    auto action = c->on_confirm;
    shell->dialog.reset();
    (*action)();
  }
  void submit_prompt(const std::string& text) {
    ASSERT_TRUE(shell->dialog.has_value());
    auto* p = std::get_if<ui::PromptDialog>(&*shell->dialog);
    ASSERT_NE(p, nullptr) << "not a prompt";
    auto action = p->on_submit;
    shell->dialog.reset();
    (*action)(text);
  }
  std::string dialog_title() const {
    if (!shell->dialog) return {};
    if (auto* c = std::get_if<ui::ConfirmDialog>(&*shell->dialog)) return c->title;
    if (auto* p = std::get_if<ui::PromptDialog>(&*shell->dialog)) return p->title;
    return "?";
  }
  std::string dialog_message() const {
    if (!shell->dialog) return {};
    if (auto* c = std::get_if<ui::ConfirmDialog>(&*shell->dialog)) return c->message;
    return {};
  }
};

}  // namespace kelvarin::test
