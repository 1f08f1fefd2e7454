/*
 * Keeps at most one dialog in an optional variant and tells the view about changes through one
 * callback. Opening stores the dialog and raises counters, while submitting or confirming moves it
 * out, empties the slot, notifies, and only then calls the stored action. In that order, a dialog
 * opened by the action is not wiped afterwards.
 */
#include "ui/app/DialogHost.h"

#include "model/Unicode.h"
#include "i18n/I18n.h"

namespace kelvarin::ui {

DialogKind dialog_kind(const std::optional<AppDialog>& dialog) {
  if (!dialog) return DialogKind::None;
  // Each alternative of AppDialog needs a branch here: without one the lambda would return void
  // for it, and std::visit requires the same return type for all alternatives.
  return std::visit(
      [](const auto& d) {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, DeviceSignInDialog>) return DialogKind::DeviceSignIn;
        if constexpr (std::is_same_v<D, BrowserSignInDialog>) return DialogKind::BrowserSignIn;
        if constexpr (std::is_same_v<D, SaveToPlaylistDialog>) return DialogKind::SaveToPlaylist;
        if constexpr (std::is_same_v<D, PromptDialog>) return DialogKind::Prompt;
        if constexpr (std::is_same_v<D, ConfirmDialog>) return DialogKind::Confirm;
        if constexpr (std::is_same_v<D, UpdateDialog>) return DialogKind::Update;
      },
      *dialog);
}

DialogBox dialog_box(DialogKind kind) {
  switch (kind) {
    case DialogKind::DeviceSignIn:
    case DialogKind::BrowserSignIn:
      return {420, 520, 20, 12, true};
    case DialogKind::Update:
      return {520, 640, 0, 20, false};
    case DialogKind::SaveToPlaylist:
    case DialogKind::Prompt:
    case DialogKind::Confirm:
      return {380, 520, 20, 12, true};
    case DialogKind::None:
      break;
  }
  // None gets an all-zero box that does not scroll.
  return {};
}

PromptDialog make_prompt(std::string_view title, std::string_view placeholder,
                         std::function<void(std::string)> on_submit) {
  return PromptDialog{std::string(title), std::string(placeholder),
                      std::make_shared<const std::function<void(std::string)>>(std::move(on_submit))};
}

ConfirmDialog make_confirm(std::string_view title, std::string_view message, std::string_view confirm_label,
                           std::function<void()> on_confirm) {
  return ConfirmDialog{std::string(title), std::string(message), std::string(confirm_label),
                       std::make_shared<const std::function<void()>>(std::move(on_confirm))};
}

void DialogHost::open(AppDialog dialog) {
  m_prompt_text.clear();
  if (const auto* prompt = std::get_if<PromptDialog>(&dialog)) {
    // Must be read before the move below, because prompt points into the dialog argument.
    m_prompt_placeholder = std::string(tr(prompt->placeholder));
    ++m_focus_requests;
  }
  m_dialog = std::move(dialog);
  ++m_openings;
  changed();
}

void DialogHost::close() {
  m_dialog.reset();
  changed();
}

bool DialogHost::close_if(DialogKind kind) {
  // Asking for None while nothing is open matches as well, so that call still notifies and returns
  // true.
  if (this->kind() != kind) return false;
  close();
  return true;
}

void DialogHost::submit_prompt() {
  // A copy, because the change callback or the action may call open(), which clears the field,
  // while the trimmed name is a view into this text.
  const std::string text = m_prompt_text;
  auto taken = std::move(m_dialog);
  // A moved-from optional still counts as holding a value, so without this reset is_open() would
  // stay true.
  m_dialog.reset();
  changed();
  if (!taken) return;
  if (const auto* prompt = std::get_if<PromptDialog>(&*taken)) {
    const std::string_view name = trim_unicode(text);
    if (!name.empty() && prompt->on_submit) {
      // The action is kept alive by this copy even if it opens another dialog.
      auto action = prompt->on_submit;
      (*action)(std::string(name));
    }
  }
}

// As in submit_prompt, a dialog of another kind is closed too, but then nothing runs.
void DialogHost::confirm() {
  auto taken = std::move(m_dialog);
  m_dialog.reset();
  changed();
  if (!taken) return;
  if (const auto* confirm = std::get_if<ConfirmDialog>(&*taken)) {
    if (confirm->on_confirm) {
      auto action = confirm->on_confirm;
      (*action)();
    }
  }
}

void DialogHost::changed() {
  if (m_on_change) m_on_change();
}

}  // namespace kelvarin::ui
