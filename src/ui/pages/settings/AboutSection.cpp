/*
 * Builds the rows of one settings section from the page's inputs and puts the state of the update
 * check into words. about_rows fills a RowList made with the search query, in display order, and
 * hands out what it holds at the end. Its Updates row takes the description from
 * update_status_text, while the row's id and button depend on whether the state holds
 * UpdateAvailable. Actions, tools or an update state that the page does not give are replaced by
 * empty defaults, so the rows can be built without them.
 */
#include "ui/pages/settings/AboutSection.h"

#include "core/Text.h"
#include "i18n/I18n.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cmath>

namespace kelvarin::ui::prefs {

std::string update_status_text(const UpdateState& state) {
  return std::visit(
      [](const auto& s) -> std::string {
        using T = std::decay_t<decltype(s)>;
        // The last else takes whatever type is left and reads its message, so a new state without
        // that member does not compile until it gets a branch here.
        if constexpr (std::is_same_v<T, UpdateIdle>) return std::string(tr("Pre-releases included"));
        else if constexpr (std::is_same_v<T, UpdateChecking>) return std::string(tr("Checking…"));
        else if constexpr (std::is_same_v<T, UpdateUpToDate>) return std::string(tr("You have the latest version"));
        else if constexpr (std::is_same_v<T, UpdateAvailable>)
          return tr_fmt("{0} is available",
                        without_direction_controls(s.release.name.empty() ? s.release.tag : s.release.name));
        else if constexpr (std::is_same_v<T, UpdateDownloading>) {
          // std::clamp lets NaN through and lround has no defined result for it, so a progress
          // that is not finite counts as 0. Otherwise 0.426 shows as 43% and 1.7 as 100%.
          const float p = std::isfinite(s.progress) ? std::clamp(s.progress, 0.0F, 1.0F) : 0.0F;
          return tr_fmt("Downloading… {0}%", static_cast<int>(std::lround(p * 100.0)));
        } else return tr_fmt("Could not check: {0}", s.message);
      },
      state);
}

std::vector<Row> about_rows(const SectionInput& in) {
  const Settings& s = in.settings;
  const SectionActions no_actions;
  // The reference may be bound to no_actions, which therefore has to live as long as the
  // function's body.
  const SectionActions& act = in.actions ? *in.actions : no_actions;
  RowList rows(in.query);
  rows.add("about-version", "Kelvarin", tr_fmt("Version {0}", kCurrentVersion), NoControl{});
  rows.add_tr("about-engine", "Video engine", in.player_engine ? "libmpv" : "libmpv-2.dll not found", NoControl{});
  const std::optional<std::string> ytdlp = in.tools ? in.tools->ytdlp_version() : std::nullopt;
  rows.add("about-ytdlp", "yt-dlp", ytdlp ? *ytdlp : std::string(tr("not installed")), NoControl{});
  const UpdateState update = in.update ? *in.update : UpdateState{UpdateIdle{}};
  // Only an available update swaps the button; while checking, downloading or after a failure the
  // row keeps the id "upd-check".
  if (std::holds_alternative<UpdateAvailable>(update))
    rows.add("upd-show", std::string(tr("Updates")), update_status_text(update),
             button("download", "Update", act.show_update));
  else
    rows.add("upd-check", std::string(tr("Updates")), update_status_text(update),
             button("refresh-cw", "Check for updates", act.check_updates));
  rows.add_tr("upd-auto", "Check for updates at startup", "", toggle(s, &Settings::check_updates));
  rows.add_tr("upd-page", "Releases", "Changelog and downloads on GitHub",
              button("external-link", "Open", act.open_releases));
  return rows.take();
}

}  // namespace kelvarin::ui::prefs
