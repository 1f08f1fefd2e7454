// The library pages' prompts and confirmations on a real library file: what each action writes and
// what follows it, and writes that fail.
#include "DialogsTestSupport.h"

#include "store/History.h"
#include "store/Store.h"
#include "ui/dialogs/LibraryDialogs.h"

#include <optional>

namespace kelvarin::test {
namespace {

using ui::DialogKind;

// Runs each prompt or confirmation the way a user would: a test opens it through library, answers
// it through dialogs, then reads db, cx and shell to see what was written and what followed.
class LibraryDialogsTest : public DialogsTest {
 protected:
  std::optional<ui::LibraryDialogs> library;  // over the store SetUp opens

  void SetUp() override {
    // The base SetUp has to come first: library is built from *db, so the store must already be
    // open.
    DialogsTest::SetUp();
    library.emplace(cx, dialogs, *db, shell);
  }

  // Replaces the text of the open prompt and submits it, so a test must have opened a prompt
  // before calling this.
  void answer(const std::string& text) {
    dialogs.set_prompt_text(text);
    dialogs.submit_prompt();
  }
  VideoItem video(const std::string& id) {
    VideoItem v;
    v.id = id;
    v.title = "Title " + id;
    return v;
  }
};

TEST_F(LibraryDialogsTest, PromptsCreateAndRename) {
  library->ask_new_playlist();
  EXPECT_EQ(dialogs.prompt_placeholder(), "Playlist name");
  answer("  Road  trip  ");
  auto lists = db->list_playlists().value();
  // A new library already holds two playlists, so the created one is the third, at index 2.
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(lists[2].name, "Road  trip") << "spaces inside the name stay";

  library->ask_new_playlist();
  answer("   ");
  EXPECT_EQ(db->list_playlists().value().size(), 3u) << "a blank name creates nothing";

  library->ask_rename_playlist(lists[2].id);
  EXPECT_EQ(dialogs.prompt_placeholder(), "Name");
  answer("Holidays");
  EXPECT_EQ(db->list_playlists().value()[2].name, "Holidays");
  EXPECT_TRUE(cx.toasts.empty());
}

// A new profile's colour is picked by how many profiles exist when it is made: P4 is made with
// four present and P6 with six.
TEST_F(LibraryDialogsTest, NewProfileColoursFollowTheCount) {
  for (int i = 0; i < 7; ++i) {
    library->ask_new_profile();
    answer("P" + std::to_string(i));
  }
  auto profiles = db->list_profiles().value();
  ASSERT_EQ(profiles.size(), 7u);
  EXPECT_EQ(profiles[4].color, 0xAB47BCu);
  EXPECT_EQ(profiles[6].color, 0x3EA6FFu);

  int after = 0;
  // The ids come from the list read before the first deletion, so index 1 still means P1 after P0
  // is gone.
  for (size_t i : {0u, 1u}) {
    library->ask_delete_profile(profiles[i].id, [&] { ++after; });
    dialogs.confirm();
  }
  EXPECT_EQ(after, 2);
  library->ask_new_profile();
  answer("P7");
  // P2 to P6 remain, so the count is back at five. A running total of profiles ever made would
  // give seven and another entry.
  EXPECT_EQ(db->list_profiles().value().back().color, 0x26C6DAu) << "five profiles left: entry 5";
}

TEST_F(LibraryDialogsTest, DeletePlaylistEndsOnThePlaylistsPage) {
  const int64_t id = *db->create_playlist("Old");
  library->ask_delete_playlist(id);
  ASSERT_EQ(dialogs.kind(), DialogKind::Confirm);
  dialogs.confirm();
  EXPECT_EQ(db->list_playlists().value().size(), 2u);
  // Comparing the whole vector also proves that there was just one navigation.
  EXPECT_EQ(shell->clicked, (std::vector<ui::Route>{ui::route::Playlists{}}));
}

TEST_F(LibraryDialogsTest, ClearHistoryEmptiesTheResumePositions) {
  EXPECT_TRUE(db->record_history(video("a")));
  EXPECT_TRUE(db->update_history_progress("a", 30, 60));
  library->ask_clear_history();
  dialogs.confirm();
  EXPECT_TRUE(db->list_history("", kNoLimit).value().empty());
  // Set but empty means that cleared positions were handed on; unset would mean that nothing was
  // handed on at all.
  ASSERT_TRUE(cx.progress);
  EXPECT_TRUE(cx.progress->empty());
}

TEST_F(LibraryDialogsTest, FailedWritesShowWhyAndSkipWhatFollows) {
  // Bug: a clear, delete or rename that the library refused still emptied the resume positions,
  // left the playlist page or refreshed as if done.
  EXPECT_TRUE(db->record_history(video("a")));
  // The playlist has to exist before the refusals below, because inserts into playlists are
  // refused from then on.
  const int64_t id = *db->create_playlist("Kept");
  int after = 0;
  const int64_t profile = *db->create_profile("Music", 0x3EA6FF);
  refuse("DELETE", "history");
  refuse("DELETE", "playlists");
  refuse("DELETE", "profiles");
  refuse("UPDATE", "playlists");
  refuse("INSERT", "playlists");

  const struct {
    const char* label;
    std::function<void()> open;
    bool prompt;
  } cases[] = {
      {"clear history", [&] { library->ask_clear_history(); }, false},
      {"delete playlist", [&] { library->ask_delete_playlist(id); }, false},
      {"delete profile", [&] { library->ask_delete_profile(profile, [&] { ++after; }); }, false},
      {"rename playlist", [&] { library->ask_rename_playlist(id); }, true},
      {"new playlist", [&] { library->ask_new_playlist(); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The toasts are emptied for each case, so the count of one below belongs to this action
    // alone.
    cx.toasts.clear();
    c.open();
    if (c.prompt) answer("Other");
    else dialogs.confirm();
    ASSERT_EQ(cx.toasts.size(), 1u);
    EXPECT_FALSE(cx.toasts[0].empty());
  }
  EXPECT_EQ(db->list_history("", kNoLimit).value().size(), 1u);
  EXPECT_FALSE(cx.progress) << "the resume positions stay";
  EXPECT_TRUE(shell->clicked.empty()) << "the playlist page stays";
  // The checks from here on cover all five cases together, since after, cx.refreshes and the store
  // are not reset between them.
  EXPECT_EQ(after, 0);
  EXPECT_EQ(cx.refreshes, 0);
  // This catches two failures at once: a rename that got through would read "Other" here, and so
  // would a playlist that was inserted last.
  EXPECT_EQ(db->list_playlists().value().back().name, "Kept");
}

TEST_F(LibraryDialogsTest, RemoveWatchedRunsThePagesAction) {
  bool removed = false;
  library->ask_remove_watched("2 watched videos will be removed from Mix.", [&] { removed = true; });
  // std::get throws if another kind of dialog is open. The reference points into the open dialog,
  // so it is read before close() below.
  const auto& confirm = std::get<ui::ConfirmDialog>(*dialogs.dialog());
  EXPECT_EQ(confirm.title, "Remove watched videos?");
  EXPECT_EQ(confirm.confirm_label, "Remove");
  dialogs.close();
  EXPECT_FALSE(removed) << "closing never runs the action";
  // The first dialog is gone after close(), so it has to be asked again before confirm() has
  // anything to run.
  library->ask_remove_watched("x", [&] { removed = true; });
  dialogs.confirm();
  EXPECT_TRUE(removed);
}

}  // namespace
}  // namespace kelvarin::test
