#pragma once
// The shell's one modal dialog. Opening a dialog replaces the open one without running its action;
// closing never runs an action. The prompt and confirm dialogs carry the action of the page that
// opened them; the dialog is taken out of the host before that action runs, so the action finds no
// dialog open and may open another one or navigate.
//
// The prompt's text field belongs to the host for the shell's whole life: every opening empties
// it, a prompt sets its placeholder (in the interface language, once, at opening) and asks the view
// to move the keyboard focus into it; it keeps its last text after a prompt closes.
//
// Thread safety: UI thread only.

#include "model/Items.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kelvarin::ui {

struct DeviceSignInDialog {};
struct BrowserSignInDialog {};
struct SaveToPlaylistDialog {
  VideoItem video;
};
// Texts are English; the view shows them through tr() at each drawing.
struct PromptDialog {
  std::string title;
  std::string placeholder;
  std::shared_ptr<const std::function<void(std::string)>> on_submit;  // takes the trimmed, non-blank text
};
struct ConfirmDialog {
  std::string title;
  std::string message;
  std::string confirm_label;
  std::shared_ptr<const std::function<void()>> on_confirm;
};
struct UpdateDialog {};

using AppDialog =
    std::variant<DeviceSignInDialog, BrowserSignInDialog, SaveToPlaylistDialog, PromptDialog, ConfirmDialog, UpdateDialog>;

// Which dialog is open; the view chooses its content and box by it.
enum class DialogKind { None, DeviceSignIn, BrowserSignIn, SaveToPlaylist, Prompt, Confirm, Update };

DialogKind dialog_kind(const std::optional<AppDialog>& dialog);

// The dialog box of a kind: width, maximum height, padding (px), corner radius, and whether its
// content scrolls vertically (else it is clipped).
struct DialogBox {
  int width = 0;
  int max_height = 0;
  int padding = 0;
  int radius = 0;
  bool scrolls = false;
};
DialogBox dialog_box(DialogKind kind);

// The prompt dialog of a page: title, placeholder, and what to do with the submitted name.
PromptDialog make_prompt(std::string_view title, std::string_view placeholder,
                         std::function<void(std::string)> on_submit);
ConfirmDialog make_confirm(std::string_view title, std::string_view message, std::string_view confirm_label,
                           std::function<void()> on_confirm);

class DialogHost {
 public:
  const std::optional<AppDialog>& dialog() const { return m_dialog; }
  DialogKind kind() const { return dialog_kind(m_dialog); }
  bool is_open() const { return m_dialog.has_value(); }

  // Empties the prompt text; for a prompt sets the placeholder and asks for the focus; replaces the
  // open dialog (its action never runs).
  void open(AppDialog dialog);
  // Drops the open dialog.
  void close();
  // Drops the open dialog only while it is of that kind; true when it was.
  bool close_if(DialogKind kind);

  // "Create" or Enter in the prompt: closes the dialog in every case and, for a prompt whose text
  // is not blank after trimming white space at both ends, runs its action with the trimmed text.
  void submit_prompt();
  // The confirm button: closes the dialog, then runs the confirm action.
  void confirm();

  // The prompt's text field.
  const std::string& prompt_text() const { return m_prompt_text; }
  void set_prompt_text(std::string text) { m_prompt_text = std::move(text); }
  const std::string& prompt_placeholder() const { return m_prompt_placeholder; }
  // Counts the requests to put the keyboard focus into the prompt's field.
  uint64_t prompt_focus_requests() const { return m_focus_requests; }
  // Counts the openings (each one shows the dialog's entrance).
  uint64_t openings() const { return m_openings; }

  // Called after every change of the dialog, the prompt text set by open(), or the placeholder.
  void set_on_change(std::function<void()> on_change) { m_on_change = std::move(on_change); }

 private:
  void changed();

  std::optional<AppDialog> m_dialog;
  std::string m_prompt_text;
  std::string m_prompt_placeholder;
  uint64_t m_focus_requests = 0;
  uint64_t m_openings = 0;
  std::function<void()> m_on_change;
};

}  // namespace kelvarin::ui
