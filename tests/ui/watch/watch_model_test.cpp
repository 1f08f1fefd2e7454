// The watch page's plain state: the details' load and its retry, and the related list's paging,
// one next page at a time, ended quietly by a failure.
#include "ui/pages/watch/WatchModel.h"

#include <gtest/gtest.h>

namespace kelvarin::ui::watch {
namespace {

VideoItem video(std::string id) {
  VideoItem v;
  v.id = std::move(id);
  v.title = "Video " + v.id;
  return v;
}

WatchNext details_with(std::vector<std::string> related, std::optional<std::string> continuation) {
  WatchNext w;
  w.id = "vid00000001";
  w.title = "A title";
  for (auto& id : related) w.related.push_back(video(id));
  w.related_continuation = std::move(continuation);
  return w;
}

ItemPage page_of(std::vector<std::string> ids, std::optional<std::string> continuation) {
  ItemPage p;
  for (auto& id : ids) p.items.push_back(video(id));
  p.continuation = std::move(continuation);
  return p;
}

std::vector<std::string> related_ids(const WatchModel& m) {
  std::vector<std::string> out;
  for (const Item& item : m.details()->related) out.push_back(std::get<VideoItem>(item).id);
  return out;
}

TEST(WatchModel, AFailedLoadShowsItsFriendlyTextAndIsAskedForAgainOnce) {
  WatchModel m;
  EXPECT_EQ(m.status(), DetailsStatus::Loading);
  EXPECT_FALSE(m.retry_failed());  // nothing failed
  m.apply_details(Error("connection refused").context("POST http://127.0.0.1:9/youtubei/v1/next"));
  EXPECT_EQ(m.status(), DetailsStatus::Failed);
  EXPECT_FALSE(m.error().empty());
  EXPECT_EQ(m.error().find("POST"), std::string::npos);  // never the request line
  EXPECT_FALSE(m.related_more());
  EXPECT_EQ(m.begin_related(), std::nullopt);
  m.apply_related(page_of({"late"}, "r9"));  // a related answer without details changes nothing
  EXPECT_FALSE(m.details());

  EXPECT_TRUE(m.retry_failed());
  EXPECT_EQ(m.status(), DetailsStatus::Loading);
  EXPECT_TRUE(m.error().empty());
  EXPECT_FALSE(m.retry_failed());  // already loading again
  m.apply_details(details_with({"a"}, std::nullopt));
  EXPECT_EQ(m.status(), DetailsStatus::Loaded);
}

TEST(WatchModel, RelatedPagesComeOneAtATimeAndAFailureEndsThePaging) {
  WatchModel m;
  m.apply_details(details_with({"a", "b"}, "r2"));
  ASSERT_TRUE(m.related_more());
  EXPECT_EQ(m.begin_related(), "r2");
  EXPECT_TRUE(m.related_loading());
  EXPECT_FALSE(m.related_more());  // one on its way

  m.apply_related(page_of({"c"}, "r3"));
  EXPECT_FALSE(m.related_loading());
  EXPECT_EQ(related_ids(m), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(m.details()->related_continuation, "r3");

  EXPECT_EQ(m.begin_related(), "r3");
  m.apply_related(page_of({"d"}, std::nullopt));  // the last page
  EXPECT_EQ(related_ids(m), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_FALSE(m.related_more());
  EXPECT_EQ(m.begin_related(), std::nullopt);
  EXPECT_FALSE(m.related_loading());

  WatchModel failing;
  failing.apply_details(details_with({"a"}, "r2"));
  ASSERT_EQ(failing.begin_related(), "r2");
  failing.apply_related(Error("HTTP status 500"));
  EXPECT_EQ(related_ids(failing), std::vector<std::string>{"a"});  // the list stays
  EXPECT_FALSE(failing.related_more());                            // and no page is asked for again
  EXPECT_EQ(failing.status(), DetailsStatus::Loaded);
}

}  // namespace
}  // namespace kelvarin::ui::watch
