// The shell's one modal dialog: opening replaces without running actions, the prompt's field and
// focus, submitting and confirming.
#include "ui/app/DialogHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvarin::test {
namespace {

using ui::DialogHost;
using ui::DialogKind;

// Each case has its own host, so one case's closed prompt and leftover text can't reach the next.
TEST(DialogHost, PromptSubmitsTrimmedNonBlankText) {
  const struct {
    const char* typed;
    // What the action should have received, as a list: an empty one means it must not run, and a
    // second run would fail the comparison too. Trimming covers Unicode spaces such as U+00A0 and
    // U+3000, while the two spaces inside "a  b" stay.
    std::vector<std::string> submitted;
  } cases[] = {
      {"  My list  ", {"My list"}},
      {"a  b", {"a  b"}},
      {"\t\u00a0name\u3000", {"name"}},
      {"", {}},
      {"   ", {}},
      {"\u2003\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    DialogHost host;
    std::vector<std::string> submitted;
    host.open(ui::make_prompt("New playlist", "Playlist name", [&](std::string name) { submitted.push_back(name); }));
    host.set_prompt_text(c.typed);
    host.submit_prompt();
    EXPECT_EQ(submitted, c.submitted);
    EXPECT_EQ(host.kind(), DialogKind::None) << "the prompt closes in every case";
    EXPECT_EQ(host.prompt_text(), c.typed) << "the field keeps its last text until the next opening";
  }
}

TEST(DialogHost, OpeningReplacesWithoutRunningAndResetsThePromptField) {
  DialogHost host;
  int changes = 0;
  host.set_on_change([&] { ++changes; });
  bool prompt_ran = false;
  host.open(ui::make_prompt("Rename playlist", "Name", [&](std::string) { prompt_ran = true; }));
  EXPECT_EQ(host.prompt_placeholder(), "Name");
  EXPECT_EQ(host.prompt_focus_requests(), 1u);
  host.set_prompt_text("typed");

  bool confirmed = false;
  host.open(ui::make_confirm("Delete playlist?", "This cannot be undone.", "Delete", [&] { confirmed = true; }));
  EXPECT_EQ(host.kind(), DialogKind::Confirm);
  EXPECT_EQ(host.prompt_text(), "") << "every opening empties the field";
  EXPECT_EQ(host.prompt_focus_requests(), 1u) << "only a prompt takes the focus";
  host.submit_prompt();  // Enter in a field that is no longer shown: closes, runs nothing
  EXPECT_FALSE(prompt_ran);
  EXPECT_FALSE(confirmed);

  host.open(ui::make_prompt("New profile", "Profile name (e.g. Music, Tech)", [](std::string) {}));
  EXPECT_EQ(host.prompt_text(), "");
  EXPECT_EQ(host.prompt_placeholder(), "Profile name (e.g. Music, Tech)");
  EXPECT_EQ(host.prompt_focus_requests(), 2u);
  host.close();
  EXPECT_FALSE(host.is_open());
  // Three openings and two closings (the late submit and close()) make five. Replacing the prompt
  // with the confirmation counts once, not as a close plus an open, and setting the field's text
  // adds nothing.
  EXPECT_EQ(changes, 5);
}

TEST(DialogHost, ConfirmRunsItsActionAfterClosing) {
  DialogHost host;
  // Starts at a kind the action must not see, so the check for None below also fails if the action
  // did not run.
  DialogKind seen = DialogKind::Confirm;
  host.open(ui::make_confirm("Delete playlist?", "This cannot be undone.", "Delete", [&] {
    // The host is already closed when the action runs. If it closed afterwards, it would take down
    // the prompt that the action opens on the next line.
    seen = host.kind();
    // The action may open the next dialog itself.
    host.open(ui::make_prompt("New playlist", "Playlist name", [](std::string) {}));
  }));
  host.confirm();
  EXPECT_EQ(seen, DialogKind::None);
  EXPECT_EQ(host.kind(), DialogKind::Prompt);

  // Confirming or submitting a dialog of another kind closes it and runs nothing.
  host.open(ui::UpdateDialog{});
  host.confirm();
  EXPECT_FALSE(host.is_open());
  host.open(ui::SaveToPlaylistDialog{});
  host.submit_prompt();
  EXPECT_FALSE(host.is_open());
  // Nothing is open here, so there is nothing to close and the answer is false. With a dialog
  // open, close_if acts only when the kind matches, which lets a finished flow close its own
  // dialog without touching another one.
  EXPECT_FALSE(host.close_if(DialogKind::DeviceSignIn));
  host.open(ui::DeviceSignInDialog{});
  EXPECT_FALSE(host.close_if(DialogKind::BrowserSignIn));
  EXPECT_TRUE(host.close_if(DialogKind::DeviceSignIn));
  EXPECT_FALSE(host.is_open());
}

}  // namespace
}  // namespace kelvarin::test
