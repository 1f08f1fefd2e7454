/*
 * Hands out the entries a test has put in and writes each action down as a short text, without
 * carrying it out: after "remove 4" the entry is still in the list. The listener is only stored,
 * so a test that changes the entries has to call it itself to make the views read the list again.
 */
#pragma once
// A download list for the pop-over's tests: entries set by the test, calls recorded.

#include "ui/shell/DownloadRows.h"

#include <string>
#include <vector>

namespace kelvarin::shell {

struct FakeDownloads final : DownloadListPort {
  std::vector<DownloadEntry> entries;
  std::function<void()> listener;
  std::vector<std::string> calls;  // "cancel 3", "remove 4", "open /path", ...

  std::vector<DownloadEntry> snapshot() override { return entries; }
  void set_listener(std::function<void()> changed) override { listener = std::move(changed); }
  void cancel(uint64_t id) override { calls.push_back("cancel " + std::to_string(id)); }
  void remove_entry(uint64_t id) override { calls.push_back("remove " + std::to_string(id)); }
  void delete_file(uint64_t id) override { calls.push_back("delete " + std::to_string(id)); }
  void clear_finished() override { calls.push_back("clear"); }
  void open_file(const std::string& path) override { calls.push_back("open " + path); }
};

// Title and video ID are built from the id, so entry 3 is "Video number 3" with video "vid3". The
// default status holds an "at" part, from which a running row takes its rate; pass another status
// to test without one.
inline DownloadEntry download(uint64_t id, DownloadState state, double progress = 0, std::string result = {},
                              std::string status = "[download] at 1.2MiB/s ETA 00:42") {
  DownloadEntry d;
  d.id = id;
  d.title = "Video number " + std::to_string(id);
  d.video_id = "vid" + std::to_string(id);
  d.state = state;
  d.progress = progress;
  d.result = std::move(result);
  d.format = "1080";
  d.status = std::move(status);
  return d;
}

}  // namespace kelvarin::shell
