/*
 * Builds one section's rows afresh on each call and keeps nothing between calls. RowList takes the
 * query first and then the rows in the order they are to appear, and take() hands over what it
 * gathered. Each switch joins a row id to a pointer to the Settings member it stands for, so a new
 * switch needs a member and one add_tr call here.
 */
#include "ui/pages/settings/FeaturesSection.h"

#include "i18n/I18n.h"
#include "settings/Settings.h"

namespace kelvarin::ui::prefs {

std::vector<Row> features_rows(const SectionInput& in) {
  const Settings& s = in.settings;
  RowList rows(in.query);
  // add_always skips the search test, so the query is checked here to keep the introduction out of
  // search results.
  if (in.query.empty())
    rows.add_always("features-intro", Intro{"sparkles", std::string(tr("These are built into Kelvarin, so they work "
                                                                       "without YouTube Premium and without signing "
                                                                       "in."))});
  rows.add_tr("bgp", "Background play", "Keep playing when the window is minimized (off: pause, resume on restore)",
              toggle(s, &Settings::background_play));
  rows.add_tr("heat", "Most replayed graph", "Heat line above the seek bar", toggle(s, &Settings::show_heatmap));
  rows.add_tr("jump", "Jump ahead", "Button to skip to the most replayed part", toggle(s, &Settings::jump_ahead));
  rows.add_tr("ebr", "Enhanced bitrate", "Picks the highest-bitrate stream YouTube offers for the chosen quality",
              toggle(s, &Settings::enhanced_bitrate));
  rows.add_tr("amb", "Ambient mode", "Soft glow of the video's colors around the player",
              toggle(s, &Settings::ambient_mode));
  rows.add_tr("ann", "Annotations", "Notes and links on older videos, restored from the Annotations Restored archive",
              toggle(s, &Settings::annotations));
  rows.add_tr("orig", "Force original audio", "Play the original language instead of auto-dubbed tracks",
              toggle(s, &Settings::original_audio));
  return rows.take();
}

}  // namespace kelvarin::ui::prefs
