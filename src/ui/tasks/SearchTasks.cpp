/*
 * Both tasks hold the shell only weakly and lock it again at each step on the UI thread; the
 * context is captured by reference and has to outlive timer and worker. A suggestion request has
 * its number checked twice, when the pause ends and when the shell stores the answer. A submitted
 * link carries no number, so its answer is used whenever the shell still exists.
 */
#include "ui/tasks/SearchTasks.h"

#include "api/innertube/Shorts.h"
#include "i18n/I18n.h"

#include <chrono>

namespace kelvarin::ui {

namespace {

constexpr std::chrono::milliseconds kSuggestionPause{150};

bool still_current(const std::weak_ptr<ShellPort>& shell, uint64_t generation) {
  auto s = shell.lock();
  return s && s->suggestions_query_is_current(generation);
}

Route route_of(const ResolvedUrl& target) {
  switch (target.kind) {
    case ResolvedUrl::Kind::Video: return route::Watch{target.id, std::nullopt, std::nullopt};
    case ResolvedUrl::Kind::Channel: return route::Channel{target.id};
    case ResolvedUrl::Kind::Playlist: return route::Playlist{target.id};
  }
  // Reached only by a kind without a case above.
  return route::Home{};
}

}  // namespace

void search_suggestions_task(TaskContext& cx, std::weak_ptr<ShellPort> shell, std::string text, uint64_t generation) {
  // Nothing cancels an earlier timer: three changes within 150 ms leave three timers running, and
  // the first two end at the check of their number.
  cx.timer().post_after(kSuggestionPause, [&cx, shell = std::move(shell), text = std::move(text),
                                           generation]() mutable {
    if (!still_current(shell, generation)) return;
    run_job(
        cx, [suggest = cx.jobs().suggestions, text = std::move(text)]() mutable { return suggest(std::move(text)); },
        [shell = std::move(shell), generation](std::vector<std::string> suggestions) {
          if (auto s = shell.lock()) s->store_remote_suggestions(std::move(suggestions), generation);
        });
  });
}

void search_submit_task(TaskContext& cx, std::weak_ptr<ShellPort> shell, std::string link) {
  run_job(
      cx, [resolve = cx.jobs().resolve_url, link = std::move(link)]() mutable { return resolve(std::move(link)); },
      [&cx, shell = std::move(shell)](Result<ResolvedUrl> target) {
        auto s = shell.lock();
        if (!s) return;
        if (target) {
          s->navigate(route_of(*target));
          return;
        }
        cx.show_toast(tr_fmt("Could not open link: {0}", full_error_text(cx, target.error())));
      });
}

}  // namespace kelvarin::ui
