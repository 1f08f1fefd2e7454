#pragma once
// What the benchmarks fill a library with: sample videos of a full history and a temporary folder.

#include "model/Items.h"

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kelvarin::bench {

// Video n of a channel, with every field a feed or history entry carries.
inline VideoItem sample_video(int n, int channel) {
  VideoItem v;
  v.id = fmt::format("v{:010}", n);
  v.title = n % 10 == 0 ? fmt::format("Обзор номер {} — Большой выпуск музыки", n)
                        : fmt::format("Episode {} of the long running show about building things", n);
  v.channel_name = fmt::format("Channel number {}", channel);
  v.channel_id = fmt::format("UC{:022}", channel);
  v.channel_avatar = fmt::format("https://yt3.ggpht.com/ytc/avatar-{}=s88-c-k-c0x00ffffff-no-rj", channel);
  v.thumbnail = fmt::format("https://i.ytimg.com/vi/{}/hqdefault.jpg", v.id);
  v.duration_text = "12:34";
  v.duration_secs = 754;
  v.views_text = "1.2M views";
  v.published_text = "3 days ago";
  v.published_ts = 1'700'000'000 - n * 60;
  return v;
}

// A fresh folder under the system's temporary folder (the caller removes it).
inline std::filesystem::path make_temp_dir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kelvarin-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) std::abort();
  return tmpl;
}

}  // namespace kelvarin::bench
