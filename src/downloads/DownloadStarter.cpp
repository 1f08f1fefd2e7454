/*
 * Takes a request from the user's click to the download queue, settling first the folder and then
 * the tools its format needs. with_folder asks for a folder if none was chosen, start_all looks
 * the tools up on a worker, and decide queues the download, parks it behind a running fetch or
 * offers to fetch what is missing. When a fetch succeeds, fetched sends the parked requests
 * through start_all again. Callbacks that come back later hold only a weak reference, so they do
 * nothing once the starter is gone.
 */
#include "downloads/DownloadStarter.h"

#include "i18n/I18n.h"

namespace kelvarin {

namespace {

size_t index(DownloadTool tool) { return tool == DownloadTool::Ytdlp ? 0 : 1; }

// Any other format, such as "best" or "1080", is held back until both yt-dlp and FFmpeg are found.
bool needs_tools(std::string_view format) { return format != "single" && format != "audio"; }

}  // namespace

// The object must be owned by a shared_ptr, because weak_from_this gives an empty reference
// without one and every callback would then return at once.
std::shared_ptr<DownloadStarter> DownloadStarter::make(DownloadQueue& queue, DownloadStartPorts ports) {
  return std::shared_ptr<DownloadStarter>(new DownloadStarter(queue, std::move(ports)));
}

DownloadStarter::DownloadStarter(DownloadQueue& queue, DownloadStartPorts ports)
    : m_queue(queue), m_ports(std::move(ports)) {}

void DownloadStarter::start_download(const VideoItem& video, const std::optional<std::string>& format) {
  with_folder([self = weak_from_this(), video, format] {
    auto s = self.lock();
    if (!s) return;
    // The format setting is read only after the folder is settled, and only counts when the caller
    // named no format.
    s->start_all({Request{video, format.value_or(s->m_ports.settings.current()->download_format)}});
  });
}

void DownloadStarter::start_batch_download(std::vector<VideoItem> videos) {
  // Without this an empty batch could still bring up the folder picker.
  if (videos.empty()) return;
  with_folder([self = weak_from_this(), videos = std::move(videos)] {
    auto s = self.lock();
    if (!s) return;
    const std::string format = s->m_ports.settings.current()->download_format;
    std::vector<Request> requests;
    requests.reserve(videos.size());
    for (const VideoItem& v : videos) requests.push_back(Request{v, format});
    // Said after the downloads' own toasts, so that it stays in view.
    std::function<void()> after;
    if (videos.size() > 1)
      after = [toast = s->m_ports.toast, n = videos.size()] { toast(tr_fmt("Downloading {0} videos", n), {}); };
    s->start_all(std::move(requests), std::move(after));
  });
}

void DownloadStarter::queue_for_tool(DownloadTool tool, const VideoItem& video, const std::string& format) {
  {
    // The request is parked before the fetch starts, so that fetched finds it in the list however
    // soon the fetch ends.
    std::lock_guard lock(m_mutex);
    m_waiting.emplace_back(tool, Request{video, format});
  }
  start_fetch(tool);
}

void DownloadStarter::start_fetch(DownloadTool tool) {
  // exchange returns the earlier value: the first caller sees false and goes on, a second one sees
  // true and leaves, its request already waiting for the same fetch. Each tool has its own flag,
  // so one of each may run at once.
  if (m_fetching[index(tool)].exchange(true)) return;
  if (m_ports.set_fetch_progress) m_ports.set_fetch_progress(tool, 0);
  m_ports.toast(std::string(tool == DownloadTool::Ytdlp ? tr("Downloading yt-dlp\xE2\x80\xA6")
                                                        : tr("Downloading FFmpeg\xE2\x80\xA6")),
                {});
  m_observers.notify(ToolFetchChange{tool, true});
  run_on_worker(
      *m_ports.worker, *m_ports.ui,
      [fetch = m_ports.fetch_tool, tool]() -> Status {
        // Anything thrown becomes a failed Status and reaches fetched in the same way as an
        // ordinary failure.
        try {
          return fetch(tool);
        } catch (...) {
          return Error("worker thread panicked");
        }
      },
      [self = weak_from_this(), tool](Status outcome) {
        if (auto s = self.lock()) s->fetched(tool, std::move(outcome));
      });
}

bool DownloadStarter::fetch_running(DownloadTool tool) const { return m_fetching[index(tool)].load(); }

size_t DownloadStarter::waiting(DownloadTool tool) const {
  std::lock_guard lock(m_mutex);
  return static_cast<size_t>(
      std::count_if(m_waiting.begin(), m_waiting.end(), [tool](const auto& w) { return w.first == tool; }));
}

Observers<ToolFetchChange>::Subscription DownloadStarter::observe(Observers<ToolFetchChange>::Callback observer) {
  return m_observers.subscribe(std::move(observer));
}

void DownloadStarter::with_folder(std::function<void()> then) {
  // With a folder chosen, then runs inside this call; otherwise it runs from the picker's
  // callback, or not at all when the picker gives no folder.
  if (m_ports.settings.current()->download_dir_chosen) {
    then();
    return;
  }
  m_ports.pick_folder([self = weak_from_this(), then = std::move(then)](std::optional<std::filesystem::path> folder) {
    auto s = self.lock();
    if (!s) return;
    if (!folder || folder->empty()) {
      s->m_ports.toast(std::string(tr("Download cancelled")), {});
      return;
    }
    // Stored before going on, because what then() starts is meant for this folder.
    s->m_ports.set_download_dir(*folder);
    then();
  });
}

void DownloadStarter::start_all(std::vector<Request> requests, std::function<void()> after) {
  const bool any_needs_tools =
      std::any_of(requests.begin(), requests.end(), [](const Request& r) { return needs_tools(r.format); });
  if (!any_needs_tools) {
    // The two false values do no harm: decide looks at them only for formats that need tools.
    for (const Request& r : requests) decide(r, false, false);
    if (after) after();
    return;
  }
  // The lookups may start programs: never on the UI thread.
  const DownloadServices& services = m_queue.services();
  // The two finders are copied into the lookup, so the worker touches neither this object nor the
  // queue.
  auto lookup = [find_ytdlp = services.find_ytdlp, find_ffmpeg = services.find_ffmpeg] {
    std::pair<std::optional<std::filesystem::path>, std::optional<std::filesystem::path>> tools;
    if (find_ytdlp) tools.first = find_ytdlp();
    // FFmpeg is not looked for when yt-dlp is absent, since decide names yt-dlp first anyway. With
    // only FFmpeg installed the result is (none, none) and yt-dlp is offered.
    if (tools.first && find_ffmpeg) tools.second = find_ffmpeg();
    return tools;
  };
  run_on_worker(*m_ports.worker, *m_ports.ui, std::move(lookup),
                [self = weak_from_this(), requests = std::move(requests), after = std::move(after)](auto tools) {
                  auto s = self.lock();
                  if (!s) return;
                  for (const Request& r : requests) s->decide(r, tools.first.has_value(), tools.second.has_value());
                  if (after) after();
                });
}

void DownloadStarter::decide(const Request& r, bool ytdlp, bool ffmpeg) {
  if (needs_tools(r.format)) {
    // This reads Ffmpeg even when both tools are there, so it means something only inside the
    // check below.
    const DownloadTool missing = !ytdlp ? DownloadTool::Ytdlp : DownloadTool::Ffmpeg;
    if (!ytdlp || !ffmpeg) {
      // With a fetch under way the request joins it without another question; fetched picks it up.
      if (fetch_running(missing)) {
        std::lock_guard lock(m_mutex);
        m_waiting.emplace_back(missing, r);
      } else {
        offer(missing, r);
      }
      return;
    }
  }
  m_queue.add(r.video, r.format);
  m_ports.toast(tr_fmt("Downloading \xE2\x80\x9C{0}\xE2\x80\x9D", r.video.title), {});
}

void DownloadStarter::offer(DownloadTool tool, const Request& r) {
  const bool ytdlp = tool == DownloadTool::Ytdlp;
  std::vector<ToastAction> actions;
  actions.push_back(ToastAction{ytdlp ? tr_fmt("Get yt-dlp ({0})", "24 MB") : tr_fmt("Get FFmpeg ({0})", "91 MB"),
                                [self = weak_from_this(), tool, r] {
                                  if (auto s = self.lock()) s->queue_for_tool(tool, r.video, r.format);
                                }});
  // "single" needs no tools, so this choice cannot lead back to the same offer.
  actions.push_back(ToastAction{std::string(tr("Download 360p")), [self = weak_from_this(), video = r.video] {
                                  if (auto s = self.lock()) s->start_download(video, std::string("single"));
                                }});
  m_ports.toast(std::string(ytdlp ? tr("Higher quality downloads use yt-dlp")
                                  : tr("Videos above 360p need FFmpeg to join video and audio")),
                std::move(actions));
}

void DownloadStarter::fetched(DownloadTool tool, Status outcome) {
  const bool ytdlp = tool == DownloadTool::Ytdlp;
  // Lowered before the parked requests restart, so that a tool still not found is offered again
  // instead of being waited for after its fetch has ended.
  m_fetching[index(tool)].store(false);
  // The progress ends at -1 after success and failure alike.
  if (m_ports.set_fetch_progress) m_ports.set_fetch_progress(tool, -1);
  m_generation.fetch_add(1);
  m_observers.notify(ToolFetchChange{tool, false});
  std::vector<Request> mine;
  {
    std::lock_guard lock(m_mutex);
    // The partition moves this tool's requests to the back and keeps the order within both groups.
    // When yt-dlp ends with (yt-dlp, A), (FFmpeg, B), (yt-dlp, C) waiting, B stays in the list and
    // A, C are taken in that order. They leave it after a failure too, so a later fetch does not
    // start them.
    auto split =
        std::stable_partition(m_waiting.begin(), m_waiting.end(), [tool](const auto& w) { return w.first != tool; });
    for (auto it = split; it != m_waiting.end(); ++it) mine.push_back(std::move(it->second));
    m_waiting.erase(split, m_waiting.end());
  }
  if (!outcome.ok()) {
    m_ports.toast(ytdlp ? tr_fmt("yt-dlp download failed: {0}", outcome.error().to_string())
                        : tr_fmt("FFmpeg download failed: {0}", outcome.error().to_string()),
                  {});
    return;
  }
  m_ports.toast(std::string(ytdlp ? tr("yt-dlp is ready") : tr("FFmpeg is ready")), {});
  // The tools are looked up afresh, so a request that waited for yt-dlp may now be offered FFmpeg.
  // The lock is already released, which matters because decide may take it again.
  if (!mine.empty()) start_all(std::move(mine));
}

}  // namespace kelvarin
