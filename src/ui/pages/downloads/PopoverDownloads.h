#pragma once
// The download list as the shell's downloads button and pop-over read it (shell::DownloadListPort)
// over the interface's downloads: copies of the entries, change notices, and the row actions, which
// go to the same actions as the downloads page's.
//
// Thread safety: UI thread, except the listener, which is called on the changing thread.

#include "ui/pages/downloads/DownloadsUi.h"
#include "ui/shell/DownloadRows.h"

#include <mutex>

namespace kelvarin::ui::downloads {

// The pop-over's form of an entry.
shell::DownloadEntry popover_entry(const Download& d);

class PopoverDownloads final : public shell::DownloadListPort {
 public:
  explicit PopoverDownloads(DownloadsUi& downloads);
  ~PopoverDownloads() override;

  std::vector<shell::DownloadEntry> snapshot() override;
  void set_listener(std::function<void()> changed) override;
  void cancel(uint64_t id) override { m_downloads.cancel(id); }
  void remove_entry(uint64_t id) override { m_downloads.remove(id); }
  void delete_file(uint64_t id) override { m_downloads.delete_downloaded_file(id); }
  void clear_finished() override { m_downloads.clear_finished(); }
  void open_file(const std::string& path) override { m_downloads.open_downloaded_file(path); }

 private:
  DownloadsUi& m_downloads;
  Observers<DownloadListChange>::Subscription m_subscription;
};

}  // namespace kelvarin::ui::downloads
