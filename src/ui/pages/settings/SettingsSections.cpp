/*
 * Builds the rows of the General, Player and Tweaks sections and maps each section to the function
 * that builds its rows. A builder reads one settings snapshot and adds its rows in display order
 * to a RowList made with the search query, then hands over what was collected. Nothing is kept
 * between calls, so a changed setting shows only when the section is built again from a new
 * snapshot. The row ids are the keys by which the row models match old rows with new ones, so they
 * must stay stable and be unique within a section.
 */
#include "ui/pages/settings/SettingsSections.h"

#include "i18n/I18n.h"
#include "settings/AccentPresets.h"
#include "settings/Settings.h"
#include "ui/pages/settings/AboutSection.h"
#include "ui/pages/settings/FeaturesSection.h"
#include "ui/pages/settings/FiltersSection.h"
#include "ui/pages/settings/NetworkSection.h"
#include "ui/pages/settings/SponsorBlockSection.h"

namespace kelvarin::ui::prefs {

namespace {

// Makes one swatch and one pick for each preset, in the same order, so the pick at an index
// belongs to the swatch at that index. The two lists must grow together. If the current accent
// equals no preset, no swatch is selected.
Control accent_swatches(uint32_t accent) {
  Swatches w;
  for (const AccentPreset& p : kAccentPresets) {
    w.swatches.push_back({std::string(p.label), p.rgb, p.rgb == accent});
    // Copies the colour into the function, which then doesn't depend on the loop variable when it
    // runs later.
    w.picks.push_back([rgb = p.rgb](Settings& s) { s.accent = rgb; });
  }
  return w;
}

}  // namespace

std::vector<Row> general_rows(const SectionInput& in) {
  const Settings& s = in.settings;
  // Stands in when the page gives no actions, so the code below can read act's members without a
  // null test. The buttons are then built from empty functions.
  const SectionActions no_actions;
  const SectionActions& act = in.actions ? *in.actions : no_actions;
  RowList rows(in.query);

  // The signed-in and signed-out rows have different ids, so a change of account state replaces
  // the row and its button instead of updating one in place. The account name is data and not a
  // text to translate, so this uses add() with finished strings, where add_tr() takes the English
  // ones.
  if (in.device_account) {
    rows.add("acct-out", std::string(tr("YouTube account")), *in.device_account,
             button("log-out", "Sign out", act.sign_out));
  } else {
    rows.add("acct-in", std::string(tr("YouTube account")),
             std::string(tr("Personal recommendations, subscriptions, likes and history")),
             button("circle-user", "Sign in", act.sign_in));
  }
  // This session is independent of the device account above: either, both or neither may be
  // connected. The name is filled into the sentence after translation, so the catalog entry keeps
  // its {0}.
  if (in.browser_account) {
    rows.add("web-out", std::string(tr("YouTube watch history")),
             tr_fmt("Connected as {0}. Videos you watch here show in your YouTube history and resume where you "
                    "stopped on your other devices",
                    *in.browser_account),
             button("unlink", "Disconnect", act.disconnect_browser));
  } else {
    rows.add("web-in", std::string(tr("YouTube watch history")),
             std::string(tr("Sign in through your browser so videos you watch here show in your YouTube history and "
                            "resume on your phone. It also plays age-restricted videos and ones YouTube shows a bot "
                            "check for")),
             button("history", "Connect", act.connect_browser));
  }
  // From here on, most controls are built from the snapshot and a pointer to the Settings member
  // they stand for. The member's type has to fit the option list given beside it.
  rows.add_tr("app-language", "App language", "", app_language_dropdown(s));
  rows.add_tr("theme", "Theme", "", choice(kThemeChoice, s, &Settings::theme));
  rows.add_tr("accent", "Accent color", "Switches, highlights, progress and the seek bar", accent_swatches(s.accent));
  rows.add_tr("start", "Start page", "", choice(kStartPageChoice, s, &Settings::start_page));
  rows.add_tr("scale", "Interface size", "", dropdown(kUiScaleOptions, s, &Settings::ui_scale));
  rows.add_tr("sbar", "Always show scrollbars",
              "Otherwise they appear when the pointer is over a page. Drag one, or click its track, to scroll",
              toggle(s, &Settings::always_scrollbars));
  rows.add_tr("density", "Density", "", choice(kDensityChoice, s, &Settings::density));
  rows.add_tr("radius", "Thumbnail corners", "", dropdown(kThumbRadiusOptions, s, &Settings::thumb_radius));
  rows.add_tr("cols", "Grid columns", "", dropdown(kGridColumnOptions, s, &Settings::grid_columns));
  rows.add_tr("hovp", "Play videos on hover", "Muted preview when the pointer rests on a thumbnail",
              toggle(s, &Settings::hover_preview));
  rows.add_tr("dd-region", "Region", "Trending, Explore and search results",
              code_dropdown(regions(), s, &Settings::region));
  rows.add_tr("dd-lang", "YouTube language", "Titles, dates and YouTube's text",
              code_dropdown(youtube_languages(), s, &Settings::language));
  return rows.take();
}

// Playback rows first, then the captions with their preview, then the player's controls and the
// external player. Some caption rows depend on another setting, so the number of rows varies even
// without a query.
std::vector<Row> player_rows(const SectionInput& in) {
  const Settings& s = in.settings;
  RowList rows(in.query);
  rows.add_tr("theater-mode", "Theater mode", "Use the wider player layout when opening a video",
              toggle(s, &Settings::theater_mode));
  rows.add_tr("q", "Default quality", "Maximum resolution to start videos at",
              dropdown(kQualityOptions, s, &Settings::default_quality));
  rows.add_tr("codec", "Preferred codec", "", choice(kCodecChoice, s, &Settings::codec_pref));
  rows.add_tr("speed", "Default speed", "", dropdown(kSpeedOptions, s, &Settings::default_speed));
  rows.add_tr("rsp", "Remember speed per channel", "", toggle(s, &Settings::remember_speed_per_channel));
  rows.add_tr("autoplay", "Autoplay next video", "", toggle(s, &Settings::autoplay_next));
  rows.add_tr("resume", "Resume where you left off", "", toggle(s, &Settings::resume_playback));
  rows.add_tr("loop", "Loop videos by default", "", toggle(s, &Settings::loop_video));
  rows.add_tr("ao", "Audio only mode", "", toggle(s, &Settings::audio_only));
  rows.add_tr("hw", "Hardware decoding", "Takes effect after restart", toggle(s, &Settings::hwdec));
  rows.add_tr("cc", "Captions on by default", "", toggle(s, &Settings::captions_enabled));
  rows.add_tr("dd-cap", "Caption language", "Preferred subtitle track",
              code_dropdown(caption_languages(), s, &Settings::captions_lang));
  rows.add_tr("capsize", "Caption size", "", dropdown(kCaptionSizes, s, &Settings::caption_size));
  rows.add_tr("capfont", "Caption font", "", choice(kCaptionFontChoice, s, &Settings::caption_font));
  rows.add_tr("capcolor", "Caption color", "", dropdown(kCaptionColors, s, &Settings::caption_color));
  rows.add_tr("capop", "Caption opacity", "", dropdown(kCaptionOpacities, s, &Settings::caption_opacity));
  rows.add_tr("capbg", "Caption background", "", toggle(s, &Settings::caption_background));
  // A background and a character edge exclude each other here. With the background on, its colour
  // and opacity are offered, two rows; with it off, the edge alone. The hidden settings keep their
  // values, since building rows only reads the snapshot.
  if (s.caption_background) {
    rows.add_tr("capbgc", "Background color", "", dropdown(kCaptionColors, s, &Settings::caption_bg_color));
    rows.add_tr("capbgo", "Background opacity", "", dropdown(kCaptionOpacities, s, &Settings::caption_bg_opacity));
  } else {
    rows.add_tr("capedge", "Character edge", "Around the text when there's no background",
                choice(kCaptionEdgeChoice, s, &Settings::caption_edge));
  }
  // The look is worked out from the same snapshot as the caption rows above, so the preview and
  // those controls agree.
  rows.add_tr("cap-preview", "Preview", "", CaptionPreview{caption_look(s)});
  rows.add_tr("hide", "Hide controls after", "", dropdown(kControlsHideDelays, s, &Settings::controls_hide_ms));
  rows.add_tr("sbprev", "Seek bar preview thumbnails", "", toggle(s, &Settings::show_storyboard));
  rows.add_tr("step", "Arrow key seek step", "", dropdown(kSeekSteps, s, &Settings::seek_step));
  // The filled-in text is no catalog entry; the other is.
  rows.add("external", std::string(tr("External player")),
           in.installed_player
               ? tr_fmt("Leave empty to use {0}, which is installed. Or enter the path to another player",
                        *in.installed_player)
               : std::string(tr("Leave empty to use VLC or mpv when installed, or your default player. Or enter the "
                                "path to another player")),
           TextBox{"external", 320});
  return rows.take();
}

// Covers Shorts, then quality and fullscreen habits, then the shade behind the controls.
std::vector<Row> tweaks_rows(const SectionInput& in) {
  const Settings& s = in.settings;
  RowList rows(in.query);
  rows.add_tr("sha", "Shorts: play next automatically", "Move to the next Short when one ends",
              toggle(s, &Settings::shorts_autoadvance));
  rows.add_tr("shp", "Open Shorts in the regular player", "", toggle(s, &Settings::shorts_in_player));
  rows.add_tr("shyt", "YouTube-style Shorts layout",
              "Place channel info outside the video (like YouTube) with customizable controls",
              toggle(s, &Settings::shorts_yt_layout));
  // These three apply to the YouTube-style layout only. While it is off they are not added at all,
  // so a search for "dislike" doesn't bring up the Dislike row either.
  if (s.shorts_yt_layout) {
    rows.add_tr("shen", "Edge navigation buttons", "Place the up/down Short buttons on the far right edge",
                toggle(s, &Settings::shorts_edge_nav));
    rows.add_tr("shsub", "Show Subscribe button", "", toggle(s, &Settings::shorts_show_subscribe));
    rows.add_tr("shdis", "Show Dislike button", "", toggle(s, &Settings::shorts_show_dislike));
  }
  rows.add_tr("rq", "Remember last quality", "Use the quality you picked last as the default",
              toggle(s, &Settings::remember_quality));
  rows.add_tr("dcf", "Double-click for fullscreen", "", toggle(s, &Settings::double_click_fullscreen));
  rows.add_tr("efe", "Exit fullscreen when a video ends", "", toggle(s, &Settings::exit_fullscreen_at_end));
  rows.add_tr("shade", "Controls shade", "Gradient behind the player controls",
              choice(kControlsShadeChoice, s, &Settings::controls_shade));
  return rows.take();
}

// Returns the function without calling it, so the caller chooses when to build and with which
// input. All builders must keep the same signature to fit SectionRows.
SectionRows section_rows(Section section) {
  switch (section) {
    case Section::General: return general_rows;
    case Section::Player: return player_rows;
    case Section::Tweaks: return tweaks_rows;
    case Section::Feed: return feed_rows;
    case Section::Privacy: return privacy_rows;
    case Section::Downloads: return downloads_rows;
    case Section::Data: return data_rows;
    case Section::Features: return features_rows;
    case Section::SponsorBlock: return sponsorblock_rows;
    case Section::Filters: return filters_rows;
    case Section::Network: return network_rows;
    case Section::About: return about_rows;
    // A Section value without a case above ends here, so callers have to test for null before
    // calling. A new section stays out of the page until it is named in this switch.
    default: return nullptr;
  }
}

}  // namespace kelvarin::ui::prefs
