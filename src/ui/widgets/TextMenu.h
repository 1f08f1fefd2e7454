#pragma once
// The text menu of rich text (a right press) as OpenMenu entries, built from its rows
// (app/MenuRules.h) when the menu opens.
//
// Thread safety: UI thread only.

#include "ui/kit/OpenMenu.h"

#include <string>
#include <vector>

namespace kelvarin::ui {

class Toasts;

// "Copy all text" and the first three of the text's web links; a copy says so in `toasts`.
std::vector<ContextMenuItem> text_menu_items(Toasts& toasts, const std::string& whole_text,
                                             const std::vector<std::string>& links);
// The web links of a text, in order, as text_menu_items takes them.
std::vector<std::string> text_web_links(const std::string& text);

}  // namespace kelvarin::ui
