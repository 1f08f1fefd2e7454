#pragma once
// The search box's two background tasks.
//
// Suggestions: 150 ms after a change of the text, and only while no later change has come (the
// shell's suggestion counter still holds the task's number), the suggestion service is asked for
// completions; the answer replaces the box's remote suggestions only while the counter still holds
// that number, so an answer for an older text is thrown away. A failed request gives an empty list.
//
// Submitted links the local recogniser does not read (a channel handle, an address on the web
// domain) are resolved by YouTube and opened in the active tab; a failure shows "Could not open
// link: {0}". An answer that arrives after the shell has gone is dropped.
//
// Thread safety: UI thread only.

#include "ui/tasks/TaskContext.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kelvarin::ui {

void search_suggestions_task(TaskContext& cx, std::weak_ptr<ShellPort> shell, std::string text, uint64_t generation);
void search_submit_task(TaskContext& cx, std::weak_ptr<ShellPort> shell, std::string link);

}  // namespace kelvarin::ui
