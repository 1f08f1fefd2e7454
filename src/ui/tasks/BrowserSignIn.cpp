/*
 * Runs a sign-in attempt as two parallel strands: a worker job that drives the browser, and a
 * timer chain that watches the dialog. They share the attempt's cancel flag and its generation
 * number, and hold the flow weakly, so neither keeps it alive. Importing a cookies file is a
 * separate job that can finish while an attempt is still running.
 */
#include "ui/tasks/BrowserSignIn.h"

#include "i18n/I18n.h"

#include <chrono>

namespace kelvarin::ui {

namespace {

constexpr std::chrono::milliseconds kWatchInterval{700};

std::string connected_text(const std::string& account) {
  return tr_fmt("Connected as {0}. What you watch now shows in your YouTube history.", account);
}

// The flag is null while no attempt runs, so callers need not check.
void raise(const CancelFlag& flag) {
  if (flag) flag->store(true);
}

}  // namespace

std::shared_ptr<BrowserSignIn> BrowserSignIn::create(TaskContext& cx, DialogHost& dialogs, BrowserSignInJobs jobs) {
  return std::shared_ptr<BrowserSignIn>(new BrowserSignIn(cx, dialogs, std::move(jobs)));
}

void BrowserSignIn::start() {
  // Has to come before m_cancel is replaced below, as the old flag could not be reached from here
  // afterwards.
  raise(m_cancel);
  ++m_generation;
  m_cancel = std::make_shared<std::atomic<bool>>(false);
  m_error.reset();
  m_browser_name.reset();
  if (auto found = m_jobs.find_browser()) m_browser_name = found->name;
  m_dialogs.open(BrowserSignInDialog{});
  changed();

  const CancelFlag flag = m_cancel;
  const uint64_t generation = m_generation;
  TaskContext& cx = m_cx;
  watch(weak_from_this(), cx, flag, generation);
  run_job(cx, [sign_in = m_jobs.sign_in, flag] { return sign_in(flag); },
                [weak = weak_from_this(), &cx, flag, generation](Result<std::string> account) {
                  auto flow = weak.lock();
                  // The result of a superseded attempt stops here, before it can clear the newer
                  // attempt's flag or error.
                  if (!flow || flow->m_generation != generation) return;
                  flow->m_cancel.reset();
                  if (account) {
                    flow->m_dialogs.close_if(DialogKind::BrowserSignIn);
                    cx.show_toast(connected_text(*account));
                    cx.refresh_all_windows();
                  } else if (!flag->load()) {
                    flow->m_error = full_error_text(cx, account.error());
                  }
                  flow->changed();
                });
}

// Each tick either ends the chain or posts the next one. It is static and takes a weak pointer, so
// a waiting timer can outlast the flow; a closed dialog is noticed up to 700 ms later.
void BrowserSignIn::watch(std::weak_ptr<BrowserSignIn> weak, TaskContext& cx, CancelFlag flag, uint64_t generation) {
  cx.timer().post_after(kWatchInterval, [weak = std::move(weak), &cx, flag = std::move(flag), generation]() mutable {
    // Someone else already raised the flag, so there is nothing left to watch.
    if (flag->load()) return;
    auto flow = weak.lock();
    if (!flow || !flow->is_current(generation)) {
      raise(flag);
      return;
    }
    watch(std::move(weak), cx, std::move(flag), generation);
  });
}

void BrowserSignIn::cancel() {
  raise(m_cancel);
  m_cancel.reset();
  m_dialogs.close();
  changed();
}

void BrowserSignIn::cookies_file_chosen(std::optional<std::filesystem::path> file) {
  if (!file || file->empty()) return;
  TaskContext& cx = m_cx;
  run_job(cx, [import = m_jobs.import_cookies, path = *file] { return import(path); },
                [weak = weak_from_this(), &cx](Result<std::string> account) {
                  if (auto flow = weak.lock()) {
                    // The user may have closed the dialog or opened another during the import;
                    // only the browser sign-in is closed.
                    if (flow->m_dialogs.kind() == DialogKind::BrowserSignIn) {
                      // Raised directly because m_cancel is dropped next; the browser need not
                      // wait for the watch's next tick.
                      raise(flow->m_cancel);
                      flow->m_cancel.reset();
                      flow->m_dialogs.close();
                    }
                    flow->changed();
                  }
                  // Outside the flow check on purpose: the outcome is told even when the flow has
                  // gone.
                  cx.show_toast(account ? connected_text(*account) : full_error_text(cx, account.error()));
                  cx.refresh_all_windows();
                });
}

bool BrowserSignIn::is_current(uint64_t generation) const {
  return m_dialogs.kind() == DialogKind::BrowserSignIn && m_generation == generation;
}

void BrowserSignIn::changed() {
  if (m_on_change) m_on_change();
}

}  // namespace kelvarin::ui
