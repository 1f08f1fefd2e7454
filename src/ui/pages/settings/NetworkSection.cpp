/*
 * Builds the rows of one section from the settings and, when given, the detected tools and the
 * page's actions; either of these may be null. The client row writes the chosen option's value
 * into stream_backend, while the path and proxy rows only name a text input, whose text the page
 * keeps and saves.
 */
#include "ui/pages/settings/NetworkSection.h"

#include "i18n/I18n.h"
#include "settings/Settings.h"

#include <array>

namespace kelvarin::ui::prefs {

namespace {

constexpr std::array<Option<std::string_view>, 4> kPlaybackClients{{
    {"auto", "Auto (recommended)"},
    {"visionos", "visionOS"},
    {"android_vr", "Android VR"},
    {"ytdlp", "yt-dlp"},
}};

}  // namespace

std::string ytdlp_path_description(const std::optional<std::string>& version) {
  if (version) return tr_fmt("Detected yt-dlp {0}", *version);
  return std::string(tr("yt-dlp not found — install it for downloads in all qualities and the fallback extractor"));
}

std::string ytdlp_update_toast(const std::optional<std::string>& outcome) {
  return outcome ? *outcome : std::string("yt-dlp not found");
}

std::vector<Row> network_rows(const SectionInput& in) {
  const Settings& s = in.settings;
  // Stands in for missing actions, so the rows below can read `act` without a null check.
  const SectionActions no_actions;
  const SectionActions& act = in.actions ? *in.actions : no_actions;
  RowList rows(in.query);
  // The older name of the visionOS client.
  const std::string_view backend = s.stream_backend == "innertube" ? "visionos" : std::string_view(s.stream_backend);
  // SettingsPage::setting_changed() tests for the id "sb2" to empty the stream cache, so the two
  // must change together. A stored "innertube" shows visionOS as chosen.
  rows.add_tr("sb2", "Playback client",
              "Which YouTube app Kelvarin presents itself as to get video streams. Try another one if videos stop "
              "playing or fail to load.",
              choice(kPlaybackClients, backend, &Settings::stream_backend));
  // Uses add, not add_tr, because the description is already translated and may hold a version.
  rows.add(std::string("ytdlp"), std::string(tr("yt-dlp path")),
           ytdlp_path_description(in.tools ? in.tools->ytdlp_version() : std::nullopt), TextBox{"ytdlp", 320});
  rows.add_tr("ipv4", "Use IPv4 only",
              "Force IPv4 for new requests. Turn this off if YouTube flags your IPv4 connection.",
              toggle(s, &Settings::ipv4_only));
  rows.add_tr("proxy", "Proxy", "Restart required", TextBox{"proxy", 320});
  rows.add_tr("ytu", "Update yt-dlp", "", button("refresh-cw", "Update", act.update_ytdlp));
  return rows.take();
}

}  // namespace kelvarin::ui::prefs
