#pragma once
// Many videos for the benchmarks: the recorded Home answer's, repeated with ids of their own.

#include "BenchFixtures.h"

#include "api/innertube/Browse.h"
#include "model/JsonView.h"

#include <string>
#include <vector>

namespace kelvarin::bench {

// `count` videos (none when the recorded answer cannot be read), without their thumbnails.
inline std::vector<VideoItem> recorded_home_videos(size_t count) {
  auto doc = JsonDocument::parse(read_fixture("innertube/browse/home-web-2023-04-06.json"));
  std::vector<VideoItem> recorded;
  if (doc)
    for (const Item& item : read_item_page(doc->root()).items)
      if (const auto* v = std::get_if<VideoItem>(&item)) recorded.push_back(*v);
  std::vector<VideoItem> out;
  for (size_t i = 0; !recorded.empty() && out.size() < count; ++i) {
    VideoItem v = recorded[i % recorded.size()];
    v.id = std::to_string(10000000000 + i).substr(0, 11);
    v.thumbnail.clear();
    out.push_back(std::move(v));
  }
  return out;
}

}  // namespace kelvarin::bench
