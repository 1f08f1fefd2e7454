/*
 * Turns the rows chosen for a text into menu entries that copy their row's text, and extracts the
 * web addresses such a menu is given.
 */
#include "ui/widgets/TextMenu.h"

#include "ui/app/MenuRules.h"
#include "ui/kit/ErrorText.h"
#include "ui/kit/Linkify.h"

namespace kelvarin::ui {

std::vector<ContextMenuItem> text_menu_items(Toasts& toasts, const std::string& whole_text,
                                             const std::vector<std::string>& links) {
  std::vector<ContextMenuItem> items;
  for (const auto& row : text_menu_rows(whole_text, links))
    items.push_back(
        ContextMenuItem::from_row(row, [&toasts, text = row.text] { copy_link_to_clipboard(toasts, text); }));
  return items;
}

std::vector<std::string> text_web_links(const std::string& text) {
  std::vector<std::string> links;
  for (const auto& link : linkify(text))
    if (link.kind == TextLink::Kind::Url) links.push_back(text.substr(link.start, link.end - link.start));
  return links;
}

}  // namespace kelvarin::ui
