#pragma once
// The record of the toasts on screen: short messages over the main window, at most four, each with
// an optional button and possibly further buttons. Plain C++; the `Toasts` singleton (Toasts.h)
// wraps it for QML and runs the expiry.
//
// Thread safety: none; the UI thread owns it.

#include "core/ToastSink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::ui {

using kelvarin::ToastAction;  // label (translated by the caller) and handler

struct Toast {
  uint64_t id = 0;  // 1, 2, 3, ... in order of showing
  std::string message;
  std::optional<ToastAction> action;
  std::vector<ToastAction> more_actions;
};

inline constexpr size_t kMaxToasts = 4;

// The list a caller with at most one action passes.
inline std::vector<ToastAction> toast_action_list(std::optional<ToastAction> action) {
  if (!action) return {};
  return {std::move(*action)};
}

class ToastList {
 public:
  // Appends a toast (the first action becomes `action`, the rest `more_actions`) and drops the oldest
  // beyond four; returns the new id.
  uint64_t show(std::string message, std::vector<ToastAction> actions);
  // Removes the toast with this id; false when it is gone already.
  bool remove(uint64_t id);
  // The action at `index` (0 = `action`, 1... = `more_actions`) of a shown toast, or none.
  std::optional<ToastAction> action_of(uint64_t id, size_t index) const;

  const std::vector<Toast>& list() const { return m_list; }
  uint64_t next_id() const { return m_next_id; }

 private:
  std::vector<Toast> m_list;
  uint64_t m_next_id = 0;
};

}  // namespace kelvarin::ui
