// The real program's watch page (see WatchProgramFixture.h) when the details' answer holds nothing
// of the video: its error with a Retry that asks again, and none of the details' buttons.
#include "WatchProgramFixture.h"

#include <atomic>

namespace kelvarin::ui {
namespace {

using namespace std::chrono_literals;

// Every text and every list of the answer turned into a number: the answer keeps its objects (the
// watch results are there) but no field has the type it should.
void spoil_types(nlohmann::json& j) {
  if (j.is_string() || j.is_array()) j = 7;
  else if (j.is_object())
    for (auto& [key, value] : j.items()) spoil_types(value);
}

class WatchDetailsFailure : public test::WatchProgramFixture {};

// Regression: a watch-next answer whose fields had the wrong types showed blank details with live
// Like, Share, Download and Save buttons. It is the details' error now, and Retry asks again.
TEST_F(WatchDetailsFailure, AnAnswerOfWrongTypesShowsTheErrorWithRetry) {
  std::atomic<bool> spoiled{true};  // read by the server's threads
  spoil_next_answer = [&](nlohmann::json& answer) {
    if (spoiled) spoil_types(answer);
  };
  start();
  hand_over("https://www.youtube.com/watch?v=ud9d5cMDP_0");
  watch::WatchPage* page = page_of("ud9d5cMDP_0");
  ASSERT_TRUE(page);
  ASSERT_TRUE(h.run_until([&] { return item("w-retry") != nullptr; }));
  EXPECT_EQ(text_of("w-error").toStdString(), "Could not load video details: the answer holds no details of the video");
  for (const char* name : {"w-details", "w-like", "w-share", "w-dl", "w-save"}) EXPECT_EQ(item(name), nullptr) << name;
  screenshot("watch-details-failed");

  spoiled = false;
  const size_t asked = server.requests_to("/youtubei/v1/next").size();
  click("w-retry");
  ASSERT_TRUE(h.run_until([&] { return item("w-title") != nullptr; }));
  EXPECT_EQ(text_of("w-title").toStdString(), page->details()->title);
  EXPECT_NE(item("w-like"), nullptr);
  EXPECT_EQ(item("w-retry"), nullptr);
  EXPECT_GT(server.requests_to("/youtubei/v1/next").size(), asked);
}

}  // namespace
}  // namespace kelvarin::ui
